function (p) {
    /* Types city, district and keyword into the search box and searches. A
       page without the search box or its button has changed: that is
       reported (on a real page, not the browser's error page) and the step
       stays. */
    var box = $("#keywordTxt"), button = $("#searchButton");
    if (box.length === 0 || button.length === 0) {
        if (location.protocol.indexOf("http") === 0) {
            app.reportMissing("搜索", box.length === 0 ? "搜索框 #keywordTxt" : "搜索按钮 #searchButton");
        }
        return;
    }
    window.__vantorelListChecks = 0;
    box.val(p.city + " " + p.district + " " + p.keyword + " ");
    button.click();
    app.countRequest("search");
    app.updateStep("3");
}
