#!/usr/bin/python3
"""The peer of the СЗВ-М benchmark: a plain xml.etree writer of the same document.

    szvm_etree.py <year folder>/sps_ls.dbf <out.xml>

Reads every account with python3-dbfread, keeps the selected ones (PRIZ) in surname order
and writes the СЗВ-М of March 2021 with their names, insurance numbers and taxpayer numbers.
The employer block and service information are fixed: the timing is the point, not the card.
"""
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


def main(table, out):
    rows = [r for r in dbfread.DBF(table, encoding="cp866", char_decode_errors="replace") if r["PRIZ"]]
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
    main(sys.argv[1], sys.argv[2])
