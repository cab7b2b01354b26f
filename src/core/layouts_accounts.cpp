// Layouts of the account table and the tables around it: the enterprise card, service
// periods and preferential items, the pre-2002 service tables, reference tables, the
// address classifier, code lists and separate subdivisions.
#include "core/layouts.h"

namespace core::layout_parts {

using namespace fields;
using tx::CodePage;

namespace {

void Add(std::vector<TableLayout>& out, std::string file, TablePlace place, Fields f,
         std::string purpose, CodePage cp = CodePage::Cp866) {
  out.push_back(TableLayout{std::move(file), place, cp, std::move(f), std::move(purpose)});
}

// Tax of one rate group as the account keeps it (group 3 keeps ZCH_NAL last).
Fields TaxGroup(int g) {
  const std::string n = std::to_string(g);
  if (g == 3) {
    return {Amount("PD_NAL" + n),   Amount("VZ_NAL" + n),   Amount("OLDUNAL" + n),
            Amount("OLDDNAL" + n),  Amount("IZLNAL" + n),   Amount("PEREDNAL" + n),
            Amount("ZCH_NAL" + n)};
  }
  return {Amount("PD_NAL" + n),  Amount("VZ_NAL" + n),  Amount("ZCH_NAL" + n),
          Amount("OLDUNAL" + n), Amount("OLDDNAL" + n), Amount("IZLNAL" + n),
          Amount("PEREDNAL" + n)};
}

Fields AccountFields() {
  return Join({
      {C("FAM", 40), C("IMA", 40), C("OTCH", 40), C("TN", 8), C("OTDEL", 8), L("SEX"),
       D("DAT_BORN"), C("TYPE_BORN", 8), C("PNK_BRN", 40), C("RYN_BRN", 40),
       C("OBL_BRN", 40), C("CONT_BRN", 40), C("TYPE_DOC", 2), C("SERIA", 18), C("NOMER", 10),
       D("DATA_PASP"), C("KOMM_PASP", 80), N("IND_REG", 6), C("ADR_REG", 200),
       N("IND_PRG", 6), C("ADR_PRG", 200), C("TELEF", 40), Ident(), C("STR_NOM", 14),
       C("NOM_DOC", 20), D("DATA_DOC"), C("TYPE_PAY", 6), C("KAT_PAY", 4), C("MONEY", 4),
       S("COUNT_STG"), L("PRIZ"), Count("POZ"), C("TYPE_FORM", 4), L("PRZ"), D("DATE_POST"),
       D("DATE_UVOL"), C("DOLG", 50), C("ACT_DEAF", 8), C("DOP_TAR", 4), L("PR_RSCH")},
      Months(Amount("SUMMA")),
      Months(Amount("SUM_B")),
      {Count("PCHK"), Amount("SUM1"), Amount("SUM28"), C("NM_DOC", 40), S("BL_D"), S("BL_M"),
       S("SX_D"), S("SX_M"), S("GRAGD"), C("TERR_USL", 3), N("RK", 5, 2), S("YEAR"),
       S("MONTH"), S("DAY"), S("CN_PR"), S("CN_TER"), S("CN_WK"), S("CN_VS"),
       Amount("PR_SUM1"), Amount("PR_SUM2"), Amount("PR_SUM3"), Amount("PR_SUM4"),
       C("INN", 12), C("OKATO", 11), L("REZ"), C("ADR_IN", 200), C("KD_REG", 2),
       Amount("ST_VCH"), Amount("IM_VCH"), C("N_UV", 20), D("DATA_UV"), C("N_NAL", 4)},
      TaxGroup(1),
      TaxGroup(2),
      TaxGroup(3),
      {Amount("NAL_STR"), Amount("NAL_NAK")},
      Numbered(Amount("NAL_R"), 1, 3),
      Numbered(Amount("SUM_OB"), 1, 3),
      {C("NAME_PF", 10), D("DATA_DBR"), Count("PZ_NDFL"), Amount("AVANS_PL1"),
       Amount("AVANS_PL2"), S("KR_NDFL"), S("TP_NDFL")},
  });
}

// A service period. The pre-2002 table adds nothing to it: the period editor binds
// Ident_pdr, DOLGN and STAG0 in both modes, so both files carry them (and the current
// layout is the one with 23 fields, which the upgrade test expects).
Fields ServicePeriodFields() {
  return {Ident(),          Count("POZ"),      D("DATA_N"),        D("DATA_E"),
          C("TERR_USL", 5), N("RK", 5, 2),     C("OS_USL", 8),     C("POZ_SPS", 20),
          C("OSN_STAG", 7), N("STAG1", 5),     N("STAG2", 4),      C("STAG3", 10),
          C("OSN_VSL", 8),  N("VSL1", 5),      N("VSL2", 4),       N("VSL3", 10, 2),
          Count("COUNT_LG"), Count("IDENT_STG"), C("KD_STV", 4),   C("NM_RB", 10),
          Count("IDENT_PDR"), C("DOLGN", 50),  N("STAG0", 5)};
}

// A preferential-service item of a period; 20 fields like the current template.
Fields PreferentialItemFields() {
  return {Ident(),         Count("IDENT_STG"), Count("POZ"),     C("USL_WORK", 8),
          C("TERR_USL", 5), N("RK", 5, 2),     C("POZ_SPS", 20), C("OSN_STG", 7),
          N("STAG1", 5),   N("STAG2", 4),      C("STAG3", 10),   C("OSN_VSL", 8),
          N("VSL1", 5),    N("VSL2", 4),       N("VSL3", 10, 2), C("KD_STV", 4),
          C("NM_RB", 10),  Count("IDENT_PDR"), C("DOLGN", 50),   N("STAG0", 5)};
}

Fields ServiceTotalFields(int codeWidth, bool withRk) {
  Fields f = {Ident(), Count("POZ"), C("KOD", codeWidth), N("YEAR", 4), N("MONTH", 4),
              N("DAY", 4)};
  if (withRk) f.push_back(N("RK", 5, 2));
  return f;
}

// Enterprise card. The program reads 26 fields; a card of 27 fields or fewer is of the
// old layout, so the current one carries two spare fields.
Fields EnterpriseCardFields() {
  return {C("NAME", 160),    C("REGION", 3),    C("RAION", 3),     C("NOMER", 6),
          C("INN", 12),      C("KPP", 9),       C("OKATO", 11),    C("NAME_PF", 100),
          C("NAME_NL", 100), C("N_NAL", 4),     C("TEL", 20),      C("DOLG", 60),
          C("FIO", 60),      C("BUHG", 60),     C("DL_OTHET", 60), C("OTHET", 60),
          C("FAMF", 40),     C("IMAF", 40),     C("OTCHF", 40),    C("IMPORT", 200),
          C("EXPORT", 200),  C("PATH_PF", 200), C("PATH_NL", 200), N("RK", 5, 2),
          L("PR_TAR"),       I("NM_PCHK"),      C("RESERVE1", 40), C("RESERVE2", 40)};
}

// Payer categories and their rates by threshold; PR is the birth-year group.
Fields PayFields() {
  return {C("KOD", 10),         C("NAME", 40),        F("PROC1", 10, 4),
          F("PROC2", 10, 4),    C("KOD1", 2),         F("PROC12", 10, 4),
          F("PROC13", 10, 4),   F("PROC14", 10, 4),   F("BS2", 15, 2),
          F("BS3", 15, 2),      F("BS4", 15, 2),      C("PR", 1),
          F("PRC1", 10, 4),     F("PRC12", 10, 4),    F("PRC13", 10, 4),
          F("PRC14", 10, 4),    F("B2", 15, 2),       F("B3", 15, 2),
          F("B4", 15, 2)};
}

// Address classifier: each level adds its own code to the codes above it.
Fields ClassifierFields(int level) {
  Fields f = {C("NAME", 40), C("TIP", 10), C("KODREG", 2)};
  if (level >= 2) f.push_back(C("KODRAI", 3));
  if (level >= 3) f.push_back(C("KODTOW", 3));
  if (level >= 4) f.push_back(C("KODNAS", 3));
  if (level >= 5) f.push_back(C("KODULI", 4));
  f.push_back(C("INDEX", 6));
  f.push_back(C("GNINMB", 4));
  return f;
}

Fields CodeList(int codeWidth, int nameWidth = 200) {
  return {C("KOD", codeWidth), C("NAME", nameWidth)};
}

// Code lists of the picker: a name and the code taken from the chosen row.
// TIP holds the longest code of the lists shipped (18 characters).
Fields PickerList() { return {C("NAME", 200), C("TIP", 20)}; }

Fields SubdivisionFields() {
  return {C("PODR", 100), C("OKATO", 11), C("KPP", 9),   C("N_NAL", 4), C("NAME_N", 100),
          C("FIO", 60),   N("PR", 1),     C("DOC", 120), C("ORG", 120), I("NM_PDR")};
}

}  // namespace

void AddAccountLayouts(std::vector<TableLayout>& out) {
  const auto P = TablePlace::ProgramDir;
  const auto Spr = TablePlace::SprDir;
  const auto Old = TablePlace::OldDir;

  Add(out, "sps_ls.dbf", P, AccountFields(), "personal account of one person");
  Add(out, "sps_sum.dbf", TablePlace::Legacy,
      Join({{Ident()}, Months(Amount("SUMMA")), Months(Amount("SUM_B"))}),
      "monthly sums of one account in account tables of fewer than 68 fields");
  Add(out, "SPS_STG.DBF", P, ServicePeriodFields(), "service period of an account");
  Add(out, "SPS_LGOT.DBF", P, PreferentialItemFields(),
      "preferential-service item of a service period");
  Add(out, "tuning.dbf", P, EnterpriseCardFields(), "enterprise card (template)");
  Add(out, "TUNING.DBF", Spr, EnterpriseCardFields(), "enterprise card, one row");
  Add(out, "pay.dbf", P, PayFields(), "payer category of one birth-year group, with rates");
  Add(out, "PAY.DBF", Spr, PayFields(), "payer category of the general list");
  Add(out, "pdr2015.dbf", P, SubdivisionFields(), "separate subdivision of the employer");
  Add(out, "sps_okt.dbf", TablePlace::Legacy,
      {C("PODR", 100), C("OKATO", 11), C("KPP", 9), C("N_NAL", 4), C("NAME_N", 100)},
      "subdivision of the older list, taken into pdr2015.dbf");

  // Service with employers before 2002.
  Add(out, "old_org.dbf", Old,
      {Ident(), Count("POZ"), C("NAME", 100), C("VD_WORK", 10), Count("CN_STG")},
      "employer of an account before 2002");
  Add(out, "old_stg.dbf", Old, ServicePeriodFields(), "service period before 2002");
  Add(out, "old_lgot.dbf", Old, PreferentialItemFields(),
      "preferential-service item of a period before 2002");
  Add(out, "old_terr.dbf", Old, ServiceTotalFields(5, true),
      "service before 2002 totalled by territorial condition");
  Add(out, "old_work.dbf", Old, ServiceTotalFields(8, false),
      "service before 2002 totalled by special working condition", CodePage::Cp1251);
  Add(out, "old_vsl.dbf", Old, ServiceTotalFields(8, false),
      "service before 2002 totalled by long-service ground", CodePage::Cp1251);

  // Reference tables of spr (or spr\<year>).
  Add(out, "OTDEL.DBF", Spr, {C("NOMER", 8), C("NAME", 100)}, "department");
  Add(out, "DOCS.DBF", Spr, {C("KOD_DOC", 2), C("NAME", 100), C("KOD_PF", 40), C("NM_DOC", 40)},
      "identity-document type");
  Add(out, "FORM.DBF", Spr, CodeList(4, 100), "form type of a personal account");
  // Citizenship is a number in the account (GRAGD), so the country code is one too.
  Add(out, "STATE.DBF", Spr, {N("KOD", 3), C("NAME", 100)}, "country (citizenship)");
  Add(out, "PROF.DBF", Spr, CodeList(10, 100), "activity code of an employer");
  Add(out, "TERRIT.DBF", Spr, CodeList(5), "territorial condition of service");
  Add(out, "WORKS.DBF", Spr, CodeList(8), "special working condition");
  Add(out, "STAG.DBF", Spr, CodeList(7), "ground of calculated service");
  Add(out, "DOP_ST.DBF", Spr, CodeList(10), "additional service information");
  Add(out, "WSLG.DBF", Spr, CodeList(8), "ground of long service");
  Add(out, "type_pay.dbf", Spr, {C("TYPE", 4), C("NAME", 100)}, "payer category name");

  Add(out, "K1REG.DBF", Spr, ClassifierFields(1), "region of the address classifier");
  Add(out, "K2RAI.DBF", Spr, ClassifierFields(2), "district of the address classifier");
  Add(out, "K3TOW.DBF", Spr, ClassifierFields(3), "town of the address classifier");
  Add(out, "K4NAS.DBF", Spr, ClassifierFields(4), "settlement of the address classifier");
  Add(out, "K5STR.DBF", Spr, ClassifierFields(5), "street of the address classifier");

  Add(out, "tp_budg.dbf", Spr, PickerList(), "type of budget organisation");
  Add(out, "tp_ip.dbf", Spr, PickerList(), "insured-category code of a natural-person employer");
  Add(out, "kod_dox.dbf", Spr, PickerList(), "income code");
  Add(out, "skid.dbf", Spr, PickerList(), "deduction code of an income entry");
  Add(out, "vcht.dbf", Spr, PickerList(), "tax deduction code");
  Add(out, "kod_prf.dbf", Spr, PickerList(), "profession code of budget-sphere pay data");
  Add(out, "pers_b.dbf", Spr, PickerList(), "staff category code of budget-sphere pay data");
  Add(out, "prof_grp.dbf", Spr, PickerList(), "qualification group");
  Add(out, "zvan.dbf", Spr, PickerList(), "rank");
  Add(out, "poch_zvr.dbf", Spr, PickerList(), "honorary title");
  Add(out, "kod_vpl.dbf", Spr, PickerList(), "kind of budget-sphere payment");
  Add(out, "kod_chsl.dbf", Spr, PickerList(), "kind of special hours");
}

}  // namespace core::layout_parts
