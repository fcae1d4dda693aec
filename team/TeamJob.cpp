// The shared job's SQL: job creation or joining, claims, leases, listings
// and progress.
#include "team/TeamJob.h"

#include "team/TeamSchema.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>

namespace vantorel {

namespace {

// A PostgreSQL text array literal: every element quoted, quotes and
// backslashes escaped.
QString textArray(const QStringList& items) {
    // Items a and b"c give {"a","b\"c"}; quoting every element keeps an empty string or the word
    // NULL as text rather than SQL NULL, and an empty list gives {}.
    QString out = QStringLiteral("{");
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i)
            out += QLatin1Char(',');
        QString item = items[i];
        item.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
            .replace(QLatin1Char('"'), QLatin1String("\\\""));
        out += QLatin1Char('"') + item + QLatin1Char('"');
    }
    return out + QLatin1Char('}');
}

QString compactJson(const QJsonValue& value) {
    // Arrays print as compact JSON and strings bare; any other value is wrapped in a one-element
    // array whose brackets are then cut off, so true prints as true and 3 as 3.
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    if (value.isString())
        return value.toString();
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact))
        .mid(1)
        .chopped(1);
}

// The command-line option an options key comes from, for messages.
QString optionName(const QString& key) {
    static const QMap<QString, QString> names = {
        {"provider", "--provider"},          {"cities", "--city"},
        {"keywords", "--keyword"},           {"countyLevel", "--county-level"},
        {"excludeTitle", "--exclude-title"}, {"excludeAddress", "--exclude-address"},
        {"noLandline", "--no-landline"},     {"requireContact", "--require-contact"},
        {"phoneDedup", "--dedup"},
    };
    return names.value(key, key);
}

// The first option in which the job and the definition differ, or empty.
QString firstDifference(const QJsonObject& job, const QJsonObject& mine) {
    // The union of both key sets, sorted, so the difference reported is the alphabetically first;
    // a key present on one side only compares unequal. Example: job countyLevel true, this
    // collector false gives "--county-level: the job has true, this collector false".
    QStringList keys = job.keys() + mine.keys();
    keys.removeDuplicates();
    keys.sort();
    for (const QString& key : keys) {
        if (job.value(key) != mine.value(key))
            return QStringLiteral("%1: the job has %2, this collector %3")
                .arg(optionName(key), compactJson(job.value(key)), compactJson(mine.value(key)));
    }
    return {};
}

// Shared by the insert and the export, so the positions c1..c11 and the result columns 0..10 line
// up with the same fields.
const char* const kListingColumns =
    "create_time, title, mobile, phone, address, url, city, keyword, data_source, x, y";

} // namespace

QString teamDedupKey(const StoredRecord& r, bool phoneMode) {
    const QChar sep(0x1f); // a unit separator never found in a field
    // In phone mode a record is keyed by its numbers only, so two listings with the same numbers
    // but different titles count as one; the letters P, L and M keep a mobile and a landline with
    // equal digits apart, and F applies when no number is present or phone mode is off.
    if (phoneMode) {
        if (!r.mobile.isEmpty() && !r.phone.isEmpty())
            return QStringLiteral("P") + sep + r.mobile + sep + r.phone;
        if (!r.phone.isEmpty())
            return QStringLiteral("L") + sep + r.phone;
        if (!r.mobile.isEmpty())
            return QStringLiteral("M") + sep + r.mobile;
    }
    return QStringLiteral("F") + sep + r.title + sep + r.address + sep + r.mobile + sep + r.phone;
}

TeamJob TeamJob::createOrJoin(PgConnection& db, const Definition& d, bool* created) {
    std::optional<TeamJob> job;
    db.transaction([&] {
        // Runs teamLayoutLockSql first in the transaction, so the lookup and the inserts below
        // come after it in the same transaction.
        db.exec(teamLayoutLockSql());
        const PgResult existing =
            db.exec(QStringLiteral("SELECT id, options FROM vantorel_jobs WHERE name = $1"), {d.name});
        if (existing.rows() > 0) {
            const QJsonObject options = QJsonDocument::fromJson(existing.text(0, 1).toUtf8()).object();
            const QString difference = firstDifference(options, d.options);
            // Throwing inside the transaction rolls it back, so a join with other options writes
            // nothing.
            if (!difference.isEmpty())
                throw TeamRefusal(QStringLiteral("the job \"%1\" was created with other options; %2")
                                      .arg(d.name, difference));
            job = TeamJob(existing.integer(0, 0), d.name, options);
            if (created)
                *created = false;
            return;
        }
        const QString options = QString::fromUtf8(QJsonDocument(d.options).toJson(QJsonDocument::Compact));
        const PgResult inserted =
            db.exec(QStringLiteral(
                        "INSERT INTO vantorel_jobs (name, options, tasks) VALUES ($1, $2, $3) RETURNING id"),
                    {d.name, options, QString::number(d.tasks.size())});
        const qint64 id = inserted.integer(0, 0);
        QStringList cities, districts, keywords;
        // Each task of the definition is read as city, district and keyword in positions 0 to 2.
        for (const auto& t : d.tasks) {
            cities << t[0];
            districts << t[1];
            keywords << t[2];
        }
        // One statement for all tasks: the three arrays are unnested side by side and WITH
        // ORDINALITY numbers them from 1, so seq follows the order of d.tasks; three tasks get seq
        // 1, 2 and 3.
        db.exec(
            QStringLiteral("INSERT INTO vantorel_tasks (job, seq, city, district, keyword) "
                           "SELECT $1::bigint, n, c, d, k FROM unnest($2::text[], $3::text[], $4::text[]) "
                           "WITH ORDINALITY AS t(c, d, k, n) ORDER BY n"),
            {QString::number(id), textArray(cities), textArray(districts), textArray(keywords)});
        job = TeamJob(id, d.name, d.options);
        if (created)
            *created = true;
    });
    // job is set on both paths where the body returns normally; when the body throws, transaction
    // rethrows before this line is reached.
    return *job;
}

TeamJob TeamJob::open(PgConnection& db, const QString& name) {
    const PgResult r =
        db.exec(QStringLiteral("SELECT id, options FROM vantorel_jobs WHERE name = $1"), {name});
    // Unlike createOrJoin, opens by name alone, with no options check and no transaction.
    if (r.rows() == 0)
        throw TeamRefusal(QStringLiteral("the team database %1 has no job \"%2\"").arg(db.server(), name));
    return TeamJob(r.integer(0, 0), name, QJsonDocument::fromJson(r.text(0, 1).toUtf8()).object());
}

bool TeamJob::phoneDedup() const {
    return options_.value(QStringLiteral("phoneDedup")).toBool();
}

qint64 TeamJob::registerCollector(PgConnection& db, const QString& collectorName) const {
    // Each call adds a new collector row, even for a name the job already has.
    const PgResult r =
        db.exec(QStringLiteral("INSERT INTO vantorel_collectors (job, name) VALUES ($1, $2) RETURNING id"),
                {QString::number(id_), collectorName});
    return r.integer(0, 0);
}

void TeamJob::heartbeat(PgConnection& db, qint64 collectorId, bool ended) {
    db.exec(ended ? QStringLiteral(
                        "UPDATE vantorel_collectors SET heartbeat = now(), ended = now() WHERE id = $1")
                  : QStringLiteral("UPDATE vantorel_collectors SET heartbeat = now() WHERE id = $1"),
            {QString::number(collectorId)});
}

std::optional<TeamTask> TeamJob::claim(PgConnection& db, qint64 collectorId, int leaseSeconds) const {
    // Takes the lowest-id task of this job that is waiting or whose lease has run out; FOR UPDATE
    // SKIP LOCKED makes collectors claiming at the same time pass over a row another one has
    // locked instead of waiting for it. attempts counts every claim, re-claims after an expired
    // lease included.
    const PgResult r = db.exec(
        QStringLiteral(
            "UPDATE vantorel_tasks SET state = 'claimed', collector = $2, attempts = attempts + 1, "
            "lease_until = now() + make_interval(secs => $3::integer) "
            "WHERE id = (SELECT id FROM vantorel_tasks WHERE job = $1 AND state <> 'done' "
            "AND (state = 'waiting' OR lease_until < now()) ORDER BY id LIMIT 1 FOR UPDATE SKIP LOCKED) "
            "RETURNING id, city, district, keyword, attempts"),
        {QString::number(id_), QString::number(collectorId), QString::number(leaseSeconds)});
    // Nothing to claim can also mean every remaining task is held under a live lease; unfinished()
    // tells that apart from a finished job.
    if (r.rows() == 0)
        return std::nullopt;
    return TeamTask{r.integer(0, 0), r.text(0, 1), r.text(0, 2), r.text(0, 3), int(r.integer(0, 4))};
}

bool TeamJob::renew(PgConnection& db, qint64 taskId, qint64 collectorId, int leaseSeconds) {
    const PgResult r = db.exec(
        QStringLiteral("UPDATE vantorel_tasks SET lease_until = now() + make_interval(secs => $3::integer) "
                       "WHERE id = $1 AND collector = $2 AND state = 'claimed'"),
        {QString::number(taskId), QString::number(collectorId), QString::number(leaseSeconds)});
    heartbeat(db, collectorId);
    // False when the task is no longer this collector's claim, as after it was released, finished
    // or re-claimed once the lease ran out; the heartbeat is refreshed either way.
    return r.affected() > 0;
}

void TeamJob::finish(PgConnection& db, qint64 taskId, qint64 collectorId, const QString& outcome,
                     const QString& detail) {
    db.transaction([&] {
        // The state guard counts a task once even when two collectors finish it, as can happen
        // after a lease expires; the later call changes no row. Any collector may finish the task,
        // and the one that does is recorded as its collector.
        const PgResult r =
            db.exec(QStringLiteral(
                        "UPDATE vantorel_tasks SET state = 'done', outcome = $2, detail = $3, ended = now(), "
                        "collector = $4, lease_until = NULL WHERE id = $1 AND state <> 'done'"),
                    {QString::number(taskId), outcome, detail, QString::number(collectorId)});
        // tasks_done grows only when this call is the one that finished the task.
        if (r.affected() > 0)
            db.exec(QStringLiteral(
                        "UPDATE vantorel_collectors SET tasks_done = tasks_done + 1, heartbeat = now() "
                        "WHERE id = $1"),
                    {QString::number(collectorId)});
    });
}

void TeamJob::release(PgConnection& db, qint64 taskId, qint64 collectorId) {
    // Only this collector's live claim goes back to waiting; for a task that is done or claimed by
    // another the update matches no row. attempts is kept as it is.
    db.exec(
        QStringLiteral("UPDATE vantorel_tasks SET state = 'waiting', collector = NULL, lease_until = NULL "
                       "WHERE id = $1 AND collector = $2 AND state = 'claimed'"),
        {QString::number(taskId), QString::number(collectorId)});
}

qint64 TeamJob::unfinished(PgConnection& db) const {
    // Counts waiting and claimed tasks, claims with an expired lease included.
    const PgResult r =
        db.exec(QStringLiteral("SELECT count(*) FROM vantorel_tasks WHERE job = $1 AND state <> 'done'"),
                {QString::number(id_)});
    return r.integer(0, 0);
}

qint64 TeamJob::insertListings(PgConnection& db, qint64 collectorId,
                               const QList<StoredRecord>& records) const {
    // An empty batch returns at once, without touching the database or the heartbeat.
    if (records.isEmpty())
        return 0;
    const bool phoneMode = phoneDedup();
    QStringList columns[12];
    for (const StoredRecord& r : records) {
        // Column 0 holds the dedup key as SHA-256 hex, 64 characters whatever the length of the
        // fields in the key.
        columns[0] << QString::fromLatin1(
            QCryptographicHash::hash(teamDedupKey(r, phoneMode).toUtf8(), QCryptographicHash::Sha256)
                .toHex());
        columns[1] << r.createTime;
        columns[2] << r.title;
        columns[3] << r.mobile;
        columns[4] << r.phone;
        columns[5] << r.address;
        columns[6] << r.url;
        columns[7] << r.city;
        columns[8] << r.keyword;
        columns[9] << r.dataSource;
        columns[10] << r.x;
        columns[11] << r.y;
    }
    // $1 and $2 are the job and the collector; the twelve arrays become $3 to $14 in column order.
    QStringList params = {QString::number(id_), QString::number(collectorId)};
    for (const QStringList& c : columns)
        params << textArray(c);
    qint64 added = 0;
    db.transaction([&] {
        // ON CONFLICT DO NOTHING skips records whose hash the job already has, and also a later
        // duplicate within the same batch, where ORDER BY n keeps the first. Example: five records
        // of which two are already stored insert three, and affected() reports 3.
        const PgResult r =
            db.exec(QStringLiteral(
                        "INSERT INTO vantorel_listings (job, collector, dedup_hash, %1) "
                        "SELECT $1::bigint, $2::bigint, h, c1, c2, c3, c4, c5, c6, c7, c8, c9, c10, c11 "
                        "FROM unnest($3::text[], $4::text[], $5::text[], $6::text[], $7::text[], $8::text[], "
                        "$9::text[], $10::text[], $11::text[], $12::text[], $13::text[], $14::text[]) "
                        "WITH ORDINALITY AS u(h, c1, c2, c3, c4, c5, c6, c7, c8, c9, c10, c11, n) ORDER BY n "
                        "ON CONFLICT (job, dedup_hash) DO NOTHING")
                        .arg(QLatin1String(kListingColumns)),
                    params);
        added = r.affected();
        // listings_sent grows by the records actually added, not by the size of the batch.
        db.exec(QStringLiteral(
                    "UPDATE vantorel_collectors SET listings_sent = listings_sent + $2, heartbeat = now() "
                    "WHERE id = $1"),
                {QString::number(collectorId), QString::number(added)});
    });
    return added;
}

qint64 TeamJob::listingCount(PgConnection& db) const {
    return db
        .exec(QStringLiteral("SELECT count(*) FROM vantorel_listings WHERE job = $1"), {QString::number(id_)})
        .integer(0, 0);
}

void TeamJob::forEachListing(PgConnection& db, const std::function<void(const StoredRecord&)>& visit) const {
    db.transaction([&] {
        // A cursor declared without WITH HOLD exists only inside a transaction, hence the wrapper;
        // fetching 1000 rows at a time keeps memory bounded however large the job, and rows come
        // in id order.
        db.exec(
            QStringLiteral("DECLARE vantorel_export NO SCROLL CURSOR FOR SELECT %1 FROM vantorel_listings "
                           "WHERE job = $1 ORDER BY id")
                .arg(QLatin1String(kListingColumns)),
            {QString::number(id_)});
        for (;;) {
            const PgResult r = db.exec(QStringLiteral("FETCH 1000 FROM vantorel_export"));
            // Only an empty FETCH ends the loop, so a short last batch is still visited.
            if (r.rows() == 0)
                break;
            for (int i = 0; i < r.rows(); ++i) {
                StoredRecord s;
                s.createTime = r.text(i, 0);
                s.title = r.text(i, 1);
                s.mobile = r.text(i, 2);
                s.phone = r.text(i, 3);
                s.address = r.text(i, 4);
                s.url = r.text(i, 5);
                s.city = r.text(i, 6);
                s.keyword = r.text(i, 7);
                s.dataSource = r.text(i, 8);
                s.x = r.text(i, 9);
                s.y = r.text(i, 10);
                // When visit throws, the loop ends and the transaction rolls back, which also
                // drops the cursor.
                visit(s);
            }
        }
        db.exec(QStringLiteral("CLOSE vantorel_export"));
    });
}

TeamStatus TeamJob::status(PgConnection& db, int leaseSeconds) const {
    TeamStatus s;
    const QString job = QString::number(id_);
    // A claim whose lease has run out is reported as expired rather than claimed; any state other
    // than waiting, claimed and expired is counted as done.
    const PgResult states = db.exec(
        QStringLiteral(
            "SELECT CASE WHEN state = 'claimed' AND lease_until < now() THEN 'expired' ELSE state END, "
            "count(*) FROM vantorel_tasks WHERE job = $1 GROUP BY 1"),
        {job});
    for (int i = 0; i < states.rows(); ++i) {
        const QString state = states.text(i, 0);
        const qint64 n = states.integer(i, 1);
        if (state == QLatin1String("waiting"))
            s.waiting = n;
        else if (state == QLatin1String("claimed"))
            s.claimed = n;
        else if (state == QLatin1String("expired"))
            s.expired = n;
        else
            s.done = n;
    }
    // Done tasks without an outcome are grouped under the empty string; groups come largest first,
    // ties ordered by name.
    const PgResult outcomes = db.exec(
        QStringLiteral(
            "SELECT coalesce(outcome, ''), count(*) FROM vantorel_tasks WHERE job = $1 AND state = 'done' "
            "GROUP BY 1 ORDER BY 2 DESC, 1"),
        {job});
    for (int i = 0; i < outcomes.rows(); ++i)
        s.outcomes.append({outcomes.text(i, 0), outcomes.integer(i, 1)});
    s.listings = listingCount(db);
    // Lists collectors still running plus ended ones whose last heartbeat is within ten lease
    // lengths, at least 10 seconds: with a 60 s lease, those that stopped beating in the last 600
    // s. Each row's task is the one it holds under a live lease, or empty.
    const PgResult collectors =
        db.exec(QStringLiteral(
                    "SELECT c.name, extract(epoch FROM now() - c.heartbeat)::bigint, c.ended IS NOT NULL, "
                    "c.tasks_done, c.listings_sent, coalesce((SELECT t.city || ' ' || t.district || ' ' || "
                    "t.keyword FROM vantorel_tasks t WHERE t.collector = c.id AND t.state = 'claimed' "
                    "AND t.lease_until >= now() LIMIT 1), '') "
                    "FROM vantorel_collectors c WHERE c.job = $1 "
                    "AND (c.ended IS NULL OR c.heartbeat > now() - make_interval(secs => $2::integer)) "
                    "ORDER BY c.id"),
                {job, QString::number(std::max(leaseSeconds, 1) * 10)});
    for (int i = 0; i < collectors.rows(); ++i) {
        TeamStatus::Collector c;
        c.name = collectors.text(i, 0);
        c.heartbeatAgeSeconds = collectors.integer(i, 1);
        // The boolean arrives in text form, where true is "t".
        c.ended = collectors.text(i, 2) == QLatin1String("t");
        c.tasksDone = collectors.integer(i, 3);
        c.listingsSent = collectors.integer(i, 4);
        // simplified collapses the double space an empty district leaves: city "c", district ""
        // and keyword "k" give "c  k", shown as "c k".
        c.task = collectors.text(i, 5).simplified();
        s.collectors.append(c);
    }
    return s;
}

} // namespace vantorel
