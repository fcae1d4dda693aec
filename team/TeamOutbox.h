// The local store as the outbox of a team collector: every accepted record
// is committed to the store's ditudata table first (RecordStore does that as
// intake accepts it) and sent to the shared job from there in batches, so a
// database outage or a killed process loses nothing. How far the records
// were sent is kept in the store beside them.
//
// Main thread only: it opens its own connection to the store file for each
// read. Errors are thrown as SqliteError.
#pragma once

#include "results/StoredRecord.h"

#include <QList>
#include <QString>

namespace vantorel {

class TeamOutbox {
public:
    struct Batch {
        QList<StoredRecord> records;
        qint64 lastId = 0; // the id of the last record in the batch
    };

    // storePath: the local store (initDB has run on it).
    explicit TeamOutbox(QString storePath) : path_(std::move(storePath)) {}

    // Up to limit records with an id above afterId, in acceptance order.
    Batch after(qint64 afterId, int limit) const;

private:
    QString path_;
};

} // namespace vantorel
