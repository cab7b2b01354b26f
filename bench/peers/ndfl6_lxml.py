#!/usr/bin/python3
"""The peer of the 6-НДФЛ appendix in the working-day benchmark: a python3-lxml writer of the
same certificates from the same tables.

    ndfl6_lxml.py <program folder> <year> <first number> <out file>

Reads the enterprise card (spr/TUNING.DBF), the subdivisions (pdr2015.dbf), the accounts
(sps_ls.dbf) and the income rows (NAL_SUM.DBF) with a small reader of the fields it needs,
takes the selected accounts (PRIZ) in the order of their subdivision code and surname, and
writes a СправДох for each: the recipient, and per rate group with income its rate and
budget code, the totals (income, base, tax computed at the rate, withheld, transferred),
the income not withheld and the income rows. One fragment file per set of requisites
(tax office, KPP, OKTMO) as the program writes them, named after `out` with the
requisites added; the certificate numbers run on over the files. The timing is the point:
deductions, notices and the side files of the 15 % groups are left out, as the working day
has none.
"""
import contextlib
import math
import os
import sys
from collections import defaultdict

from lxml import etree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tinydbf  # noqa: E402

KBK = {2: "18210102130011000110", 4: "18210102080011000110"}
DEFAULT_KBK = "18210102010011000110"


def find(folder, name):
    for entry in os.listdir(folder):
        if entry.lower() == name.lower():
            return os.path.join(folder, entry)
    return os.path.join(folder, name)


def rate_of(group, year, resident):
    if group == 0:
        return 30 if not resident and year < 2011 else 13
    if group == 2:
        return 13 if year >= 2015 else 9
    return {1: 35, 3: 30, 4: 15, 5: 15}.get(group, 0)


def kbk_of(group, year):
    if group == 5:
        return "18210102140011000110" if year >= 2023 else "18210102080011000110"
    return KBK.get(group, DEFAULT_KBK)


def tax_of(base, rate):
    x = base * rate * 0.01
    f = math.floor(x)
    return f if round(x * 10000) - round(f * 10000) < 5000 else f + 1


def dmy(d):
    return "%s.%s.%s" % (d[6:8], d[4:6], d[0:4]) if len(d) == 8 else "30.12.1899"


def status_of(tp):
    return 2 if tp == 0 else (tp + 1 if tp > 1 else tp)


def main(folder, year, first, out):
    ydir = os.path.join(folder, str(year))
    card = next(tinydbf.rows(find(os.path.join(folder, "spr"), "TUNING.DBF"), {"OKATO", "KPP", "N_NAL"}))
    subdivisions = {int(r["NM_PDR"]): (r["N_NAL"].strip(), r["KPP"].strip(), r["OKATO"].strip())
                    for r in tinydbf.rows(find(ydir, "pdr2015.dbf"), {"NM_PDR", "OKATO", "KPP", "N_NAL"})}
    own = (card["N_NAL"].strip(), card["KPP"].strip(), card["OKATO"].strip())
    wanted = {"FAM", "IMA", "OTCH", "PRIZ", "IDENT", "INN", "OKATO", "REZ", "TP_NDFL", "KR_NDFL", "DAT_BORN",
              "GRAGD", "TYPE_DOC", "SERIA", "NOMER", "AVANS_PL1"}
    for g in range(1, 4):
        wanted |= {"%s%i" % (s, g) for s in ("PD_NAL", "VZ_NAL", "IZLNAL", "PEREDNAL", "OLDDNAL")}
    people = [r for r in tinydbf.rows(find(ydir, "sps_ls.dbf"), wanted) if r["PRIZ"]]
    people.sort(key=lambda r: (r["OKATO"].ljust(11).encode("cp866", "replace"), r["FAM"].encode("cp866", "replace")))
    income = defaultdict(list)
    for r in tinydbf.rows(find(ydir, "NAL_SUM.DBF"), {"IDENT", "PRZ", "MES", "DOXOD", "SUM_DOX", "SKIDKA", "SUM_SKD"}):
        income[round(r["IDENT"] * 100)].append(r)
    files = {}
    number = first - 1
    with contextlib.ExitStack() as stack:
        for p in people:
            code = p["OKATO"].strip()
            req = subdivisions.get(int(code), own) if code.isdigit() else own
            if req not in files:
                f = stack.enter_context(open("%s-%s-%s-%s.tmp" % (out, *req), "wb"))
                files[req] = stack.enter_context(etree.xmlfile(f, encoding="windows-1251"))
                stack.enter_context(files[req].element("Фрагмент"))
            xf = files[req]
            number += 1
            cert = etree.Element("СправДох", НомСпр=str(number), НомКорр="%02d" % p["KR_NDFL"])
            recipient = etree.SubElement(cert, "ПолучДох")
            if p["INN"].strip():
                recipient.set("ИННФЛ", p["INN"].strip())
            recipient.set("Статус", str(status_of(p["TP_NDFL"])))
            recipient.set("ДатаРожд", dmy(p["DAT_BORN"]))
            recipient.set("Гражд", "%03d" % (p["GRAGD"] if p["GRAGD"] >= 1 else 643))
            name = etree.SubElement(recipient, "ФИО", Фамилия=p["FAM"].strip(), Имя=p["IMA"].strip())
            if p["OTCH"].strip():
                name.set("Отчество", p["OTCH"].strip())
            etree.SubElement(recipient, "УдЛичнФЛ", КодУдЛичн=p["TYPE_DOC"].strip(),
                             СерНомДок="%s %s" % (p["SERIA"].strip(), p["NOMER"].strip()))
            rows = income.get(round(p["IDENT"] * 100), [])
            for group in range(6):
                entries = [r for r in rows if r["PRZ"] == group and r["SUM_DOX"] != 0]
                if not entries:
                    continue
                rate = rate_of(group, year, p["REZ"])
                block = etree.SubElement(cert, "СведДох", Ставка="%.0f" % rate, КБК=kbk_of(group, year))
                total = sum(r["SUM_DOX"] for r in entries)
                base = max(total, 0.0)
                computed = tax_of(base, rate)
                side = group <= 2
                withheld = p["PD_NAL%i" % (group + 1)] if side else 0.0
                advance = 0.0
                if group == 0:
                    advance = min(p["AVANS_PL1"], max(computed - withheld, 0.0)) if p["AVANS_PL1"] > 0 else 0.0
                etree.SubElement(block, "СумИтНалПер", СумДохОбщ="%.2f" % total, НалБаза="%.2f" % base,
                                 НалИсчисл="%.0f" % computed, АвансПлатФикс="%.0f" % advance, СумНалПрибЗач="0",
                                 НалУдерж="%.0f" % withheld,
                                 НалПеречисл="%.0f" % (p["VZ_NAL%i" % (group + 1)] if side else 0.0),
                                 НалУдержЛиш="%.0f" % (p["IZLNAL%i" % (group + 1)] if side else 0.0))
                etree.SubElement(block, "СумДохНеУд",
                                 СумДохНеУдерж="%.2f" % (p["OLDDNAL%i" % (group + 1)] if side else 0.0),
                                 СумНеУдНал="%i" % (tax_of(p["PEREDNAL%i" % (group + 1)], 100) if side else 0))
                lines = etree.SubElement(block, "ДохВыч")
                for r in entries:
                    line = etree.SubElement(lines, "СвСумДох", Месяц="%02d" % r["MES"], КодДоход=r["DOXOD"],
                                            СумДоход="%.2f" % r["SUM_DOX"])
                    if r["SUM_SKD"] != 0:
                        etree.SubElement(line, "СвСумВыч", КодВычет=r["SKIDKA"], СумВычет="%.2f" % r["SUM_SKD"])
            xf.write(cert)
            xf.write("\n")
    with open(out, "wb") as f:  # the list of fragments, so that the caller sees a result
        f.write("\n".join("%s-%s-%s-%s.tmp" % (out, *req) for req in files).encode())


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4])
