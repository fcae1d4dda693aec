/* Clicks the pager's ">" link, if the page has one, and reports step 1. */
function (p) {
    var links = $("div#pnBar a");
    var i;
    for (i = 0; i < links.length; i++) {
        if (links[i].innerText === ">") {
            links[i].click();
            app.countRequest("page");
            app.updateStep("1");
            return;
        }
    }
}
