#!/usr/bin/python3
"""The peer of the СЗВ-М benchmark: a plain xml.etree writer of the same document.

    szvm_etree.py [--tiny] <year folder>/sps_ls.dbf <out.xml>

Reads every account with python3-dbfread (or, with --tiny, a small reader of the six fields
the document needs), keeps the selected ones (PRIZ) in surname order and writes the СЗВ-М of
March 2021 with their names, insurance numbers and taxpayer numbers. The employer block and
service information are fixed: the timing is the point, not the card.
"""
import struct
import sys
import uuid
import xml.etree.ElementTree as ET

import dbfread

BASE = "http://пф.рф"
NS = {
    "": BASE + "/ВС/СЗВ-М/2017-01-01",
    "УТ": BASE + "/унифицированныеТипы/2014-01-01",
    "АФ": BASE + "/АФ",
    "АФ2": BASE + "/АФ/2017-01-01",
}
for prefix, uri in NS.items():
    ET.register_namespace(prefix, uri)


def q(prefix, name):
    return "{%s}%s" % (NS[prefix], name)


def sub(parent, prefix, name, text=None):
    e = ET.SubElement(parent, q(prefix, name))
    if text is not None:
        e.text = text
    return e


WANTED = ("FAM", "IMA", "OTCH", "STR_NOM", "INN", "PRIZ")


def tiny_rows(table):
    """The wanted fields of every live row, read straight from the file."""
    with open(table, "rb") as f:
        data = f.read()
    count, header_len, rec_len = struct.unpack_from("<IHH", data, 4)
    fields, offset, pos = {}, 1, 32
    while data[pos] != 0x0D:
        name = data[pos:pos + 11].split(b"\0", 1)[0].decode("ascii")
        width = data[pos + 16]
        if name in WANTED:
            fields[name] = (offset, offset + width)
        offset += width
        pos += 32
    for i in range(count):
        start = header_len + i * rec_len
        if data[start] == 0x2A:  # deleted
            continue
        row = {}
        for name, (a, b) in fields.items():
            raw = data[start + a:start + b]
            row[name] = raw in (b"T", b"t", b"Y", b"y") if name == "PRIZ" else raw.decode("cp866", "replace").rstrip()
        yield row


def main(table, out, tiny=False):
    source = tiny_rows(table) if tiny else dbfread.DBF(table, encoding="cp866", char_decode_errors="replace")
    rows = [r for r in source if r["PRIZ"]]
    rows.sort(key=lambda r: r["FAM"])
    root = ET.Element(q("", "ЭДПФР"))
    doc = sub(root, "", "СЗВ-М")
    sub(doc, "", "ТипФормы", "1")
    employer = sub(doc, "", "Страхователь")
    sub(employer, "", "РегНомер", "087-001-012345")
    sub(employer, "", "НаименованиеКраткое", "ООО \"РОМАШКА & КО\"")
    sub(employer, "", "ИНН", "7701234567")
    sub(employer, "", "КПП", "770101001")
    period = sub(doc, "", "ОтчетныйПериод")
    sub(period, "", "Месяц", "3")
    sub(period, "", "КалендарныйГод", "2021")
    people = sub(doc, "", "СписокЗЛ")
    for n, r in enumerate(rows, 1):
        person = sub(people, "", "ЗЛ")
        person.set("НомерПП", str(n))
        name = sub(person, "", "ФИО")
        sub(name, "УТ", "Фамилия", (r["FAM"] or "").strip())
        sub(name, "УТ", "Имя", (r["IMA"] or "").strip())
        sub(name, "УТ", "Отчество", (r["OTCH"] or "").strip())
        sub(person, "", "СНИЛС", "".join(c for c in (r["STR_NOM"] or "") if c.isdigit()))
        inn = (r["INN"] or "").strip()
        if len(inn) == 12:
            sub(person, "", "ИНН", inn)
    sub(doc, "", "ДатаЗаполнения", "2021-04-05")
    service = sub(root, "", "СлужебнаяИнформация")
    sub(service, "АФ", "GUID", str(uuid.uuid4()))
    sub(service, "АФ", "ДатаВремя", "2021-04-05T10:00:00+03:00")
    sub(service, "АФ2", "ПрограммаПодготовки", "peer")
    ET.ElementTree(root).write(out, encoding="UTF-8", xml_declaration=True)


if __name__ == "__main__":
    args = sys.argv[1:]
    tiny = args[0] == "--tiny"
    if tiny:
        args = args[1:]
    main(args[0], args[1], tiny)
