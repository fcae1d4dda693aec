// Reads the records a team collector has not sent yet from ditudata.
#include "team/TeamOutbox.h"

#include "support/Sqlite.h"

namespace vantorel {

// Opens its own connection to the store on each call and reads the ditudata rows whose id is above
// afterId, in id order, stopping after limit rows.
TeamOutbox::Batch TeamOutbox::after(qint64 afterId, int limit) const {
    Database db(path_);
    Statement select(
        db, QStringLiteral("SELECT id, create_time, title, mobile, phone, address, url, city, keyword, "
                           "datasource, x, y FROM ditudata WHERE id > ? ORDER BY id LIMIT ?"));
    select.bind(1, std::int64_t(afterId)).bind(2, std::int64_t(limit));
    Batch batch;
    // When no row follows afterId, lastId stays at afterId. A caller that passes lastId back in
    // therefore asks again from the same point instead of from zero.
    batch.lastId = afterId;
    while (select.step()) {
        StoredRecord r;
        // Set on every row, so after the loop lastId holds the id of the last row read.
        batch.lastId = select.integer(0);
        r.createTime = select.text(1);
        r.title = select.text(2);
        r.mobile = select.text(3);
        r.phone = select.text(4);
        r.address = select.text(5);
        r.url = select.text(6);
        r.city = select.text(7);
        r.keyword = select.text(8);
        r.dataSource = select.text(9);
        r.x = select.text(10);
        r.y = select.text(11);
        batch.records.append(r);
    }
    return batch;
}

} // namespace vantorel
