/* Asks the program for the page-script library while $j is still missing. */
function (p) {
    if (!window.$j) {
        app.updateStep("20");
    }
}
