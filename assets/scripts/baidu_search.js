/* Types the task's search text (p.text) into the search box and presses
   search. Fails before reporting anything while $j is missing. A page
   without the search box or its button has changed: that is reported and
   the step stays. */
function (p) {
    if ($j("#sole-input").length === 0 || $j("#search-button").length === 0) {
        if (location.protocol.indexOf("http") === 0) {
            app.reportMissing("搜索", $j("#sole-input").length === 0 ? "搜索框 #sole-input" : "搜索按钮 #search-button");
        }
        return;
    }
    $j("#sole-input").val(p.text);
    $j("#search-button").click();
    app.countRequest("search");
    app.updateStep("15");
}
