// Task construction: reads the cities and keywords of a run, checks them, and
// multiplies them into task strings "city@@@district@@@keyword". The first
// city and keyword become the current task; every other task is queued.
#pragma once

#include "tasks/TaskInputs.h"

#include <QString>
#include <QStringList>

namespace vantorel {

class DBconn;

// The limit of lines in either memo.
inline constexpr int kMaxMemoLines = 100;

// The whole-city and district task strings.
QString wholeCityTask(const QString& city, const QString& keyword);
QString districtTask(const QString& city, const QString& district, const QString& keyword);

// Splits memo text into entries: line breaks, "," and "，" all separate;
// pieces that are empty after trimming are dropped (returned untrimmed).
QStringList splitMemoEntries(const QString& memoText);

// Number of lines a memo shows for its text (a final line break adds none).
int memoLineCount(const QString& memoText);

// Whether the provider's tasks are split into districts (all but Gaode and
// Tianditu), and so need the city table.
bool expandsDistricts(int providerCode);

struct TaskExpansion {
    QString currentCity;
    QString currentKeyword;
    QStringList queued;
};

class TaskListBuilder {
public:
    // Fills cityList: the dialog's ticked cities first, then the memo's. False
    // (after the message "输入太多城市") when the memo has over 100 lines.
    bool initInputCity(const TaskInputs& inputs);
    // Fills keywordList. False (after "输入太多关键词，超过了100个") when the
    // memo has over 100 lines.
    bool initInputKeyword(const TaskInputs& inputs);
    // The start's input checks in order, each showing its message on failure.
    bool readInputs(const TaskInputs& inputs);

    const QStringList& cityList() const { return cityList_; }
    const QStringList& keywordList() const { return keywordList_; }

    // Multiplies cityList by keywordList for the provider. cityTable is the
    // content of cityarea.txt (only read when the provider expands districts).
    TaskExpansion expand(int providerCode, bool countyLevel, const QStringList& cityTable) const;

    // Empties the store's queue and writes the expansion's queued tasks.
    static void queue(DBconn& store, int providerCode, const TaskExpansion& expansion);

private:
    QStringList cityList_;
    QStringList keywordList_;
};

} // namespace vantorel
