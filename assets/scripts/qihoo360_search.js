function (p) {
    $("#keywordTxt").val(p.city + " " + p.district + " " + p.keyword + " ");
    $("#searchButton").click();
    app.updateStep("3");
}
