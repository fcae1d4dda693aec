// The collector's command line, parsed and checked.
#pragma once

#include <QString>
#include <QStringList>

namespace vantorel {

struct CollectorOptions {
    int providerCode = 0;
    QStringList cities;
    QStringList keywords;
    bool countyLevel = true;
    QString excludeTitle;
    QString excludeAddress;
    bool noLandline = false;
    bool requireContact = false;
    bool phoneDedup = false;
    QString tencentKey;
    QString endpointsFile;
    double tickScale = 1.0;
    QString output;

    // Parses arguments (including the program name). On failure returns
    // false with a one-line reason in *error.
    static bool parse(const QStringList& arguments, CollectorOptions* options, QString* error);
    static QString usage();
};

} // namespace vantorel
