// The visible columns shared by every export format.
#include "export/RecordWriter.h"

#include "export/RecordPoint.h"
#include "results/ResultModel.h"
#include "support/Text.h"

namespace vantorel {

QStringList RecordWriter::headers() {
    QStringList texts;
    for (int column = ResultModel::NumberColumn; column < ResultModel::ColumnCount; ++column)
        texts << ResultModel::headerText(column);
    return texts;
}

QStringList RecordWriter::cells(qint64 number, const StoredRecord& r) {
    // The store keeps the keyword as intake received it, with the blank the
    // task puts after it; a file shows the keyword alone.
    return {QString::number(number), r.title,      r.mobile,        r.phone, r.address, r.city,
            trimWhite(r.keyword),    r.dataSource, r.coordinates(), r.url};
}

QStringList RecordWriter::wgs84Headers() {
    return {QStringLiteral("WGS-84经度"), QStringLiteral("WGS-84纬度")};
}

QStringList RecordWriter::columnHeaders() const {
    QStringList texts = headers();
    if (wgs84Columns_)
        texts += wgs84Headers();
    return texts;
}

QStringList RecordWriter::rowCells(qint64 number, const StoredRecord& record) const {
    QStringList texts = cells(number, record);
    if (wgs84Columns_) {
        RecordPoint point;
        if (recordPoint(record, &point))
            texts << degreesText(point.wgs84.lng) << degreesText(point.wgs84.lat);
        else
            texts << QString() << QString();
    }
    return texts;
}

} // namespace vantorel
