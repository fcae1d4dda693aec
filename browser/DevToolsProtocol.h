// The DevTools protocol vocabulary this program uses: every method and event
// name lives here, so the rest of browser/ names them once and nothing above
// browser/ ever sees one.
#pragma once

namespace vantorel::cdp {

// Commands
inline constexpr char BrowserClose[] = "Browser.close";
inline constexpr char BrowserSetDownloadBehavior[] = "Browser.setDownloadBehavior";
inline constexpr char BrowserGrantPermissions[] = "Browser.grantPermissions";
inline constexpr char TargetCreateTarget[] = "Target.createTarget";
inline constexpr char TargetAttachToTarget[] = "Target.attachToTarget";
inline constexpr char TargetGetTargets[] = "Target.getTargets";
inline constexpr char TargetCloseTarget[] = "Target.closeTarget";
inline constexpr char TargetSetDiscoverTargets[] = "Target.setDiscoverTargets";
inline constexpr char PageEnable[] = "Page.enable";
inline constexpr char PageNavigate[] = "Page.navigate";
// The constant's name is shorter than the protocol method it holds; the string, not the name, is
// what is sent.
inline constexpr char PageAddScriptOnNewDocument[] = "Page.addScriptToEvaluateOnNewDocument";
// Answers the dialog announced by EvDialogOpening; until it is answered, the page's scripts stay
// blocked.
inline constexpr char PageHandleDialog[] = "Page.handleJavaScriptDialog";
inline constexpr char RuntimeEnable[] = "Runtime.enable";
inline constexpr char RuntimeEvaluate[] = "Runtime.evaluate";
// A binding added here is reported as an EvBindingCalled event each time the page calls it.
inline constexpr char RuntimeAddBinding[] = "Runtime.addBinding";
inline constexpr char NetworkEnable[] = "Network.enable";
// Once enabled, intercepted requests arrive as EvRequestPaused, and each must be ended by one of
// the three Fetch commands that follow or it stays paused.
inline constexpr char FetchEnable[] = "Fetch.enable";
inline constexpr char FetchFulfillRequest[] = "Fetch.fulfillRequest";
inline constexpr char FetchFailRequest[] = "Fetch.failRequest";
inline constexpr char FetchContinueRequest[] = "Fetch.continueRequest";
inline constexpr char EmulationSetDeviceMetrics[] = "Emulation.setDeviceMetricsOverride";
// EvLifecycleEvent is only sent after lifecycle events are switched on by this command.
inline constexpr char PageSetLifecycleEvents[] = "Page.setLifecycleEventsEnabled";

// Events
inline constexpr char EvFrameStoppedLoading[] = "Page.frameStoppedLoading";
inline constexpr char EvFrameNavigated[] = "Page.frameNavigated";
inline constexpr char EvDialogOpening[] = "Page.javascriptDialogOpening";
inline constexpr char EvContextCreated[] = "Runtime.executionContextCreated";
inline constexpr char EvContextDestroyed[] = "Runtime.executionContextDestroyed";
inline constexpr char EvContextsCleared[] = "Runtime.executionContextsCleared";
inline constexpr char EvBindingCalled[] = "Runtime.bindingCalled";
// LoadFailureTracker::onNetworkEvent compares its method argument against these four names, which
// arrive only after NetworkEnable.
inline constexpr char EvResponseReceived[] = "Network.responseReceived";
inline constexpr char EvRequestWillBeSent[] = "Network.requestWillBeSent";
inline constexpr char EvLoadingFinished[] = "Network.loadingFinished";
inline constexpr char EvLoadingFailed[] = "Network.loadingFailed";
inline constexpr char EvRequestPaused[] = "Fetch.requestPaused";
inline constexpr char EvDetachedFromTarget[] = "Target.detachedFromTarget";
// Only sent while target discovery is switched on with TargetSetDiscoverTargets.
inline constexpr char EvTargetCreated[] = "Target.targetCreated";
inline constexpr char EvLifecycleEvent[] = "Page.lifecycleEvent";

} // namespace vantorel::cdp
