// Which stored records have been exported. Every export writes all records,
// so one mark suffices: the highest record id in the store when an export
// that succeeded began. Records above the mark are unexported; 清空 asks
// before deleting them. The mark lives in the store file (table exportMark,
// one row) so that it is emptied with the records it describes: clearing the
// store deletes it, and record ids start again from 1.
//
// Any thread; each call opens its own connection. Errors are thrown as
// SqliteError.
#pragma once

#include <QString>

namespace vantorel {

// The highest record id in the store now (0 when empty): what an export
// about to start will cover.
qint64 lastRecordId(const QString& storePath);

// Records everything up to recordId as exported (never lowers the mark).
void markExported(const QString& storePath, qint64 recordId);

// Records stored after the last successful export (all of them when none).
qint64 unexportedCount(const QString& storePath);

} // namespace vantorel
