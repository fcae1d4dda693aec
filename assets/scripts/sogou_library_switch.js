function (p) {
    /* Takes the page-script library as $j and gives the page its own $
       back (saved as aaa when the page loaded). Before the library is in
       the page, noConflict is missing and this changes nothing. */
    if (!window.$j) {
        window.$j = $.noConflict();
        $ = aaa;
    }
}
