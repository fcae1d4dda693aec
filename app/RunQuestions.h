// The texts of the questions the main window asks before an action that
// cannot be undone: deleting results never exported, and starting a run on
// typed cities the city table does not know or only knows by a partial
// name. Pure functions, so the texts are tested without a window.
#pragma once

#include "tasks/CityLookup.h"

#include <QList>
#include <QString>

namespace vantorel {

// "将删除N条未导出的结果，确定吗？"; empty when nothing unexported would go.
QString clearQuestion(qint64 unexported);

// Names the typed cities the table does not know (their tasks would find
// nothing) and the partial names it completed ("州市 → 沧州市"), then asks
// whether to start. Empty when every entry is a city of the table.
QString cityQuestion(const QList<CityLookup>& cities);

} // namespace vantorel
