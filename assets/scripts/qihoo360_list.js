function (p) {
    /* Reports every row of the list that is shown; a missing element
       gives an empty text. */
    function firstText(item, selector) {
        var found = $(item).find(selector);
        return found.length ? found[0].innerText : "";
    }
    $("div.list_item_details").each(function () {
        var title = firstText(this, "h4[class='list_item_title']");
        var address = firstText(this, "p[class^='list_item_address']");
        var phone = firstText(this, "p[class^='poi_address']");
        app.setDataRow(title, phone, address, "", "", "");
    });
}
