/* Takes the page-script library, once it has been injected, under the name
   $j and gives the page its own $ back (kept in aaa when the page loaded).
   Without the library the page's own $ has no noConflict: the call throws and
   nothing changes. */
function (p) {
    if (!window.$j) {
        window.$j = $.noConflict();
        window.$ = window.aaa;
    }
}
