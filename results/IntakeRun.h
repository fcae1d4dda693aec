// What record intake takes from the run that is starting: the provider code,
// its data-source label and the two lists of exclusion words. Run control
// hands it over at every run start.
#pragma once

#include <QString>
#include <QStringList>

namespace vantorel {

struct IntakeRun {
    int providerCode = 0; // 1 Gaode .. 7 Tianditu; 0 before the first run
    bool cleansDecoratedTexts = false; // strip "详情" from titles and "地址：" from addresses
    QString dataSourceLabel;
    QStringList titleExcludeWords;
    QStringList addressExcludeWords;
};

} // namespace vantorel
