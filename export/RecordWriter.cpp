// The visible columns shared by every export format.
#include "export/RecordWriter.h"

#include "results/ResultModel.h"

namespace vantorel {

QStringList RecordWriter::headers() {
    QStringList texts;
    for (int column = ResultModel::NumberColumn; column < ResultModel::ColumnCount; ++column)
        texts << ResultModel::headerText(column);
    return texts;
}

QStringList RecordWriter::cells(qint64 number, const StoredRecord& r) {
    return {QString::number(number), r.title, r.mobile, r.phone, r.address, r.city, r.keyword, r.dataSource,
            r.coordinates(),         r.url};
}

} // namespace vantorel
