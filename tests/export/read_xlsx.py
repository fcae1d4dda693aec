#!/usr/bin/env python3
"""Reads an .xlsx the way a spreadsheet program does and prints it as JSON.

Only the standard library: the zip container is opened, the package parts a
reader needs are found through [Content_Types].xml and the relationships, and
every cell is resolved, whether its string is shared (t="s") or inline
(t="inlineStr"). A file a spreadsheet would refuse (missing part, broken XML,
rows out of order, a cell outside its row) ends this script with status 1 and
the reason on standard error.

Output: {"rows": [[cell texts by column, "" for an empty cell]],
         "types": {"s": n, "inlineStr": n, "n": n, ...}, "widths": [..]}
"""
import json
import re
import sys
import zipfile
import xml.etree.ElementTree as ET

NS = {"m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main",
      "r": "http://schemas.openxmlformats.org/officeDocument/2006/relationships",
      "p": "http://schemas.openxmlformats.org/package/2006/relationships"}


def fail(why):
    sys.stderr.write(why + "\n")
    sys.exit(1)


def text_of(node):
    # A rich or plain string item: every <t> in document order.
    return "".join(t.text or "" for t in node.iter("{%s}t" % NS["m"]))


def column_index(ref):
    letters = re.match(r"([A-Z]+)([0-9]+)$", ref)
    if not letters:
        fail("bad cell reference " + ref)
    col = 0
    for ch in letters.group(1):
        col = col * 26 + ord(ch) - 64
    return col - 1, int(letters.group(2))


def main(path):
    with zipfile.ZipFile(path) as z:
        if z.testzip() is not None:
            fail("damaged zip member")
        names = set(z.namelist())
        for part in ("[Content_Types].xml", "_rels/.rels", "xl/workbook.xml", "xl/_rels/workbook.xml.rels"):
            if part not in names:
                fail("missing part " + part)
        ET.fromstring(z.read("[Content_Types].xml"))
        rels = ET.fromstring(z.read("xl/_rels/workbook.xml.rels"))
        targets = {r.get("Id"): r.get("Target") for r in rels.findall("p:Relationship", NS)}
        workbook = ET.fromstring(z.read("xl/workbook.xml"))
        sheet = workbook.find("m:sheets/m:sheet", NS)
        sheet_part = "xl/" + targets[sheet.get("{%s}id" % NS["r"])].lstrip("/").removeprefix("xl/")
        shared = []
        if "xl/sharedStrings.xml" in names:
            sst = ET.fromstring(z.read("xl/sharedStrings.xml"))
            shared = [text_of(si) for si in sst.findall("m:si", NS)]
        root = ET.fromstring(z.read(sheet_part))
    widths = [float(c.get("width")) for c in root.findall("m:cols/m:col", NS)]
    rows, types, last = [], {}, 0
    for row in root.findall("m:sheetData/m:row", NS):
        number = int(row.get("r"))
        if number <= last:
            fail("row %d after row %d" % (number, last))
        while len(rows) < number - 1:
            rows.append([])
        last = number
        cells = []
        for c in row.findall("m:c", NS):
            col, r = column_index(c.get("r"))
            if r != number:
                fail("cell %s in row %d" % (c.get("r"), number))
            kind = c.get("t", "n")
            types[kind] = types.get(kind, 0) + 1
            if kind == "s":
                value = shared[int(c.find("m:v", NS).text)]
            elif kind == "inlineStr":
                value = text_of(c.find("m:is", NS))
            else:
                v = c.find("m:v", NS)
                value = v.text if v is not None else ""
            while len(cells) < col:
                cells.append("")
            cells.append(value)
        rows.append(cells)
    json.dump({"rows": rows, "types": types, "widths": widths}, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main(sys.argv[1])
