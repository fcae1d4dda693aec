// The layout of the team database: the vantorel_* tables, checked and
// created before a collector uses them. The layout carries its version in
// vantorel_schema; a database with another layout or a newer version is
// refused and never altered, since it may belong to a newer program or to
// someone else.
#pragma once

#include "team/Pg.h"

#include <QString>
#include <stdexcept>

namespace vantorel {

// The database holds another layout or a newer version, or the job was
// created with other options. The message names the difference.
class TeamRefusal : public std::runtime_error {
public:
    explicit TeamRefusal(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// The layout version this program writes and reads.
inline constexpr int kTeamSchemaVersion = 1;

// Checks the database's layout and creates the tables when it has none of
// them. A database with another layout or a newer version is refused
// (TeamRefusal) and never altered. Safe when several collectors start at once.
void prepareTeamSchema(PgConnection& db);

// The statement every collector runs inside a transaction that prepares the
// layout or creates a job: one advisory lock, so that two first collectors
// do not both create.
QString teamLayoutLockSql();

} // namespace vantorel
