#include "providers/FetchWorkers.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <thread>

namespace vantorel {

FetchWorkers::FetchWorkers(QObject* parent) : QObject(parent), shared_(std::make_shared<Shared>()) {}

FetchWorkers::~FetchWorkers() { shutdown(); }

void FetchWorkers::start(std::function<void(FetchWorkers& pool)> body, std::uint64_t runTag) {
    if (shared_->shuttingDown)
        return;
    ++shared_->active;
    {
        std::lock_guard lock(shared_->mutex);
        ++shared_->perRun[runTag];
    }
    std::thread([this, shared = shared_, body = std::move(body), runTag] {
        try {
            body(*this);
        } catch (...) {
            // A worker never lets an error escape: the fetch simply yields
            // nothing more.
        }
        {
            std::lock_guard lock(shared->mutex);
            if (--shared->perRun[runTag] <= 0)
                shared->perRun.erase(runTag);
        }
        // Last touch of the pool: after this the owner may destroy it.
        --shared->active;
    }).detach();
}

bool FetchWorkers::handOver(const std::function<void()>& fn) {
    if (shared_->shuttingDown)
        return false;
    bool ran = false;
    QMetaObject::invokeMethod(
        this,
        [this, &fn, &ran] {
            if (shared_->shuttingDown)
                return;
            fn();
            ran = true;
        },
        Qt::BlockingQueuedConnection);
    return ran;
}

int FetchWorkers::inFlight(std::uint64_t runTag) const {
    std::lock_guard lock(shared_->mutex);
    const auto it = shared_->perRun.find(runTag);
    return it == shared_->perRun.end() ? 0 : it->second;
}

void FetchWorkers::shutdown() {
    shared_->shuttingDown = true;
    // Hand-overs already queued run (as no-ops) while we wait here.
    while (shared_->active.load() > 0) {
        QCoreApplication::sendPostedEvents(this);
        QThread::msleep(5);
    }
}

} // namespace vantorel
