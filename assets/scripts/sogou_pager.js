function (p) {
    /* Next page when there is one; a previous-page link alone means this
       is the last of several pages; a single page does nothing. */
    if ($j("#nextpage").length > 0) {
        $j("#nextpage").click();
        app.countRequest("page");
        app.updateStep("3");
    } else if ($j("#prepage").length > 0) {
        app.updateStep("9");
    }
}
