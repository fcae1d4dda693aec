// The collector's team-mode options: --team URI, --job NAME, --status and
// --lease SECONDS. They are taken out of the command line before the rest is
// parsed, so the ordinary options keep one parser and one meaning.
#pragma once

#include <QString>
#include <QStringList>

namespace vantorel {

// Lease bounds: a collector renews its lease every third of it; shorter than
// two seconds would be renewal traffic only, longer than an hour would leave
// a dead collector's task waiting for most of a working day.
inline constexpr int kMinLeaseSeconds = 2;
inline constexpr int kMaxLeaseSeconds = 3600;
inline constexpr int kDefaultLeaseSeconds = 60;

struct TeamOptions {
    QString uri; // libpq connection string or URI; never carries a password
    QString job;
    bool status = false; // print the job's progress, collect nothing
    int leaseSeconds = kDefaultLeaseSeconds;

    bool active() const { return !uri.isEmpty(); }
};

// Removes the team options (with their values, "--team URI" or "--team=URI")
// from *arguments into *team. False with a one-line reason in *error when
// one is malformed: --job, --status or --lease without --team, --team
// without --job, an address that does not parse or that carries a password
// (which would be visible to every local user in the process list; the
// reason never repeats it).
bool extractTeamOptions(QStringList* arguments, TeamOptions* team, QString* error);

// The usage lines of team mode.
QString teamUsage();

} // namespace vantorel
