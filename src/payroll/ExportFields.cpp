// The columns the imports read, declared once, and the check of an export against them.
#include "payroll/ExportFields.h"

#include <algorithm>

#include "core/layouts.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"

namespace payroll {

namespace {

std::string AsciiUpper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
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

using Names = std::vector<std::string>;

void Append(Names& to, const Names& more) { to.insert(to.end(), more.begin(), more.end()); }

// A person's own period of a row: dates, code and the conditions copied into it.
const Names kPeriod = {"DATA_N", "DATA_F",  "TP_BL", "TER_COD", "WORK", "COD_STAG", "KOD_VUS",
                       "VUS3",   "POZICIA", "VUS1",  "VUS2",    "PAR2", "PAR1"};
// The personal data of the pension-fund exports besides the names (TakePensionPersonalData),
// in the order they are taken.
const Names kPersonal = {"PODRAZD", "SEX",   "DATA_BORN", "TYPE_DOC", "SERIA", "NOMER",   "NOM1",
                         "DATA_PASP", "KOMM_PASP", "INDEX", "ADRR",   "TELEF", "STR_NOM", "MON",
                         "KAT_PAY", "DOLG"};

// The additional-tariff payments: prefix + n (1, 2) + c (1..5), then the month.
Names TariffStems(const std::string& prefix) {
  Names out;
  for (int n = 1; n <= 2; ++n)
    for (int c = 1; c <= 5; ++c) out.push_back(prefix + std::to_string(n) + std::to_string(c));
  return out;
}

ExportReads PensionFund(int year) {
  ExportReads r;
  r.file = "pf.dbf";
  if (year < 2010) {
    // Taken row by row, names without questions; the employer is checked when the export
    // names one, the sick-leave days of the longer version and the contributions of the
    // payroll program when it has them.
    r.fields = {"TN", "FAM", "IMA", "OTCH"};
    Append(r.fields, kPersonal);
    Append(r.fields, {"DATA_POST", "DATA_UVOL", "BL_D", "BL_M"});
    r.groups = {{"INNO"}, {"SD_D", "SD_M"}, {"NAL_NAK", "NAL_STR"}};
    r.monthly = {"SUMMA", "SUM_B"};
    r.everyMonth = true;
    return r;
  }
  r.fields = {"YEAR", "KVRT", "INNO", "TN", "OTCH", "FAM", "IMA"};
  Append(r.fields, kPersonal);
  if (year >= 2014) r.fields.push_back("PR_DOG");
  if (year >= 2014) r.fields.push_back("INN");
  if (year == 2013) r.groups = {{"PR_DOG"}, {"INN"}};
  if (year >= 2017) Append(r.fields, {"GOS_SL", "PR_PENS", "PR_BOLN", "PR_SOC"});
  Append(r.fields, {"DATA_POST", "DATA_UVOL"});
  Append(r.fields, kPeriod);
  if (year <= 2012) {
    r.monthly = {"SUM", "SUMP", "NLS", "NLN", "NLSP", "NLNP", "TP", "TPN"};
    return r;
  }
  r.monthly = {"SUM", "SUMP", "NS", "NN", "NSD", "NND", "NSS", "NNS", "TP", "NLS", "NLN"};
  if (year >= 2014) Append(r.monthly, TariffStems("DP"));
  if (year >= 2017) {
    Append(r.monthly, {"SNSS", "SNNS"});
    Append(r.monthly, TariffStems("SDP"));
  }
  if (year >= 2020) Append(r.monthly, {"TPM", "NNM", "NLSM", "SUMM", "SUMPM", "NSM"});
  return r;
}

ExportReads IncomeTax(int year) {
  ExportReads r;
  r.file = "fr01.dbf";
  r.fields = {"INNO",    "TN",    "PR",       "FAM",       "NAME",    "OTCH",    "SEX",  "DATE_R",
              "KOD_DOC", "PSP_SER", "PSPN",   "DATE_V",    "KEM_VD",  "KOD_REG", "INDEX", "KOD_STATE",
              "DISTRICT", "NAS_PNK", "TOWN",  "STREET",    "HOUSE",   "KOR",     "FLAT", "OKATO",
              "KPPO",    "N_NALO", "INN",     "REZID",     "NM_UV",   "DT_UV",   "KD_UV", "NALOG",
              "NAL_IN"};
  if (year >= 2015) Append(r.fields, {"NM_IN", "DT_IN", "KD_IN"});
  for (int i = 1; i <= 12; ++i) Append(r.fields, {Col("S_V", i), Col("KOD", i)});
  for (int i = 1; i <= 2; ++i)
    for (const char* stem : {"KOD_DOX", "MES", "SUM_DOX", "KOD_SKD", "SUM_SKD"}) r.fields.push_back(Col(stem, i));
  // The layouts of the payroll program's versions differ in these (the import accepts
  // several field counts).
  r.groups = {{"REGION"}, {"KDSTR", "INOADR1", "INOADR2"}, {"FIO", "PR_FIO", "DC_FIO"}};
  if (year >= 2015) {
    Names notices;
    for (const char* stem : {"NM_UV", "DT_UV", "KD_UV"})
      for (int i = 1; i <= 3; ++i) notices.push_back(Col(stem, i));
    r.groups.push_back(notices);
  }
  if (year >= 2023) r.groups.push_back({"PRIB"});
  return r;
}

}  // namespace

std::vector<std::string> ExportReads::Names() const {
  std::vector<std::string> out = fields;
  for (const auto& g : groups) Append(out, g);
  for (const std::string& stem : monthly)
    for (int m = 1; m <= 12; ++m) out.push_back(Col(stem, m));
  for (std::string& n : out) n = AsciiUpper(n);
  return out;
}

ExportReads ReadsOf(std::string_view file, int year) {
  const std::string f = tx::Lower(file);
  ExportReads r;
  r.file = f;
  if (f == "pf.dbf") return PensionFund(year);
  if (f == "pf_stg.dbf") {
    r.fields = {"YEAR", "INNO", "TN", "GOS_SL", "PR_DOG", "OTCH", "FAM", "IMA"};
    Append(r.fields, kPersonal);
    Append(r.fields, {"INN", "DATA_POST", "DATA_UVOL"});
    Append(r.fields, kPeriod);
  } else if (f == "pf63.dbf") {
    r.fields = {"INNO", "TN", "FAM", "IMA", "OTCH"};
    for (const std::string& n : kPersonal)
      if (n != "NOMER" && n != "DOLG") r.fields.push_back(n);
    r.monthly = {"SUM", "SUMP", "NLS", "NLN", "NLSP", "NLNP", "OB_D", "OB_DN", "TP", "TPN"};
  } else if (f == "trd.dbf") {
    r.fields = {"INNO",     "TN",      "STR_NOM", "FAM",    "IMA",     "OTCH",    "SEX",     "DATA_BORN",
                "TYPE_DOC", "SERIA",   "NOM1",    "TELEF",  "DOLG",    "OTD",     "VID",     "DATA",
                "DATE_PRIC", "NOM_PRIC", "S_DOC", "DOKUM",  "UVOL",    "STAT",    "PUNKT",   "DOK_UV",
                "ST_UVOL",  "CH_UVOL", "PN_UVOL", "PD_UVOL"};
  } else if (f == "fr01.dbf") {
    return IncomeTax(year);
  } else if (f == "budg.dbf") {
    r.fields = {"YEAR",    "MONTH", "TN",    "DATA_N", "DATA_F", "DOG",   "KOD_PENS", "FAM",    "IMA",   "OTCH",
                "PODRAZD", "INN",   "OTDEL", "DOLG",   "KAT_P",  "ZVAN",  "DOG_D",    "KVAL",   "KVALU", "KVALK",
                "TRUD",    "VRED",  "STVK",  "BASE",   "CHAS",   "CHAS_R", "KOD",     "SUMMA"};
    if (year > 2023) r.fields.push_back("N_STG");
  }
  return r;
}

Columns ExportColumns(dbf::Table& exp, std::string_view file, int year) {
  return Columns(exp, ReadsOf(file, year).Names());
}

std::string ExportFieldFault(const Columns& exp, const ExportReads& reads, int year, int firstMonth,
                             int lastMonth) {
  std::vector<std::string> wanted = reads.fields;
  for (const auto& group : reads.groups) {
    const bool there = std::any_of(group.begin(), group.end(), [&](const std::string& n) { return exp.Has(n); });
    if (there) Append(wanted, group);
  }
  for (int m = 1; m <= 12; ++m) {
    const bool carried = std::any_of(reads.monthly.begin(), reads.monthly.end(),
                                     [&](const std::string& stem) { return exp.Has(Col(stem, m)); });
    if (reads.everyMonth || carried || (m >= firstMonth && m <= lastMonth))
      for (const std::string& stem : reads.monthly) wanted.push_back(Col(stem, m));
  }
  for (const std::string& name : wanted)
    if (!exp.Has(name)) return "в нем нет поля " + AsciiUpper(name);
  const core::TableLayout* layout = ExportLayout(reads.file, year);
  if (!layout) return "";
  for (const std::string& name : wanted) {
    const dbf::Field* have = exp.Find(name);
    auto want = std::find_if(layout->fields.begin(), layout->fields.end(),
                             [&](const dbf::FieldDef& d) { return tx::EqualsNoCase(d.name, name); });
    if (!have || want == layout->fields.end() || KindClass(have->Type()) == KindClass(want->type)) continue;
    return "поле " + AsciiUpper(name) + " содержит " + KindWords(have->Type()) + ", а должно содержать " +
           KindWords(want->type);
  }
  return "";
}

std::string ExportDamage(dbf::Table& imp, const std::string& file, int reportYear) {
  const Columns exp(imp);
  int first = 1, last = 12;
  if (tx::EqualsNoCase(file, "pf.dbf") && reportYear >= 2010 && exp.Has("KVRT")) {
    // The months of the export's own period: its half-year in 2010, its quarter after.
    imp.First();
    const int period = exp.Integer("KVRT");
    const bool halfYear = reportYear == 2010;
    const int months = halfYear ? 6 : 3;
    if (period < 1 || period > 12 / months) {
      // An export without its period (KVRT left empty by another DBF tool) is refused for
      // that, not for the columns of a year it does not carry; a KVRT of another kind is
      // told as such.
      ExportReads own;
      own.file = file;
      own.fields = {"YEAR", "KVRT"};
      if (std::string fault = ExportFieldFault(exp, own, reportYear); !fault.empty()) return fault;
      const std::string what = halfYear ? "полугодие" : "квартал";
      if (period == 0) return std::string(halfYear ? "в нем не указано " : "в нем не указан ") + what + " (поле KVRT)";
      return std::string(halfYear ? "в нем неверно указано " : "в нем неверно указан ") + what + " (поле KVRT: " +
             std::to_string(period) + ")";
    }
    first = months * (period - 1) + 1, last = months * period;
  }
  return ExportFieldFault(exp, ReadsOf(file, reportYear), reportYear, first, last);
}

bool RefusedAsDamaged(dbf::Table& imp, const std::string& file, int reportYear) {
  const std::string fault = ExportDamage(imp, file, reportYear);
  if (fault.empty()) return false;
  imp.Close();
  vcl::MessageBox(DamagedExportMessage(file, fault), kWarning, vcl::MB_OK);
  return true;
}

}  // namespace payroll
