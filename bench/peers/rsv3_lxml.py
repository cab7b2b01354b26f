#!/usr/bin/python3
"""The peer of РСВ section 3 in the working-day benchmark: a python3-lxml writer of the same
person blocks from the same tables.

    rsv3_lxml.py <program folder> <year> <quarter> <out file>

Reads the accounts (sps_ls.dbf), the monthly bases (bs2017.dbf) and the accrued
contributions (pn2012.dbf) of the year with a small reader of the fields it needs, keeps the
selected accounts (PRIZ) that have bases, in surname order, and writes a ПерсСвСтрахЛиц
block for each (the layout from 2020: person, name, and a month line for every month of
the quarter with a payer category) in windows-1251, as the program writes its fragment.
The timing is the point: the card, annulments and special assessments are left out, as
the working day has none.
"""
import os
import sys

from lxml import etree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tinydbf  # noqa: E402


def table(folder, year, name):
    path = os.path.join(folder, str(year), name)
    if not os.path.exists(path):
        for entry in os.listdir(os.path.join(folder, str(year))):
            if entry.lower() == name.lower():
                path = os.path.join(folder, str(year), entry)
    return path


def amount(v):
    return "%.2f" % v


def dmy(d):
    return "%s.%s.%s" % (d[6:8], d[4:6], d[0:4]) if len(d) == 8 else "30.12.1899"


def main(folder, year, quarter, out):
    first = (quarter - 1) * 3 + 1
    months = range(first, first + 3)
    wanted = ("FAM", "IMA", "OTCH", "PRIZ", "IDENT", "INN", "STR_NOM", "DAT_BORN", "GRAGD", "SEX", "TYPE_DOC",
              "SERIA", "NOMER")
    people = [r for r in tinydbf.rows(table(folder, year, "sps_ls.dbf"), wanted) if r["PRIZ"]]
    people.sort(key=lambda r: r["FAM"].encode("cp866", "replace"))
    base_fields = {"IDENT"} | {"%s%i" % (s, m) for s in ("NS", "SUM", "SUMP", "TP") for m in months}
    bases = {round(r["IDENT"] * 100): r for r in tinydbf.rows(table(folder, year, "bs2017.dbf"), base_fields)}
    accrued = {round(r["IDENT"] * 100): r
               for r in tinydbf.rows(table(folder, year, "pn2012.dbf"), {"IDENT"} | {"NLS%i" % m for m in months})}
    with open(out, "wb") as f, etree.xmlfile(f, encoding="windows-1251") as xf:
        with xf.element("Фрагмент"):
            for p in people:
                ident = round(p["IDENT"] * 100)
                base = bases.get(ident)
                if base is None:
                    continue
                acc = accrued.get(ident, {})
                block = etree.Element("ПерсСвСтрахЛиц")
                person = etree.SubElement(block, "ДанФЛПолуч")
                if p["INN"].strip():
                    person.set("ИННФЛ", p["INN"].strip())
                person.set("СНИЛС", p["STR_NOM"].strip())
                person.set("ДатаРожд", dmy(p["DAT_BORN"]))
                person.set("Гражд", "%03d" % (p["GRAGD"] if p["GRAGD"] >= 1 else 643))
                person.set("Пол", "1" if p["SEX"] else "2")
                person.set("КодВидДок", p["TYPE_DOC"].strip())
                person.set("СерНомДок", "%s %s" % (p["SERIA"].strip(), p["NOMER"].strip()))
                name = etree.SubElement(person, "ФИО", Фамилия=p["FAM"].strip(), Имя=p["IMA"].strip())
                if p["OTCH"].strip():
                    name.set("Отчество", p["OTCH"].strip())
                lines = []
                for i, m in enumerate(months, 1):
                    category = base["TP%i" % m].strip()
                    if not category or category[0] < "2":
                        continue
                    lines.append({"Месяц": str(i), "КодКатЛиц": category, "СумВыпл": amount(base["NS%i" % m]),
                                  "ВыплОПС": amount(base["SUM%i" % m]), "ВыплОПСДог": amount(base["SUMP%i" % m]),
                                  "НачислСВ": amount(acc.get("NLS%i" % m, 0.0))})
                if lines:
                    paid = etree.SubElement(etree.SubElement(block, "СвВыплСВОПС"), "СвВыпл")
                    for attrs in lines:
                        etree.SubElement(paid, "СвВыплМК", attrs)
                xf.write(block)
                xf.write("\n")


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4])
