/* Types the task's search text (p.text) into the search box and presses
   search. Fails before reporting anything while $j is missing. */
function (p) {
    $j("#sole-input").val(p.text);
    $j("#search-button").click();
    app.updateStep("15");
}
