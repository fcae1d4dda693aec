#include "app/RunQuestions.h"

#include <QStringList>

namespace vantorel {

QString clearQuestion(qint64 unexported) {
    if (unexported <= 0)
        return {};
    return QStringLiteral("将删除%1条未导出的结果，确定吗？").arg(unexported);
}

QString cityQuestion(const QList<CityLookup>& cities) {
    QStringList unknown;
    QStringList completed;
    for (const CityLookup& c : cities) {
        if (!c.known() && !unknown.contains(c.entry))
            unknown << c.entry;
        else if (c.completed() && !completed.contains(c.entry + QStringLiteral(" → ") + c.matched))
            completed << c.entry + QStringLiteral(" → ") + c.matched;
    }
    if (unknown.isEmpty() && completed.isEmpty())
        return {};
    QStringList lines;
    if (!unknown.isEmpty())
        lines << QStringLiteral("城市表中没有这些城市：") + unknown.join(QStringLiteral("、"));
    if (!completed.isEmpty())
        lines << QStringLiteral("这些名称将按城市表中的城市采集：") + completed.join(QStringLiteral("，"));
    lines << QStringLiteral("仍要开始采集吗？");
    return lines.join(QLatin1Char('\n'));
}

} // namespace vantorel
