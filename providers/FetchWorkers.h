// Fetch workers: one thread per fetch, each handing its results to the main
// thread synchronously (the worker waits until the main thread has handled
// each one). Whoever owns the pool can end it at any time without a deadlock:
// shutting down raises a flag that aborts transfers in flight and turns every
// later hand-over into a no-op, then keeps the main thread's event loop
// turning until every worker has left.
//
// Create, start and destroy on the main thread; handOver is for workers.
#pragma once

#include <QObject>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace vantorel {

class FetchWorkers : public QObject {
    Q_OBJECT
public:
    explicit FetchWorkers(QObject* parent = nullptr);
    ~FetchWorkers() override;

    // Starts body on a new thread. The body gets this pool to hand results
    // over; it must not touch main-thread state directly. The run tag (the
    // run generation that asked for the fetch) is what inFlight() counts by.
    void start(std::function<void(FetchWorkers& pool)> body, std::uint64_t runTag = 0);

    // Worker side: runs fn on the main thread and waits for it. Returns false
    // (without running fn) once the pool is shutting down.
    bool handOver(const std::function<void()>& fn);

    // Raised at shutdown; give it to HttpClient::setCancelFlag.
    const std::atomic<bool>* cancelFlag() const { return &shared_->shuttingDown; }

    int activeCount() const { return shared_->active.load(); }
    // Workers started with this run tag that have not yet finished. A run
    // that ran out of tasks waits for these before it ends, so the last
    // pages' records are not dropped.
    int inFlight(std::uint64_t runTag) const;

    // Ends the pool: aborts transfers and waits for every worker (the event
    // loop keeps running meanwhile). Called by the destructor.
    void shutdown();

private:
    struct Shared {
        std::atomic<bool> shuttingDown{false};
        std::atomic<int> active{0};
        mutable std::mutex mutex;
        std::map<std::uint64_t, int> perRun;  // run tag -> workers running; guarded by mutex
    };
    std::shared_ptr<Shared> shared_;
};

} // namespace vantorel
