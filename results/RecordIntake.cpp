// Record intake, step by step in the order the program has always applied
// them; comments number the steps so that the order is easy to check.
#include "results/RecordIntake.h"

#include "results/RecordStore.h"
#include "results/ResultModel.h"
#include "support/Sqlite.h"
#include "support/Text.h"

#include <QDateTime>
#include <algorithm>
#include <deque>
#include <iterator>
#include <utility>
#include <QThread>

namespace vantorel {

namespace {
void removeFirst(QString& text, const QString& what) {
    const qsizetype at = text.indexOf(what);
    if (at >= 0)
        text.remove(at, what.size());
}

bool isAsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Left-to-right, non-overlapping occurrences of "1" followed by ten ASCII
// digits, also inside a longer run of digits (the pattern 1[0-9]{10}).
QStringList findMobiles(const QString& text) {
    QStringList found;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i + 11 <= n) {
        if (text[i] == QLatin1Char('1')) {
            qsizetype j = 1;
            while (j < 11 && isAsciiDigit(text[i + j]))
                ++j;
            if (j == 11) {
                found << text.mid(i, 11);
                i += 11;
                continue;
            }
        }
        ++i;
    }
    return found;
}
// Cuts a text to kMaxFieldLength UTF-16 units, never between the two halves
// of a surrogate pair; true when it was cut.
bool capField(QString& text) {
    if (text.size() <= RecordIntake::kMaxFieldLength)
        return false;
    qsizetype keep = RecordIntake::kMaxFieldLength;
    if (text.at(keep - 1).isHighSurrogate())
        --keep;
    text.truncate(keep);
    return true;
}
} // namespace

struct RecordIntake::StoredState {
    DedupIndex dedup;
    QVector<ResultRow> rows;
    qint64 total = 0;
};

namespace {
struct LoadingCancelled {};
} // namespace

RecordIntake::StoredState RecordIntake::readStore(const QString& path, const std::atomic_bool* cancel) {
    // One pass over the store: every record feeds de-duplication and is
    // counted, the most recent ones become the grid's rows.
    const int shown = ResultModel::kMaxGridRows;
    StoredState state;
    std::deque<ResultRow> recent;
    RecordStore::forEachRecord(path, [&](const StoredRecord& r) {
        if (cancel && cancel->load(std::memory_order_relaxed))
            throw LoadingCancelled{};
        state.dedup.add(r.title, r.address, r.mobile, r.phone);
        ++state.total;
        ResultRow row;
        row.number = QString::number(state.total);
        row.title = r.title;
        row.mobiles = r.mobile;
        row.landline = r.phone;
        row.address = r.address;
        row.city = r.city;
        row.keyword = r.keyword;
        row.dataSource = r.dataSource;
        row.coordinates = r.coordinates();
        row.url = r.url;
        recent.push_back(std::move(row));
        if (int(recent.size()) > shown)
            recent.pop_front();
    });
    state.rows = QVector<ResultRow>(std::make_move_iterator(recent.begin()), std::make_move_iterator(recent.end()));
    return state;
}

RecordIntake::RecordIntake(ResultModel& model, IntakeInputs& inputs, RecordStore* store, QObject* parent,
                           Loading loading)
    : QObject(parent), model_(model), inputs_(inputs), store_(store) {
    if (!store_)
        return;
    if (loading == Loading::Now) {
        takeStoredState(readStore(store_->path(), nullptr));
        return;
    }
    loading_ = true;
    cancelLoading_ = std::make_shared<std::atomic_bool>(false);
    loader_ = std::thread([this, path = store_->path(), cancel = cancelLoading_] {
        // The result crosses to the intake's thread as a queued call; a
        // cancelled reading hands over nothing.
        try {
            auto state = std::make_shared<StoredState>(readStore(path, cancel.get()));
            QMetaObject::invokeMethod(this, [this, state, cancel] {
                if (cancel->load())
                    return;
                takeStoredState(std::move(*state));
            }, Qt::QueuedConnection);
        } catch (const LoadingCancelled&) {
        } catch (const std::exception& e) {
            const QString message = QString::fromUtf8(e.what());
            QMetaObject::invokeMethod(this, [this, message, cancel] {
                if (cancel->load())
                    return;
                takeStoredState(StoredState{});
                emit loadFailed(message);
            }, Qt::QueuedConnection);
        }
    });
}

RecordIntake::~RecordIntake() {
    stopLoading();
}

void RecordIntake::stopLoading() {
    if (cancelLoading_)
        cancelLoading_->store(true);
    if (loader_.joinable())
        loader_.join();
    loading_ = false;
}

void RecordIntake::takeStoredState(StoredState&& state) {
    if (loader_.joinable())
        loader_.join();
    const bool wasLoading = loading_;
    loading_ = false;
    dedup_ = std::move(state.dedup);
    if (state.total > 0) {
        resultCount_ = int(state.rows.size());
        model_.setRows(std::move(state.rows));
        resultNumText_ = QString::number(state.total);
    }
    if (!wasLoading)
        return;
    emit loaded();
    // What arrived meanwhile now goes through, in its order.
    const QList<Listing> waiting = std::exchange(waiting_, {});
    for (const Listing& listing : waiting)
        accept(listing);
}

qint64 RecordIntake::hiddenCount() const {
    return std::max<qint64>(0, trimWhite(resultNumText_).toLongLong() - resultCount_);
}

void RecordIntake::setRun(const IntakeRun& run) {
    run_ = run;
}

void RecordIntake::accept(const Listing& incoming) {
    Q_ASSERT(QThread::currentThread() == thread());
    if (loading_) {
        // De-duplication cannot answer before every stored record is in it.
        waiting_.append(incoming);
        return;
    }
    // A third party's text of any length would be stored and exported
    // whole; each field is cut to its bound, and the cut is told.
    Listing listing = incoming;
    bool cut = false;
    for (QString* field : {&listing.title, &listing.phone, &listing.address, &listing.url, &listing.x, &listing.y})
        cut = capField(*field) || cut;
    if (cut) {
        ++truncatedCount_;
        emit statusText(QStringLiteral("字段超过%1字，已截断：").arg(kMaxFieldLength) + listing.title.left(40));
    }
    const QString& title = listing.title;
    const QString& pMobile = listing.phone;
    const QString& address = listing.address;
    const QString& zone = listing.city;
    const QString& industry = listing.industry;
    const QString& X = listing.x;
    const QString& Y = listing.y;
    const QString& url = listing.url;

    // 1. No-contact filter.
    if (inputs_.requireContact() && trimWhite(pMobile).isEmpty()) {
        if (!trimWhite(title).isEmpty())
            emit statusText(QStringLiteral("过滤没有联系方式数据：") + title);
        return;
    }

    // 2. Phone labels.
    QString phone = pMobile;
    if (phone.contains(QStringLiteral("电话"))) {
        removeFirst(phone, QStringLiteral("电话:"));
        removeFirst(phone, QStringLiteral("电话："));
    }

    // 3. The 360 service decorates titles and addresses.
    QString name = title;
    QString place = address;
    if (run_.cleansDecoratedTexts) {
        removeFirst(name, QStringLiteral("- 详情>>"));
        removeFirst(name, QStringLiteral("详情"));
        removeFirst(place, QStringLiteral("地址："));
    }

    // 4. A phone text with Chinese in it is a note, not a number.
    if (containsChinese(phone))
        return;

    // 5. Empty title.
    const QString trimmedTitle = trimWhite(name);
    if (trimmedTitle.isEmpty())
        return;

    // 6, 7. Exclusion words (an empty word excludes nothing).
    for (const QString& word : run_.titleExcludeWords) {
        if (!word.isEmpty() && name.contains(word)) {
            emit statusText(QStringLiteral("标题排除：") + trimmedTitle);
            return;
        }
    }
    const QString trimmedAddress = trimWhite(place);
    for (const QString& word : run_.addressExcludeWords) {
        if (!word.isEmpty() && place.contains(word)) {
            emit statusText(QStringLiteral("地址排除：") + trimmedAddress + QStringLiteral("  ") +
                            trimmedTitle);
            return;
        }
    }

    // 8. Phone normalisation.
    phone.replace(QLatin1Char(','), QLatin1Char(' '));
    phone.replace(QChar(0xFF0C), QLatin1Char(' ')); // full-width comma
    phone.replace(QLatin1Char(';'), QLatin1Char(' '));
    phone.replace(QLatin1Char('|'), QLatin1Char(' '));
    phone.replace(QLatin1Char('/'), QLatin1Char(' '));
    phone.replace(QStringLiteral("("), QStringLiteral(" ("));
    const QString normalised = trimWhite(phone);

    // 9. Mobile extraction.
    QString mobiles;
    QString landline = normalised;
    for (const QString& m : findMobiles(normalised)) {
        mobiles += m + QLatin1Char(' ');
        landline.remove(m);
    }

    // 10. Landline refusal.
    if (inputs_.noLandline()) {
        if (mobiles.isEmpty()) {
            emit statusText(QStringLiteral("过滤座机数据：") + name + QLatin1Char(' ') + normalised);
            return;
        }
        landline.clear();
    }

    // 11.
    mobiles = trimWhite(mobiles);
    landline = trimWhite(landline);

    // 12. The label only ever holds numbers written here.
    const int n = trimWhite(resultNumText_).toInt();

    // 13. De-duplication against every record since the last clear.
    const auto mode = inputs_.phoneDedup() ? DedupIndex::Mode::Phone : DedupIndex::Mode::TitleAddressPhone;
    if (dedup_.isDuplicate(mode, trimmedTitle, trimmedAddress, mobiles, landline)) {
        emit statusText(QStringLiteral("去重：") + trimmedTitle);
        return;
    }

    // Accepted: remember and store it before anything else can go wrong.
    dedup_.add(trimmedTitle, trimmedAddress, mobiles, landline);
    persist(trimmedTitle, mobiles, landline, trimmedAddress, zone, industry, X, Y, url);

    // 14. Row bound, applied before placing: a full grid makes room.
    clearDataIftoomany();
    if (resultCount_ >= ResultModel::kMaxGridRows) {
        const int excess = resultCount_ - ResultModel::kMaxGridRows + 1;
        model_.removeOldestRows(excess);
        resultCount_ -= excess;
    }

    // 15, 16. Place and write the row. Its number is its place among all
    // records since the last clear, as in the count label and the exports.
    ++resultCount_;
    if (model_.gridRowCount() <= resultCount_)
        model_.appendRow();
    ResultRow row;
    row.number = QString::number(n + 1);
    row.title = trimmedTitle;
    row.mobiles = mobiles;
    row.landline = landline;
    row.address = trimmedAddress;
    row.city = zone;
    row.keyword = industry;
    row.dataSource = run_.dataSourceLabel;
    if (!X.isEmpty() && !Y.isEmpty())
        row.coordinates = X + QLatin1Char(',') + Y;
    row.url = url;
    model_.setRow(resultCount_, row);

    // 17.
    resultNumText_ = QString::number(n + 1);
    emit countTextChanged(resultNumText_);
}

void RecordIntake::persist(const QString& title, const QString& mobiles, const QString& landline,
                           const QString& address, const QString& zone, const QString& industry,
                           const QString& X, const QString& Y, const QString& url) {
    if (!store_)
        return;
    StoredRecord r;
    r.createTime = acceptanceTime();
    r.title = title;
    r.mobile = mobiles;
    r.phone = landline;
    r.address = address;
    r.url = url;
    r.city = zone;
    r.keyword = industry;
    r.dataSource = run_.dataSourceLabel;
    r.x = X;
    r.y = Y;
    unsaved_.append(r);
    retryUnsaved();
}

bool RecordIntake::retryUnsaved() {
    if (!store_)
        return true;
    try {
        while (!unsaved_.isEmpty()) {
            store_->insert(unsaved_.first());
            unsaved_.removeFirst();
        }
        storeFailing_ = false;
        return true;
    } catch (const SqliteError& e) {
        // Told once per streak of failures: a full disk would otherwise
        // raise one report per record. The records stay queued in order and
        // are written by the next successful attempt.
        if (!storeFailing_)
            emit storeFailed(QString::fromUtf8(e.what()));
        storeFailing_ = true;
        return false;
    }
}

QString RecordIntake::acceptanceTime() {
    // Formatting a local time is costly next to an insert; the text changes
    // once a second, so it is formatted once a second.
    const qint64 second = QDateTime::currentSecsSinceEpoch();
    if (second != timeTextSecond_) {
        timeTextSecond_ = second;
        timeText_ = QDateTime::fromSecsSinceEpoch(second).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    return timeText_;
}

void RecordIntake::clearDataIftoomany() {
    const int excess = model_.gridRowCount() - 1 - ResultModel::kMaxGridRows;
    if (excess <= 0)
        return;
    model_.removeOldestRows(excess);
    resultCount_ -= excess;
}

void RecordIntake::clearResults() {
    // A reading of the store still under way would bring back what is
    // being cleared.
    stopLoading();
    waiting_.clear();
    model_.clear();
    resultCount_ = 0;
    dedup_.clear();
    resultNumText_ = QStringLiteral("0");
    emit countTextChanged(resultNumText_);
    if (store_)
        store_->clear();
    unsaved_.clear();
    storeFailing_ = false;
}

} // namespace vantorel
