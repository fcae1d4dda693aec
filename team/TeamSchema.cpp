// The team database's layout: its check and its creation.
#include "team/TeamSchema.h"

#include "team/TeamJob.h"

#include <QMap>

namespace vantorel {

namespace {

// Every table of the layout and the columns this program reads or writes.
const QMap<QString, QStringList>& expectedColumns() {
    // Only columns missing from the database cause a refusal; extra columns in a table pass the
    // check, because found is only searched for these names.
    static const QMap<QString, QStringList> columns = {
        {"vantorel_schema", {"version"}},
        {"vantorel_jobs", {"id", "name", "options", "created", "tasks"}},
        {"vantorel_tasks",
         {"id", "job", "seq", "city", "district", "keyword", "state", "collector", "lease_until", "attempts",
          "outcome", "detail", "ended"}},
        {"vantorel_collectors",
         {"id", "job", "name", "started", "heartbeat", "ended", "tasks_done", "listings_sent"}},
        {"vantorel_listings",
         {"id", "job", "dedup_hash", "create_time", "title", "mobile", "phone", "address", "url", "city",
          "keyword", "data_source", "x", "y", "collector"}},
    };
    return columns;
}

// Runs in one go when no vantorel_ table exists. It has to create every column that
// expectedColumns lists, or the next start would refuse the layout it had just made. The partial
// index covers only tasks that are not done.
const char* const kCreateSchema = R"sql(
CREATE TABLE vantorel_schema (version integer NOT NULL);
CREATE TABLE vantorel_jobs (
    id bigserial PRIMARY KEY,
    name text NOT NULL UNIQUE,
    options text NOT NULL,
    created timestamptz NOT NULL DEFAULT now(),
    tasks integer NOT NULL);
CREATE TABLE vantorel_tasks (
    id bigserial PRIMARY KEY,
    job bigint NOT NULL REFERENCES vantorel_jobs(id),
    seq integer NOT NULL,
    city text NOT NULL,
    district text NOT NULL,
    keyword text NOT NULL,
    state text NOT NULL DEFAULT 'waiting' CHECK (state IN ('waiting', 'claimed', 'done')),
    collector bigint,
    lease_until timestamptz,
    attempts integer NOT NULL DEFAULT 0,
    outcome text,
    detail text,
    ended timestamptz);
CREATE INDEX vantorel_tasks_open ON vantorel_tasks (job, id) WHERE state <> 'done';
CREATE TABLE vantorel_collectors (
    id bigserial PRIMARY KEY,
    job bigint NOT NULL REFERENCES vantorel_jobs(id),
    name text NOT NULL,
    started timestamptz NOT NULL DEFAULT now(),
    heartbeat timestamptz NOT NULL DEFAULT now(),
    ended timestamptz,
    tasks_done integer NOT NULL DEFAULT 0,
    listings_sent bigint NOT NULL DEFAULT 0);
CREATE TABLE vantorel_listings (
    id bigserial PRIMARY KEY,
    job bigint NOT NULL REFERENCES vantorel_jobs(id),
    dedup_hash text NOT NULL,
    create_time text, title text, mobile text, phone text, address text, url text,
    city text, keyword text, data_source text, x text, y text,
    collector bigint,
    UNIQUE (job, dedup_hash));
)sql";

} // namespace

QString teamLayoutLockSql() {
    // Every collector uses the same fixed key. The lock is transaction-scoped, so it is released
    // when the surrounding transaction commits or rolls back, and no explicit unlock is needed.
    return QStringLiteral("SELECT pg_advisory_xact_lock(7403117271)");
}

void prepareTeamSchema(PgConnection& db) {
    // The check and the creation share one transaction, so the lock taken first covers both. A
    // second collector starting at the same moment blocks on the lock until the first commits,
    // then finds the tables and goes on to the version check.
    db.transaction([&] {
        db.exec(teamLayoutLockSql());
        const PgResult tables = db.exec(
            QStringLiteral("SELECT table_name::text, column_name::text FROM information_schema.columns "
                           "WHERE table_schema = current_schema() AND table_name::text LIKE 'vantorel\\_%'"));
        QMap<QString, QStringList> found;
        for (int i = 0; i < tables.rows(); ++i)
            found[tables.text(i, 0)] << tables.text(i, 1);
        // Only a database with no vantorel_ table at all gets the layout created and its version
        // row inserted. Even one such table sends it through the checks below, and nothing is
        // created.
        if (found.isEmpty()) {
            db.execScript(QString::fromLatin1(kCreateSchema));
            db.exec(QStringLiteral("INSERT INTO vantorel_schema (version) VALUES ($1)"),
                    {QString::number(kTeamSchemaVersion)});
            return;
        }
        // Checked before the version query, which would otherwise fail on a missing table or
        // column instead of refusing with a message.
        if (!found.contains(QStringLiteral("vantorel_schema")) ||
            !found.value(QStringLiteral("vantorel_schema")).contains(QStringLiteral("version")))
            throw TeamRefusal(QStringLiteral("the team database %1 holds vantorel tables of another layout "
                                             "(no vantorel_schema version): left as it is")
                                  .arg(db.server()));
        const PgResult version = db.exec(QStringLiteral("SELECT max(version) FROM vantorel_schema"));
        // An empty vantorel_schema makes max() return a null. v then becomes 0, which never equals
        // kTeamSchemaVersion (1), so the database is refused.
        const int v = version.rows() && !version.isNull(0, 0) ? int(version.integer(0, 0)) : 0;
        // Older and newer versions are both refused; only an exact match goes on to the column
        // check.
        if (v != kTeamSchemaVersion)
            throw TeamRefusal(QStringLiteral("the team database %1 has layout version %2; this collector "
                                             "knows version %3 only: left as it is")
                                  .arg(db.server())
                                  .arg(v)
                                  .arg(kTeamSchemaVersion));
        const QMap<QString, QStringList>& expected = expectedColumns();
        // Tables are walked in QMap key order. The first missing column ends the transaction with
        // a refusal that names that column.
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            for (const QString& column : it.value()) {
                if (!found.value(it.key()).contains(column))
                    throw TeamRefusal(QStringLiteral("the team database %1 has another layout: %2 has no "
                                                     "column %3: left as it is")
                                          .arg(db.server(), it.key(), column));
            }
        }
    });
}

} // namespace vantorel
