/* Reports every entry of the result list shown: title from the first
   "h2 a", phone and address from the elements just before the entry's last
   "p", source link from the second "h2 a". Uses the page's own $ for the
   list; fields an entry lacks are empty. */
function (p) {
    var entries = $("#olResult li");
    var i, li, links, paragraphs, last, phone, addr;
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
