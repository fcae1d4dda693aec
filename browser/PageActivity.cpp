#include "browser/PageActivity.h"

#include <algorithm>

namespace vantorel {

namespace {
// Loaders remembered whose load ended before their navigation was answered.
constexpr qsizetype kRememberedLoaders = 16;
} // namespace

void PageActivity::navigationRequested() {
    loading_ = true;
    navigationAt_ = clock_.elapsed();
    expectedLoader_.clear();
}

void PageActivity::navigationAnswered(const QString& loaderId) {
    if (loaderId.isEmpty() || loadedLoaders_.contains(loaderId)) {
        loading_ = false;
        return;
    }
    expectedLoader_ = loaderId;
}

void PageActivity::documentLoaded(const QString& loaderId) {
    if (!expectedLoader_.isEmpty() && loaderId == expectedLoader_) {
        loading_ = false;
        expectedLoader_.clear();
        return;
    }
    // The load may end before the navigation command is answered.
    if (loadedLoaders_.size() >= kRememberedLoaders)
        loadedLoaders_.clear();
    loadedLoaders_.insert(loaderId);
}

void PageActivity::requestStarted(const QString& requestId, const QString& type) {
    // Images, style sheets, fonts and the like are the page's looks; what a
    // step waits for are the data requests of its scripts.
    if (type != QLatin1String("XHR") && type != QLatin1String("Fetch") && type != QLatin1String("Script"))
        return;
    const qint64 now = clock_.elapsed();
    // Requests whose end was never heard of are forgotten once too old.
    if (requests_.size() > 256)
        requests_.removeIf([now](const auto& it) { return now - it.value() >= kMaxWaitMs; });
    requests_.insert(requestId, now);
}

void PageActivity::requestEnded(const QString& requestId) {
    if (requests_.remove(requestId) > 0)
        lastAnswerAt_ = clock_.elapsed();
}

void PageActivity::reset() {
    loading_ = false;
    expectedLoader_.clear();
    loadedLoaders_.clear();
    scriptsSentAt_.clear();
    requests_.clear();
}

bool PageActivity::loading() const {
    return loading_ && clock_.elapsed() - navigationAt_ < kMaxWaitMs;
}

bool PageActivity::waiting() const {
    if (loading())
        return true;
    const qint64 now = clock_.elapsed();
    if (!scriptsSentAt_.empty() && now - scriptsSentAt_.front() < kMaxWaitMs)
        return true;
    if (now - lastAnswerAt_ < kDrawAfterAnswerMs)
        return true;
    return std::any_of(requests_.cbegin(), requests_.cend(),
                       [now](qint64 started) { return now - started < kMaxWaitMs; });
}

} // namespace vantorel
