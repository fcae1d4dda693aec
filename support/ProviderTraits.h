// What every layer needs to know about a map service, as plain values: the
// task construction reads how cities are typed and expanded, the page bridge
// what a finished load injects, completion how a page is reset, intake
// whether titles need cleaning. The one table of these rows, with the
// provider objects beside them, is providers/ProviderTable; lower layers are
// handed the row of the active provider and never compare provider codes.
#pragma once

#include <QString>

namespace vantorel {

// Provider codes, as the run state, the settings and the queue carry them.
enum ProviderCode : int {
    kNoProvider = 0,
    kGaode = 1,
    kQihoo360 = 2,
    kBaidu = 3,
    kSogou = 4,
    kTencent = 5,
    kTuba = 6,
    kTianditu = 7,
};

// How a city typed into the memo becomes a task city.
enum class CityInput {
    Trimmed,   // white space removed at both ends
    NoBlanks,  // every blank removed (Gaode, Tencent)
    CityName,  // an entry with a blank or of 5+ characters reduced to its city (Tuba)
};

// What a finished load of a frame injects (primary browser, and the
// secondary browser before its own library injection).
enum class LoadEndInjection {
    None,
    LibraryInMainFrame,  // the page-script library, main frame (Gaode, Tianditu)
    KeepPageDollar,      // "aaa=$;" in the frame whose load ended (Baidu, Sogou, Tencent)
};

// How completion prepares the page for the next task.
enum class PageReset {
    KeepPage,        // nothing; the step stays 1 (Gaode, Tencent, Tianditu)
    BlankAndReload,  // blank, 100 ms, step -2, load the start page (360, Baidu, Sogou)
    BlankOnly,       // blank, 100 ms, step -2 (Tuba, which loads its own page)
};

// Where the start action and page resets load from.
enum class StartPage {
    None,          // the provider loads nothing at the start
    HostPageFile,  // cef_300_percent.pak in the working directory, served at hostPageUrl()
    ServicePath,   // the provider's endpoint followed by startPath
};

struct ProviderTraits {
    int code = kNoProvider;
    const char* name = "";      // the collector's --provider value
    QString label;              // data-source label stored with each record
    QString caption;            // the radio button's text
    int tickIntervalMs = 1800;  // the dispatcher's tick
    StartPage startPage = StartPage::None;
    const char* endpointKey = "";  // key of the endpoints table
    QString startPath;             // with StartPage::ServicePath

    // Task construction.
    CityInput cityInput = CityInput::Trimmed;
    bool dialogCitiesWithProvince = true;  // ticked cities carry their province
    bool expandsDistricts = true;          // tasks per district; needs the city table

    // Page bridge and completion.
    LoadEndInjection loadEnd = LoadEndInjection::None;
    PageReset pageReset = PageReset::KeepPage;
    bool capturesSearchRequest = false;  // the resource hook keeps the page's search request
    bool watchdogCompletes = true;       // false: the provider completes a stalled task itself
    bool endsWithSecondaryLane = false;  // the run ends only when both lanes are at 999

    // Intake: the service decorates titles ("详情") and addresses ("地址：").
    bool cleansDecoratedTexts = false;

    // The provider drives the browser; a browser that dies ends its run.
    bool usesBrowser = true;
    // The provider needs the Tencent key.
    bool needsTencentKey = false;
    // The provider hears every answer of the service, empty ones and
    // refusals included (it asks over HTTP itself), so a run in which no
    // task was answered is known to have failed. Page-driven providers see
    // only the rows a page shows: an empty page and a dead one look alike.
    bool reportsServiceAnswers = false;
};

// The URL the start action and page resets load for the provider; empty when
// it loads none. Service paths start from the endpoints table.
QString startPageUrl(const ProviderTraits& traits);

} // namespace vantorel
