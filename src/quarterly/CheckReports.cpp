/*
 * Adds up the monthly amounts of one person's ledger rows and writes the sums to a print row in
 * main.IndsTable. The steps taking the account list first place each ledger on the current account
 * through RowOfAccount; the Compute functions then read whatever row is current and move nothing.
 * A printing step raises DocumentCounter before AppendPersonRow, which stores it as the running
 * number, and posts the row after filling in the sums. The selection step prints nothing and only
 * updates the account's mark and the selected count.
 */
#include "quarterly/CheckReports.h"

#include "core/account_list.h"
#include "core/program_state.h"
#include "core/tables.h"
#include "ledgers/LedgerTables.h"
#include "ledgers/Pens2010.h"
#include "ledgers/Pens2011.h"
#include "platform/text/strings.h"

namespace quarterly {

namespace {

double Amount(dbf::Table& t, const char* stem, int month) {
  return t.FieldByName(ledgers::MonthColumn(stem, month)).AsFloat();
}

// Trimmed because a blank character field may come back as spaces, which must not count as a
// category.
bool HasCategory(dbf::Table& t, const char* stem, int month) {
  return !tx::Trim(t.FieldByName(ledgers::MonthColumn(stem, month)).AsString()).empty();
}

// The ledger row of the current account, or null when the table is closed or has none.
dbf::Table* RowOfAccount(dbf::Table* t, core::AccountList& main) {
  // Success leaves the ledger's cursor on the found row, and the Compute functions depend on that
  // position.
  if (!t || !t->Active()) return nullptr;
  return ledgers::LocateLedgerRow(*t, main.AdsSpsLs->FieldByName("IDENT").AsFloat()) ? t : nullptr;
}

// Appends a print row with the person's names, personnel number and running number.
dbf::Table& AppendPersonRow(core::AccountList& main) {
  // The row is left unposted: the caller fills in its own columns and then calls Post.
  // DocumentCounter must already be raised, as POZ takes its present value.
  dbf::Table& a = *main.AdsSpsLs;
  dbf::Table& row = *main.IndsTable;
  row.Append();
  for (const char* f : {"FAM", "IMA", "OTCH", "TN"}) row.FieldByName(f).SetAsString(tx::Upper(a.FieldByName(f).AsString()));
  row.FieldByName("POZ").SetAsInteger(DocumentCounter);
  return row;
}

void SetQuarters(dbf::Table& row, const std::string& stem, const QuarterSums& sums) {
  // Columns are numbered from 1 and the array from 0, so sums[2] under the stem "OSN" goes to
  // OSN3.
  for (int q = 1; q <= 4; ++q) row.FieldByName(stem + std::to_string(q)).SetAsFloat(sums[q - 1]);
}

// Either ledger object may be absent; the null is passed on to RowOfAccount, which treats it like
// a closed table.
dbf::Table* Szv63Ledger() { return Pens2011 ? Pens2011->Pn2011 : nullptr; }
dbf::Table* QuarterlyLedger2010() { return Pens2010 ? Pens2010->Pn2010 : nullptr; }

}  // namespace

Szv64BaseSums ComputeSzv64BaseSums(dbf::Table& t) {
  Szv64BaseSums s;
  for (int m = 1; m <= 12; ++m) {
    // TP alone decides for the whole month, so SUMP and the other amounts below are skipped with
    // it.
    if (!HasCategory(t, "TP", m)) continue;
    // May is month 5, quarter 2, hence index 1.
    const int q = QuarterOfMonth(m) - 1;
    s.osn[q] += Amount(t, "NS", m) + Amount(t, "NSD", m);
    s.bs[q] += Amount(t, "SUM", m) + Amount(t, "SUMP", m);
    s.prev[q] += Amount(t, "NN", m) + Amount(t, "NND", m);
    s.st1[q] += Amount(t, "NSS", m);
    s.st2[q] += Amount(t, "NNS", m);
  }
  return s;
}

// The TP category of the main ledger also governs the amounts taken from the other two tables. A
// null contributions table leaves nls at zero, and a null tariffs table leaves dp1 and dp2 at
// zero.
Rsv1Sums ComputeRsv1Sums(dbf::Table& t, dbf::Table* contributions, dbf::Table* tariffs) {
  Rsv1Sums s;
  for (int m = 1; m <= 12; ++m) {
    if (!HasCategory(t, "TP", m)) continue;
    const int q = QuarterOfMonth(m) - 1;
    s.ns[q] += Amount(t, "NS", m);
    s.nn[q] += Amount(t, "NN", m);
    s.sum[q] += Amount(t, "SUM", m);
    s.sump[q] += Amount(t, "SUMP", m);
    if (contributions) s.nls[q] += Amount(*contributions, "NLS", m);
    // The additional-tariff bases, the ledger's own among them, count only for a person with
    // a row of additional tariffs.
    if (tariffs) {
      s.dp1[q] += Amount(t, "NSS", m);
      s.dp2[q] += Amount(t, "NNS", m);
      // Each month adds five subclass columns for either part, on top of the ledger's own NSS or
      // NNS.
      for (int subclass : {0, 1, 2, 3, 4}) {
        s.dp1[q] += tariffs->FieldByName(ledgers::TariffColumn(subclass, 1, m)).AsFloat();
        s.dp2[q] += tariffs->FieldByName(ledgers::TariffColumn(subclass, 2, m)).AsFloat();
      }
    }
  }
  return s;
}

// Looks at no category, unlike the other sums here, so an amount in a month with a blank TP or TPN
// is still included.
double Szv63AmountSum(dbf::Table& t) {
  double sum = 0;
  for (int m = 1; m <= 12; ++m)
    for (const char* stem : {"SUM", "NLS", "NLN", "OB_D", "SUMP", "NLSP", "NLNP", "OB_DN"}) sum += Amount(t, stem, m);
  return sum;
}

// The two categories are tested separately: TP admits the first set of amounts and TPN the second,
// so a month may add one, both or neither. A null table leaves its side at zero.
Szv63Check ComputeSzv63Check(dbf::Table* quarterlyLedger, dbf::Table* szv63) {
  Szv63Check c;
  for (int m = 1; m <= 12; ++m) {
    const int q = QuarterOfMonth(m) - 1;
    if (quarterlyLedger) {
      if (HasCategory(*quarterlyLedger, "TP", m)) c.quarterly[q] += Amount(*quarterlyLedger, "SUM", m);
      if (HasCategory(*quarterlyLedger, "TPN", m)) c.quarterly[q] += Amount(*quarterlyLedger, "SUMP", m);
    }
    if (szv63) {
      if (HasCategory(*szv63, "TP", m)) c.szv63[q] += Amount(*szv63, "NLS", m) + Amount(*szv63, "OB_D", m);
      if (HasCategory(*szv63, "TPN", m)) c.szv63[q] += Amount(*szv63, "NLSP", m) + Amount(*szv63, "OB_DN", m);
    }
  }
  return c;
}

// With SUM 100, NLN 20, NLS 90 and OB_D 10 in a month that has only TP, all grows by 120 and obl
// by 100.
Szv63Totals ComputeSzv63Totals(dbf::Table& t) {
  Szv63Totals s;
  for (int m = 1; m <= 12; ++m) {
    if (HasCategory(t, "TP", m)) {
      s.all += Amount(t, "SUM", m) + Amount(t, "NLN", m);
      s.obl += Amount(t, "NLS", m) + Amount(t, "OB_D", m);
    }
    if (HasCategory(t, "TPN", m)) {
      s.all += Amount(t, "SUMP", m) + Amount(t, "NLNP", m);
      s.obl += Amount(t, "NLSP", m) + Amount(t, "OB_DN", m);
    }
  }
  return s;
}

int AddSzv64BaseSumsRow(core::AccountList& main) {
  // Without a ledger row the person is still numbered and printed, with zero sums.
  dbf::Table* ledger = RowOfAccount(ledgers::LedgersOfYear(core::State().ReportYear).main, main);
  ++DocumentCounter;
  const Szv64BaseSums s = ledger ? ComputeSzv64BaseSums(*ledger) : Szv64BaseSums{};
  dbf::Table& row = AppendPersonRow(main);
  SetQuarters(row, "OSN", s.osn);
  SetQuarters(row, "BS", s.bs);
  SetQuarters(row, "PREV", s.prev);
  SetQuarters(row, "ST1", s.st1);
  SetQuarters(row, "ST2", s.st2);
  row.Post();
  return 1;
}

int AddRsv1SumsRow(core::AccountList& main) {
  const ledgers::YearLedgers l = ledgers::LedgersOfYear(core::State().ReportYear);
  dbf::Table* ledger = RowOfAccount(l.main, main);
  // Both early returns come before DocumentCounter is raised, so people left out make no gaps in
  // the numbering.
  if (!ledger) return 1;
  // A person without a row of contributions is left out of the print.
  dbf::Table* contributions = RowOfAccount(l.contributions, main);
  if (!contributions) return 1;
  // This row is optional: without it the person is printed with zero DP1 and DP2.
  dbf::Table* tariffs = RowOfAccount(l.tariffs, main);
  ++DocumentCounter;
  const Rsv1Sums s = ComputeRsv1Sums(*ledger, contributions, tariffs);
  dbf::Table& a = *main.AdsSpsLs;
  dbf::Table& row = AppendPersonRow(main);
  row.FieldByName("SNILS").SetAsString(main.GetCurrentSnils());
  row.FieldByName("INN").SetAsString(a.FieldByName("INN").AsString());
  row.FieldByName("DATA_R").SetAsDate(a.FieldByName("DAT_BORN").AsDate());
  SetQuarters(row, "NS", s.ns);
  SetQuarters(row, "NN", s.nn);
  SetQuarters(row, "SUM", s.sum);
  SetQuarters(row, "SUMP", s.sump);
  SetQuarters(row, "NLS", s.nls);
  SetQuarters(row, "DP1", s.dp1);
  SetQuarters(row, "DP2", s.dp2);
  row.Post();
  return 1;
}

// An account without a ledger row counts as having no sums, so a mark set earlier is cleared.
int SelectNonZeroSzv63Sums(core::AccountList& main) {
  dbf::Table* szv63 = RowOfAccount(Szv63Ledger(), main);
  // The signed sum decides: amounts that cancel each other out leave the account unselected.
  const bool any = szv63 && Szv63AmountSum(*szv63) != 0;
  dbf::Table& a = *main.AdsSpsLs;
  dbf::Field& priz = a.FieldByName("PRIZ");
  // The account row is touched only when its mark really changes. Edit is called only from Browse,
  // so a row already being edited keeps its state.
  if (priz.AsBoolean() != any) {
    if (a.State() == dbf::TableState::Browse) a.Edit();
    priz.SetAsBoolean(any);
  }
  // Only ever adds, so the count is right for one pass over the accounts if it starts from zero.
  if (any) ++main.SelectedCount;
  return 1;
}

int FillSzv63CheckRow(core::AccountList& main) {
  // Either row may be missing; its columns then print as zeros beside the other ledger's figures.
  dbf::Table* quarterly = RowOfAccount(QuarterlyLedger2010(), main);
  dbf::Table* szv63 = RowOfAccount(Szv63Ledger(), main);
  ++DocumentCounter;
  const Szv63Check c = ComputeSzv63Check(quarterly, szv63);
  dbf::Table& row = AppendPersonRow(main);
  SetQuarters(row, "BS", c.quarterly);
  SetQuarters(row, "BS63", c.szv63);
  row.Post();
  return 1;
}

int FillSzv63SumsRow(core::AccountList& main) {
  dbf::Table* szv63 = RowOfAccount(Szv63Ledger(), main);
  ++DocumentCounter;
  // A missing row gives zero totals, and the person still takes a number and a line.
  const Szv63Totals s = szv63 ? ComputeSzv63Totals(*szv63) : Szv63Totals{};
  dbf::Table& row = AppendPersonRow(main);
  row.FieldByName("ALL").SetAsFloat(s.all);
  row.FieldByName("OBL").SetAsFloat(s.obl);
  row.Post();
  return 1;
}

}  // namespace quarterly
