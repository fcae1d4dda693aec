// The Tencent keys of a run and what the service has said about each: which
// key the next request uses, which keys are retired and why, how fast each
// key may be used, and how many requests each has made.
//
// The service answers a refused request with a status. Those that cannot heal
// for this key (a bad key, a source or IP the key is not authorised for, a
// key without the web service) retire it for the rest of the run; the daily
// quota retires it until the next local day; the per-second limit slows the
// pace of that key and the request is asked again. A retired key's request
// is asked again with the next key, so no page is lost. When every key is
// retired the run cannot go on.
//
// Keys are never shown whole: figures and messages name them by their last
// four characters. Main thread only (workers reach it through hand-overs).
#pragma once

#include "support/TencentKeys.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace vantorel {

// What a status of the service means for the key that got it.
enum class KeyVerdict {
    Good,         // status 0: answered
    RetireForRun, // the key will not work today or later (bad, unauthorised)
    RetireForDay, // the daily quota is reached: usable again the next local day
    SlowDown,     // the per-second limit: ask again, more slowly
    NotTheKey,    // a refusal about the request itself (a bad parameter...)
};
KeyVerdict classifyTencentStatus(int status);

class TencentKeyPool {
public:
    explicit TencentKeyPool(QStringList keys);

    // The key for the next request. index -1: every key is retired. waitMs
    // above 0: the keys still in use must not be used yet; ask again after
    // waitMs. Otherwise the request is counted for that key.
    struct Pick {
        int index = -1;
        QString key;
        int waitMs = 0;
    };
    // nowMs: a steady clock in milliseconds; today: the local date (a key
    // retired for the day is back from the next day on).
    Pick acquire(std::int64_t nowMs, const QDate& today);

    // What the service answered to a request made with key index. Returns the
    // verdict; RetireForRun/RetireForDay retire the key with the status and
    // message as the reason, SlowDown halves its pace.
    KeyVerdict answer(int index, int status, const QString& message, std::int64_t nowMs, const QDate& today);

    bool allRetired(const QDate& today) const;
    int size() const { return int(keys_.size()); }
    QList<KeyFigure> figures() const;
    // Every key by its last four characters with why it was retired, for the
    // message that ends a run: "尾号ABCD（121 此key每日调用量已达到上限）；...".
    QString retiredSummary() const;
    // The pause between two requests of a key after a per-second refusal
    // (0 before any).
    int paceMs(int index) const { return keys_.value(index).paceMs; }

    static constexpr int kFirstPaceMs = 250;
    static constexpr int kMaxPaceMs = 4000;

private:
    struct Key {
        QString key;
        int requests = 0;
        QString retired;
        bool retiredForRun = false;
        QDate retiredUntil; // valid: retired for the day, usable again on this date
        int paceMs = 0;
        std::int64_t nextMs = 0; // not to be used before this time
    };
    bool usable(Key& k, const QDate& today);
    QList<Key> keys_;
};

} // namespace vantorel
