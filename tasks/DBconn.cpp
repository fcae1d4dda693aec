/*
 * Wraps the SQLite file at path_ with one method per operation, each opening its own Database for
 * that call. keywordMeta is the task queue: addKeyword inserts rows with status 1, peakOneKeyword
 * claims the lowest id by setting status 2, and requeueClaimed sets claimed rows back to 1.
 * ditudata holds the records, collectorState holds key-value pairs, and taskReport holds one row
 * per run and serial. initDB checks the layouts of existing tables before it creates any missing
 * ones.
 */
#include "tasks/DBconn.h"

#include "support/Sqlite.h"
#include "support/Text.h"

#include <QCoreApplication>
#include <QDir>

namespace vantorel {

namespace {
const char* const kCreateKeywordMeta =
    "CREATE TABLE keywordMeta ([id] INTEGER PRIMARY KEY AUTOINCREMENT,[ditu_type] INTEGER (3),[keyword] "
    "VARCHAR (60),[status] INTEGER (3),[type] INTEGER (3));";
const char* const kCreateDitudata =
    "CREATE TABLE ditudata ([id] INTEGER PRIMARY KEY AUTOINCREMENT , create_time VARCHAR (20),[title] "
    "VARCHAR "
    "(100),[mobile] VARCHAR (60),[phone] VARCHAR (60),[qq] VARCHAR (60),[address] VARCHAR (100),[url] "
    "VARCHAR "
    "(60),[city] VARCHAR (60),[keyword] VARCHAR (60),[datasource] VARCHAR (20),[x] VARCHAR (20),[y] VARCHAR "
    "(20));";
const char* const kCreateDitudataIndex = "CREATE INDEX ditudataIdx1 ON [ditudata]([create_time]);";
// The claim reads the lowest waiting id; this index makes that one lookup
// instead of a scan of the whole queue.
const char* const kCreateCollectorState =
    "CREATE TABLE IF NOT EXISTS collectorState (key TEXT PRIMARY KEY, value TEXT);";
// The primary key on run and serial is what lets INSERT OR REPLACE overwrite a task's earlier row.
const char* const kCreateTaskReport =
    "CREATE TABLE IF NOT EXISTS taskReport (run TEXT, serial INTEGER, provider TEXT, city TEXT, district TEXT, "
    "keyword TEXT, started TEXT, ended TEXT, requests INTEGER, received INTEGER, accepted INTEGER, outcome TEXT, "
    "detail TEXT, PRIMARY KEY (run, serial));";
// Serves the status=1 and type=1 filter, ordered by id, used by the claim and by the waiting list
// and count.
const char* const kCreateWaitingIndex =
    "CREATE INDEX IF NOT EXISTS keywordMetaWaiting ON keywordMeta(status, type, id);";
// The columns the program reads and writes in each table. A file whose table
// lacks one was made by something else: it is refused before anything in it
// is changed.
const struct {
    const char* table;
    QStringList columns;
} kLayouts[] = {
    {"ditudata",
     {"id", "create_time", "title", "mobile", "phone", "qq", "address", "url", "city", "keyword",
      "datasource", "x", "y"}},
    {"keywordMeta", {"id", "ditu_type", "keyword", "status", "type"}},
};

void checkLayouts(Database& db, const QString& path) {
    for (const auto& layout : kLayouts) {
        const QString table = QLatin1String(layout.table);
        if (!db.tableExists(table))
            continue;
        QStringList present;
        Statement info(db, QStringLiteral("PRAGMA table_info(%1)").arg(table));
        while (info.step())
            present << info.text(1).toLower();
        for (const QString& column : layout.columns)
            if (!present.contains(column.toLower()))
                throw SqliteError(
                    QStringLiteral("数据库文件 %1 中的表 %2 结构不兼容（缺少列 %3），文件未作任何改动")
                        .arg(QDir::toNativeSeparators(path), table, column)
                        .toStdString());
    }
}
} // namespace

DBconn::DBconn(QString path) : path_(std::move(path)) {}

QString DBconn::defaultPath() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("qmr.db"));
}

void DBconn::initDB() {
    Database db(path_);
    // Runs before any statement that writes, so a refused file is left exactly as it was.
    checkLayouts(db, path_);
    // The create_time index is made only together with a new ditudata table. The waiting index and
    // the other two tables use IF NOT EXISTS, so they can run on every start.
    if (!db.tableExists(QStringLiteral("ditudata"))) {
        db.exec(QLatin1String(kCreateDitudata));
        db.exec(QLatin1String(kCreateDitudataIndex));
    }
    if (!db.tableExists(QStringLiteral("keywordMeta")))
        db.exec(QLatin1String(kCreateKeywordMeta));
    db.exec(QLatin1String(kCreateWaitingIndex));
    db.exec(QLatin1String(kCreateCollectorState));
    db.exec(QLatin1String(kCreateTaskReport));
}

void DBconn::saveTaskRow(const TaskRow& r) {
    saveTaskRows({r});
}

void DBconn::saveTaskRows(const QList<TaskRow>& rows) {
    Database db(path_);
    // Created here as well, so a report can be written to a file where the table does not exist
    // yet.
    db.exec(QLatin1String(kCreateTaskReport));
    // Prepared once and rebound for every row; the thirteen values follow the table's column
    // order.
    Statement upsert(db, QStringLiteral("INSERT OR REPLACE INTO taskReport VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    // One commit for all: a commit per row costs a sync each, over a minute
    // for the "not started" rows of a large queue.
    db.transaction([&] {
        for (const TaskRow& r : rows) {
            upsert.bind(1, r.run).bind(2, std::int64_t(r.serial)).bind(3, r.provider).bind(4, r.city);
            upsert.bind(5, r.district).bind(6, r.keyword).bind(7, r.started).bind(8, r.ended);
            upsert.bind(9, std::int64_t(r.requests)).bind(10, std::int64_t(r.received));
            upsert.bind(11, std::int64_t(r.accepted)).bind(12, r.outcome).bind(13, r.detail);
            upsert.run();
        }
    });
}

QList<DBconn::TaskRow> DBconn::taskRows() {
    QList<TaskRow> rows;
    Database db(path_);
    // A file without the table gives an empty list instead of an error.
    if (!db.tableExists(QStringLiteral("taskReport")))
        return rows;
    Statement select(db, QStringLiteral("SELECT run, serial, provider, city, district, keyword, started, ended, "
                                        "requests, received, accepted, outcome, detail FROM taskReport "
                                        "ORDER BY run, started, serial"));
    while (select.step()) {
        TaskRow r;
        r.run = select.text(0);
        r.serial = select.integer(1);
        r.provider = select.text(2);
        r.city = select.text(3);
        r.district = select.text(4);
        r.keyword = select.text(5);
        r.started = select.text(6);
        r.ended = select.text(7);
        r.requests = int(select.integer(8));
        r.received = int(select.integer(9));
        r.accepted = int(select.integer(10));
        r.outcome = select.text(11);
        r.detail = select.text(12);
        rows << r;
    }
    return rows;
}

QString DBconn::stateValue(const QString& key) {
    Database db(path_);
    if (!db.tableExists(QStringLiteral("collectorState")))
        return {};
    Statement select(db, QStringLiteral("SELECT value FROM collectorState WHERE key=?"));
    select.bind(1, key);
    // A missing row and a stored empty value both give an empty text.
    return select.step() ? select.text(0) : QString();
}

void DBconn::setStateValue(const QString& key, const QString& value) {
    Database db(path_);
    db.exec(QLatin1String(kCreateCollectorState));
    // key is the primary key, so writing a key again replaces its earlier value.
    Statement upsert(db, QStringLiteral("INSERT OR REPLACE INTO collectorState(key, value) VALUES(?, ?)"));
    upsert.bind(1, key);
    upsert.bind(2, value);
    upsert.run();
}

qint64 DBconn::newestRecordId() {
    Database db(path_);
    // max(id) is NULL on an empty table; coalesce turns that into 0.
    Statement select(db, QStringLiteral("SELECT coalesce(max(id), 0) FROM ditudata"));
    return select.step() ? select.integer(0) : 0;
}

qint64 DBconn::recordsAfter(qint64 id) {
    Database db(path_);
    Statement select(db, QStringLiteral("SELECT count(*) FROM ditudata WHERE id > ?"));
    select.bind(1, std::int64_t(id));
    return select.step() ? select.integer(0) : 0;
}

void DBconn::clearKeyword() {
    Database db(path_);
    if (db.tableExists(QStringLiteral("keywordMeta")))
        db.exec(QStringLiteral("DELETE FROM keywordMeta"));
}

// Only existing tables are emptied, and the tables themselves stay. With AUTOINCREMENT, new ids
// continue above the deleted ones.
void DBconn::clearData() {
    Database db(path_);
    if (db.tableExists(QStringLiteral("ditudata")))
        db.exec(QStringLiteral("DELETE FROM ditudata"));
    if (db.tableExists(QStringLiteral("keywordMeta")))
        db.exec(QStringLiteral("DELETE FROM keywordMeta"));
    if (db.tableExists(QStringLiteral("taskReport")))
        db.exec(QStringLiteral("DELETE FROM taskReport"));
    // The export mark describes the records just deleted.
    if (db.tableExists(QStringLiteral("exportMark")))
        db.exec(QStringLiteral("DELETE FROM exportMark"));
}

void DBconn::addKeyword(int providerCode, const QStringList& tasks) {
    Database db(path_);
    // This setting holds for this connection only, and the connection closes when the method
    // returns.
    db.exec(QStringLiteral("PRAGMA synchronous = OFF;"));
    db.transaction([&] {
        // Status 1 and type 1 mark a waiting task. A null id lets SQLite assign rising ids, so
        // tasks are claimed in list order.
        Statement insert(db, QStringLiteral("INSERT INTO keywordMeta(id,ditu_type,keyword,status,type) "
                                            "VALUES(null, ?, ?, 1, 1)"));
        for (const QString& task : tasks) {
            insert.bind(1, std::int64_t(providerCode));
            // Bound, so a task keeps its text, single quotes included.
            insert.bind(2, task);
            insert.run();
        }
    });
}

std::optional<QStringList> DBconn::peakOneKeyword() {
    Database db(path_);
    Statement select(db, QStringLiteral("SELECT id, ditu_type, keyword FROM keywordMeta "
                                        "WHERE status=1 and type=1 ORDER BY id LIMIT 1"));
    // {"0"} means the queue is empty. This differs from nullopt, which is the answer for a lost
    // claim.
    if (!select.step())
        return QStringList{QStringLiteral("0")};
    const std::int64_t id = select.integer(0);
    const QString provider = select.text(1);
    const QString task = select.text(2);
    Statement update(db, QStringLiteral("UPDATE keywordMeta SET status=2 WHERE id=?"));
    update.bind(1, id);
    update.run();
    // The update matches on id alone, so no changed row means the row was gone by then. Otherwise,
    // row 7 with ditu_type 3 and keyword X yields {"X", "3"}.
    if (db.changes() < 1)
        return std::nullopt;
    return QStringList{task, provider};
}

std::optional<QStringList> DBconn::peekKeywordWithRetry() {
    std::optional<QStringList> result = peakOneKeyword();
    // One call plus up to 1001 retries; the loop ends at the first answer that is not nullopt.
    for (int retry = 0; !result && retry < 1001; ++retry)
        result = peakOneKeyword();
    // The empty-queue {"0"} has one item and becomes nullopt, just like exhausted retries, so
    // callers see the two cases alike.
    if (result && result->size() == 2)
        return result;
    return std::nullopt;
}

QStringList DBconn::waitingTasks() {
    QStringList tasks;
    Database db(path_);
    Statement select(db, QStringLiteral("SELECT keyword FROM keywordMeta WHERE status=1 and type=1 ORDER BY id"));
    while (select.step())
        tasks << select.text(0);
    return tasks;
}

QStringList DBconn::claimedTasks() {
    QStringList tasks;
    Database db(path_);
    Statement select(db, QStringLiteral("SELECT keyword FROM keywordMeta WHERE status=2 and type=1 ORDER BY id"));
    while (select.step())
        tasks << select.text(0);
    return tasks;
}

int DBconn::requeueClaimed(const QStringList& tasks) {
    Database db(path_);
    int changed = 0;
    db.transaction([&] {
        // A task text held by several claimed rows puts them all back. The rows keep their ids, so
        // they are claimed again before tasks queued after them.
        Statement update(db, QStringLiteral("UPDATE keywordMeta SET status=1 WHERE status=2 and type=1 and keyword=?"));
        for (const QString& task : tasks) {
            update.bind(1, task);
            update.run();
            // Summed per statement: a task listed twice adds 0 the second time, because its rows
            // are already waiting.
            changed += db.changes();
        }
    });
    return changed;
}

int DBconn::waitingCount() {
    Database db(path_);
    Statement count(db, QStringLiteral("SELECT count(*) FROM keywordMeta WHERE status=1 and type=1"));
    return count.step() ? int(count.integer(0)) : 0;
}

} // namespace vantorel
