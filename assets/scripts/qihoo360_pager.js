function (p) {
    /* Opens the whole list when the page offers it, then follows the first
       next-page link. The step is left alone: the list is read on every
       tick until its titles stop changing. */
    $("div.show-all-poi").click();
    var links = $("div[class='list_page'] a");
    var i;
    for (i = 0; i < links.length; i++) {
        if (links[i].innerText === "下一页") {
            links[i].click();
            app.countRequest("page");
            break;
        }
    }
}
