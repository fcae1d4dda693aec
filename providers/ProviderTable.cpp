/*
 * Builds the one table of map services: each row holds a provider's traits and a factory for its
 * provider object. Fields a row does not set keep their ProviderTraits defaults. The table is
 * built once on first use, and the three lookups scan it in row order, returning null or an empty
 * traits row when nothing matches.
 */
#include "providers/ProviderTable.h"

#include "providers/dituGaode.h"
#include "providers/ditu360.h"
#include "providers/dituBaidu.h"
#include "providers/dituSogou.h"
#include "providers/dituTengxunAPI.h"
#include "providers/dituTian.h"
#include "providers/dituTuba.h"

namespace vantorel {

namespace {

// Factory for providers built with run control's worker pool, the ones that fetch on FetchWorkers.
template <class P>
std::unique_ptr<Provider> makeWithWorkers(ProviderServices& services) {
    return std::make_unique<P>(services.workers);
}

// Factory for providers that need no services; the argument is ignored.
template <class P>
std::unique_ptr<Provider> makeSimple(ProviderServices&) {
    return std::make_unique<P>();
}

std::vector<ProviderEntry> buildTable() {
    std::vector<ProviderEntry> rows;

    ProviderTraits gaode;
    gaode.code = kGaode;
    gaode.name = "gaode";
    gaode.label = QStringLiteral("高德");
    gaode.caption = QStringLiteral("高德地图");
    gaode.tickIntervalMs = 1500;
    gaode.startPage = StartPage::HostPageFile;
    gaode.endpointKey = "gaode";
    gaode.cityInput = CityInput::NoBlanks;
    gaode.dialogCitiesWithProvince = false;
    gaode.expandsDistricts = false;
    gaode.loadEnd = LoadEndInjection::LibraryInMainFrame;
    gaode.pageReset = PageReset::KeepPage;
    // The lambda builds the provider with no arguments, just as makeSimple would.
    rows.push_back({gaode, [](ProviderServices&) -> std::unique_ptr<Provider> { return std::make_unique<TOBJGaode>(); }});

    ProviderTraits qihoo;
    qihoo.code = kQihoo360;
    qihoo.name = "360";
    qihoo.label = QStringLiteral("360");
    qihoo.caption = QStringLiteral("360地图");
    qihoo.tickIntervalMs = 1800;
    qihoo.startPage = StartPage::ServicePath;
    qihoo.endpointKey = "qihoo360";
    qihoo.startPath = QStringLiteral("/old");
    qihoo.pageReset = PageReset::BlankAndReload;
    qihoo.endsWithSecondaryLane = true;
    qihoo.cleansDecoratedTexts = true;
    rows.push_back({qihoo, &makeSimple<TOBJ360>});

    ProviderTraits baidu;
    baidu.code = kBaidu;
    baidu.name = "baidu";
    baidu.label = QStringLiteral("百度");
    baidu.caption = QStringLiteral("百度地图");
    baidu.tickIntervalMs = 1000;
    baidu.startPage = StartPage::ServicePath;
    baidu.endpointKey = "baidu";
    baidu.startPath = QStringLiteral("/");
    baidu.loadEnd = LoadEndInjection::KeepPageDollar;
    baidu.pageReset = PageReset::BlankAndReload;
    baidu.capturesSearchRequest = true;
    rows.push_back({baidu, &makeWithWorkers<TOBJBaidu>});

    ProviderTraits sogou;
    sogou.code = kSogou;
    sogou.name = "sogou";
    sogou.label = QStringLiteral("搜狗");
    sogou.caption = QStringLiteral("搜狗地图");
    sogou.tickIntervalMs = 1000;
    sogou.startPage = StartPage::ServicePath;
    sogou.endpointKey = "sogou";
    sogou.startPath = QStringLiteral("/");
    sogou.loadEnd = LoadEndInjection::KeepPageDollar;
    sogou.pageReset = PageReset::BlankAndReload;
    // Left false here, unlike the default row's value (unshown), so this service's watchdog does
    // not complete its task.
    sogou.watchdogCompletes = false;
    // The second lane's task is not cut off when the main lane runs out: the
    // run ends when both lanes have found the queue empty.
    sogou.endsWithSecondaryLane = true;
    rows.push_back({sogou, &makeSimple<TOBJSogou>});

    ProviderTraits tencent;
    tencent.code = kTencent;
    tencent.name = "tencent";
    tencent.label = QStringLiteral("腾讯");
    tencent.caption = QStringLiteral("腾讯地图");
    tencent.tickIntervalMs = 500;
    tencent.endpointKey = "tencent";
    tencent.cityInput = CityInput::NoBlanks;
    tencent.dialogCitiesWithProvince = false;
    tencent.loadEnd = LoadEndInjection::KeepPageDollar;
    // Tencent and Tianditu set no startPage, since neither uses a browser.
    tencent.usesBrowser = false;
    tencent.needsTencentKey = true;
    tencent.reportsServiceAnswers = true;
    rows.push_back({tencent, &makeWithWorkers<TOBJTengxunAPI>});

    ProviderTraits tuba;
    tuba.code = kTuba;
    tuba.name = "tuba";
    tuba.label = QStringLiteral("图吧");
    tuba.caption = QStringLiteral("图吧");
    tuba.tickIntervalMs = 1000;
    tuba.endpointKey = "tuba";
    tuba.cityInput = CityInput::CityName;
    tuba.dialogCitiesWithProvince = false;
    tuba.pageReset = PageReset::BlankOnly;
    rows.push_back({tuba, &makeSimple<TOBJTuba>});

    ProviderTraits tian;
    tian.code = kTianditu;
    tian.name = "tianditu";
    tian.label = QStringLiteral("天地图");
    tian.caption = QStringLiteral("天地图");
    tian.tickIntervalMs = 1000;
    tian.endpointKey = "tianditu";
    tian.expandsDistricts = false;
    tian.loadEnd = LoadEndInjection::LibraryInMainFrame;
    tian.usesBrowser = false;
    tian.reportsServiceAnswers = true;
    rows.push_back({tian, &makeWithWorkers<TOBJTian>});

    return rows;
}

} // namespace

const std::vector<ProviderEntry>& providerTable() {
    // A function-local static is built once, and C++ makes that first build thread-safe; every
    // later call returns the same vector, so pointers into it stay valid for the program's life.
    static const std::vector<ProviderEntry> table = buildTable();
    return table;
}

// Linear scan in row order; the first row with the code wins, and null is returned when none has
// it.
const ProviderEntry* providerEntry(int code) {
    for (const ProviderEntry& e : providerTable())
        if (e.traits.code == code)
            return &e;
    return nullptr;
}

// Exact, case-sensitive comparison with the row's Latin-1 name.
const ProviderEntry* providerEntryByName(const QString& name) {
    for (const ProviderEntry& e : providerTable())
        if (name == QLatin1String(e.traits.name))
            return &e;
    return nullptr;
}

const ProviderTraits& providerTraits(int code) {
    // A static default-built row, so the returned reference stays valid for unknown codes.
    static const ProviderTraits none;
    const ProviderEntry* e = providerEntry(code);
    return e ? e->traits : none;
}

} // namespace vantorel
