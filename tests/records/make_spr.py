#!/usr/bin/python3
"""Writes the reference tables shipped in install/spr (see install/spr/README.md).

Run from the repository: /usr/bin/python3 tests/records/make_spr.py
The field lists mirror the layouts declared in src/core/layouts_accounts.cpp; the test
ShippedReferenceTables checks that they still agree. The code lists of the pickers come from
the readable sources in tests/records/spr_codes (the tax office's income and deduction codes)
and from the published schemas (the Fund's ЕФС-1 lists).
"""
import datetime
import os
import re
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SPR = os.path.normpath(os.path.join(HERE, "..", "..", "install", "spr"))
SCHEMAS = os.path.normpath(os.path.join(HERE, "..", "..", "install", "schemas"))
CODES = os.path.join(HERE, "spr_codes")
sys.path.insert(0, HERE)
import spr_lists  # noqa: E402


def enumeration(path, marker, encoding="utf-8"):
    """The enumerated values of the first restriction at or after `marker` in a schema."""
    with open(os.path.join(SCHEMAS, path), encoding=encoding) as f:
        text = f.read()
    start = text.index(marker)
    end = text.index("</xs:restriction>", start)
    return re.findall(r'enumeration value="([^"]*)"', text[start:end])


def write_dbf(path, fields, rows):
    """dBase III table in cp866 (language driver 0x65); fields: (name, type, width, dec)."""
    rec_len = 1 + sum(f[2] for f in fields)
    header_len = 32 + 32 * len(fields) + 1
    today = datetime.date(2025, 1, 1)
    out = bytearray()
    out += struct.pack("<BBBBIHH", 0x03, today.year - 1900, today.month, today.day,
                       len(rows), header_len, rec_len)
    out += bytes(17) + bytes([0x65]) + bytes(2)
    for name, typ, width, dec in fields:
        d = bytearray(32)
        d[0:len(name)] = name.encode("ascii")
        d[11] = ord(typ)
        d[16] = width
        d[17] = dec
        out += d
    out += b"\x0d"
    for row in rows:
        rec = bytearray(b" ")
        for (name, typ, width, dec), value in zip(fields, row):
            if typ == "C":
                b = (value or "").encode("cp866")
                assert len(b) <= width, (path, name, value)
                rec += b.ljust(width, b" ")
            else:
                text = "" if value is None else "%*.*f" % (width, dec, value)
                assert len(text) <= width, (path, name, value)
                rec += text.rjust(width).encode("ascii")
        out += rec
    out += b"\x1a"
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(out)


def C(n, w):
    return (n, "C", w, 0)


def N(n, w, d=0):
    return (n, "N", w, d)


def F(n, w, d):
    return (n, "F", w, d)


CODE_LIST = lambda w: [C("KOD", w), C("NAME", 200)]

# --- identity documents: tax-office codes, the Pension Fund's document type ---------------
# The codes of the tax office's list as the РСВ format enumerates them, and 18 and 27 of its
# earlier editions, which accounts entered then may still carry.
DOCS = [
    ("03", "Свидетельство о рождении", "СВИД О РОЖД", ""),
    ("07", "Военный билет", "ВОЕННЫЙ БИЛЕТ", ""),
    ("08", "Временное удостоверение, выданное взамен военного билета", "ИНОЕ",
     "ВРЕМ УДОСТ ВЗАМЕН ВОЕННОГО БИЛЕТА"),
    ("10", "Паспорт иностранного гражданина", "ИНПАСПОРТ", ""),
    ("11", "Свидетельство о рассмотрении ходатайства о признании беженцем", "ИНОЕ",
     "СВИД О РАССМОТРЕНИИ ХОДАТАЙСТВА"),
    ("12", "Вид на жительство в Российской Федерации", "ВИД НА ЖИТЕЛЬСТВО", ""),
    ("13", "Удостоверение беженца", "УДОСТ БЕЖЕНЦА", ""),
    ("14", "Временное удостоверение личности гражданина Российской Федерации", "ВРЕМ УДОСТ", ""),
    ("15", "Разрешение на временное проживание в Российской Федерации", "ИНОЕ",
     "РАЗРЕШЕНИЕ НА ВРЕМЕННОЕ ПРОЖИВАНИЕ"),
    ("18", "Свидетельство о предоставлении временного убежища на территории РФ (прежний код)",
     "ИНОЕ", "СВИД О ВРЕМЕННОМ УБЕЖИЩЕ"),
    ("19", "Свидетельство о предоставлении временного убежища на территории РФ", "ИНОЕ",
     "СВИД О ВРЕМЕННОМ УБЕЖИЩЕ"),
    ("21", "Паспорт гражданина Российской Федерации", "ПАСПОРТ РОССИИ", ""),
    ("23", "Свидетельство о рождении, выданное органом иностранного государства", "ИНОЕ",
     "ИНОСТРАННОЕ СВИД О РОЖДЕНИИ"),
    ("24", "Удостоверение личности военнослужащего Российской Федерации", "ИНОЕ",
     "УДОСТ ЛИЧНОСТИ ВОЕННОСЛУЖАЩЕГО"),
    ("27", "Военный билет офицера запаса (прежний код)", "ИНОЕ", "ВОЕННЫЙ БИЛЕТ ОФИЦЕРА ЗАПАСА"),
    ("91", "Иные документы", "ИНОЕ", ""),
]

FORMS = [("ИСХД", "Исходная"), ("КОРР", "Корректирующая"), ("ОТМН", "Отменяющая")]

# --- countries: the whole ОКСМ --------------------------------------------------------------
COUNTRIES = spr_lists.COUNTRIES

# --- codes of service periods: the Fund's formats --------------------------------------------
# The general lists in spr carry the codes the formats give for periods before 2017; each year
# from 2017 has its own copy with the codes of the format in force (see README.md).
IS17 = "pfr/ТипыИС_2017-09-11.xsd"   # СЗВ-СТАЖ / ОДВ-1 types, 2017-2019
IS20 = "pfr/ТипыИС_2020-08-10.xsd"   # СЗВ-СТАЖ / СЗВ-КОРР types, 2020-2022
EFS = "pfr/ТипыЕФС_2024-01-01.xsd"   # ЕФС-1 types, from 2023
RSV = "fns/NO_RASCHSV_1_162_00_05_08_02.xsd"  # the tax office's РСВ, section 3, from 2023

BEFORE_2017 = 'name="ТипСтажевыйПериодИС"'
FROM_2017 = 'name="ТипСтажевыйПериод2017"'

# Codes a field of the service periods cannot hold (TERR_USL is five characters).
TOO_WIDE = {"МКС-РКСР"}


def code_lists(year):
    """The five lists of a year (None: the general lists, the codes before 2017)."""
    if year is None:
        src, anchor = IS20, BEFORE_2017
    elif year <= 2019:
        src, anchor = IS17, FROM_2017
    elif year <= 2022:
        src, anchor = IS20, FROM_2017
    else:
        src = None

    def old_or_new(marker):
        with open(os.path.join(SCHEMAS, src), encoding="utf-8") as f:
            text = f.read()
        at = text.index(anchor)
        start = text.index(marker, at)
        end = text.index("</xs:restriction>", start)
        return re.findall(r'enumeration value="([^"]*)"', text[start:end])

    if src is None:
        lists = {
            "TERRIT": enumeration(EFS, 'name="ТипКодТУ"'),
            "WORKS": enumeration(EFS, 'name="ТипКодОУТ"'),
            "STAG": enumeration(EFS, 'name="ТипКодОснИС"'),
            "DOP_ST": enumeration(EFS, 'name="ТипКодДопСведенияИС"'),
            "WSLG": enumeration(EFS, 'name="ТипКодОснованиеВЛ"'),
        }
    else:
        lists = {
            "TERRIT": old_or_new("Код основания территориальных условий труда"),
            "WORKS": old_or_new("Код особых условий труда"),
            "STAG": old_or_new("Код основания ИС"),
            "DOP_ST": old_or_new("Код дополнительных сведений"),
            "WSLG": old_or_new("Условия досрочного назначения пенсии: код основания"),
        }
    names = {"TERRIT": spr_lists.TERRIT_NAMES, "WORKS": spr_lists.WORKS_NAMES,
             "STAG": spr_lists.STAG_NAMES, "DOP_ST": spr_lists.DOP_ST_NAMES,
             "WSLG": spr_lists.WSLG_NAMES}
    out = {}
    for table, codes in lists.items():
        rows = []
        for code in codes:
            if code in TOO_WIDE:
                continue
            rows.append((code, names[table][code]))  # an unnamed code stops the run
        out[table] = rows
    return out


CODE_WIDTHS = {"TERRIT": 5, "WORKS": 8, "STAG": 7, "DOP_ST": 10, "WSLG": 8}

# --- payer categories ----------------------------------------------------------------------
PAY_FIELDS = [C("KOD", 10), C("NAME", 40), F("PROC1", 10, 4), F("PROC2", 10, 4), C("KOD1", 2),
              F("PROC12", 10, 4), F("PROC13", 10, 4), F("PROC14", 10, 4), F("BS2", 15, 2),
              F("BS3", 15, 2), F("BS4", 15, 2), C("PR", 1), F("PRC1", 10, 4), F("PRC12", 10, 4),
              F("PRC13", 10, 4), F("PRC14", 10, 4), F("B2", 15, 2), F("B3", 15, 2), F("B4", 15, 2)]


def pay_row(kod, name, group, ins, fund=(0, 0), scale=False):
    """ins/fund: (rate below 280000, rate of the band up to 600000) in percent; the fixed
    sums at the thresholds only for the years of the regressive scale (2005-2009)."""
    r1, r2 = ins
    f1, f2 = fund
    bs2 = bs4 = b2 = b4 = 0.0
    if scale:
        bs2 = r1 * 280000 / 100
        bs4 = bs2 + r2 * 320000 / 100
        b2 = f1 * 280000 / 100
        b4 = b2 + f2 * 320000 / 100
    return [kod, name, r1, 0.0, "", r2, 0.0, 0.0, bs2, 0.0, bs4, str(group),
            f1, f2, 0.0, 0.0, b2, 0.0, b4]


GENERAL_PAY = [
    ("НР", "Наемные работники", 22),
    ("ВЖНР", "Иностранцы, временно проживающие в РФ", 22),
    ("ВПНР", "Иностранцы, временно пребывающие в РФ", 22),
    ("МС", "Работники МСП (выплаты сверх МРОТ)", 10),
    ("ВЖМС", "Иностр.врем.проживающие, МСП сверх МРОТ", 10),
    ("ВПМС", "Иностр.врем.пребывающие, МСП сверх МРОТ", 10),
]

# The limit base of each year and the government decree that set it (install/spr/README.md
# names the published text each was checked against; None: the number or date could not be
# confirmed there).
LIMITS = {
    2017: (876000, "постановление Правительства РФ от 29.11.2016 № 1255"),
    2018: (1021000, "постановление Правительства РФ от 15.11.2017 № 1378"),
    2019: (1150000, "постановление Правительства РФ от 28.11.2018 № 1426"),
    2020: (1292000, "постановление Правительства РФ от 06.11.2019 № 1407"),
    2021: (1465000, "постановление Правительства РФ от 26.11.2020 № 1935"),
    2022: (1565000, "постановление Правительства РФ от 16.11.2021 № 1951"),
    2023: (1917000, "постановление Правительства РФ от 25.11.2022"),  # number not confirmed
    2024: (2225000, "постановление Правительства РФ от 10.11.2023 № 1883"),
    2025: (2759000, None),  # the amount confirmed, the decree not
    2026: (2979000, "постановление Правительства РФ от 31.10.2025 № 1701"),
}

# The program's own codes of the reduced-tariff ledger (ml2020), kept after the tax office's
# format stopped listing them in section 3.
SME = ["МС", "ВЖМС", "ВПМС"]


def year_categories(year):
    if year <= 2019:
        codes = enumeration(IS17, 'name="ТипКатегорияЗЛ"')
    elif year <= 2022:
        codes = enumeration(IS20, 'name="ТипКатегорияЗЛ"')
    else:
        codes = enumeration(RSV, 'name="КодКатЛиц"', "cp1251")
        codes += [c for c in SME if c not in codes]
    return codes


def tariff_code(code):
    if len(code) == 4 and code[:2] in ("ВЖ", "ВП") and code[2:] in spr_lists.FOREIGN_BASE:
        return spr_lists.FOREIGN_BASE[code[2:]]
    return code


def rates(code, year):
    """(rate within the limit, rate above it) in percent, or None where no published figure was
    found. Up to 2022 the pension-insurance rates; from 2023 the unified tariff. Every figure
    here is listed with its source in install/spr/README.md, and the test ShippedCodeLists
    holds the same table."""
    c = tariff_code(code)
    if year <= 2022:
        if c == "НР":
            return 22, 10          # ст. 426 п. 2 пп. 1 НК РФ
        if c == "МС" and year >= 2020:
            return 10, 10          # ст. 427 п. 1 пп. 17, п. 2.1 НК РФ (закон № 102-ФЗ)
        if c == "ОДИТ":
            return (8, 0) if year <= 2020 else (6, 0)  # ст. 427 п. 2; с 2021 пп. 1.1 п. 2
        if c == "ЭКБ" and year >= 2021:
            return 6, 0            # ст. 427 п. 1 пп. 18, тариф пп. 1.1 п. 2
        if c == "ИЦС":
            return 14, 0           # ст. 427 п. 1 пп. 10, п. 2
        if c in ("ТОР", "СПВЛ", "КРС"):
            return 6, 0            # ст. 427 п. 1 пп. 11-13, п. 2
        if c == "ПНЭД" and year <= 2018:
            return 20, 0           # ст. 427 п. 1 пп. 5, п. 2 пп. 3 (2017-2018)
        if c == "ЧЭС":
            return 0, 0            # ст. 427 п. 1 пп. 4, п. 2
        if c == "АУСН" and year >= 2022:
            return 0, 0            # закон от 25.02.2022 № 17-ФЗ
        return None
    if c == "НР":
        return 30, 15.1            # ст. 425 (закон от 14.07.2022 № 239-ФЗ)
    if c == "МС":
        return 15, 15              # ст. 427 п. 2.1, с 2025 п. 2.4
    if c == "ОДИТ":
        if year <= 2024:
            return 7.6, 0          # ст. 427 п. 1 пп. 3, п. 2.2
        if year == 2025:
            return 7.6, 7.6        # п. 2.2-1 (закон от 29.11.2024 № 416-ФЗ)
        return 15, 7.6             # п. 2.2-2 (закон от 28.11.2025 № 425-ФЗ)
    if c == "ЭКБ":
        if year <= 2024:
            return 7.6, 0          # ст. 427 п. 1 пп. 18, п. 2.2
        if year == 2025:
            return 7.6, 7.6        # п. 2.2-1
        return None                # 2026: not found whether № 425-ФЗ changed it
    if c in ("ТОР", "СПВЛ", "КРС") and year <= 2024:
        return 7.6, 0              # ст. 427 п. 2.2; свыше базы не уплачиваются (ст. 421 п. 5.1)
    if c in ("ЧЭС", "АУСН"):
        return 0, 0                # ст. 427 п. 2.3; закон № 17-ФЗ
    return None


def year_pay_2017(year):
    """One row a category; PROC1 the rate within the limit, PROC12 the rate above it and, from
    2023, PRC1 the rate the payroll import takes off the above-limit base."""
    rows = []
    for code in year_categories(year):
        r = rates(code, year) or (0, 0)
        within, above = r
        row = pay_row(code, spr_lists.category_name(code), 0, (within, above))
        if year >= 2023:
            row[12] = above
        rows.append(row)
    return rows


def year_pay(year):
    """Rows of one year 2005-2016 by birth-year group 0, 1, 2."""
    rows = []
    cats = [("НР", "Наемные работники")]
    if year <= 2009:
        cats.append(("НРИВ", "Наемные работники - инвалиды"))
    for kod, name in cats:
        for g in (0, 1, 2):
            if year <= 2009:
                # 2005-2009: 14 % up to 280000, then 5.5 %; 1967 and later 8 / 3.1 % and
                # a funded part of 6 / 2.4 %.
                rows.append(pay_row(kod, name, g, (8, 3.1), (6, 2.4), scale=True) if g == 2
                            else pay_row(kod, name, g, (14, 5.5), scale=True))
            else:
                total = {2010: 20, 2011: 26}.get(year, 22)
                rows.append(pay_row(kod, name, g, (total - 6, 0), (6, 0)) if g == 2
                            else pay_row(kod, name, g, (total, 0)))
    return rows


# --- code pickers (NAME shown, TIP the code) -------------------------------------------------
PICKER = [C("NAME", 200), C("TIP", 20)]
NAME_WIDTH = 200


def fit_name(name):
    """A name as the table holds it: one longer than NAME is cut at a word and marked."""
    if len(name) <= NAME_WIDTH:
        return name
    cut = name[:NAME_WIDTH - 4]
    return cut[:cut.rfind(" ")].rstrip(" ,;(") + " ..."


def read_rows(file_name, fields):
    """The rows of a ';'-separated source in spr_codes (the last field, a name, may hold ';'),
    without its '#' comment lines."""
    with open(os.path.join(CODES, file_name), encoding="utf-8") as f:
        return [line.rstrip("\n").split(";", fields - 1) for line in f
                if line.strip() and not line.startswith("#")]


# The year copies of the tax office's lists; the general copy in spr holds the latest list.
TAX_YEARS = range(2015, 2027)


def tax_list(file_name, year, keep=lambda code: True):
    """(name, code) of the rows of `file_name` listed in `year`, in code order."""
    rows = []
    for code, first, last, name in read_rows(file_name, 4):
        if int(first) <= year and (not last or year <= int(last)) and keep(code):
            rows.append((fit_name(name), code))
    codes = [c for _, c in rows]
    assert len(codes) == len(set(codes)), (file_name, year, "a code listed twice")
    return sorted(rows, key=lambda r: r[1])


def standard_deduction(code):
    """Standard, social and property deductions (vcht.dbf); the others go with an income."""
    return code[0] in "13"


def expand(pattern):
    """Every text a schema pattern of literals, [a-z] classes and (a|b) groups matches."""
    def parse(i, stop):
        seqs = [[""]]
        alts = []
        while i < len(pattern) and pattern[i] not in stop:
            ch = pattern[i]
            if ch == "(":
                inner, i = parse(i + 1, ")|")
                options = list(inner)
                while pattern[i] == "|":
                    more, i = parse(i + 1, ")|")
                    options += more
                i += 1
                choice = options
            elif ch == "[":
                end = pattern.index("]", i)
                body = pattern[i + 1:end]
                choice = []
                k = 0
                while k < len(body):
                    if k + 2 < len(body) and body[k + 1] == "-":
                        choice += [chr(c) for c in range(ord(body[k]), ord(body[k + 2]) + 1)]
                        k += 3
                    else:
                        choice.append(body[k])
                        k += 1
                i = end + 1
            elif ch == "|":
                alts.append(seqs)
                seqs = [[""]]
                i += 1
                continue
            else:
                choice = [ch]
                i += 1
            seqs = [[a + b for a in seqs[0] for b in choice]]
        result = seqs[0]
        for a in alts:
            result = a[0] + result
        return result, i

    out, _ = parse(0, "")
    return out


def efs_type(type_name):
    """The enumerated codes, or the texts the patterns match, of a simple type of ЕФС-1."""
    with open(os.path.join(SCHEMAS, EFS), encoding="utf-8") as f:
        text = f.read()
    start = text.index('simpleType name="%s"' % type_name)
    end = text.index("</xs:restriction>", start)
    block = text[start:end]
    codes = re.findall(r'enumeration value="([^"]*)"', block)
    for pattern in re.findall(r'pattern value="([^"]*)"', block):
        codes += expand(pattern)
    out = []
    for c in codes:
        if c not in out:
            out.append(c)
    return out


def documented_codes(path, marker):
    """Codes named in a schema's documentation after `marker` as lines "CODE - name;"."""
    with open(os.path.join(SCHEMAS, path), encoding="utf-8") as f:
        text = f.read()
    start = text.index(marker)
    doc = text[start:text.index("</xs:documentation>", start)]
    out = []
    for code, name in re.findall(r"^\s*([0-9A-ZА-ЯЁ]+) - (.+?)\s*$", doc, re.M):
        name = name.strip().rstrip(";.")
        out.append((name[:1].upper() + name[1:], code))
    return out


EFS_LISTS = {
    # table: (the ЕФС-1 type, the list's title in the Fund's order)
    "tp_budg": ("ТипКодКТО", "Коды типа организации"),
    "pers_b": ("ТипКодККП", "Коды категорий персонала"),
    "prof_grp": ("ТипКодКУ", "Справочник профессиональных квалификационных групп и квалификационных уровней"),
    "zvan": ("ТипКодУчЗвание", "Справочник ученых званий"),
    "poch_zvr": ("ТипПчЗвание", "Справочник почетных званий"),
    "kod_vpl": ("ТипКодВыплаты", "Классификатор выплат"),
    "kod_prf": ("ТипКодДолжности", "Коды наименования должности (профессии)"),
}


def efs_lists():
    names = {}
    for table, code, name in read_rows("efs_names.csv", 3):
        names[(table, code)] = name
    out = {}
    for table, (type_name, _) in EFS_LISTS.items():
        codes = efs_type(type_name)
        for table_, code in names:
            assert table_ != table or code in codes, (table, code, "named but not in the schema")
        out[table] = [(fit_name(names.get((table, c), "")), c) for c in codes]
    out["tp_ip"] = documented_codes(EFS, "Код категории страхователя - физического лица")
    out["kod_chsl"] = documented_codes("pfr/ЕФС-1_2024-01-01.xsd", "Код специальных часов работы")
    for table, rows in out.items():
        assert rows, table
        for name, code in rows:
            assert len(code) <= 20, (table, code)
    return out


def payer_category_names():
    """type_pay.dbf: every payer category of the lists shipped, with its name."""
    codes = [k for k, _, _ in GENERAL_PAY] + ["НР", "НРИВ"]
    for year in range(2017, 2027):
        codes += year_categories(year)
    out = []
    for code in codes:
        if code not in [c for c, _ in out] and len(code) <= 4:
            out.append((code, spr_lists.category_name(code)))
    return sorted(out)


# --- address classifier: regions (КЛАДР codes) and the towns that are regional centres -----
REGIONS = [
    ("01", "Адыгея", "Респ"), ("02", "Башкортостан", "Респ"), ("03", "Бурятия", "Респ"),
    ("04", "Алтай", "Респ"), ("05", "Дагестан", "Респ"), ("06", "Ингушетия", "Респ"),
    ("07", "Кабардино-Балкарская", "Респ"), ("08", "Калмыкия", "Респ"),
    ("09", "Карачаево-Черкесская", "Респ"), ("10", "Карелия", "Респ"), ("11", "Коми", "Респ"),
    ("12", "Марий Эл", "Респ"), ("13", "Мордовия", "Респ"), ("14", "Саха /Якутия/", "Респ"),
    ("15", "Северная Осетия - Алания", "Респ"), ("16", "Татарстан", "Респ"),
    ("17", "Тыва", "Респ"), ("18", "Удмуртская", "Респ"), ("19", "Хакасия", "Респ"),
    ("20", "Чеченская", "Респ"), ("21", "Чувашская Республика -", "Чувашия"),
    ("22", "Алтайский", "край"), ("23", "Краснодарский", "край"), ("24", "Красноярский", "край"),
    ("25", "Приморский", "край"), ("26", "Ставропольский", "край"), ("27", "Хабаровский", "край"),
    ("28", "Амурская", "обл"), ("29", "Архангельская", "обл"), ("30", "Астраханская", "обл"),
    ("31", "Белгородская", "обл"), ("32", "Брянская", "обл"), ("33", "Владимирская", "обл"),
    ("34", "Волгоградская", "обл"), ("35", "Вологодская", "обл"), ("36", "Воронежская", "обл"),
    ("37", "Ивановская", "обл"), ("38", "Иркутская", "обл"), ("39", "Калининградская", "обл"),
    ("40", "Калужская", "обл"), ("41", "Камчатский", "край"), ("42", "Кемеровская", "обл"),
    ("43", "Кировская", "обл"), ("44", "Костромская", "обл"), ("45", "Курганская", "обл"),
    ("46", "Курская", "обл"), ("47", "Ленинградская", "обл"), ("48", "Липецкая", "обл"),
    ("49", "Магаданская", "обл"), ("50", "Московская", "обл"), ("51", "Мурманская", "обл"),
    ("52", "Нижегородская", "обл"), ("53", "Новгородская", "обл"), ("54", "Новосибирская", "обл"),
    ("55", "Омская", "обл"), ("56", "Оренбургская", "обл"), ("57", "Орловская", "обл"),
    ("58", "Пензенская", "обл"), ("59", "Пермский", "край"), ("60", "Псковская", "обл"),
    ("61", "Ростовская", "обл"), ("62", "Рязанская", "обл"), ("63", "Самарская", "обл"),
    ("64", "Саратовская", "обл"), ("65", "Сахалинская", "обл"), ("66", "Свердловская", "обл"),
    ("67", "Смоленская", "обл"), ("68", "Тамбовская", "обл"), ("69", "Тверская", "обл"),
    ("70", "Томская", "обл"), ("71", "Тульская", "обл"), ("72", "Тюменская", "обл"),
    ("73", "Ульяновская", "обл"), ("74", "Челябинская", "обл"), ("75", "Забайкальский", "край"),
    ("76", "Ярославская", "обл"), ("77", "Москва", "г"), ("78", "Санкт-Петербург", "г"),
    ("79", "Еврейская", "Аобл"), ("83", "Ненецкий", "АО"),
    ("86", "Ханты-Мансийский Автономный округ - Югра", "АО"), ("87", "Чукотский", "АО"),
    ("89", "Ямало-Ненецкий", "АО"), ("91", "Крым", "Респ"), ("92", "Севастополь", "г"),
    ("99", "Байконур", "г"),
]

TOWNS = [
    ("02", "Уфа"), ("16", "Казань"), ("23", "Краснодар"), ("24", "Красноярск"),
    ("34", "Волгоград"), ("36", "Воронеж"), ("52", "Нижний Новгород"), ("54", "Новосибирск"),
    ("55", "Омск"), ("59", "Пермь"), ("61", "Ростов-на-Дону"), ("63", "Самара"),
    ("66", "Екатеринбург"), ("74", "Челябинск"),
]


def main():
    write_dbf(os.path.join(SPR, "DOCS.DBF"),
              [C("KOD_DOC", 2), C("NAME", 100), C("KOD_PF", 40), C("NM_DOC", 40)], DOCS)
    write_dbf(os.path.join(SPR, "FORM.DBF"), [C("KOD", 4), C("NAME", 100)], FORMS)
    write_dbf(os.path.join(SPR, "STATE.DBF"), [N("KOD", 3), C("NAME", 100)], COUNTRIES)
    for year in [None] + list(range(2017, 2027)):
        folder = SPR if year is None else os.path.join(SPR, str(year))
        for table, rows in code_lists(year).items():
            write_dbf(os.path.join(folder, table + ".DBF"), CODE_LIST(CODE_WIDTHS[table]), rows)
    write_dbf(os.path.join(SPR, "PAY.DBF"), PAY_FIELDS,
              [pay_row(k, n, 0, (r, 0)) for k, n, r in GENERAL_PAY])
    for year in range(2005, 2017):
        write_dbf(os.path.join(SPR, str(year), "pay.dbf"), PAY_FIELDS, year_pay(year))
    for year in range(2017, 2027):
        write_dbf(os.path.join(SPR, str(year), "pay.dbf"), PAY_FIELDS, year_pay_2017(year))
    write_dbf(os.path.join(SPR, "K1REG.DBF"),
              [C("NAME", 40), C("TIP", 10), C("KODREG", 2), C("INDEX", 6), C("GNINMB", 4)],
              [(name, tip, code, "", "") for code, name, tip in REGIONS])
    write_dbf(os.path.join(SPR, "K3TOW.DBF"),
              [C("NAME", 40), C("TIP", 10), C("KODREG", 2), C("KODRAI", 3), C("KODTOW", 3),
               C("INDEX", 6), C("GNINMB", 4)],
              [(name, "г", code, "000", "001", "", "") for code, name in TOWNS])
    for year in list(TAX_YEARS) + [None]:
        folder = SPR if year is None else os.path.join(SPR, str(year))
        y = TAX_YEARS[-1] if year is None else year
        write_dbf(os.path.join(folder, "kod_dox.dbf"), PICKER, tax_list("income.csv", y))
        write_dbf(os.path.join(folder, "vcht.dbf"), PICKER, tax_list("deductions.csv", y, standard_deduction))
        write_dbf(os.path.join(folder, "skid.dbf"), PICKER,
                  tax_list("deductions.csv", y, lambda c: not standard_deduction(c)))
    for table, rows in efs_lists().items():
        write_dbf(os.path.join(SPR, table + ".dbf"), PICKER, rows)
    write_dbf(os.path.join(SPR, "type_pay.dbf"), [C("TYPE", 4), C("NAME", 100)], payer_category_names())


if __name__ == "__main__":
    main()
