function (p) {
    /* A list with a button for more results is opened first; the next
       tick reads the longer list. */
    var more = $j("#searchResult div.morebtn");
    if (more.length > 0) {
        more.click();
        return;
    }
    function firstText(row, selector) {
        var found = row.find(selector);
        return found.length ? found[0].innerText : "";
    }
    $j("#searchResult div.rstOne").each(function () {
        var row = $j(this);
        var titleBox = row.find("div[class='title']");
        var title = titleBox.length && titleBox[0].children.length ? titleBox[0].children[0].innerText : "";
        var address = firstText(row, ".address.apfloat.apright");
        var phone = firstText(row, ".phone.apfloat.apright");
        app.setDataRow(title, phone, address, "", "", "");
    });
    app.updateStep("4");
}
