#include "tasks/TaskList.h"

#include "support/Text.h"
#include "tasks/CityTable.h"
#include "tasks/DBconn.h"

#include <QSet>

namespace vantorel {

QString wholeCityTask(const QString& city, const QString& keyword) {
    return trimWhite(city) + QStringLiteral("@@@@@@") + keyword;
}

QString districtTask(const QString& city, const QString& district, const QString& keyword) {
    return city + QStringLiteral("@@@") + district + QStringLiteral("@@@") + keyword;
}

QStringList splitMemoEntries(const QString& memoText) {
    QString text = memoText;
    text.remove(QLatin1Char('\r'));
    text.replace(QLatin1Char('\n'), QLatin1Char(','));
    text.replace(QStringLiteral("，"), QStringLiteral(","));
    QStringList entries;
    for (const QString& piece : splitByDelimiter(text, QStringLiteral(",")))
        if (!trimWhite(piece).isEmpty())
            entries << piece;
    return entries;
}

int memoLineCount(const QString& memoText) {
    if (memoText.isEmpty())
        return 0;
    QString text = memoText;
    text.remove(QLatin1Char('\r'));
    int lines = int(text.count(QLatin1Char('\n'))) + 1;
    if (text.endsWith(QLatin1Char('\n')))
        --lines;
    return lines;
}

bool TaskListBuilder::initInputCity(const TaskInputs& inputs, const ProviderTraits& provider, QString* error) {
    cityList_ = inputs.selectedCities(provider.dialogCitiesWithProvince);

    const QString memo = inputs.cityMemoText();
    const QStringList entries = splitMemoEntries(memo);
    // Lines or entries: a hundred cities on one line separated by commas are
    // as many cities as a hundred lines.
    if (memoLineCount(memo) > kMaxMemoLines || entries.size() > kMaxMemoLines) {
        *error = QStringLiteral("输入太多城市，超过了%1个").arg(kMaxMemoLines);
        return false;
    }
    for (const QString& piece : entries) {
        const QString trimmed = trimWhite(piece);
        if (provider.cityInput == CityInput::NoBlanks) {
            QString noSpaces = piece;
            noSpaces.remove(QLatin1Char(' '));
            cityList_ << noSpaces;
        } else if (provider.cityInput == CityInput::CityName &&
                   (trimmed.contains(QLatin1Char(' ')) || trimmed.size() >= 5)) {
            const QString city = extractCityName(piece);
            // An entry that reduces to nothing would be queued as an empty
            // city, which completion reads as the end of the queue and so
            // ends the run early; it is dropped instead.
            if (!city.isEmpty())
                cityList_ << city;
        } else {
            cityList_ << trimmed;
        }
    }
    return true;
}

bool TaskListBuilder::initInputKeyword(const TaskInputs& inputs, QString* error) {
    keywordList_.clear();
    const QString memo = inputs.keywordMemoText();
    const QStringList entries = splitMemoEntries(memo);
    if (memoLineCount(memo) > kMaxMemoLines || entries.size() > kMaxMemoLines) {
        *error = QStringLiteral("输入太多关键词，超过了%1个").arg(kMaxMemoLines);
        return false;
    }
    for (const QString& piece : entries)
        keywordList_ << trimWhite(piece);
    return true;
}

bool TaskListBuilder::readInputs(const TaskInputs& inputs, const ProviderTraits& provider, QString* error,
                                 const std::function<void(const QString&)>& progress) {
    QString ignored;
    if (!error)
        error = &ignored;
    if (progress)
        progress(QStringLiteral("初始化城市"));
    if (!initInputCity(inputs, provider, error))
        return false;
    if (progress)
        progress(QStringLiteral("初始化关键词"));
    if (!initInputKeyword(inputs, error))
        return false;
    if (cityList_.isEmpty()) {
        *error = QStringLiteral("请选择城市或者输入城市");
        return false;
    }
    if (keywordList_.isEmpty()) {
        *error = QStringLiteral("请输入关键词");
        return false;
    }
    // A task is stored as city@@@district@@@keyword: a text that holds the
    // separator would split into the wrong parts, or end the run early.
    for (const QStringList* list : {&cityList_, &keywordList_})
        for (const QString& text : *list)
            if (text.contains(kTaskSeparator)) {
                *error = QStringLiteral("城市或关键词中不能含有“%1”：%2").arg(kTaskSeparator, text);
                return false;
            }
    // A city ending in "@" joins the separator after it: "c@" + "@@@" splits
    // as "c" and moves the "@" into the next part.
    for (const QString& city : cityList_)
        if (trimWhite(city).endsWith(QLatin1Char('@'))) {
            *error = QStringLiteral("城市不能以“@”结尾：%1").arg(city);
            return false;
        }
    return true;
}

TaskExpansion TaskListBuilder::expand(const ProviderTraits& provider, bool countyLevel,
                                      const QStringList& cityTable) const {
    TaskExpansion out;
    // A city both ticked and typed (or a keyword typed twice) would make the
    // same task twice: each task is queued once, at its first place.
    QSet<QString> made;
    const auto add = [&](const QString& task) {
        if (!made.contains(task)) {
            made.insert(task);
            out.queued << task;
        }
    };
    // The same city ticked with its province ("河北省 唐山市") and typed
    // ("唐山市") is searched once, under the entry that came first.
    QSet<QString> cities;
    for (qsizetype i = 0; i < cityList_.size(); ++i) {
        const QString& city = cityList_.at(i);
        const QString trimmed = trimWhite(city);
        const qsizetype space = trimmed.indexOf(QLatin1Char(' '));
        const QString sameCity = space < 0 ? trimmed : trimWhite(trimmed.mid(space + 1));
        if (i > 0 && cities.contains(sameCity))
            continue;
        cities.insert(sameCity);
        // The city's districts do not depend on the keyword: look them up once.
        QStringList districts;
        bool looked = false;
        for (qsizetype j = 0; j < keywordList_.size(); ++j) {
            const QString keyword = trimWhite(keywordList_.at(j));
            if (i == 0 && j == 0) {
                out.currentCity = city;
                out.currentKeyword = keyword;
                made.insert(wholeCityTask(city, keyword));
            } else {
                add(wholeCityTask(city, keyword));
            }
            if (!provider.expandsDistricts)
                continue;
            if (!looked) {
                const QString name = extractCityName(city);
                if (!name.isEmpty())
                    districts = districtsOfCity(name, cityTable, countyLevel);
                looked = true;
            }
            for (const QString& district : districts)
                add(districtTask(city, district, keyword));
        }
    }
    return out;
}

void TaskListBuilder::queue(DBconn& store, int providerCode, const TaskExpansion& expansion) {
    store.clearKeyword();
    store.addKeyword(providerCode, expansion.queued);
}

} // namespace vantorel
