// How the fake Sogou and 360 map pages read a search text, as their real
// counterparts do: a first word naming a city the service knows switches the
// page to that city; of the rest, the last word is the keyword and whatever
// comes before it the district. The place searched is the city and district
// run together ("杭州市西湖区"), as the dataset keys it.
#pragma once

#include "tests/fakes/FakeDataset.h"

#include <QRegularExpression>
#include <QStringList>

namespace vantorel::test {

struct FakeSearchText {
    QString city;     // the page's city after the search
    QString place;    // city and district run together
    QString keyword;  // empty: the text only named a city
};

// A city the service knows: the dataset has a place that starts with it.
inline bool fakeKnowsCity(const FakeDataset& dataset, const QString& word) {
    if (word.size() < 2)
        return false;
    for (const QString& key : dataset.keys())
        if (key.section(QLatin1Char('|'), 0, 0).startsWith(word))
            return true;
    return false;
}

inline FakeSearchText readFakeSearchText(const FakeDataset& dataset, const QString& pageCity, const QString& text) {
    QStringList words = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    FakeSearchText out;
    out.city = pageCity;
    if (!words.isEmpty() && fakeKnowsCity(dataset, words.first()))
        out.city = words.takeFirst();
    if (!words.isEmpty())
        out.keyword = words.takeLast();
    out.place = out.city + words.join(QString());
    return out;
}

// The city as the page's indicator shows it: "杭州市" becomes "杭州".
inline QString fakeCityLabel(const QString& city) {
    return city.endsWith(QStringLiteral("市")) && city.size() > 2 ? city.chopped(1) : city;
}

} // namespace vantorel::test
