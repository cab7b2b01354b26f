// The older layouts of the tables that year folders of earlier versions hold, and how a
// table is told to be of one of them.
#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "core/layouts.h"

namespace core {

namespace {

using namespace fields;

std::string UpperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

const dbf::FieldDef* FieldOf(const std::vector<dbf::FieldDef>& fs, std::string_view name) {
  const std::string wanted = UpperAscii(name);
  for (const auto& f : fs)
    if (UpperAscii(f.name) == wanted) return &f;
  return nullptr;
}

const std::vector<dbf::FieldDef>& Todays(const char* file) { return LayoutOf(file).fields; }

// Today's fields of `file` named in `names`, in that order.
Fields TodaysFields(const char* file, std::initializer_list<const char*> names) {
  Fields out;
  for (const char* n : names) {
    const dbf::FieldDef* f = FieldOf(Todays(file), n);
    if (!f) throw std::logic_error(std::string("no field ") + n + " in " + file);
    out.push_back(*f);
  }
  return out;
}

std::vector<std::string> NamesOf(const Fields& f, std::size_t from = 0, std::size_t to = SIZE_MAX) {
  std::vector<std::string> out;
  for (std::size_t i = from; i < std::min(to, f.size()); ++i) out.push_back(f[i].name);
  return out;
}

// Today's fields of `file`, the fields of `first` leading, the rest in today's order.
Fields FirstThenTodays(const char* file, const Fields& first) {
  Fields out = first;
  for (const auto& f : Todays(file))
    if (!FieldOf(out, f.name)) out.push_back(f);
  return out;
}

dbf::FieldDef Narrow(dbf::FieldDef f, int width) {
  f.width = width;
  return f;
}

void AccountLists(std::vector<OlderLayout>& out) {
  const Fields& today = Todays("sps_ls.dbf");
  const std::vector<std::pair<std::string, dbf::Value>> starting = {
      {"PZ_NDFL", 0.0}, {"AVANS_PL1", 0.0}, {"AVANS_PL2", 0.0}, {"KR_NDFL", 0.0}, {"TP_NDFL", 1.0}};

  // The fields every account list had, from the first versions on: the person, the key
  // IDENT and the account's marks, up to the additional tariff. Every generation after added
  // fields of its own (not always at the end), so a list of fewer fields than today's that
  // holds these is taken by field name, whatever else it holds or lacks.
  std::vector<std::string> always;
  for (std::size_t i = 0; i < today.size() && today[i].name != "PR_RSCH"; ++i) always.push_back(today[i].name);

  // The first account lists: the document number a number, whole numbers as N, and the
  // monthly sums in a table of their own.
  OlderLayout early;
  early.fileName = "sps_ls.dbf";
  early.what = "account list of fewer than 68 fields: NOMER a number, the monthly sums in sps_sum.dbf";
  for (std::size_t i = 0; i < always.size(); ++i) {
    dbf::FieldDef f = today[i];
    if (f.name == "NOMER") f = N("NOMER", 10);
    if (f.type == dbf::FieldType::ShortInt || f.type == dbf::FieldType::Integer) f = N(f.name, 5);
    early.fields.push_back(f);
  }
  early.required = always;
  for (const char* n : {"PR_RSCH", "PCHK", "SUM1", "SUM28"}) early.fields.push_back(*FieldOf(today, n));
  early.withTodays = true;
  early.withOthers = true;
  early.fewerThan = 68;
  early.starting = starting;
  early.reset = {{"SUM1", 0.0}, {"SUM28", 0.0}, {"PR_RSCH", false}};
  early.numberAsText = {{"NOMER", "%6i"}};
  early.sideTable = "sps_sum.dbf";
  out.push_back(early);

  // The later ones, of 68 fields or more: today's fields but the last, the income-tax fields
  // having been added one by one at the end; a field added to today's layout makes
  // yesterday's one of them. Lists between the two generations hold a run of today's fields,
  // or lack one here and there: taken alike.
  OlderLayout later;
  later.fileName = "sps_ls.dbf";
  later.what = "account list of 68 to 131 fields, before the last fields were added";
  later.fields.assign(today.begin(), today.end() - 1);
  later.required = always;
  later.withTodays = true;
  later.withOthers = true;
  later.starting = starting;
  later.numberAsText = {{"NOMER", "%6i"}};
  out.push_back(later);
}

void ServiceTables(std::vector<OlderLayout>& out) {
  struct Table {
    const char* file;
    Fields copied;           // what the upgrade takes over in any case
    std::size_t rkFrom;      // RK is taken from tables of this many fields on
    std::size_t fewerThan;   // older when fewer fields than this
  };
  const Table tables[] = {
      {"SPS_STG.DBF",
       TodaysFields("SPS_STG.DBF", {"IDENT", "POZ", "DATA_N", "DATA_E", "TERR_USL", "OS_USL", "OSN_STAG", "STAG1",
                                    "STAG2", "STAG3", "OSN_VSL", "VSL1", "VSL2", "POZ_SPS", "COUNT_LG", "IDENT_STG"}),
       18, 23},
      {"SPS_LGOT.DBF", TodaysFields("SPS_LGOT.DBF", {"IDENT", "POZ", "USL_WORK", "STAG1", "STAG2"}), 15, 20},
  };
  for (const Table& t : tables) {
    Fields old = t.copied;
    if (!FieldOf(old, "TERR_USL")) old.push_back(*FieldOf(Todays(t.file), "TERR_USL"));
    for (auto& f : old)
      if (f.name == "TERR_USL") f = Narrow(f, 3);
    old.push_back(*FieldOf(Todays(t.file), "RK"));

    OlderLayout base;
    base.fileName = t.file;
    base.fields = old;
    base.required = NamesOf(t.copied);
    base.withTodays = true;

    OlderLayout first = base;  // the coefficient of those tables meant something else
    first.what = "service table of fewer than " + std::to_string(t.rkFrom) + " fields, RK not taken over";
    first.fewerThan = t.rkFrom;
    first.dropped = {"RK"};
    out.push_back(first);

    OlderLayout fewer = base;
    fewer.what = "service table of fewer than " + std::to_string(t.fewerThan) + " fields";
    fewer.fewerThan = t.fewerThan;
    fewer.required.push_back("RK");
    fewer.fields = FirstThenTodays(t.file, old);
    fewer.fields.resize(t.fewerThan - 1);
    out.push_back(fewer);

    OlderLayout narrow = fewer;
    narrow.what = "service table whose territorial code holds 3 characters";
    narrow.fields = FirstThenTodays(t.file, old);
    narrow.narrowField = "TERR_USL";
    narrow.narrowWidth = 3;
    out.push_back(narrow);
  }
}

}  // namespace

namespace layout_parts {

void AddOlderLayouts(std::vector<OlderLayout>& out) {
  AccountLists(out);
  ServiceTables(out);

  // The enterprise card before its spare fields: fields of today's card, NAME among them. A
  // field today's card has and the old one lacks starts empty.
  OlderLayout card;
  card.fileName = "tuning.dbf";
  card.what = "enterprise card of 27 fields or fewer";
  card.fields = Todays("tuning.dbf");
  card.fields.pop_back();
  card.required = {"NAME"};
  card.withTodays = true;
  card.upgrade = UpgradeKind::CopyFirstRow;
  out.push_back(card);

  // Payer categories before the rates of the funded part.
  OlderLayout pay;
  pay.fileName = "pay.dbf";
  pay.what = "payer categories of 12 fields or fewer, without the rates of the funded part";
  pay.fields.assign(Todays("pay.dbf").begin(), Todays("pay.dbf").begin() + 12);
  pay.required = {"KOD", "NAME"};
  pay.inOrder = true;
  pay.fewerThan = 13;
  out.push_back(pay);

  // Budget-sphere records of the old layout: still the layout of the years before 2024.
  OlderLayout bud;
  bud.fileName = "sps_bud.dbf";
  bud.what = "budget-sphere records of 27 fields or fewer";
  bud.fields.assign(Todays("sps_bud.dbf").begin(), Todays("sps_bud.dbf").end() - 1);
  bud.required = NamesOf(bud.fields, 0, 6);
  bud.inOrder = true;
  bud.upgrade = UpgradeKind::ReplaceFromYear;
  bud.fromYear = 2024;
  out.push_back(bud);

  // The ЕФС-1 1.3 print table before its rows carried the person's number. A print table
  // holds nothing to keep: the report that fills it makes it again in today's layout
  // (reportout::OpenEmptyPrintTable).
  OlderLayout efs13;
  efs13.fileName = "efs13.DBF";
  efs13.what = "ЕФС-1 1.3 print rows without the person's number NOM_ZL";
  efs13.fields.assign(Todays("efs13.DBF").begin(), Todays("efs13.DBF").end() - 1);
  efs13.upgrade = UpgradeKind::ReplaceFromYear;
  out.push_back(efs13);

  // The recorded accruals as the ledgers from 2013 keep them: the standard tariff only.
  OlderLayout pn;
  pn.fileName = "pn2012.dbf";
  pn.what = "recorded accruals of the ledgers from 2013: IDENT, NLS1-NLS12 and NLN1-NLN12 only";
  pn.fields = Join({{Ident()}, Months(Amount("NLS")), Months(Amount("NLN"))});
  out.push_back(pn);
}

}  // namespace layout_parts

const std::vector<OlderLayout>& OlderLayouts() {
  static const std::vector<OlderLayout> all = [] {
    std::vector<OlderLayout> v;
    layout_parts::AddOlderLayouts(v);
    return v;
  }();
  return all;
}

std::size_t TodaysFieldCount(std::string_view fileName) { return LayoutOf(fileName).fields.size(); }

namespace {

// A whole number that the conversion writes as today's text, in no more characters than
// the text holds.
bool WrittenAsText(const OlderLayout& l, const dbf::FieldDef& h) {
  const bool declared = std::any_of(l.numberAsText.begin(), l.numberAsText.end(),
                                    [&](const auto& p) { return UpperAscii(p.first) == UpperAscii(h.name); });
  const dbf::FieldDef* t = FieldOf(Todays(l.fileName.c_str()), h.name);
  if (!declared || !t || t->type != dbf::FieldType::Character) return false;
  if (h.type == dbf::FieldType::ShortInt) return t->width >= 6;
  return (h.type == dbf::FieldType::Numeric || h.type == dbf::FieldType::Float) && h.decimals == 0 && h.width <= t->width;
}

bool Told(const OlderLayout& l, const std::vector<dbf::FieldDef>& have) {
  if (!l.narrowField.empty()) {
    const dbf::FieldDef* f = FieldOf(have, l.narrowField);
    return f && f->type == dbf::FieldType::Character && f->width == l.narrowWidth;
  }
  return have.size() < (l.fewerThan > 0 ? l.fewerThan : TodaysFieldCount(l.fileName));
}

// Why the fields `have` are not of the older layout `l`, in the words of the refusal ("в ней
// нет поля IDENT"); "" when they are. `extra` tells a field of today's layout that the older
// one never had.
std::string Fault(const OlderLayout& l, const std::vector<dbf::FieldDef>& have, bool* extra = nullptr) {
  const std::vector<dbf::FieldDef>& today = LayoutOf(l.fileName).fields;
  if (!Told(l, have)) return "в ней не то число полей";
  const auto isRequired = [&](const std::string& name) {
    return l.required.empty() ||
           std::any_of(l.required.begin(), l.required.end(), [&](const std::string& r) { return UpperAscii(r) == UpperAscii(name); });
  };
  std::string gap;  // the first field missing from the run
  for (const dbf::FieldDef& f : l.fields) {
    const bool there = FieldOf(have, f.name) != nullptr;
    if (isRequired(f.name)) {
      if (!there) return "в ней нет поля " + UpperAscii(f.name);
    } else if (l.inOrder) {
      if (there && !gap.empty()) return "в ней нет поля " + UpperAscii(gap);  // missing from the middle
      if (!there && gap.empty()) gap = f.name;
    }
  }
  // Every field is one of the layout's (or of today's), of a kind that holds its values.
  for (const dbf::FieldDef& h : have) {
    const dbf::FieldDef* w = FieldOf(l.fields, h.name);
    if (w && FieldKindFault(*w, h).empty()) continue;
    const dbf::FieldDef* t = FieldOf(today, h.name);
    if (l.withTodays && t && FieldKindFault(*t, h).empty()) continue;
    if (WrittenAsText(l, h)) continue;
    if (l.withOthers && !w && !t) continue;  // not taken over
    if (w) return FieldKindFault(*w, h);
    if (t && !FieldKindFault(*t, h).empty()) return FieldKindFault(*t, h);
    if (!t) return "в ней есть поле " + UpperAscii(h.name) + ", которого нет в таблице этой программы";
    // A field of today's layout that the older one never had: the table is of neither.
    if (extra) *extra = true;
    return "в ней есть поле " + UpperAscii(h.name) + ", которого не было в прежнем составе таблицы";
  }
  return "";
}

bool Fits(const OlderLayout& l, const std::vector<dbf::FieldDef>& have) { return Fault(l, have).empty(); }

}  // namespace

const OlderLayout* FindOlderLayout(std::string_view fileName, const std::vector<dbf::FieldDef>& have) {
  const std::string name = UpperAscii(fileName);
  for (const OlderLayout& l : OlderLayouts())
    if (UpperAscii(l.fileName) == name && Fits(l, have)) return &l;
  return nullptr;
}

bool LooksOlder(std::string_view fileName, const std::vector<dbf::FieldDef>& have) {
  const std::string name = UpperAscii(fileName);
  for (const OlderLayout& l : OlderLayouts())
    if (UpperAscii(l.fileName) == name && Told(l, have)) return true;
  return false;
}

std::string OlderLayoutFault(std::string_view fileName, const std::vector<dbf::FieldDef>& have) {
  const std::string name = UpperAscii(fileName);
  for (const OlderLayout& l : OlderLayouts())
    if (UpperAscii(l.fileName) == name && Told(l, have)) {
      bool extra = false;
      std::string fault = Fault(l, have, &extra);
      return extra ? std::string() : fault;
    }
  return "";
}

bool IsOlderLayout(std::string_view fileName, const std::vector<dbf::FieldDef>& have) {
  return FindOlderLayout(fileName, have) != nullptr;
}

}  // namespace core
