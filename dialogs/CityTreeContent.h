// The content of the city dialog's tree, derived from the lines of the city
// area table: the municipality group "直辖市" with its four cities first, then
// one node per province-level unit in table order with its prefecture-level
// units. Kept apart from the widget so that the line rules read plainly.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace vantorel {

struct CityTreeNode {
    QString name;       // root text, e.g. "河北省", "内蒙古", "直辖市"
    QStringList cities; // its children in order
};

// The text of the municipality group; getSelectedCity gives its cities bare.
inline const QString kMunicipalityGroup = QStringLiteral("直辖市");

// Only the municipality group with 北京市, 天津市, 上海市, 重庆市.
CityTreeNode municipalityGroup();

// The municipality group followed by the provinces found in the table lines.
// Province lines contain "0000"; their names lose "自治区", "壮族", "维吾尔"
// and "回族". Other lines are kept when their first "00" starts at the fifth
// character or their first "000" at the fourth; "市辖区" and
// "省直辖县级行政区划" are skipped, and so is a line without a six-digit code.
// Cities before the first province (the municipalities' own blocks) would go
// under the group; with the shipped table there are none.
QList<CityTreeNode> cityTreeContent(const QStringList& tableLines);

} // namespace vantorel
