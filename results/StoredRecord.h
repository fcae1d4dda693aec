// One accepted record as kept in the store's ditudata table: the grid's
// cells without the row number, with the coordinates as two texts.
#pragma once

#include <QString>

namespace vantorel {

struct StoredRecord {
    QString createTime; // "yyyy-MM-dd hh:mm:ss", local time of acceptance
    QString title;      // trimmed title
    QString mobile;     // mobile numbers separated by single blanks
    QString phone;      // landline text
    QString address;    // trimmed address
    QString url;
    QString city;       // the task's city
    QString keyword;    // the task's keyword followed by one blank
    QString dataSource; // provider label
    QString x, y;       // coordinate texts as received

    // The grid's "坐标" text: x + "," + y when both are present, else empty.
    QString coordinates() const;

    bool operator==(const StoredRecord&) const = default;
};

} // namespace vantorel
