// The fields the imports read, and the check of an export against them.
#include "payroll/ExportFields.h"

#include <algorithm>
#include <set>

#include "core/layouts.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"

namespace payroll {

namespace {

std::string AsciiUpper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

std::vector<std::string> PensionFundBefore2010() {
  std::vector<std::string> names;
  for (const std::string& n : PersonFieldNames())
    if (n != "INNO") names.push_back(n);
  names.insert(names.end(), {"BL_D", "BL_M"});
  for (int m = 1; m <= 12; ++m) {
    names.push_back(Col("SUMMA", m));
    names.push_back(Col("SUM_B", m));
  }
  return names;
}

std::vector<std::string> IncomeTax(int year) {
  std::vector<std::string> names = {
      "INNO",  "TN",      "PR",      "FAM",      "NAME",  "OTCH",  "SEX",    "DATE_R",   "KOD_DOC",
      "PSP_SER", "PSPN",  "DATE_V",  "KEM_VD",   "KOD_REG", "INDEX", "KOD_STATE", "DISTRICT", "NAS_PNK",
      "TOWN",  "STREET",  "HOUSE",   "KOR",      "FLAT",  "OKATO", "KPPO",   "N_NALO",   "INN",
      "REZID", "NM_UV",   "DT_UV",   "KD_UV",    "NALOG", "NAL_IN"};
  if (year >= 2015) names.insert(names.end(), {"NM_IN", "DT_IN", "KD_IN"});
  for (int i = 1; i <= 12; ++i) {
    names.push_back(Col("S_V", i));
    names.push_back(Col("KOD", i));
  }
  for (int i = 1; i <= 2; ++i)
    for (const char* stem : {"KOD_DOX", "MES", "SUM_DOX", "KOD_SKD", "SUM_SKD"}) names.push_back(Col(stem, i));
  return names;
}

// What a field of a kind holds, as the refusal says it.
const char* KindWords(dbf::FieldType t) {
  if (dbf::IsNumberType(t)) return "число";
  switch (t) {
    case dbf::FieldType::Date:
    case dbf::FieldType::DateTime: return "дату";
    case dbf::FieldType::Logical: return "логическое значение";
    default: return "текст";
  }
}

int KindClass(dbf::FieldType t) {
  if (dbf::IsNumberType(t)) return 1;
  if (t == dbf::FieldType::Date || t == dbf::FieldType::DateTime) return 2;
  if (t == dbf::FieldType::Logical) return 3;
  if (t == dbf::FieldType::Character) return 4;
  return 5;
}

// The declared layout of an export in a year; the nearest later version for a year without
// one of its own (pf.dbf of 2013).
const core::TableLayout* ExportLayout(const std::string& file, int year) {
  if (const core::TableLayout* l = core::FindLayout(file, year)) return l;
  const core::TableLayout* best = nullptr;
  for (const core::TableLayout& l : core::AllLayouts()) {
    if (!tx::EqualsNoCase(l.fileName, file) || l.place != core::TablePlace::Import) continue;
    if (l.firstYear > year && (!best || l.firstYear < best->firstYear)) best = &l;
  }
  return best ? best : core::FindLayout(file);
}

// The stems of the monthly families of a layout: "SUM" when SUM1 .. SUM12 are all declared.
std::vector<std::string> MonthFamilies(const core::TableLayout& l) {
  std::set<std::string> names;
  for (const auto& f : l.fields) names.insert(AsciiUpper(f.name));
  std::set<std::string> stems;
  for (const std::string& n : names) {
    for (std::size_t digits = 1; digits <= 2 && digits < n.size(); ++digits) {
      const std::string stem = n.substr(0, n.size() - digits);
      bool whole = true;
      for (int m = 1; m <= 12 && whole; ++m) whole = names.count(stem + std::to_string(m)) > 0;
      if (whole) stems.insert(stem);
    }
  }
  return {stems.begin(), stems.end()};
}

}  // namespace

const std::vector<std::string>& PeriodFieldNames() {
  static const std::vector<std::string> names = {"DATA_N", "DATA_F",  "TP_BL",   "TER_COD", "WORK",
                                                 "COD_STAG", "KOD_VUS", "VUS3", "POZICIA", "VUS1",
                                                 "VUS2", "PAR2", "PAR1"};
  return names;
}

const std::vector<std::string>& PersonFieldNames() {
  static const std::vector<std::string> names = {
      "INNO",      "TN",        "STR_NOM", "FAM",  "IMA",     "OTCH",    "PODRAZD",
      "SEX",       "DATA_BORN", "TYPE_DOC", "SERIA", "NOMER", "NOM1",    "DATA_PASP",
      "KOMM_PASP", "INDEX",     "ADRR",    "TELEF", "MON",    "KAT_PAY", "DOLG",
      "DATA_POST", "DATA_UVOL"};
  return names;
}

std::vector<std::string> RequiredExportFields(const std::string& file, int year) {
  const std::string f = tx::Lower(file);
  if (f == "pf.dbf") {
    if (year < 2010) return PensionFundBefore2010();
    std::vector<std::string> names = PersonFieldNames();
    names.push_back("KVRT");
    if (year >= 2017) names.insert(names.end(), {"PR_PENS", "PR_BOLN", "PR_SOC", "PR_DOG"});
    return names;
  }
  if (f == "pf_stg.dbf") {
    std::vector<std::string> names = PersonFieldNames();
    names.push_back("PR_DOG");
    return names;
  }
  if (f == "pf63.dbf")
    return {"INNO",     "TN",    "STR_NOM", "FAM",       "IMA",       "OTCH",  "PODRAZD", "SEX",
            "DATA_BORN", "TYPE_DOC", "SERIA", "NOM1",    "DATA_PASP", "KOMM_PASP", "INDEX", "ADRR",
            "TELEF",    "MON",   "KAT_PAY"};
  if (f == "trd.dbf")
    return {"INNO",      "TN",       "FAM",     "IMA",    "OTCH",  "SEX",   "DATA_BORN", "TYPE_DOC",
            "SERIA",     "NOM1",     "TELEF",   "STR_NOM", "DOLG", "OTD",   "DATA",      "VID",
            "DATE_PRIC", "NOM_PRIC", "S_DOC",   "DOKUM",  "DOK_UV", "STAT", "PUNKT",     "UVOL",
            "ST_UVOL",   "PN_UVOL",  "PD_UVOL", "CH_UVOL"};
  if (f == "fr01.dbf") return IncomeTax(year);
  if (f == "budg.dbf")
    return {"YEAR",    "MONTH", "TN",    "DATA_N", "DATA_F", "DOG",   "KOD_PENS", "FAM",    "IMA",   "OTCH",
            "PODRAZD", "INN",   "OTDEL", "DOLG",   "KAT_P",  "ZVAN",  "DOG_D",    "KVAL",   "KVALU", "KVALK",
            "VRED",    "STVK",  "TRUD",  "BASE",   "CHAS",   "CHAS_R", "KOD",     "SUMMA"};
  return {};
}

std::string ExportFieldFault(const Columns& exp, const std::string& file, int year,
                             const std::vector<std::string>& required, int firstMonth, int lastMonth) {
  for (const std::string& name : required)
    if (!exp.Has(name)) return "в нем нет поля " + AsciiUpper(name);
  const core::TableLayout* layout = ExportLayout(file, year);
  if (!layout) return "";
  for (const dbf::FieldDef& want : layout->fields) {
    const dbf::Field* have = exp.Find(want.name);
    if (!have || KindClass(have->Type()) == KindClass(want.type)) continue;
    return "поле " + AsciiUpper(want.name) + " содержит " + KindWords(have->Type()) + ", а должно содержать " +
           KindWords(want.type);
  }
  // A monthly column of any other kind may be missing (it is skipped for that month), but
  // not the month's earnings: a month the export carries at all must carry them, or the
  // month's sums would be taken as nothing.
  firstMonth = std::clamp(firstMonth, 1, 12);
  lastMonth = std::clamp(lastMonth, firstMonth, 12);
  const std::vector<std::string> families = MonthFamilies(*layout);
  const char* earnings = tx::EqualsNoCase(file, "fr01.dbf") ? "S_V" : "SUM";
  if (std::find(families.begin(), families.end(), earnings) == families.end()) return "";
  for (int m = firstMonth; m <= lastMonth; ++m) {
    const bool carried = std::any_of(families.begin(), families.end(),
                                     [&](const std::string& stem) { return exp.Has(Col(stem, m)); });
    if (carried && !exp.Has(Col(earnings, m))) return "в нем нет поля " + Col(earnings, m);
  }
  return "";
}

std::string ExportDamage(dbf::Table& imp, const std::string& file, int reportYear) {
  const Columns exp(imp);
  int first = 1, last = 12;
  if (tx::EqualsNoCase(file, "pf.dbf") && reportYear >= 2011 && exp.Has("KVRT")) {
    imp.First();
    const int q = exp.Integer("KVRT");
    if (q >= 1 && q <= 4) first = 3 * q - 2, last = 3 * q;
  }
  return ExportFieldFault(exp, file, reportYear, RequiredExportFields(file, reportYear), first, last);
}

std::string DamagedExportMessage(const std::string& file, const std::string& fault) {
  return "Файл приема " + file + " поврежден: " + fault +
         ". Данные не приняты, файл оставлен в папке приема. Повторите экспорт из программы Тескарон!";
}

}  // namespace payroll
