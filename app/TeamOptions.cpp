// Takes the team options out of the collector's command line.
#include "app/TeamOptions.h"

#include "team/Pg.h"

namespace vantorel {

namespace {

// Takes "--name VALUE" or "--name=VALUE" at index i; false when the value is
// missing. Single-dash spellings are accepted as the main parser does.
bool takeValue(QStringList* args, qsizetype i, const QString& name, QString* value, bool* found,
               QString* error) {
    // One or two leading dashes are stripped from the argument. If it does not match name, the
    // list is left alone and the function returns true with *found untouched.
    const QString arg = args->at(i);
    const QString flag = arg.startsWith(QLatin1String("--")) ? arg.mid(2) : arg.mid(1);
    if (flag == name) {
        // "--name" as the last argument has no value to take. Any following argument, even one
        // starting with a dash, is taken as the value.
        if (i + 1 >= args->size()) {
            *error = QStringLiteral("--%1 needs a value").arg(name);
            return false;
        }
        *value = args->at(i + 1);
        // Removes the flag and its value together, so the argument that followed them now sits at
        // index i.
        args->remove(i, 2);
        *found = true;
        return true;
    }
    if (flag.startsWith(name + QLatin1Char('='))) {
        *value = flag.mid(name.size() + 1);
        args->remove(i);
        *found = true;
    }
    return true;
}

} // namespace

// Removed arguments shift later ones into index i, so i advances only when nothing was taken. A
// repeated option keeps its last value. For example, prog --team U --job=J x leaves prog x.
bool extractTeamOptions(QStringList* arguments, TeamOptions* team, QString* error) {
    bool hasTeam = false, hasJob = false, hasLease = false;
    QString lease;
    // Index 0 is the program name.
    for (qsizetype i = 1; i < arguments->size();) {
        const QString arg = arguments->at(i);
        if (arg == QLatin1String("--")) // the rest is not options
            break;
        if (!arg.startsWith(QLatin1Char('-'))) {
            ++i;
            continue;
        }
        const QString flag = arg.startsWith(QLatin1String("--")) ? arg.mid(2) : arg.mid(1);
        if (flag == QLatin1String("status")) {
            team->status = true;
            arguments->remove(i);
            continue;
        }
        // Parallel arrays: entry k pairs a name with where its value and its "seen" flag go. The
        // loop stops at the first name that matches.
        QString* values[] = {&team->uri, &team->job, &lease};
        bool* seen[] = {&hasTeam, &hasJob, &hasLease};
        const char* names[] = {"team", "job", "lease"};
        bool found = false;
        for (int k = 0; k < 3 && !found; ++k) {
            if (!takeValue(arguments, i, QLatin1String(names[k]), values[k], &found, error))
                return false;
            *seen[k] |= found;
        }
        if (!found)
            ++i;
    }
    // Without --team, *team keeps its empty uri, so active() stays false. Any other team option is
    // then an error.
    if (!hasTeam) {
        if (hasJob || team->status || hasLease) {
            *error = QStringLiteral("--job, --status and --lease belong to team mode: give --team URI too");
            return false;
        }
        return true;
    }
    if (team->uri.trimmed().isEmpty()) {
        *error = QStringLiteral("--team needs the team database's address");
        return false;
    }
    QString parseError;
    // An address that yields no server name is refused, with the parser's reason attached.
    if (pgServerName(team->uri, &parseError).isEmpty()) {
        *error = QStringLiteral("--team: the address cannot be read: %1").arg(parseError);
        return false;
    }
    if (pgConninfoHasPassword(team->uri)) {
        // The uri is cleared so the password is not kept in the options, and the message does not
        // repeat it.
        team->uri.clear();
        *error =
            QStringLiteral("--team: the address carries a password, which every local user could read in the "
                           "process list; put it in ~/.pgpass (or the file PGPASSFILE names) or in the "
                           "environment variable PGPASSWORD instead");
        return false;
    }
    // The name is trimmed before the empty check and the 200-character limit, so a name of spaces
    // counts as missing.
    team->job = team->job.trimmed();
    if (team->job.isEmpty()) {
        *error = QStringLiteral("--team needs --job NAME: the name of the shared job");
        return false;
    }
    if (team->job.size() > 200) {
        *error = QStringLiteral("--job: a job name has at most 200 characters");
        return false;
    }
    if (hasLease) {
        bool ok = false;
        // toInt rejects text such as "30s". Without --lease, the default of 60 seconds stays.
        team->leaseSeconds = lease.toInt(&ok);
        if (!ok || team->leaseSeconds < kMinLeaseSeconds || team->leaseSeconds > kMaxLeaseSeconds) {
            *error = QStringLiteral("--lease must be a whole number of seconds from %1 to %2")
                         .arg(kMinLeaseSeconds)
                         .arg(kMaxLeaseSeconds);
            return false;
        }
    }
    return true;
}

QString teamUsage() {
    return QStringLiteral(
        "Team mode (one job shared by many collectors through PostgreSQL; the password comes from\n"
        "~/.pgpass, PGPASSFILE or PGPASSWORD, never from the command line):\n"
        "       vantorel-collect --team URI --job NAME [--lease SECONDS] --provider ... --city ... --keyword "
        "...\n"
        "                        [--output FILE]     (join the job, or create it with these options)\n"
        "       vantorel-collect --team URI --job NAME --status\n"
        "       vantorel-collect --team URI --job NAME --export-only --output FILE\n");
}

} // namespace vantorel
