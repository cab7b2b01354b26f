#include "tax/RsvSection3.h"

#include <functional>
#include <cmath>
#include <map>
#include <unordered_map>
#include <optional>
#include <set>
#include <vector>

#include "core/account_list.h"
#include "core/notices.h"
#include "core/program_state.h"
#include "core/statutory_formats.h"
#include "core/tables.h"
#include "ledgers/LedgerTables.h"
#include "ledgers/Pens2017.h"
#include "ledgers/Pens2020.h"
#include "platform/dbf/sharing.h"
#include "platform/os/files.h"
#include "platform/os/xml_schema.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "reportout/Card.h"
#include "reportout/FormKorrLs.h"
#include "reportout/FormSpkRsv.h"
#include "reportout/FormSpkStr.h"
#include "reportout/PrintForms.h"
#include "reportout/Printing.h"
#include "tax/NdflCommon.h"
#include "tax/Print.h"
#include "tax/TaxDataChecks.h"
#include "tax/TaxFiles.h"

namespace tax {

namespace {

namespace fs = std::filesystem;

dbf::Field& Fld(dbf::Table& t, const char* name);
std::string T(dbf::Table& t, const char* name) { return tx::Trim(Fld(t, name).AsString()); }

// The ledger rows of one person; a table without the person's row counts as null.
struct RsvRows {
  dbf::Table* main = nullptr;         // bs2017.dbf
  dbf::Table* accrued = nullptr;      // pn2012.dbf
  dbf::Table* tariffs = nullptr;      // lg2014.dbf
  dbf::Table* flags = nullptr;        // lg2017.dbf
  dbf::Table* reduced = nullptr;      // ml2020.dbf
};

dbf::Table* Located(dbf::Table* t, double ident) {
  return t && t->Active() && ledgers::LocateLedgerRow(*t, ident) ? t : nullptr;
}

// `main` is the bs2017.dbf row when the caller has just located it.
RsvRows LocateRows(double ident, int year, dbf::Table* main = nullptr) {
  RsvRows r;
  if (Pens2017) {
    r.main = main ? main : Located(Pens2017->Pn2010, ident);
    r.accrued = Located(Pens2017->Dop_pn, ident);
    r.tariffs = Located(Pens2017->LgVzn, ident);
    r.flags = Located(Pens2017->Lgot2017, ident);
  }
  if (year >= 2020 && Pens2020) r.reduced = Located(Pens2020->Pn2010, ident);
  return r;
}

// Where each account's row of a ledger table stands in the table's view, by IDENT as the
// field stores it (in units of its last decimal): the first row of that IDENT, as Locate
// finds it. Read once, without moving the table; none when the table has no IDENT field
// (Locate is then left to say so).
class IdentPositions {
 public:
  explicit IdentPositions(dbf::Table* t) {
    if (!t || !t->Active()) return;
    dbf::Field* f = t->FindField("IDENT");
    if (!f) return;
    scale_ = std::pow(10.0, f->Decimals());
    const std::int64_t n = t->ViewCount();
    positions_.reserve(static_cast<std::size_t>(n));
    for (std::int64_t pos = 0; pos < n; ++pos) {
      const dbf::Value v = t->ViewCellValue(pos, f->Index());
      if (const double* d = std::get_if<double>(&v)) positions_.emplace(std::llround(*d * scale_), pos);
    }
    read_ = true;
  }
  bool Read() const { return read_; }
  // The table on the row of `ident`, or null when it has none.
  dbf::Table* Go(dbf::Table* t, double ident) const {
    auto it = positions_.find(std::llround(ident * scale_));
    if (it == positions_.end()) return nullptr;
    t->GotoViewPosition(it->second);
    return t;
  }

 private:
  double scale_ = 1;
  bool read_ = false;
  std::unordered_map<long long, std::int64_t> positions_;
};

// The ledger rows of the persons of one run, searched once: the check before writing and
// every writing of the file go to the rows it found (a command's tables keep their rows in
// place while it runs). `main` of the rows is null for a person without sums.
class PersonLedgerRows {
 public:
  explicit PersonLedgerRows(int year) : year_(year) {}
  RsvRows Of(double ident) {
    const long long key = std::llround(ident * 100);
    if (auto it = found_.find(key); it != found_.end()) {
      const Noted& n = it->second;
      RsvRows r;
      if (Pens2017) {
        r.main = Goto(Pens2017->Pn2010, n.main);
        r.accrued = Goto(Pens2017->Dop_pn, n.accrued);
        r.tariffs = Goto(Pens2017->LgVzn, n.tariffs);
        r.flags = Goto(Pens2017->Lgot2017, n.flags);
      }
      if (year_ >= 2020 && Pens2020) r.reduced = Goto(Pens2020->Pn2010, n.reduced);
      return r;
    }
    RsvRows r;
    if (Pens2017) {
      r.main = Find(Pens2017->Pn2010, 0, ident);
      r.accrued = Find(Pens2017->Dop_pn, 1, ident);
      r.tariffs = Find(Pens2017->LgVzn, 2, ident);
      r.flags = Find(Pens2017->Lgot2017, 3, ident);
    }
    if (year_ >= 2020 && Pens2020) r.reduced = Find(Pens2020->Pn2010, 4, ident);
    found_.emplace(key, Noted{Row(r.main), Row(r.accrued), Row(r.tariffs), Row(r.flags), Row(r.reduced)});
    return r;
  }

 private:
  struct Noted {
    std::int64_t main, accrued, tariffs, flags, reduced;  // row numbers; 0 for none
  };
  static std::int64_t Row(dbf::Table* t) { return t ? t->RecNo() : 0; }
  // Table `which` of the five on the row of `ident`: the positions of its rows read at the
  // first person.
  dbf::Table* Find(dbf::Table* t, std::size_t which, double ident) {
    if (!t || !t->Active()) return nullptr;
    if (!positions_[which]) positions_[which].emplace(t);
    if (!positions_[which]->Read()) return Located(t, ident);
    return positions_[which]->Go(t, ident);
  }
  static dbf::Table* Goto(dbf::Table* t, std::int64_t row) {
    if (!t || row <= 0 || !t->Active()) return nullptr;
    t->SetRecNo(row);
    return t;
  }
  int year_;
  std::unordered_map<long long, Noted> found_;
  std::optional<IdentPositions> positions_[5];
};

double Col(dbf::Table* t, const std::string& column) { return t ? t->FieldByName(column).AsFloat() : 0; }

// The field of a month's column ("NS" and 3: NS3; a month below 0: the field "NS" itself),
// looked up once for each opening of the table (its FieldsStamp) rather than by name for
// every person. `stem` is a literal. Window thread only.
dbf::Field& MonthField(dbf::Table& t, const char* stem, int m) {
  struct Key {
    std::uint64_t stamp;
    const char* stem;  // a literal: its address names it
    int month;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const {
      return std::hash<std::uint64_t>()(k.stamp * 31 + static_cast<std::uint64_t>(k.month)) ^
             std::hash<const void*>()(k.stem);
    }
  };
  static std::unordered_map<Key, dbf::Field*, KeyHash> fields;
  const Key key{t.FieldsStamp(), stem, m};
  if (auto it = fields.find(key); it != fields.end()) return *it->second;
  if (fields.size() > 4096) fields.clear();  // openings long closed
  dbf::Field& f = t.FieldByName(m < 0 ? std::string(stem) : ledgers::MonthColumn(stem, m));
  fields.emplace(key, &f);
  return f;
}
// A field every person reads or fills, as MonthField keeps it; `name` is a literal.
dbf::Field& Fld(dbf::Table& t, const char* name) { return MonthField(t, name, -1); }
double Month(dbf::Table* t, const char* stem, int m) { return t ? MonthField(*t, stem, m).AsFloat() : 0; }

// The special-assessment classes in file order: the ledger subclass of the columns, the
// Тариф of 2017-2019 and the code of the "пп 1" columns from 2020 (the "пп 2-18" code is
// 100 more).
struct AssessmentClass {
  int subclass;
  int tariff;
  int code;
};
constexpr AssessmentClass kClasses[] = {{0, 23, 140}, {4, 24, 134}, {3, 25, 133}, {2, 26, 132}, {1, 27, 131}};

double ClassSum(dbf::Table* t, const AssessmentClass& c, int work, int m) {
  return Col(t, ledgers::TariffColumn(c.subclass, work, m));
}

// The quarter's pay and contributions at the additional tariffs of a person: what the block's
// ВыплСВДоп states (nothing without the accrued and flag rows).
struct AdditionalTariffs {
  double paid = 0, accrued = 0;
  bool Any() const { return paid > 0 || accrued > 0; }
};
AdditionalTariffs AdditionalTariffsOf(const RsvRows& rows, const RsvRequest& r) {
  AdditionalTariffs t;
  if (!rows.accrued || !rows.flags) return t;
  for (int i = 1; i <= r.monthCount; ++i) {
    const int m = r.firstMonth + i - 1;
    t.paid += Month(rows.main, "NSS", m) + Month(rows.main, "NNS", m);
    t.accrued += Month(rows.flags, "NSS", m) + Month(rows.flags, "NNS", m);
    for (const AssessmentClass& c : kClasses) {
      t.paid += ClassSum(rows.tariffs, c, 1, m) + ClassSum(rows.tariffs, c, 2, m);
      t.accrued += ClassSum(rows.flags, c, 1, m) + ClassSum(rows.flags, c, 2, m);
    }
  }
  return t;
}

// From 2021 the layout takes a person without a first name (Имя optional in ФИО).
bool FirstNameOptional(int year) { return year >= 2021; }

// A payer category that gets a month line: not empty and not beginning below "2".
bool HasCategory(const std::string& code) { return !code.empty() && static_cast<unsigned char>(code[0]) >= '2'; }

// The codes of the year's copy of pay.dbf in spr; empty without one.
std::set<std::string> PayCategories(int year) {
  std::set<std::string> out;
  const fs::path folder = os::Join(core::State().ProgramDir, "spr\\" + std::to_string(year));
  if (!os::FolderExists(folder) || !os::FileExists(os::ResolveName(folder, "pay.dbf"))) return out;
  dbf::Table t("ConvTable");
  core::PointAt(t, folder, os::ResolveName(folder, "pay.dbf").filename().string());
  t.Open();
  for (t.First(); !t.Eof(); t.Next()) {
    const std::string code = tx::Trim(t.FieldByName("KOD").AsString());
    if (!code.empty()) out.insert(code);
  }
  t.Close();
  return out;
}

// The payer categories the layout of the year takes, when the program holds the year to its
// schema's list (from 2025: МС is no longer among them); empty otherwise.
std::set<std::string> SchemaCategories(int year) {
  const core::StatutoryFormat* f = core::FindStatutoryFormat(core::StatutoryFormatId::RsvSection3, year);
  if (!f || !f->schema || f->standIn != core::StandIn::None) return {};
  const std::vector<std::string> values = os::SchemaAttributeValues(core::SchemaPath(*f), "КодКатЛиц");
  return {values.begin(), values.end()};
}

// The payer categories the program knows for the year: the codes of the year's copy of
// pay.dbf in spr (from the format of that year), less those the year's schema does not take.
// Empty before 2020 (the year's schema holds them) and when the program folder has no copy of
// that year and the schema no list (nothing to hold a code against).
std::set<std::string> KnownCategories(int year) {
  if (year < 2020) return {};
  const std::set<std::string> schema = SchemaCategories(year);
  std::set<std::string> out = PayCategories(year);
  if (out.empty()) return schema;
  if (!schema.empty()) std::erase_if(out, [&](const std::string& c) { return schema.count(c) == 0; });
  return out;
}

// Whether a month's category code gets its line: a category the year knows (when the
// program has the year's list).
bool WritesCategory(const std::string& code, const std::set<std::string>& known) {
  return HasCategory(code) && (known.empty() || known.count(code) > 0);
}
// The same for the reduced-tariff line, whose code has at least two characters.
bool WritesReducedCategory(const std::string& code, const std::set<std::string>& known) {
  return tx::CharCount(code) >= 2 && (known.empty() || known.count(code) > 0);
}

const char* const kMonthNames[12] = {"Январь", "Февраль", "Март",     "Апрель",  "Май",    "Июнь",
                                     "Июль",   "Август",  "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};

// The insurance number as the layout's schema takes it: the first layout (2017-2019) knows
// only a hyphen before the check digits, the later ones take the blank the accounts hold.
std::string Snils(core::AccountList& main, int year) { return RsvSnils(main.GetCurrentSnils(), year); }

void SetMonthRow(dbf::Table* print, const char* stem, int i, double v) {
  if (print) MonthField(*print, stem, i).SetAsFloat(v);
}
void SetMonthText(dbf::Table* print, const char* stem, int i, const std::string& v) {
  if (print) MonthField(*print, stem, i).SetAsString(v);
}

void WritePersonBlock(core::AccountList& main, std::ostream& out, const RsvRequest& r, bool annulled,
                      dbf::Table* print, const RsvRows& rows);

}  // namespace

std::string RsvSnils(const std::string& snils, int year) {
  std::string s = snils;
  if (year < 2020 && tx::CharCount(s) == 14 && s[11] == ' ') s[11] = '-';
  return s;
}

std::string RsvAmount(double v) { return tx::Trim(tx::Format("%17.2f", v)); }

std::string RsvFragmentName(const RsvRequest& r, const char* extension, bool withCorrection) {
  std::string name = tx::Format("%2.2i-%4i", r.quarter, r.year);
  if (withCorrection && r.correction > 0) name += tx::Format("-%i", r.correction);
  return name + extension;
}

std::string RsvCountFileText(tx::Date date, int blocks) {
  return tx::Format("%i\r\n%i\r\n", date.Serial(), blocks);
}

void WriteRsvPersonBlock(core::AccountList& main, std::ostream& out, const RsvRequest& r, bool annulled, dbf::Table* print) {
  WritePersonBlock(main, out, r, annulled, print, LocateRows(main.AdsSpsLs->FieldByName("IDENT").AsFloat(), r.year));
}

namespace {

void WritePersonBlock(core::AccountList& main, std::ostream& out, const RsvRequest& r, bool annulled,
                      dbf::Table* print, const RsvRows& rows) {
  dbf::Table& acc = *main.AdsSpsLs;
  const bool layout2020 = r.year >= 2020;
  const int q = r.quarter;
  auto flag = [&](const char* stem) {
    return rows.flags && MonthField(*rows.flags, stem, q).AsBoolean() ? 1 : 2;
  };
  const int pens = flag("PR_PENS"), med = flag("PR_BOLN"), soc = flag("PR_SOC");
  if (print) {
    Fld(*print, "PR_PENS").SetAsInteger(pens);
    Fld(*print, "PR_BOLN").SetAsInteger(med);
    Fld(*print, "PR_SOC").SetAsInteger(soc);
  }
  if (layout2020) {
    WriteTaxLine(out, "<ПерсСвСтрахЛиц>\n");
  } else {
    WriteTaxLine(out, tx::Format("<ПерсСвСтрахЛиц НомКорр=\"%i\" Период=\"%i\" ОтчетГод=\"%i\" Номер=\"%i\" Дата=\"%s\">\n",
                                 annulled ? 0 : r.correction, r.periodCode, r.year, DocumentCounter, r.date.ToDmy('.')));
  }
  const std::string inn = WrittenPersonInn(acc);
  std::string person =
      tx::Format("<ДанФЛПолуч %sСНИЛС=\"%s\" ДатаРожд=\"%s\" Гражд=\"%s\" Пол=\"%i\" КодВидДок=\"%s\" СерНомДок=\"%s\"",
                 inn.empty() ? std::string() : tx::Format("ИННФЛ=\"%s\" ", Xml(inn)), Xml(Snils(main, r.year)),
                 Fld(acc, "DAT_BORN").AsDate().ToDmy('.'), CitizenshipCode(Fld(acc, "GRAGD").AsInteger()),
                 Fld(acc, "SEX").AsBoolean() ? 1 : 2, Xml(T(acc, "TYPE_DOC")),
                 Xml(DocumentSeriesNumber(T(acc, "SERIA"), T(acc, "NOMER"))));
  if (!layout2020) person += tx::Format(" ПризОПС=\"%i\" ПризОМС=\"%i\" ПризОСС=\"%i\"", pens, med, soc);
  WriteTaxLine(out, person + ">\n");
  WriteTaxLine(out, PersonFioStart(acc, FirstNameOptional(r.year)) + "/>\n");
  WriteTaxLine(out, "</ДанФЛПолуч>\n");

  // The payments go into a buffer first: the formats want at least one month line in them.
  std::string block;
  int monthLines = 0;
  // The totals of the quarter (2017-2019) are those of the month lines written: a month the
  // file goes without (no payer category, named before writing) counts neither in the file
  // nor on the sheet, whose month rows and totals are the print row's.
  double sumNs = 0, sumSum = 0, sumSump = 0, sumNls = 0;
  std::string monthText;
  for (int i = 1; i <= r.monthCount; ++i) {
    const int m = r.firstMonth + i - 1;
    const double ns = Month(rows.main, "NS", m), sum = Month(rows.main, "SUM", m), sump = Month(rows.main, "SUMP", m);
    const double nls = Month(rows.accrued, "NLS", m);
    const std::string tp = rows.main ? MonthField(*rows.main, "TP", m).AsString() : "";
    if (!WritesCategory(tx::Trim(tp), r.categories)) continue;
    ++monthLines;
    sumNs += ns;
    sumSum += sum;
    sumSump += sump;
    sumNls += nls;
    const std::string place = layout2020 ? tx::Format("%i", i) : tx::Format("%2.2i", m);
    monthText += tx::Format("<СвВыплМК Месяц=\"%s\" КодКатЛиц=\"%s\" СумВыпл=\"%s\" ВыплОПС=\"%s\" ВыплОПСДог=\"%s\" НачислСВ=\"%s\"/>\n",
                            place, Xml(tx::Trim(tp)), RsvAmount(ns), RsvAmount(sum), RsvAmount(sump), RsvAmount(nls));
    if (print) {
      MonthField(*print, "MONTH", i).SetAsInteger(m);
      SetMonthRow(print, "NS", i, ns);
      SetMonthRow(print, "SUM", i, sum);
      SetMonthRow(print, "SUMP", i, sump);
      SetMonthRow(print, "NLS", i, nls);
      SetMonthText(print, "TP", i, tp);
    }
    if (layout2020 && rows.reduced) {
      const std::string mtp = MonthField(*rows.reduced, "TP", m).AsString();
      if (WritesReducedCategory(tx::Trim(mtp), r.categories)) {
        const double rns = Month(rows.reduced, "NS", m), rsum = Month(rows.reduced, "SUM", m);
        const double rsump = Month(rows.reduced, "SUMP", m), rnls = Month(rows.reduced, "NLS", m);
        SetMonthRow(print, "NSM", i, rns);
        SetMonthRow(print, "SUMM", i, rsum);
        SetMonthRow(print, "SUMPM", i, rsump);
        SetMonthRow(print, "NLSM", i, rnls);
        if (rns != 0 || rsum != 0 || rsump != 0 || rnls != 0) {
          if (print) MonthField(*print, "MONTH", i).SetAsInteger(m);
          SetMonthText(print, "TPM", i, mtp);
          monthText += tx::Format(
              "<СвВыплМК Месяц=\"%i\" КодКатЛиц=\"%s\" СумВыпл=\"%s\" ВыплОПС=\"%s\" ВыплОПСДог=\"%s\" НачислСВ=\"%s\"/>\n", i,
              Xml(tx::Trim(mtp)), RsvAmount(rns), RsvAmount(rsum), RsvAmount(rsump), RsvAmount(rnls));
        }
      }
    }
  }
  if (monthLines == 0) {
    WriteTaxLine(out, "</ПерсСвСтрахЛиц>\n");
    return;
  }
  // Every additional-tariff line of the file is a row of the sheet (DopVznData by the
  // block's number), the quarter's totals of the layout of 2017-2019 first.
  dbf::Table* lines = print ? main.DopVznData : nullptr;
  auto sheetLine = [&](const std::string& month, const std::string& code, const std::string& caption, double pay,
                       double contribution) {
    if (!lines) return;
    lines->Append();
    lines->FieldByName("POZ").SetAsInteger(DocumentCounter);
    lines->FieldByName("MNTH").SetAsString(month);
    lines->FieldByName("KAT").SetAsString(code);
    lines->FieldByName("NM_STR").SetAsString(caption);
    lines->FieldByName("DP1").SetAsFloat(pay);
    lines->FieldByName("DP2").SetAsFloat(contribution);
    lines->Post();
  };
  block += "<СвВыплСВОПС>\n";
  if (layout2020) {
    block += "<СвВыпл>\n";
  } else {
    block += tx::Format("<СвВыпл СумВыплВс3=\"%s\" ВыплОПСВс3=\"%s\" ВыплОПСДогВс3=\"%s\" НачислСВВс3=\"%s\">\n",
                        RsvAmount(sumNs), RsvAmount(sumSum), RsvAmount(sumSump), RsvAmount(sumNls));
  }
  block += monthText + "</СвВыпл>\n";

  if (rows.accrued && rows.flags) {
    const AdditionalTariffs tariffs = AdditionalTariffsOf(rows, r);
    const double paid = tariffs.paid, accrued = tariffs.accrued;
    if (paid > 0 || accrued > 0) {
      block += (layout2020 ? std::string("<ВыплСВДоп>\n")
                           : tx::Format("<ВыплСВДоп ВыплСВВс3=\"%s\" НачислСВВс3=\"%s\">\n", RsvAmount(paid),
                                        RsvAmount(accrued)));
      if (!layout2020) sheetLine("", "", "Итого", paid, accrued);
      for (int i = 1; i <= r.monthCount; ++i) {
        const int m = r.firstMonth + i - 1;
        auto line = [&](const std::string& code, double pay, double contribution) {
          const std::string month = layout2020 ? tx::Format("%i", i) : tx::Format("%2.2i", m);
          if (layout2020) {
            block += tx::Format("<ВыплСВДопМТ Месяц=\"%s\" КодСтрахЛиц=\"%s\" ВыплСВ=\"%s\" НачислСВ=\"%s\"/>\n", month,
                                code, RsvAmount(pay), RsvAmount(contribution));
          } else {
            block += tx::Format("<ВыплСВДопМТ Месяц=\"%s\" Тариф=\"%s\" ВыплСВ=\"%s\" НачислСВ=\"%s\"/>\n", month, code,
                                RsvAmount(pay), RsvAmount(contribution));
          }
          sheetLine(month, code, "", pay, contribution);
          SetMonthRow(print, "NSS", i, pay);
          SetMonthRow(print, "NNS", i, contribution);
          SetMonthText(print, "KAT", i, code);
        };
        // Without a special assessment: "пп 1" and "пп 2-18"; the print keeps 21 and 22.
        const double nssPay = Month(rows.main, "NSS", m), nssAcc = Month(rows.flags, "NSS", m);
        if (nssPay > 0 || nssAcc > 0) {
          line(layout2020 ? "110" : "21", nssPay, nssAcc);
          SetMonthText(print, "KAT", i, "21");
        }
        const double nnsPay = Month(rows.main, "NNS", m), nnsAcc = Month(rows.flags, "NNS", m);
        if (nnsPay > 0 || nnsAcc > 0) {
          line(layout2020 ? "120" : "22", nnsPay, nnsAcc);
          SetMonthText(print, "KAT", i, "22");
        }
        for (const AssessmentClass& c : kClasses) {
          if (layout2020) {
            for (int work = 1; work <= 2; ++work) {
              const double pay = ClassSum(rows.tariffs, c, work, m), contribution = ClassSum(rows.flags, c, work, m);
              if (pay > 0 || contribution > 0)
                line(std::to_string(c.code + (work == 2 ? 100 : 0)), pay, contribution);
            }
          } else {
            const double pay = ClassSum(rows.tariffs, c, 1, m) + ClassSum(rows.tariffs, c, 2, m);
            const double contribution = ClassSum(rows.flags, c, 1, m) + ClassSum(rows.flags, c, 2, m);
            if (pay > 0 || contribution > 0) line(std::to_string(c.tariff), pay, contribution);
          }
        }
      }
      block += "</ВыплСВДоп>\n";
    }
  }
  block += "</СвВыплСВОПС>\n";
  WriteTaxLine(out, block);
  WriteTaxLine(out, "</ПерсСвСтрахЛиц>\n");
}

}  // namespace

void WriteRsvAnnulmentBlock(core::AccountList& main, std::ostream& out, const RsvRequest& r) {
  dbf::Table& acc = *main.AdsSpsLs;
  TFormKorrLs* k = FormKorrLs;
  auto edit = [&](vcl::Edit* e) { return k ? tx::Trim(e->Text()) : std::string(); };
  const bool absent = k && k->CheckBox3->Checked();
  if (r.year >= 2020) {
    WriteTaxLine(out, "<ПерсСвСтрахЛиц ПрАннулир=\"1\">\n");
  } else {
    WriteTaxLine(out, tx::Format("<ПерсСвСтрахЛиц НомКорр=\"%i\" Период=\"%i\" ОтчетГод=\"%i\" Номер=\"%i\" Дата=\"%s\">\n",
                                 r.correction, r.periodCode, r.year, DocumentCounter, r.date.ToDmy('.')));
  }
  std::string inn = k ? edit(k->Edit5) : "";
  if (inn.empty() && !absent) inn = T(acc, "INN");
  if (!core::PersonInnFault(inn).empty()) inn.clear();
  std::string snils = k ? edit(k->Edit4) : "";
  snils = snils.empty() ? Snils(main, r.year) : RsvSnils(snils, r.year);
  tx::Date born = k ? k->DateEdit1->Date() : tx::Date();
  if (born.Serial() < 1) born = acc.FieldByName("DAT_BORN").AsDate();
  std::string seria = k ? edit(k->Edit6) : "", nomer = k ? edit(k->Edit7) : "";
  if (seria.empty()) seria = T(acc, "SERIA");
  if (nomer.empty()) nomer = T(acc, "NOMER");
  std::string person =
      tx::Format("<ДанФЛПолуч %sСНИЛС=\"%s\" ДатаРожд=\"%s\" Гражд=\"%s\" Пол=\"%i\" КодВидДок=\"%s\" СерНомДок=\"%s\"",
                 inn.empty() ? std::string() : tx::Format("ИННФЛ=\"%s\" ", Xml(inn)), Xml(snils), born.ToDmy('.'),
                 CitizenshipCode(acc.FieldByName("GRAGD").AsInteger()), acc.FieldByName("SEX").AsBoolean() ? 1 : 2,
                 Xml(T(acc, "TYPE_DOC")), Xml(DocumentSeriesNumber(seria, nomer)));
  // The layout from 2020 has no insurance flags: an annulment block with them is refused.
  if (r.year < 2020) person += " ПризОПС=\"2\" ПризОМС=\"2\" ПризОСС=\"2\"";
  WriteTaxLine(out, person + ">\n");
  std::string fam = k ? edit(k->Edit1) : "", ima = k ? edit(k->Edit2) : "", otch = k ? edit(k->Edit3) : "";
  if (fam.empty()) fam = T(acc, "FAM");
  if (ima.empty()) ima = T(acc, "IMA");
  if (otch.empty() && !absent) otch = T(acc, "OTCH");
  WriteTaxLine(out, tx::Format("<ФИО Фамилия=\"%s\"%s%s/>\n", Xml(fam),
                               ima.empty() && FirstNameOptional(r.year) ? std::string()
                                                                        : tx::Format(" Имя=\"%s\"", Xml(ima)),
                               otch.empty() ? std::string() : tx::Format(" Отчество=\"%s\"", Xml(otch))));
  WriteTaxLine(out, "</ДанФЛПолуч>\n");
  WriteTaxLine(out, "</ПерсСвСтрахЛиц>\n");
}

namespace {

// The months of the current account whose pay the file goes without: a month with pay and
// no payer category (or, from 2020, a code the year does not know) gets no line; nor does
// a reduced-tariff line without its own category. Each is a problem of a month, not of the
// person, for the question before writing. A block without any month line goes without its
// additional-tariff lines as well: named too.
std::vector<core::DataProblem> RsvMonthProblems(dbf::Table& acc, const RsvRequest& r, PersonLedgerRows& ledgers) {
  std::vector<core::DataProblem> out;
  const double ident = acc.FieldByName("IDENT").AsFloat();
  const RsvRows rows = ledgers.Of(ident);
  if (!rows.main) return out;  // the walk says the account has no sums
  const std::string tn = T(acc, "TN"), fam = T(acc, "FAM");
  auto problem = [&](int m, const std::string& what, const char* part) {
    core::DataProblem p = core::PersonProblem(tn, fam, ident, kMonthNames[m - 1], what);
    p.partLeftOut = part;
    out.push_back(std::move(p));
  };
  bool monthLine = false;
  for (int i = 1; i <= r.monthCount; ++i) {
    const int m = r.firstMonth + i - 1;
    const std::string tp = tx::Trim(MonthField(*rows.main, "TP", m).AsString());
    monthLine = monthLine || WritesCategory(tp, r.categories);
    const double ns = Month(rows.main, "NS", m), sum = Month(rows.main, "SUM", m);
    const double nls = Month(rows.accrued, "NLS", m);
    const bool pay = ns != 0 || sum != 0 || Month(rows.main, "SUMP", m) != 0 || nls != 0;
    const double rns = Month(rows.reduced, "NS", m), rsum = Month(rows.reduced, "SUM", m);
    const double rnls = Month(rows.reduced, "NLS", m);
    const bool reducedPay = rns != 0 || rsum != 0 || Month(rows.reduced, "SUMP", m) != 0 || rnls != 0;
    if (!WritesCategory(tp, r.categories)) {
      if (!pay && !reducedPay) continue;
      const std::string why = HasCategory(tp) ? tx::Format("код категории плательщика \"%s\" не входит в перечень "
                                                           "кодов %i года",
                                                           tp, r.year)
                                              : std::string("нет категории плательщика");
      problem(m, tx::Format("%s: выплаты %s, база %s, взносы %s не войдут в файл", why, RsvAmount(ns + rns),
                            RsvAmount(sum + rsum), RsvAmount(nls + rnls)),
              "месяцев");
      continue;
    }
    if (!reducedPay || r.year < 2020) continue;
    const std::string mtp = tx::Trim(MonthField(*rows.reduced, "TP", m).AsString());
    if (WritesReducedCategory(mtp, r.categories)) continue;
    const std::string why = tx::CharCount(mtp) >= 2
                                ? tx::Format("код категории пониженного тарифа \"%s\" не входит в перечень кодов %i года",
                                             mtp, r.year)
                                : std::string("нет категории плательщика пониженного тарифа");
    problem(m, tx::Format("%s: выплаты %s, база %s, взносы %s по пониженному тарифу не войдут в файл", why,
                          RsvAmount(rns), RsvAmount(rsum), RsvAmount(rnls)),
            "выплат по пониженному тарифу");
  }
  if (const AdditionalTariffs t = AdditionalTariffsOf(rows, r); !monthLine && t.Any()) {
    core::DataProblem p = core::PersonProblem(
        tn, fam, ident, "Дополнительный тариф",
        tx::Format("нет месяца с категорией плательщика: выплаты %s, взносы %s по дополнительному тарифу не войдут в "
                   "файл",
                   RsvAmount(t.paid), RsvAmount(t.accrued)));
    p.partLeftOut = "выплат по дополнительному тарифу";
    out.push_back(std::move(p));
  }
  return out;
}

// The employer's registration number as the sheets print it ("REGION-RAION-NOMER" of the card).
std::string SheetRegistrationNumber() {
  return reportout::CardField("REGION") + "-" + reportout::CardField("RAION") + "-" + reportout::CardField("NOMER");
}

void FillPersonColumns(core::AccountList& main, dbf::Table& print, const RsvRequest& r, int& page,
                       const std::string& registration) {
  dbf::Table& acc = *main.AdsSpsLs;
  auto set = [&](const char* f, const std::string& v) { Fld(print, f).SetAsString(v); };
  print.Append();
  set("FAM", tx::Upper(Fld(acc, "FAM").AsString()));
  set("IMA", tx::Upper(Fld(acc, "IMA").AsString()));
  set("OTCH", tx::Upper(Fld(acc, "OTCH").AsString()));
  Fld(print, "POZ").SetAsInteger(DocumentCounter);
  Fld(print, "POZ1").SetAsInteger(page++);
  if (r.year < 2020) Fld(print, "POZ2").SetAsInteger(page++);
  set("NM_RBD", main.ShortName);
  set("KOD_RBD", registration);
  Fld(print, "DAT_BORN").SetAsDate(Fld(acc, "DAT_BORN").AsDate());
  set("SEX", Fld(acc, "SEX").AsBoolean() ? "1" : "2");
  set("GRAGD", CitizenshipCode(Fld(acc, "GRAGD").AsInteger()));
  Fld(print, "DATE_DOC").SetAsDate(Fld(acc, "DATA_DOC").AsDate());
  set("STR_NOM", Snils(main, r.year));
  Fld(print, "PERIOD").SetAsInteger(r.periodCode);
  Fld(print, "YEAR").SetAsInteger(r.year);
  Fld(print, "PER_KOR").SetAsInteger(r.correction);
  set("INN", WrittenPersonInn(acc));
  Fld(print, "DATA_D").SetAsDate(r.date);
  set("KOD_DOC", Fld(acc, "TYPE_DOC").AsString());
  set("PSP_SER", Fld(acc, "SERIA").AsString());
  set("PSPN", Fld(acc, "NOMER").AsString());
}

// The additional-tariff lines of the sheets (DopVznData), emptied for a run and after it.
void EmptySheetLines(core::AccountList& main) {
  dbf::Table* t = main.DopVznData;
  if (!t) return;
  if (!t->Active()) t->Open();
  if (t->State() != dbf::TableState::Browse) t->Cancel();
  t->Zap();
}

// While the sheets are prepared, the additional-tariff lines (DopVznData) show only the rows
// of the person the print stands on: a filter by the block's number, answered from the
// table's index, so each person's sheet reads its own lines and not every line of the run.
// A run without such lines needs no filter: the sheets then read no table but the print
// table, and a large run is laid out on several threads.
class SheetLinesOfPerson {
 public:
  SheetLinesOfPerson(dbf::Table& print, dbf::Table* lines)
      : print_(print), lines_(lines && lines->Active() && !lines->IsEmpty() ? lines : nullptr) {
    if (!lines_) return;
    saved_ = std::move(print_.AfterScroll);
    print_.AfterScroll = [this](dbf::Table& t) {
      const int poz = t.Eof() ? 0 : t.FieldByName("POZ").AsInteger();
      lines_->SetFilter(tx::Format("POZ==%i", poz));
      lines_->SetFiltered(true);
    };
  }
  ~SheetLinesOfPerson() {
    if (!lines_) return;
    print_.AfterScroll = std::move(saved_);
    try {
      lines_->SetFiltered(false);
      lines_->SetFilter("");
    } catch (...) {
      // Already failing: the error that ends the command is the one to show.
    }
  }
  SheetLinesOfPerson(const SheetLinesOfPerson&) = delete;
  SheetLinesOfPerson& operator=(const SheetLinesOfPerson&) = delete;

 private:
  dbf::Table& print_;
  dbf::Table* lines_;
  std::function<void(dbf::Table&)> saved_;
};

// Two sheets per person were prepared as A1 B1 C1 A2 B2 C2; the sheets of a person are
// put together: A1 A2 B1 B2 C1 C2. An odd count is left as it stands. Only the order of
// the pages changes; the pages stay in the form's file.
void InterleaveSheets(report::PreparedReport& target, report::PreparedReport&& source) {
  target = std::move(source);
  source = {};
  const int pages = target.PageCount();
  if (pages % 2 != 0) return;
  const int half = pages / 2;
  std::vector<int> order(static_cast<std::size_t>(pages));
  for (int i = 0; i < pages; ++i) order[i < half ? 2 * i : 2 * (i - half) + 1] = i;
  target.ReorderPages(order);
}

}  // namespace

int WriteRsvSection3(core::AccountList& main, const RsvRequest& request, int startPage) {
  // The persons are walked twice (the check, then the file) and their sheets prepared: on a
  // large staff that takes seconds, shown with the count of persons. Boxes, dialogs and
  // the previews step the panel aside.
  vcl::Splash splash("Подождите!Идет обработка Лицевых счетов!");
  const core::ProgramState& st = core::State();
  RsvRequest r = request;
  r.categories = KnownCategories(r.year);
  const core::StatutoryFormat& format = core::StatutoryFormatOf(core::StatutoryFormatId::RsvSection3, r.year);
  const fs::path folder = os::ResolveName(st.ProgramDir, "exp_rsv");
  os::CreateOutputFolder(folder);
  const fs::path target = os::ResolveName(folder, RsvFragmentName(r, ".tmp"));
  // Put in place only with blocks in it, so a run that writes nothing leaves an earlier
  // fragment and its count file as they were.
  SkippedPersonsScope skip;
  PersonLedgerRows ledgers(r.year);
  // Also the insurance number and the names the year's schema refuses, said before writing.
  // The months the file goes without are named there as well.
  {
    dbf::ControlsHeld ledgerControls{Pens2017 ? Pens2017->Pn2010 : nullptr, Pens2017 ? Pens2017->Dop_pn : nullptr,
                                     Pens2017 ? Pens2017->LgVzn : nullptr, Pens2017 ? Pens2017->Lgot2017 : nullptr,
                                     Pens2020 ? Pens2020->Pn2010 : nullptr};
    if (!CheckTaxData(main, "РСВ (раздел 3)", {}, true, IncomeCheck::None, &format, true,
                      FirstNameOptional(r.year) ? RequiredNames::Surname : RequiredNames::SurnameAndName,
                      [&](dbf::Table& acc) { return RsvMonthProblems(acc, r, ledgers); }))
      return 0;
  }
  if (!OpenTaxOutputFile(main.OutputFile, target)) return -1;
  OutputFileHold fileHold(main.OutputFile, target);
  dbf::Table& print = *main.IndsTable;
  dbf::Table& acc = *main.AdsSpsLs;
  // The blocks read the account's own fields and the ledgers: neither the service tables
  // nor the ledgers' controls follow every row.
  std::optional<core::AccountHooksHeld> quiet;
  quiet.emplace(acc);
  std::optional<AccountListHold> hold;
  hold.emplace(acc);
  acc.SetIndexName("tag_fam");
  // A second writing (without the persons the schema refuses) asks and says nothing twice.
  std::map<double, bool> annulments;
  std::set<double> withoutAmounts;
  if (!WriteTaxFileOfPersons(main.OutputFile, core::StatutoryFormatId::RsvSection3, [&](core::PersonMarks& marks) {
        dbf::ControlsHeld ledgerControls{Pens2017 ? Pens2017->Pn2010 : nullptr, Pens2017 ? Pens2017->Dop_pn : nullptr,
                                         Pens2017 ? Pens2017->LgVzn : nullptr,
                                         Pens2017 ? Pens2017->Lgot2017 : nullptr,
                                         Pens2020 ? Pens2020->Pn2010 : nullptr};
        OpenPrintTable(print, "pens3.DBF");
        EmptySheetLines(main);
        DocumentCounter = 0;
        int page = startPage;
        const std::string registration = SheetRegistrationNumber();
        dbf::AppendBatch printRows(print);
        const std::int64_t marked = main.MarkedAccounts();
        std::int64_t walked = 0;
        for (acc.First(); !acc.Eof(); acc.Next()) {
          if (!Fld(acc, "PRIZ").AsBoolean()) continue;
          ++walked;
          vcl::ShowProgress(walked, walked <= marked ? marked : 0);
          if (IsSkippedPerson(acc)) continue;
          const double ident = Fld(acc, "IDENT").AsFloat();
          const RsvRows rows = ledgers.Of(ident);
          if (!rows.main) {
            if (withoutAmounts.insert(ident).second)
              vcl::MessageBox(tx::Format("Суммы по ТН %s отсутсвуют!", acc.FieldByName("TN").AsRawString()), "Ошибка",
                              vcl::MB_OK | vcl::MB_ICONERROR);
            continue;
          }
          BeginPersonMark(marks, main.OutputFile, acc);
          auto asked = annulments.find(ident);
          if (asked == annulments.end())
            asked = annulments
                        .emplace(ident, r.personnelCorrection && FormKorrLs && FormKorrLs->ShowModal() == vcl::mrOk)
                        .first;
          const bool annulled = asked->second;
          if (annulled) {
            ++DocumentCounter;
            WriteRsvAnnulmentBlock(main, main.OutputFile, r);
          }
          ++DocumentCounter;
          FillPersonColumns(main, print, r, page, registration);
          WritePersonBlock(main, main.OutputFile, r, annulled, &print, rows);
          marks.End(main.OutputFile);
        }
        if (print.State() != dbf::TableState::Browse) print.Post();
        printRows.Finish();
        // Nobody written: no fragment (an earlier one stays).
        if (!HasPrintRows(print)) main.OutputFile.discard();
      }))
    return 0;

  // The print forms and the count file, then the fragment under its name; a fault on the way
  // (a full disk) leaves the earlier fragment, said once.
  const bool correction = r.correction > 0;
  const fs::path countFile = os::ResolveName(folder, RsvFragmentName(r, ".inf"));
  const bool finished = fileHold.Finish(
      [&] {
        main.OutputFilePath = (folder / RsvFragmentName(r, ".tmp", false)).string();
        InstallReportHandlers(main);
        print.First();
        {
          // The sheets, each person with the lines of its own block; then the register.
          SheetLinesOfPerson lines(print, main.DopVznData);
          if (r.year < 2020) {
            const fs::path templatePath = os::Join(st.ReportDir, format.printTemplate);
            if (main.frReport1.LoadAndPrepare(templatePath)) {
              InterleaveSheets(main.frReport2.Prepared(), std::move(main.frReport1.Prepared()));
              SavePrintForm(correction ? 3 : 1, 2);
              main.frReport2.ShowPreview();
            }
          } else {
            if (main.frReport1.LoadAndPrepare(os::Join(st.ReportDir, format.printTemplate))) {
              SavePrintForm(correction ? 3 : 1, 1);
              main.frReport1.ShowPreview();
            }
          }
        }
        // The first quarter of 2020 still has the register of the year before.
        const int registerYear = r.year == 2020 && r.quarter == 1 ? 2019 : r.year;
        PreviewReport(core::StatutoryFormatOf(core::StatutoryFormatId::RsvSection3, registerYear).secondTemplate,
                      print, 1, correction ? 4 : 2);
        // Taken back with the fragment when it cannot be put in place.
        dbf::NoteFileOfCommand(countFile);
        os::WriteFile(countFile, RsvCountFileText(r.date, DocumentCounter));
      },
      [&] {
        EmptySheetLines(main);
        hold.reset();
        quiet.reset();
        // The forms are made: the rows stay in the file, and their memory is not held
        // through the year archive that follows.
        print.Close();
      });
  if (!finished) return -1;
  core::TellFilesMade({os::ResolveName(folder, RsvFragmentName(r, ".tmp")), countFile});
  return DocumentCounter;
}

}  // namespace tax
