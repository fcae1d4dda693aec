function (p) {
    /* Searching for the city alone makes the page switch to it. A page
       without the search box or its button has changed: that is reported and
       the step stays. */
    if ($j("#query").length === 0 || $j("#map_submit").length === 0) {
        if (location.protocol.indexOf("http") === 0) {
            app.reportMissing("切换城市", $j("#query").length === 0 ? "搜索框 #query" : "搜索按钮 #map_submit");
        }
        return;
    }
    $j("#query").val(p.city);
    $j("#map_submit").click();
    app.countRequest("city");
    app.updateStep("21");
}
