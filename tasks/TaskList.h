// Task construction: reads the cities and keywords of a run, checks them, and
// multiplies them into task strings "city@@@district@@@keyword". The first
// city and keyword become the current task; every other task is queued.
#pragma once

#include "support/ProviderTraits.h"
#include "tasks/TaskInputs.h"

#include <functional>

#include <QString>
#include <QStringList>

namespace vantorel {

class DBconn;

// Separates city, district and keyword in a task string.
inline const QString kTaskSeparator = QStringLiteral("@@@");

// The limit of lines, and of entries, in either memo.
inline constexpr int kMaxMemoLines = 100;

// The whole-city and district task strings.
QString wholeCityTask(const QString& city, const QString& keyword);
QString districtTask(const QString& city, const QString& district, const QString& keyword);

// Splits memo text into entries: line breaks, "," and "，" all separate;
// pieces that are empty after trimming are dropped (returned untrimmed).
QStringList splitMemoEntries(const QString& memoText);

// Number of lines a memo shows for its text (a final line break adds none).
int memoLineCount(const QString& memoText);

struct TaskExpansion {
    QString currentCity;
    QString currentKeyword;
    QStringList queued;
};

class TaskListBuilder {
public:
    // Fills cityList: the dialog's ticked cities first, then the memo's, read
    // as the provider reads typed cities. False with *error
    // "输入太多城市，超过了100个" when the memo has over 100 lines or over 100
    // entries (commas separate entries too).
    bool initInputCity(const TaskInputs& inputs, const ProviderTraits& provider, QString* error);
    // Fills keywordList. False with *error "输入太多关键词，超过了100个" when
    // the memo has over 100 lines or entries.
    bool initInputKeyword(const TaskInputs& inputs, QString* error);
    // The start's input checks in order: cities, keywords, neither list
    // empty. False with the user's message in *error at the first that
    // fails. progress, when given, hears "初始化城市" and "初始化关键词" as
    // each list is read.
    bool readInputs(const TaskInputs& inputs, const ProviderTraits& provider, QString* error,
                    const std::function<void(const QString&)>& progress = {});

    const QStringList& cityList() const { return cityList_; }
    const QStringList& keywordList() const { return keywordList_; }

    // Multiplies cityList by keywordList for the provider. cityTable is the
    // content of cityarea.txt (only read when the provider expands districts).
    TaskExpansion expand(const ProviderTraits& provider, bool countyLevel, const QStringList& cityTable) const;

    // Empties the store's queue and writes the expansion's queued tasks.
    static void queue(DBconn& store, int providerCode, const TaskExpansion& expansion);

private:
    QStringList cityList_;
    QStringList keywordList_;
};

} // namespace vantorel
