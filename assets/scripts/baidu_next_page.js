/* Clicks the result list's first next-page link, when the page shows one. */
function (p) {
    var links = $j("a[tid=toNextPage]");
    if (links.length > 0) {
        $j(links[0]).click();
    }
}
