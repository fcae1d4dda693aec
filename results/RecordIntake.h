// Record intake: the one door through which every collected listing reaches
// the results. It cleans the phone text and splits it into mobile numbers and
// the rest, applies the user's filters, drops duplicates of every record
// accepted since the last clear, writes the survivor to the store and places
// it in the grid, which it keeps within its row bound.
//
// Each rejection is announced with statusText (status panel 1); an accepted
// record changes the count label (countTextChanged) and leaves the status
// alone.
//
// The grid, the count label, de-duplication and the store agree at all
// times: at construction the grid shows the most recent stored records (as
// many as its bound allows) and the label the number of all of them; each
// row's "编号" is the record's place among all records since the last clear,
// the number an export gives it too. When the grid is full, its oldest row
// makes way for the new one; the store keeps every record.
//
// Main thread only: workers hand records over synchronously.
#pragma once

#include "results/DedupIndex.h"
#include "results/IntakeInputs.h"
#include "results/IntakeRun.h"
#include "results/RecordSink.h"
#include "results/StoredRecord.h"

#include <QObject>
#include <atomic>
#include <memory>
#include <thread>

namespace vantorel {

class RecordStore;
class ResultModel;

class RecordIntake : public QObject, public RecordSink {
    Q_OBJECT
public:
    // How the records the store already holds are read at construction.
    enum class Loading {
        Now,           // before the constructor returns
        InBackground,  // on a thread of its own; loaded() follows
    };

    // store may be null (intake without persistence, for tests); otherwise
    // de-duplication starts from every record the store already holds, the
    // grid shows the most recent of them and the label counts them all.
    // Loading::Now throws SqliteError when the store cannot be read.
    // Loading::InBackground returns at once (a window shows before a large
    // store has been read): records that arrive meanwhile wait and are taken
    // in, in order, once the store has been read; loaded() or loadFailed()
    // says when.
    RecordIntake(ResultModel& model, IntakeInputs& inputs, RecordStore* store, QObject* parent = nullptr,
                 Loading loading = Loading::Now);
    ~RecordIntake() override;

    // The stored records are still being read (Loading::InBackground).
    bool isLoading() const { return loading_; }

    // Called by run control at every run start.
    void setRun(const IntakeRun& run);
    const IntakeRun& run() const { return run_; }

    // Takes one record through normalisation, filters, de-duplication,
    // persistence and placement. Never throws: when the store refuses the
    // record, storeFailed is emitted (once per streak of failures), the
    // record is still placed in the grid and is kept to be written by the
    // next attempt, so nothing accepted is dropped.
    void accept(const Listing& listing) override;

    // Writes the accepted records the store refused so far; true when none
    // is left unwritten.
    bool retryUnsaved();
    int unsavedCount() const { return int(unsaved_.size()); }

    // Title, phone text, address, link and coordinates longer than this are
    // cut to it (UTF-16 units); how many records had a field cut so far.
    static constexpr int kMaxFieldLength = 1000;
    int truncatedCount() const { return truncatedCount_; }

    // Removes the grid's oldest rows while it has more data rows than its
    // bound; the count label is left as it is.
    void clearDataIftoomany();
    // The clear button: empty grid, resultCount 0, label "0", de-duplication
    // memory and stored records emptied. (The caller also empties the task
    // queue with DBconn::clearData().) Throws SqliteError on a store failure.
    void clearResults();

    // Data rows the grid holds (the grid row of the last record placed).
    int resultCount() const { return resultCount_; }
    // Records accepted since the last clear that the grid no longer shows
    // (they are in the store and in every export).
    qint64 hiddenCount() const;
    // The count label's text: records accepted since the last clear.
    const QString& resultNumText() const { return resultNumText_; }

signals:
    void statusText(const QString& text);
    void countTextChanged(const QString& text);
    // The store refused an accepted record (its error text).
    void storeFailed(const QString& message);
    // The stored records have been read in the background: the grid, the
    // count (resultNumText) and de-duplication now cover them.
    void loaded();
    // Reading them failed (the store's error text); intake goes on without
    // them.
    void loadFailed(const QString& message);

private:
    void persist(const QString& title, const QString& mobiles, const QString& landline,
                 const QString& address, const QString& zone, const QString& industry, const QString& X,
                 const QString& Y, const QString& url);

    // create_time of a record accepted now, "yyyy-MM-dd hh:mm:ss" local time.
    QString acceptanceTime();

    // What reading the store gives: de-duplication over every record, the
    // most recent ones as grid rows, and how many there are.
    struct StoredState;
    static StoredState readStore(const QString& path, const std::atomic_bool* cancel);
    void takeStoredState(StoredState&& state);
    void stopLoading();

    ResultModel& model_;
    IntakeInputs& inputs_;
    RecordStore* store_;
    IntakeRun run_;
    DedupIndex dedup_;
    int resultCount_ = 0;
    QString resultNumText_ = QStringLiteral("0");
    bool storeFailing_ = false;
    int truncatedCount_ = 0;
    QList<StoredRecord> unsaved_;  // accepted, not yet in the store, oldest first
    qint64 timeTextSecond_ = -1;
    QString timeText_;
    // Background reading of the store.
    bool loading_ = false;
    std::thread loader_;
    std::shared_ptr<std::atomic_bool> cancelLoading_;
    QList<Listing> waiting_;  // arrived while loading, in order
};

} // namespace vantorel
