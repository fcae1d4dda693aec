// Tencent web-service place search: one page request per tick at most, each
// page fetched by its own worker that hands the page's records to intake on
// the main thread, one at a time and synchronously. A task is finished when
// the reported total's pages (at most 10 of 20) have been requested and are
// all in, or by the shared watchdog with limit 10.
//
// The keys (one per line in the settings) form the run's TencentKeyPool: a
// page refused for its key is asked again with the next key inside the same
// worker, so a page is in flight until it is answered or given up. A task
// that a resumed run takes up again (RunState::qqResumeTask) starts with its
// total and answered pages, and asks only the pages still missing.
//
// Records are filed under the task that requested their page; records of a
// run that has ended are dropped. Requesting a page resets the watchdog's
// counter, so a task is never cut off before its pages are requested.
#pragma once

#include "providers/FetchWorkers.h"
#include "providers/ProviderContext.h"
#include "providers/TencentKeyPool.h"

#include <QString>
#include <functional>
#include <memory>

namespace vantorel {

// What a page request carries to its worker: the page, the task it belongs
// to and the run's keys. url is the page's URL with the first key; the worker
// builds it afresh with the key the pool gives for each attempt.
struct QqPageRequest {
    QString url;
    QString region;
    int page = 1;
    std::shared_ptr<TencentKeyPool> keys;
    QString city;
    QString keyword;
    std::uint64_t runGeneration = 0;
    std::uint64_t taskSerial = 0;
};

class TOBJTengxunAPI : public Provider {
public:
    // Starts the fetch of one page; the default starts a FetchDataThreadQQ.
    using PageStarter = std::function<void(ProviderContext&, const QqPageRequest&)>;

    explicit TOBJTengxunAPI(FetchWorkers& workers);
    // For step-machine tests: record the requests instead of fetching.
    explicit TOBJTengxunAPI(PageStarter starter);

    void tick(ProviderContext& context) override;

    void processDituTengxun(ProviderContext& context, const QString& city, const QString& keyword,
                            const QString& key);
    void trigerThread(ProviderContext& context, const QString& key);

    // The encoded URL of one page: keyword + blank, the region city+district.
    static QString buildQqSearchUrl(const QString& region, const QString& keyword, const QString& key, int page);

private:
    void requestPage(ProviderContext& context, const QString& key, int page);
    // The run's key pool, made afresh for a new run or when the keys as
    // typed have changed; its figures are copied into the run state.
    void takeKeys(ProviderContext& context);
    PageStarter starter_;
    std::shared_ptr<TencentKeyPool> keys_;
    std::uint64_t keysRun_ = 0;
    QString keysText_;
};

// Fetches one page on a worker thread and hands its total and records over.
// Main-thread side effects happen only inside hand-overs, and only while the
// run that requested the page is still the active run. A key the service
// refuses is retired (or slowed) in the pool and the page is asked again with
// the next key; when every key is retired the run is stopped early.
void FetchDataThreadQQ(FetchWorkers& workers, ProviderContext& context, const QqPageRequest& request);

// Parses one answer of the place search. False when it is not a good answer
// ("query ok" missing, not JSON, no "data").
struct QqRecord {
    QString xxname, xxtel, xxaddress, X, Y;
};
bool parseQqAnswer(const QString& text, int* count, QList<QqRecord>* records);
// The service's refusal in an answer ("311 key格式错误"), or empty when the
// answer is not one.
QString qqRefusal(const QString& text);
// The status of a refusal and its message; false when the answer carries no
// non-zero numeric status.
bool qqStatus(const QString& text, int* status, QString* message);

} // namespace vantorel
