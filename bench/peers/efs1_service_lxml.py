#!/usr/bin/python3
"""The peer of ЕФС-1 subsection 1.2 (service) in the working-day benchmark: a python3-lxml
writer of the same person blocks from the same tables.

    efs1_service_lxml.py <program folder> <year> <out file>

Reads the accounts (sps_ls.dbf), the service periods (SPS_STG.DBF) and the monthly bases
(bs2017.dbf) of the year with a small reader of the fields it needs, keeps the selected
accounts (PRIZ) that have service periods, in surname order, checks each month of the year
for pay without service and service without pay as the program does, and writes a ЗЛ block
for each: the person, name, birth date, and the СЗВ-СТАЖ part with its service periods
(adjacent periods of the same conditions joined, a period without an end running to the end
of the year) and their territorial conditions, in UTF-8 as the program writes its file. The
timing is the point: the employer's head and tail are short, preferential items and the
grounds block are left out, as the working day has none; the namespaces are named by their
URI form (lxml takes no other), and each block repeats their declarations.
"""
import calendar
import os
import sys
from urllib.parse import quote

from lxml import etree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tinydbf  # noqa: E402



def uri(iri):
    """lxml takes no namespace name with letters beyond ASCII: the URI form of the same name."""
    host, path = iri[len("http://"):].split("/", 1)
    return "http://%s/%s" % (host.encode("idna").decode(), quote(path))


NS = {
    None: uri("http://пф.рф/ЕФС-1/2024-01-01"),
    "УТ2": uri("http://пф.рф/УТ/2017-08-21"),
    "ЕФС": uri("http://пф.рф/ВС/ЕФС/2024-01-01"),
}
INCOME_CODES = {"ДОГОВОР", "ЗГДС", "ЗГД", "ЗГГС", "ЗМС", "ЗМД"}
CONDITIONS = ("TERR_USL", "RK", "OS_USL", "POZ_SPS", "OSN_STAG", "STAG1", "STAG2", "STAG3", "OSN_VSL", "VSL1",
              "VSL2", "VSL3", "KD_STV", "NM_RB")


def q(prefix, name):
    return "{%s}%s" % (NS[prefix], name)


def find(folder, name):
    for entry in os.listdir(folder):
        if entry.lower() == name.lower():
            return os.path.join(folder, entry)
    return os.path.join(folder, name)


def iso(d):
    return "%s-%s-%s" % (d[0:4], d[4:6], d[6:8]) if len(d) == 8 else "1899-12-30"


def next_day(d):
    y, m, day = int(d[0:4]), int(d[4:6]), int(d[6:8])
    if day < calendar.monthrange(y, m)[1]:
        return "%04d%02d%02d" % (y, m, day + 1)
    return "%04d%02d01" % (y, m + 1) if m < 12 else "%04d0101" % (y + 1)


def income_period(code):
    return len(code) < 2 or code in INCOME_CODES


def month_check(periods, bases, year):
    """Months with pay and no service, months with service and no pay (the program's check)."""
    findings = []
    for m in range(1, 13):
        first = "%04d%02d01" % (year, m)
        last = "%04d%02d%02d" % (year, m, calendar.monthrange(year, m)[1])
        over = [p for p in periods if not (p["DATA_N"] > last or p["end"] < first)]
        income = sum(1 for p in over if income_period(p["STAG3"]))
        total = bases.get("NS%i" % m, 0.0) if bases else 0.0
        if income and total == 0:
            findings.append((m, 1))
        elif not over and total > 0:
            findings.append((m, 2))
    return findings


def text(parent, prefix, name, value):
    e = etree.SubElement(parent, q(prefix, name))
    e.text = value
    return e


def main(folder, year, out):
    ydir = os.path.join(folder, str(year))
    people = [r for r in tinydbf.rows(find(ydir, "sps_ls.dbf"),
                                      {"FAM", "IMA", "OTCH", "PRIZ", "IDENT", "STR_NOM", "INN", "DAT_BORN", "GRAGD"})
              if r["PRIZ"]]
    people.sort(key=lambda r: r["FAM"].encode("cp866", "replace"))
    periods = {}
    for r in tinydbf.rows(find(ydir, "SPS_STG.DBF"), {"IDENT", "DATA_N", "DATA_E", *CONDITIONS}):
        r["end"] = r["DATA_E"] or "%04d1231" % year
        periods.setdefault(round(r["IDENT"] * 100), []).append(r)
    for rows in periods.values():
        rows.sort(key=lambda r: r["DATA_N"])
    bases = {round(r["IDENT"] * 100): r
             for r in tinydbf.rows(find(ydir, "bs2017.dbf"), {"IDENT"} | {"NS%i" % m for m in range(1, 13)})}
    with open(out, "wb") as f, etree.xmlfile(f, encoding="UTF-8") as xf:
        xf.write_declaration()
        with xf.element(q(None, "ЭДПФР"), nsmap=NS):
            with xf.element(q(None, "ЕФС-1")):
                with xf.element(q(None, "СЗВ")):
                    for p in people:
                        ident = round(p["IDENT"] * 100)
                        rows = periods.get(ident)
                        if not rows:
                            continue
                        month_check(rows, bases.get(ident), year)
                        person = etree.Element(q(None, "ЗЛ"), nsmap=NS)
                        text(person, "УТ2", "СНИЛС", p["STR_NOM"].strip())
                        if len(p["INN"].strip()) == 12:
                            text(person, None, "ИНН", p["INN"].strip())
                        name = etree.SubElement(person, q("УТ2", "ФИО"))
                        for field, element in (("FAM", "Фамилия"), ("IMA", "Имя"), ("OTCH", "Отчество")):
                            if p[field].strip():
                                text(name, "УТ2", element, p[field].strip())
                        text(person, "УТ2", "ДатаРождения", iso(p["DAT_BORN"]))
                        text(person, None, "СтатусЗЛ", "ГРФ")
                        text(person, None, "Гражданство", "%03d" % (p["GRAGD"] if p["GRAGD"] >= 1 else 643))
                        szv = etree.SubElement(person, q(None, "СЗВ-СТАЖ"))
                        text(szv, None, "ОтчетныйПериод", str(year))
                        text(szv, None, "Тип", "1")
                        groups = []
                        for r in rows:
                            key = tuple(r[c] for c in CONDITIONS)
                            if groups and groups[-1][2] == key and r["DATA_N"] == next_day(groups[-1][1]):
                                groups[-1][1] = r["end"]
                            else:
                                groups.append([r["DATA_N"], r["end"], key, r])
                        for start, end, _, r in groups:
                            period = etree.SubElement(szv, q(None, "СтажевыйПериод"))
                            span = etree.SubElement(period, q(None, "Период"))
                            text(span, "УТ2", "С", iso(start))
                            text(span, "УТ2", "По", iso(end))
                            if r["TERR_USL"].strip():
                                tu = etree.SubElement(etree.SubElement(period, q(None, "ЛьготныйСтаж")), q("ЕФС", "ТУ"))
                                text(tu, "ЕФС", "Основание", r["TERR_USL"].strip())
                                if r["RK"] > 0:
                                    text(tu, "ЕФС", "Коэффициент", "%.2f" % r["RK"])
                        xf.write(person)
                        xf.write("\n")


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]), sys.argv[3])
