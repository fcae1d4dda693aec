function (p) {
    /* The library is not in the page yet: ask for it. */
    if (!window.$j) {
        app.updateStep("20");
    }
}
