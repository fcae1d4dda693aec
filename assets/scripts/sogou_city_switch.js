function (p) {
    /* Searching for the city alone makes the page switch to it. */
    $j("#query").val(p.city);
    $j("#map_submit").click();
    app.updateStep("21");
}
