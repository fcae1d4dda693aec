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
    checkLayouts(db, path_);
    if (!db.tableExists(QStringLiteral("ditudata"))) {
        db.exec(QLatin1String(kCreateDitudata));
        db.exec(QLatin1String(kCreateDitudataIndex));
    }
    if (!db.tableExists(QStringLiteral("keywordMeta")))
        db.exec(QLatin1String(kCreateKeywordMeta));
    db.exec(QLatin1String(kCreateWaitingIndex));
    db.exec(QLatin1String(kCreateCollectorState));
}

QString DBconn::stateValue(const QString& key) {
    Database db(path_);
    if (!db.tableExists(QStringLiteral("collectorState")))
        return {};
    Statement select(db, QStringLiteral("SELECT value FROM collectorState WHERE key=?"));
    select.bind(1, key);
    return select.step() ? select.text(0) : QString();
}

void DBconn::setStateValue(const QString& key, const QString& value) {
    Database db(path_);
    db.exec(QLatin1String(kCreateCollectorState));
    Statement upsert(db, QStringLiteral("INSERT OR REPLACE INTO collectorState(key, value) VALUES(?, ?)"));
    upsert.bind(1, key);
    upsert.bind(2, value);
    upsert.run();
}

qint64 DBconn::newestRecordId() {
    Database db(path_);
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

void DBconn::clearData() {
    Database db(path_);
    if (db.tableExists(QStringLiteral("ditudata")))
        db.exec(QStringLiteral("DELETE FROM ditudata"));
    if (db.tableExists(QStringLiteral("keywordMeta")))
        db.exec(QStringLiteral("DELETE FROM keywordMeta"));
}

void DBconn::addKeyword(int providerCode, const QStringList& tasks) {
    Database db(path_);
    db.exec(QStringLiteral("PRAGMA synchronous = OFF;"));
    db.transaction([&] {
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
    if (!select.step())
        return QStringList{QStringLiteral("0")};
    const std::int64_t id = select.integer(0);
    const QString provider = select.text(1);
    const QString task = select.text(2);
    Statement update(db, QStringLiteral("UPDATE keywordMeta SET status=2 WHERE id=?"));
    update.bind(1, id);
    update.run();
    if (db.changes() < 1)
        return std::nullopt;
    return QStringList{task, provider};
}

std::optional<QStringList> DBconn::peekKeywordWithRetry() {
    std::optional<QStringList> result = peakOneKeyword();
    for (int retry = 0; !result && retry < 1001; ++retry)
        result = peakOneKeyword();
    if (result && result->size() == 2)
        return result;
    return std::nullopt;
}

int DBconn::waitingCount() {
    Database db(path_);
    Statement count(db, QStringLiteral("SELECT count(*) FROM keywordMeta WHERE status=1 and type=1"));
    return count.step() ? int(count.integer(0)) : 0;
}

} // namespace vantorel
