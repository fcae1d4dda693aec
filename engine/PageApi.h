// The page API: what a script running in either browser can call, and what
// the program does with each call. Every page of both browsers has a global
// object `app` with these nine functions. Each takes text arguments in the
// order below (scripts convert numbers with +""), sends them to the program
// as one message named like the function, and returns "success" at once
// without waiting; the program handles the messages of a page in the order
// they were sent, on the main thread, between ticks.
//
//   app.updateStep(step)
//       primary: step trimmed; empty is ignored; otherwise, unless the step is
//       -2 (a new page is loading), currentStep := the integer it spells.
//       secondary: form9Step := the untrimmed text as an integer, unless -2.
//   app.setListId(ids)              ids joined by "@@@"
//       primary: non-empty ids set currentStep to 5, except while it is 22.
//       secondary: ignored.
//   app.setDataRow(title, phone, address, link, lng, lat)
//       primary: lastRowTitle := title; a Listing filed under the current
//       task goes to intake. secondary: the same under the lane's task, and
//       form9LastTitle := title.
//   app.checkPageEnd(text)
//       primary: text without "下一页" adds 10 to the watchdog's counter (the
//       page has no next page); empty text is ignored. secondary: ignored.
//   app.setSearchArea(city, district, name, lng, lat)
//       primary: unless lng is "NaN", "city@district@name@lng@lat" is added
//       to searchAreaList (Gaode's business areas; district "NA" for a
//       district without finer divisions). secondary: ignored.
//   app.reportMissing(step, element)
//       The page has finished loading but lacks what a step needs (the
//       search box, the results area, the city switch): step names the step,
//       element what is missing, both in words a user can read. The lane's
//       task is marked "page changed" with "<step>：找不到<element>" and ends
//       at the lane's next stall check; the first report of a task counts.
//       Ignored while the lane's step is -2 (a page of an earlier task).
//   app.reportNoResults(notice)
//       The search has settled with nothing: the page shows the service's
//       no-results notice (its words in notice) or an empty results area.
//       The lane's task is marked answered without listings ("no results")
//       and ends at the lane's next stall check. Ignored at step -2.
//   app.reportRefused(status, message)
//       The service refused the page's request (the AMap API's error info
//       such as INVALID_USER_KEY): the lane's task is marked refused with
//       "<status> <message>" and ends at the next stall check; the primary
//       lane keeps the status in pageRefusal for its provider to judge
//       whether waiting can heal it. Ignored at step -2.
//   app.countRequest(what)
//       The script has just asked the service something (submitted a search,
//       turned a page): the lane's task counts one request. Ignored at -2.
//
// Scripts that need an element look for it when they run, which is after the
// page's load has ended; one that is missing is reported only on an http(s)
// page, never on the browser's own error page (a page that failed to load is
// a network failure, reported by the browser).
//
// The page's own `$`: the map pages carry their own `$` (often not jQuery),
// while our scripts use the page-script library jqlite. For Baidu, Sogou and
// Tencent every finished load runs "aaa=$;", so that the page's `$` is kept
// in the global `aaa`; a provider script then injects the library, moves it
// to `$j` with `$.noConflict()` and puts `aaa` back into `$`. The page keeps
// working with its own `$`, and our scripts reach the library through `$j`.
// Gaode and Tianditu get the library as `$` in the main frame at every load;
// the secondary browser gets it in every frame, after its alerts are muted.
//
// The bindings are installed by browser/ChromiumBrowser (Runtime.addBinding
// plus a script on every new document); the handlers are PageBridge (primary
// browser) and SecondaryLane (secondary browser).
#pragma once

#include <QString>

namespace vantorel::page_api {

// The five function names, as the messages carry them.
inline constexpr const char* kUpdateStep = "updateStep";
inline constexpr const char* kSetListId = "setListId";
inline constexpr const char* kSetDataRow = "setDataRow";
inline constexpr const char* kCheckPageEnd = "checkPageEnd";
inline constexpr const char* kSetSearchArea = "setSearchArea";
inline constexpr const char* kReportMissing = "reportMissing";
inline constexpr const char* kReportNoResults = "reportNoResults";
inline constexpr const char* kCountRequest = "countRequest";
inline constexpr const char* kReportRefused = "reportRefused";

// What a changed page's task says in the run report: "<step>：找不到<element>".
inline QString missingElementDetail(const QString& step, const QString& element) {
    return step + QStringLiteral("：找不到") + element;
}

} // namespace vantorel::page_api
