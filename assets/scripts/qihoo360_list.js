function (p) {
    /* Reports every row of the list that is shown; a missing element
       gives an empty text. The service's no-results notice ends the task as
       "no results" at once; a results area that stays empty for three checks
       does too. A results area that is missing, or that shows something but
       no row the script knows, for three checks has changed. */
    function firstText(item, selector) {
        var found = $(item).find(selector);
        return found.length ? found[0].innerText : "";
    }
    var panel = $("#panel"), rows = $("div.list_item_details"), notice = $("div.no-result");
    if (notice.length > 0) {
        app.reportNoResults(notice[0].innerText + "");
        return;
    }
    rows.each(function () {
        var title = firstText(this, "h4[class='list_item_title']");
        var address = firstText(this, "p[class^='list_item_address']");
        var phone = firstText(this, "p[class^='poi_address']");
        app.setDataRow(title, phone, address, "", "", "");
    });
    if (rows.length > 0) {
        window.__vantorelListChecks = 0;
        return;
    }
    window.__vantorelListChecks = (window.__vantorelListChecks || 0) + 1;
    if (window.__vantorelListChecks < 3 || location.protocol.indexOf("http") !== 0) {
        return;
    }
    if (panel.length === 0) {
        app.reportMissing("结果列表", "结果区 #panel");
    } else if (panel[0].children.length > 0) {
        app.reportMissing("结果列表", "列表项 div.list_item_details");
    } else {
        app.reportNoResults("");
    }
}
