// The collector's command line, parsed and checked.
#pragma once

#include "app/TeamOptions.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace vantorel {

// --tick-scale multiplies every tick interval; outside these bounds the
// timer would fire constantly or never.
inline constexpr double kMinTickScale = 0.001;
inline constexpr double kMaxTickScale = 1000.0;

// The Tencent keys, one per line in *key: --tencent-key as given (commas
// separate several), else --tencent-key-file (one key per line; blank lines
// and "#" comments ignored), else the environment variable
// VANTOREL_TENCENT_KEY (commas separate several; empty when unset). False
// with the reason in *error when both options are given, the file cannot be
// read or holds no key, or a key is not of the service's form (named by its
// line and last four characters).
bool readTencentKey(const std::optional<QString>& given, const QString& keyFile, QString* key, QString* error);

// The AMap key and security code: the first two lines of --gaode-key-file
// that are neither blank nor "#" comments (key, then security code), else
// the environment variables VANTOREL_GAODE_KEY and VANTOREL_GAODE_SECURITY_CODE
// (both empty when unset). False with the reason when the file cannot be read
// or holds no key.
bool readGaodeKey(const QString& keyFile, QString* key, QString* securityCode, QString* error);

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
    QString tencentKey;  // one key per line
    QString gaodeKey;
    QString gaodeSecurityCode;
    QString endpointsFile;
    double tickScale = 1.0;
    QString output;
    // CSV and Excel get the WGS-84 longitude and latitude columns.
    bool wgs84 = false;
    // Export what the store holds, collect nothing.
    bool exportOnly = false;
    // Continue the interrupted run from the tasks still waiting in the
    // store, with the options that run was started with.
    bool resume = false;
    // Start afresh even though the store holds records never exported.
    bool fresh = false;
    // Where the per-task outcomes go as CSV; empty for none.
    QString reportFile;
    // Team mode: one job shared through a PostgreSQL database.
    TeamOptions team;

    // The run's options as the store keeps them for --resume (the key, the
    // output and the mode flags are not kept).
    QJsonObject toJson() const;
    // Takes the run's options from the store's copy; output, endpoints,
    // tick scale, key and mode flags stay as given on this command line.
    void takeRunOptions(const QJsonObject& stored);

    // Parses arguments (including the program name). On failure returns
    // false with a one-line reason in *error.
    static bool parse(const QStringList& arguments, CollectorOptions* options, QString* error);
    static QString usage();
};

} // namespace vantorel
