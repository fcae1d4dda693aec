function (p) {
    /* A list with a button for more results is opened first; the next
       tick reads the longer list. The service's no-results notice ends the
       task as "no results"; a list that stays empty for three checks does
       too; a missing list, or one with rows the script does not know, for
       three checks means the page has changed. */
    var notice = $j("#searchResult div.noresult");
    if (notice.length > 0) {
        app.reportNoResults(notice.text() + "");
        return;
    }
    var more = $j("#searchResult div.morebtn");
    if (more.length > 0) {
        more.click();
        return;
    }
    function firstText(row, selector) {
        var found = row.find(selector);
        return found.length ? found[0].innerText : "";
    }
    var rows = $j("#searchResult div.rstOne");
    if (rows.length === 0) {
        window.__vantorelListChecks = (window.__vantorelListChecks || 0) + 1;
        if (window.__vantorelListChecks >= 3 && location.protocol.indexOf("http") === 0) {
            var list = $j("#searchResult");
            if (list.length === 0) {
                app.reportMissing("结果列表", "结果区 #searchResult");
            } else if (list[0].children.length > 0) {
                app.reportMissing("结果列表", "列表项 div.rstOne");
            } else {
                app.reportNoResults("");
            }
        }
        return;
    }
    window.__vantorelListChecks = 0;
    rows.each(function () {
        var row = $j(this);
        var titleBox = row.find("div[class='title']");
        var title = titleBox.length && titleBox[0].children.length ? titleBox[0].children[0].innerText : "";
        var address = firstText(row, ".address.apfloat.apright");
        var phone = firstText(row, ".phone.apfloat.apright");
        app.setDataRow(title, phone, address, "", "", "");
    });
    app.updateStep("4");
}
