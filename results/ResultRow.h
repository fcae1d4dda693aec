// One row of the result grid as values: the ten visible cells, exactly as
// record intake writes them. Column 0 of the grid is hidden and holds nothing.
#pragma once

#include <QString>

namespace vantorel {

struct ResultRow {
    QString number;      // "编号": the row's own number as decimal text
    QString title;       // "标题名称": trimmed title
    QString mobiles;     // "手机": mobile numbers separated by single blanks
    QString landline;    // "座机": the rest of the phone text, trimmed
    QString address;     // "地址": trimmed address
    QString city;        // "城市": the task's city
    QString keyword;     // "关键字": the task's keyword followed by one blank
    QString dataSource;  // "数据源": label of the provider that collected it
    QString coordinates; // "坐标": X + "," + Y when both are present
    QString url;         // "来源网址": source link

    bool operator==(const ResultRow&) const = default;
};

} // namespace vantorel
