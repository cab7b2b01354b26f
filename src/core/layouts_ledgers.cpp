// Layouts of the contribution ledgers of every era, the corrections, the budget-sphere
// pay records, payments, debts and voluntary contributions. All lie in the year folder
// and are copied from empty templates beside the program.
#include "core/layouts.h"

namespace core::layout_parts {

using namespace fields;
using tx::CodePage;

namespace {

void Add(std::vector<TableLayout>& out, std::string file, TablePlace place, Fields f,
         std::string purpose, CodePage cp = CodePage::Cp866) {
  out.push_back(TableLayout{std::move(file), place, cp, std::move(f), std::move(purpose)});
}

// Payer-category code of a month: a KOD of PAY.DBF, as wide as the account's KAT_PAY.
Fields Category(const std::string& stem) { return Months(C(stem, 4)); }
Fields Sums(const std::string& stem) { return Months(Amount(stem)); }

// Payments at additional tariffs by working-conditions class: "S3" + subclass k (1..4) +
// work n (1 subpoint 1, 2 subpoints 2-18) + month, then "S4" + n + month.
Fields AdditionalTariffColumns() {
  Fields out;
  for (int k = 1; k <= 4; ++k)
    for (int n = 1; n <= 2; ++n)
      for (const auto& f : Sums("S3" + std::to_string(k) + std::to_string(n))) out.push_back(f);
  for (int n = 1; n <= 2; ++n)
    for (const auto& f : Sums("S4" + std::to_string(n))) out.push_back(f);
  return out;
}

// Debt or payment of one year (dolg.dbf, uplat.dbf).
Fields YearAmounts() {
  return {N("YEAR", 4), F("SUM_STR", 15, 2), F("SUM_NAK", 15, 2), F("SUM_DOP", 15, 2)};
}

// Sums or hours of a budget-sphere record.
Fields BudgetLines() {
  return {Ident(), N("MONTH", 2), N("POZ", 3), C("KOD", 10), N("SUMMA", 15, 2)};
}

}  // namespace

void AddLedgerLayouts(std::vector<TableLayout>& out) {
  const auto P = TablePlace::ProgramDir;

  // 2010 to 2012.
  Add(out, "pn_sum.dbf", P,
      Join({{Ident()}, Category("TP"), Sums("SUM"), Sums("NLS"), Sums("NLN"), Category("TPN"),
            Sums("SUMP"), Sums("NLSP"), Sums("NLNP")}),
      "contribution ledger 2010-2012 of one account");
  // Accruals as recorded. The reduced-tariff columns are read by the paid-contribution
  // tools of 2010-2012; later eras use only NLS and NLN.
  Add(out, "pn2012.dbf", P,
      Join({{Ident()}, Sums("NLS"), Sums("NLN"), Sums("NLSP"), Sums("NLNP")}),
      "contributions accrued for one account as recorded");
  Add(out, "bs_sum.dbf", P,
      Join({{Ident()}, Category("TP"), Sums("SUM"), Sums("NLS"), Sums("NLN"), Sums("OB_D"),
            Category("TPN"), Sums("SUMP"), Sums("NLSP"), Sums("NLNP"), Sums("OB_DN")}),
      "monthly sums of the form SZV-6-3 of one account");
  Add(out, "sps_kr.dbf", P,
      Join({{Ident()}, Quarters(Amount("STR")), Quarters(Amount("NKP")),
            Quarters(Amount("STRD")), Quarters(Amount("NKPD"))}),
      "contributions of one account as reported before, by quarter");

  // 2013 to 2016, and from 2017.
  Add(out, "bs2013.dbf", P,
      Join({{Ident()}, Category("TP"), Sums("NS"), Sums("NN"), Sums("SUM"), Sums("NSD"),
            Sums("NND"), Sums("SUMP"), Sums("NSS"), Sums("NNS"), Sums("NLS"), Sums("NLN"),
            Sums("NLSP"), Sums("NLNP"),
            {Amount("DOLG_S"), Amount("DOLG_N"), Amount("DOLG_SD"), Amount("DOLG_ND")}}),
      "contribution ledger 2013-2016 of one account");
  Add(out, "bs2017.dbf", P,
      Join({{Ident()}, Category("TP"), Sums("NS"), Sums("NN"), Sums("SUM"), Sums("SUMP"),
            Sums("NSS"), Sums("NNS"), Sums("NSD"), Sums("NND")}),
      "contribution ledger from 2017 of one account");
  Add(out, "lg2014.dbf", P, Join({{Ident()}, AdditionalTariffColumns()}),
      "payments of one account at additional tariffs by working-conditions class");
  Add(out, "lg2017.dbf", P,
      Join({{Ident()}, Quarters(L("PR_PENS")), Quarters(L("PR_BOLN")), Quarters(L("PR_SOC")),
            Sums("NSS"), Sums("NNS"), AdditionalTariffColumns()}),
      "contributions of one account at additional tariffs, with its insurance flags");
  Add(out, "kr2014.dbf", P,
      {Ident(), N("KVART", 2), N("YEAR_KR", 4), N("KV_KR", 1), Amount("STR"), Amount("NKP")},
      "correction of an earlier period of one account");
  Add(out, "ml2020.dbf", P,
      Join({{Ident()}, Category("TP"), Sums("NS"), Sums("NN"), Sums("SUM"), Sums("SUMP"),
            Sums("NLS")}),
      "ledger of one account at reduced tariffs from 2020");
  Add(out, "SPS_kor.DBF", P,
      Join({{Ident(), N("MONTH", 2)}, Numbered(Amount("SUMMA"), 1, 8), {Amount("UPL2")}}),
      "correction of the reported earnings of one account for one month");
  Add(out, "SPS_ko_dp.DBF", P,
      {Ident(), N("MONTH", 2), C("TYP", 4), Amount("SUMMA1"), Amount("SUMMA2")},
      "corrected payments of one account at an additional tariff for one month");

  // Employer payments, debts, payment orders, voluntary contributions.
  Add(out, "prch_sum.dbf", P, Months(F("PRCH_N", 15, 2)),
      "contributions transferred by the enterprise, cumulative by month");
  Add(out, "dolg.dbf", P, YearAmounts(), "contribution debt of one year of origin");
  Add(out, "uplat.dbf", P, YearAmounts(), "contributions paid for one year");
  Add(out, "plat.dbf", P,
      {C("NOMER", 20), D("DATE"), D("DATE_ISP"), F("SUMMA", 15, 2), L("PACHK"), D("DATE_P")},
      "payment order");
  Add(out, "dobr.dbf", P, {Ident(), C("NOMER", 20), F("SUM_R", 15, 2), F("SUM_S", 15, 2)},
      "voluntary contributions of one account under one payment order");
  Add(out, "vpl_dl.dbf", TablePlace::ExportDir,
      {C("FAM", 40), C("IMA", 40), C("OTCH", 40), C("TN", 8), L("SEX"), D("DAT_BORN"),
       N("IND_REG", 6), C("ADR_REG", 200), N("IND_PRG", 6), C("ADR_PRG", 200),
       C("STR_NOM", 14), C("TYPE_PAY", 4), Amount("STR"), Amount("NAK"), Amount("STRD"),
       Amount("NAKD"), D("DATE_UVOL"), N("YEAR", 4), N("PR", 1)},
      "contribution debt of one account carried to the next year");

  // Budget-sphere pay data. A table of 27 fields or fewer is of the old layout, so the
  // current one keeps a spare field after N_STG. KVAL and ZVAN_P hold the longest codes of the
  // Fund's lists (a qualification group "рукморинспекц-201н" has 18 characters).
  Add(out, "sps_bud.dbf", P,
      {Ident(),         N("MONTH", 2),    N("POZ", 3),      N("YEAR", 4),
       D("DATA_N"),     D("DATA_F"),      C("PODRAZD", 8),  C("OTDEL", 100),
       C("DOLG", 10),   C("KAT_P", 10),   N("ZVAN", 1),     C("ZVAN_N", 10),
       C("ZVAN_P", 20), C("SPEC_U", 4),   N("SPEC_N", 1),   N("DOG", 1),
       N("DOG_D", 1),   C("KVAL", 20),    N("KVALU", 2),    N("KVALK", 1),
       N("VRED", 3, 1), N("STVK", 5, 3),  N("TRUD", 1),     Amount("BASE"),
       N("CHAS", 8, 2), N("CHAS_R", 8, 2), N("N_STG", 1),   C("RESERVE", 20)},
      "budget-sphere pay record of one account, month and position");
  Add(out, "sum_bud.dbf", P, BudgetLines(), "payment of a budget-sphere pay record");
  Add(out, "chs_bud.dbf", P, BudgetLines(), "special working hours of a budget-sphere pay record");
}

}  // namespace core::layout_parts
