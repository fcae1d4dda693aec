// The Baidu search answer, read by the replay worker exactly as a fetched
// page is (coordinates converted, records handed over), and the paging
// rewrite of a captured URL: never a crash, never an exception.
#include "fuzz/FuzzInput.h"
#include "providers/dituBaidu.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QStringList in = vantorel::fuzz::parts(data, size, 2);
    vantorel::BaiduFetchRequest request;
    request.url = QStringLiteral("http://map.baidu.test/?qt=s&wd=x&searchBox=1&nn=0&pn=0&t=1");
    request.city = QStringLiteral("杭州市");
    request.keyword = QStringLiteral("餐饮");
    int delivered = 0;
    vantorel::FetchDataThread worker(
        request, [&](const QString&) { return in.at(0); },
        [&](const vantorel::Listing&) {
            ++delivered;
            return true;
        });
    worker.fetchPages();
    vantorel::FetchDataThread::pagedUrl(in.at(1), 3, 1700000000);
    return 0;
}
