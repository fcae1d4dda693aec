// Writes accepted records to ditudata one commit each, and reads them back in
// acceptance order for de-duplication seeding and export.
#include "results/RecordStore.h"

#include "support/Sqlite.h"

namespace vantorel {

namespace {
const char* const kInsert = "INSERT INTO ditudata(create_time,title,mobile,phone,address,url,city,keyword,"
                            "datasource,x,y) VALUES(?,?,?,?,?,?,?,?,?,?,?)";
const char* const kSelectAll =
    "SELECT create_time,title,mobile,phone,address,url,city,keyword,datasource,x,y FROM ditudata ORDER BY id";
} // namespace

RecordStore::RecordStore(const QString& path) : path_(path), db_(std::make_unique<Database>(path)) {
    if (!db_->tableExists(QStringLiteral("ditudata")))
        throw SqliteError(QStringLiteral("no such table: ditudata in \"%1\"").arg(path).toStdString());
    // A WAL commit appends to the log and the operating system holds it even
    // when the process is killed; NORMAL skips the fsync that only power loss
    // would need, which keeps an insert in the tens of microseconds.
    db_->exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    db_->exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    insert_ = std::make_unique<Statement>(*db_, QLatin1String(kInsert));
}

RecordStore::~RecordStore() = default;

void RecordStore::insert(const StoredRecord& r) {
    insert_->bind(1, r.createTime)
        .bind(2, r.title)
        .bind(3, r.mobile)
        .bind(4, r.phone)
        .bind(5, r.address)
        .bind(6, r.url)
        .bind(7, r.city)
        .bind(8, r.keyword)
        .bind(9, r.dataSource)
        .bind(10, r.x)
        .bind(11, r.y);
    try {
        insert_->run();
    } catch (...) {
        insert_->reset();
        throw;
    }
}

void RecordStore::clear() {
    db_->exec(QStringLiteral("DELETE FROM ditudata"));
}

qint64 RecordStore::count() const {
    return count(path_);
}

void RecordStore::forEachRecord(const std::function<void(const StoredRecord&)>& visit) const {
    forEachRecord(path_, visit);
}

void RecordStore::forEachRecord(const QString& path, const std::function<void(const StoredRecord&)>& visit) {
    Database db(path);
    Statement select(db, QLatin1String(kSelectAll));
    StoredRecord r;
    while (select.step()) {
        r.createTime = select.text(0);
        r.title = select.text(1);
        r.mobile = select.text(2);
        r.phone = select.text(3);
        r.address = select.text(4);
        r.url = select.text(5);
        r.city = select.text(6);
        r.keyword = select.text(7);
        r.dataSource = select.text(8);
        r.x = select.text(9);
        r.y = select.text(10);
        visit(r);
    }
}

qint64 RecordStore::count(const QString& path) {
    Database db(path);
    Statement select(db, QStringLiteral("SELECT count(*) FROM ditudata"));
    return select.step() ? select.integer(0) : 0;
}

} // namespace vantorel
