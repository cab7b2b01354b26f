#include "tax/RsvCheck.h"

#include <array>
#include <optional>
#include <string>

#include "core/account_list.h"
#include "core/program_state.h"
#include "core/utils.h"
#include "ledgers/LedgerTables.h"
#include "ledgers/Pens2017.h"
#include "ledgers/Pens2020.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "reportout/FormSpkRsv.h"
#include "tax/Print.h"

namespace tax {

namespace {

// The slots of a row: 0 scratch (months before the quarter), 1..3 the quarter's months,
// 4 January to the quarter's end.
struct Slots {
  std::array<double, 5> v{};
  void Add(int slot, double x) {
    v[slot] += x;
    v[4] += x;
  }
};

bool Located(dbf::Table* t, double ident) { return t && t->Active() && ledgers::LocateLedgerRow(*t, ident); }

double Col(dbf::Table& t, const char* stem, int month) {
  return t.FieldByName(ledgers::MonthColumn(stem, month)).AsFloat();
}

// The month's sum at an additional tariff of one kind of work (1 or 2): NSS or NNS and the
// five special-assessment columns.
double TariffSum(dbf::Table& t, int work, int month) {
  double s = Col(t, work == 1 ? "NSS" : "NNS", month);
  for (int sub = 0; sub <= 4; ++sub) s += t.FieldByName(ledgers::TariffColumn(sub, work, month)).AsFloat();
  return s;
}

// Shows none of a table's rows while it lives (the ledger totals then read nothing from a
// table in which the account has no row, instead of another account's row).
class NoRowsOf {
 public:
  NoRowsOf(dbf::Table& t, double ident) : t_(t), filter_(t.Filter()), filtered_(t.Filtered()) {
    t_.SetFilter(tx::Format("IDENT==%15.2f", ident));
    t_.SetFiltered(true);
  }
  ~NoRowsOf() {
    t_.SetFilter(filter_);
    t_.SetFiltered(filtered_);
  }
  NoRowsOf(const NoRowsOf&) = delete;
  NoRowsOf& operator=(const NoRowsOf&) = delete;

 private:
  dbf::Table& t_;
  std::string filter_;
  bool filtered_;
};

}  // namespace

int AppendRsvCheckRow(core::AccountList& main, int firstMonth, int monthCount) {
  if (!Pens2017) return 1;
  dbf::Table& acc = *main.AdsSpsLs;
  const double ident = acc.FieldByName("IDENT").AsFloat();
  const int year = core::State().ReportYear;
  dbf::Table* bs = Pens2017->Pn2010;
  dbf::Table* pn = Pens2017->Dop_pn;
  if (!Located(bs, ident) || !Located(pn, ident)) return 1;
  const bool reducedYear = year >= 2020 && Pens2020;
  const bool hasReduced = reducedYear && Located(Pens2020->Pn2010, ident);
  // The flags and the additional-tariff sums are read from lg2017.dbf; the sums count only
  // for an account that has its lg2014.dbf row of additional-tariff payments.
  const bool hasFlags = Located(Pens2017->Lgot2017, ident);
  const bool hasPayments = Located(Pens2017->LgVzn, ident);
  {
    std::optional<NoRowsOf> noTariffs;
    if (Pens2017->LgVzn->Active() && !hasPayments) noTariffs.emplace(*Pens2017->LgVzn, ident);
    Pens2017->CalcTotals2017();
  }
  if (hasReduced) Pens2020->CalcTotals2020();
  ++DocumentCounter;

  const char* const stems[] = {"NS", "NN", "SUM", "SUMP"};
  Slots main4[4], nls, tax, dp1, dp2, reduced4[4], nlsm, taxm;
  bool flag[3] = {false, false, false}, lastFlag[3] = {false, false, false};
  const int lastMonth = firstMonth + monthCount - 1;
  for (int m = 1; m <= lastMonth; ++m) {
    if (tx::Trim(bs->FieldByName(ledgers::MonthColumn("TP", m)).AsString()).empty()) continue;
    const int slot = m < firstMonth ? 0 : m - firstMonth + 1;
    if (hasFlags) {
      dbf::Table& lg = *Pens2017->Lgot2017;
      const int q = (m + 2) / 3;
      const char* const flags[] = {"PR_PENS", "PR_BOLN", "PR_SOC"};
      for (int f = 0; f < 3; ++f) {
        const bool on = lg.FieldByName(tx::Format("%s%i", flags[f], q)).AsBoolean();
        if (on) flag[f] = true;
        if (m == lastMonth) lastFlag[f] = on;
      }
    }
    for (int s = 0; s < 4; ++s) main4[s].Add(slot, Col(*bs, stems[s], m));
    nls.Add(slot, Col(*pn, "NLS", m));
    tax.Add(slot, Pens2017->MonthContribution[m - 1]);
    if (hasReduced) {
      dbf::Table& ml = *Pens2020->Pn2010;
      for (int s = 0; s < 4; ++s) reduced4[s].Add(slot, Col(ml, stems[s], m));
      nlsm.Add(slot, Col(ml, "NLS", m));
      taxm.Add(slot, Pens2020->MonthContribution[m - 1]);
    }
    if (hasFlags && hasPayments) {
      dp1.Add(slot, TariffSum(*Pens2017->Lgot2017, 1, m));
      dp2.Add(slot, TariffSum(*Pens2017->Lgot2017, 2, m));
    }
  }

  dbf::Table& t = *main.IndsTable;
  auto text = [&](const char* field, const std::string& v) { t.FieldByName(field).SetAsString(v); };
  t.Append();
  text("FAM", tx::Upper(acc.FieldByName("FAM").AsString()));
  text("IMA", tx::Upper(acc.FieldByName("IMA").AsString()));
  text("OTCH", tx::Upper(acc.FieldByName("OTCH").AsString()));
  text("TN", tx::Upper(acc.FieldByName("TN").AsRawString()));
  t.FieldByName("POZ").SetAsInteger(DocumentCounter);
  text("SNILS", main.GetCurrentSnils());
  text("INN", acc.FieldByName("INN").AsString());
  text("SERIA", acc.FieldByName("SERIA").AsString());
  text("NOMER", acc.FieldByName("NOMER").AsString());
  text("TYPE_DOC", acc.FieldByName("TYPE_DOC").AsString());
  t.FieldByName("DATA_R").SetAsDate(acc.FieldByName("DAT_BORN").AsDate());
  t.FieldByName("DATA_PASP").SetAsDate(acc.FieldByName("DATA_PASP").AsDate());
  text("SEX", acc.FieldByName("SEX").AsBoolean() ? "М" : "Ж");
  const char* const flagCols[] = {"PR_PENS", "PR_MED", "PR_SOC"};
  for (int f = 0; f < 3; ++f) {
    t.FieldByName(flagCols[f]).SetAsInteger(flag[f] ? 1 : 0);
    t.FieldByName(std::string(flagCols[f]) + "1").SetAsInteger(lastFlag[f] ? 1 : 0);
  }
  auto put = [&](const std::string& stem, const Slots& s) {
    for (int i = 1; i <= 4; ++i) t.FieldByName(tx::Format("%s%i", stem, i)).SetAsFloat(s.v[i]);
  };
  for (int s = 0; s < 4; ++s) put(stems[s], main4[s]);
  put("NLS", nls);
  put("PR_NAL", tax);
  put("DP1", dp1);
  put("DP2", dp2);
  if (reducedYear) {
    // The reduced-tariff columns: the same stems ending in "M".
    for (int s = 0; s < 4; ++s) put(std::string(stems[s]) + "M", reduced4[s]);
    put("NLSM", nlsm);
    put("PR_NALM", taxm);
  }
  t.Post();
  return 1;
}

}  // namespace tax
