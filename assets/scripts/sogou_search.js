function (p) {
    /* Searches district and keyword once the page shows the task's city
       (a task city 北京市 matches the indicator 北京); otherwise searches
       with the city in front, which switches the page, and stays on this
       step so that the next tick checks again. Without the city indicator
       the page has changed: that is reported and the step stays. */
    if ($j("#cityBox").length === 0) {
        if (location.protocol.indexOf("http") === 0) {
            app.reportMissing("切换城市", "城市标识 #cityBox");
        }
        return;
    }
    var city = $j("#cityBox").text();
    window.__vantorelListChecks = 0;
    if (p.city.lastIndexOf(city) >= 0) {
        $j("#query").val(p.district + " " + p.keyword + " ");
        $j("#map_submit").click();
        app.countRequest("search");
        app.updateStep("3");
    } else {
        $j("#query").val(p.city + " " + p.district + " " + p.keyword + " ");
        $j("#map_submit").click();
        app.countRequest("search");
    }
}
