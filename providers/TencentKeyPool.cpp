/*
 * Keeps per-key state for a list of Tencent keys. acquire picks a key whose pacing time has come
 * and records the request. The caller then reports the service's status through answer with the
 * same index. answer retires the key for the run or for the day, or slows its pacing. figures and
 * retiredSummary report the results per key.
 */
#include "providers/TencentKeyPool.h"

#include "support/TencentKeys.h"

#include <algorithm>

namespace vantorel {

KeyVerdict classifyTencentStatus(int status) {
    switch (status) {
    case 0:
        return KeyVerdict::Good;
    case 110: // 请求来源未被授权
    case 111: // 签名验证失败
    case 112: // IP未被授权
    case 113: // 功能未被授权
    case 190: // 无效的KEY
    case 199: // 此key未开启webservice功能
    case 311: // key格式错误
        return KeyVerdict::RetireForRun;
    case 121: // 此key每日调用量已达到上限
    case 122: // 此key某项服务的每日调用量已达到上限
        return KeyVerdict::RetireForDay;
    case 120: // 此key每秒请求量已达到上限
        return KeyVerdict::SlowDown;
    default:
        return KeyVerdict::NotTheKey;
    }
}

TencentKeyPool::TencentKeyPool(QStringList keys) {
    for (const QString& k : keys)
        keys_.append(Key{k});
}

// Not const: when the retirement day arrives, both the date and the reason are cleared, so the key
// comes back and no longer shows as retired.
bool TencentKeyPool::usable(Key& k, const QDate& today) {
    if (k.retiredForRun)
        return false;
    if (k.retiredUntil.isValid()) {
        if (today < k.retiredUntil)
            return false;
        // A new day: the daily quota is there again.
        k.retiredUntil = QDate();
        k.retired.clear();
    }
    return true;
}

TencentKeyPool::Pick TencentKeyPool::acquire(std::int64_t nowMs, const QDate& today) {
    // The first usable key that is due wins, so earlier keys are preferred. When none is due, the
    // usable key due soonest is named with a wait and an empty key.
    int ready = -1, soonest = -1;
    for (int i = 0; i < keys_.size(); ++i) {
        if (!usable(keys_[i], today))
            continue;
        if (keys_[i].nextMs <= nowMs) {
            ready = i;
            break;
        }
        if (soonest < 0 || keys_[i].nextMs < keys_[soonest].nextMs)
            soonest = i;
    }
    Pick pick;
    if (ready < 0) {
        if (soonest >= 0) {
            pick.index = soonest;
            // For example, a key due at 1500 ms with nowMs at 1200 gives waitMs 300. The minimum
            // of 1 keeps a wait from reading as 0.
            pick.waitMs = int(std::max<std::int64_t>(1, keys_[soonest].nextMs - nowMs));
        }
        // With every key retired, index stays at its default and the key is empty.
        return pick;
    }
    Key& k = keys_[ready];
    ++k.requests;
    // The key's next turn is one pace after this request.
    k.nextMs = nowMs + k.paceMs;
    pick.index = ready;
    pick.key = k.key;
    return pick;
}

KeyVerdict TencentKeyPool::answer(int index, int status, const QString& message, std::int64_t nowMs,
                                  const QDate& today) {
    const KeyVerdict verdict = classifyTencentStatus(status);
    // An out-of-range index is still classified, but nothing is recorded.
    if (index < 0 || index >= keys_.size())
        return verdict;
    Key& k = keys_[index];
    const QString reason = QStringLiteral("%1 %2").arg(status).arg(message).trimmed();
    switch (verdict) {
    case KeyVerdict::RetireForRun:
        k.retiredForRun = true;
        k.retired = reason;
        break;
    case KeyVerdict::RetireForDay:
        // Retirement for the run is never downgraded to retirement for the day.
        if (!k.retiredForRun) {
            k.retiredUntil = today.addDays(1);
            k.retired = reason;
        }
        break;
    case KeyVerdict::SlowDown:
        // Each slow-down doubles the pace, starting at kFirstPaceMs when the pace is below it and
        // never going above kMaxPaceMs.
        k.paceMs = std::min(kMaxPaceMs, std::max(kFirstPaceMs, k.paceMs * 2));
        // The next turn is only ever moved later.
        k.nextMs = std::max(k.nextMs, nowMs + k.paceMs);
        break;
    case KeyVerdict::Good:
    case KeyVerdict::NotTheKey:
        break;
    }
    return verdict;
}

bool TencentKeyPool::allRetired(const QDate& today) const {
    return std::none_of(keys_.begin(), keys_.end(), [&](const Key& k) {
        // Uses the same test as usable but clears nothing. An empty pool counts as all retired.
        return !k.retiredForRun && (!k.retiredUntil.isValid() || today >= k.retiredUntil);
    });
}

QList<KeyFigure> TencentKeyPool::figures() const {
    QList<KeyFigure> out;
    for (const Key& k : keys_)
        out.append({keyTail(k.key), k.requests, k.retired});
    return out;
}

QString TencentKeyPool::retiredSummary() const {
    QStringList parts;
    for (const Key& k : keys_)
        parts << QStringLiteral("%1（%2）")
                     .arg(keyLabel(k.key), k.retired.isEmpty() ? QStringLiteral("未停用") : k.retired);
    return parts.join(QStringLiteral("；"));
}

} // namespace vantorel
