/* Reports every entry of the result list shown: title from the first
   "h2 a", phone and address from the elements just before the entry's last
   "p", source link from the second "h2 a". Uses the page's own $ for the
   list; fields an entry lacks are empty. The service's no-results notice
   ends the task as "no results"; a list that stays empty (with no message
   of the page) for three checks does too; a page without the list for three
   checks has changed. */
function (p) {
    var box = document.getElementById("olResult");
    var msg = document.getElementById("msg");
    var message = msg ? (msg.textContent + "") : "";
    if (message.indexOf("没有找到") >= 0) {
        app.reportNoResults(message);
        return;
    }
    var entries = $("#olResult li");
    var i, li, links, paragraphs, last, phone, addr;
    if (!box || entries.length === 0) {
        window.__vantorelListChecks = (window.__vantorelListChecks || 0) + 1;
        if (window.__vantorelListChecks >= 3 && location.protocol.indexOf("http") === 0) {
            if (!box) {
                app.reportMissing("结果列表", "结果区 #olResult");
            } else if (message === "") {
                app.reportNoResults("");
            }
        }
        return;
    }
    window.__vantorelListChecks = 0;
    for (i = 0; i < entries.length; i++) {
        li = entries[i];
        links = li.querySelectorAll("h2 a");
        paragraphs = li.querySelectorAll("p");
        last = paragraphs.length ? paragraphs[paragraphs.length - 1] : null;
        phone = last ? last.previousElementSibling : null;
        addr = phone ? phone.previousElementSibling : null;
        app.setDataRow(links.length > 0 ? links[0].innerText + "" : "",
                       phone ? phone.textContent + "" : "",
                       addr ? addr.textContent + "" : "",
                       links.length > 1 ? links[1].href + "" : "",
                       "", "");
    }
}
