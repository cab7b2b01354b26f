// Layouts of the print tables of the report folder: each report empties its table, fills
// it through the main window's IndsTable and prints it with a template of the same folder.
// Several tables take dates and numbers as text where the report writes them so.
#include "core/layouts.h"

namespace core::layout_parts {

using namespace fields;

namespace {

void Add(std::vector<TableLayout>& out, std::string file, Fields f, std::string purpose) {
  out.push_back(TableLayout{std::move(file), TablePlace::ReportDir, tx::CodePage::Cp866,
                            std::move(f), std::move(purpose)});
}

Fields Names() { return {C("FAM", 40), C("IMA", 40), C("OTCH", 40)}; }
dbf::FieldDef Tn() { return C("TN", 8); }
dbf::FieldDef Snils(std::string name = "SNILS") { return C(std::move(name), 14); }
dbf::FieldDef ShortName() { return C("NM_RBD", 50); }
// Registration number "RRR-RRR-NNNNNN" of the employer.
dbf::FieldDef RegNumber(std::string name = "KOD_RBD") { return C(std::move(name), 14); }
dbf::FieldDef Pos() { return Count("POZ"); }

// Service conditions of a period or preferential item, as text (widths of the
// correction report's service columns).
Fields ServiceText() {
  return {C("TER_US", 3), C("WORK", 8),   C("OSN_ST", 7), C("S_PAR1", 5),
          C("S_PAR2", 2), C("S_PAR3", 9), C("OSN_VS", 8), C("V_PAR1", 5),
          C("V_PAR2", 4), C("V_PAR3", 10), C("POZ_SPS", 20)};
}

Fields Qsum(const std::string& stem) { return Quarters(Amount(stem)); }

// The printed lists of the individual-information packets (PENS2.DBF).
Fields IndividualInfoFields() {
  return Join({Names(),
               {Pos(), Count("POZ1"), Count("POZ2"), D("DAT_BORN"), C("SEX", 1),
                C("DATE_DOC1", 20), C("NUM_DOC", 20), C("VID_PAY", 6), C("KAT_P", 4), Snils("STR_NOM"),
                ShortName(), RegNumber(), N("DOG", 1), N("PERIOD", 2), N("YEAR", 4),
                N("PER_KOR", 2), N("YEAR_KOR", 4), C("DOP_TAR", 4), C("NAIM_P", 40),
                N("T_FRM", 1), C("MONEY", 4), C("ADRR", 200), N("BL_M", 3), N("BL_D", 3),
                N("SX_M", 3), N("SX_D", 3)},
               Months(C("S_STR", 15)), Months(C("B_STR", 15)),
               Months(Amount("NS")), Months(Amount("NN")), Months(Amount("SUM")),
               Months(Amount("NSS")), Months(Amount("NNS")),
               {Amount("SUMM_R"), Amount("SUMM_Z"), Amount("UPL_R"), Amount("UPL_Z"),
                Amount("SUM_IT"), Amount("SUM_IT2"), D("DAT_PENS"), D("DATE_N"), D("DATE_E"),
                Count("PCHK"), L("PR_UP"), L("PR_DOP"), N("UVOL", 1)},
               ServiceText()});
}

// The income-tax print rows (forma_3.DBF): person and requisites, the rate group's
// totals and deductions, notices, two income entries.
Fields IncomeTaxFields() {
  return Join({{Tn(), C("FAM", 40), C("NAME", 40), C("OTCH", 40), C("OKATO1", 11), C("KPP1", 9),
                C("N_NDFL1", 4), C("FIO_OT", 60), C("ORG_OT", 120), C("DOC_OT", 120),
                N("PR_FAM", 1), D("DATE_R"), C("SEX", 1), N("KOD_STATE", 3), N("KOD_STATE1", 3),
                C("ADR_IN", 200), C("KOD_DOC", 2), C("PSP_SER", 18), C("PSPN", 10),
                C("DATE_V", 10), C("KEM_VD", 80), N("INDEX", 6), C("DISTRICT", 40),
                C("NAS_PNK", 40), C("TOWN", 40), C("STREET", 40), C("HOUSE", 10), C("KOR", 10),
                C("FLAT", 10), C("INN", 12), C("KOD_REG", 2), N("REZID", 1), N("STATUS", 1), Count("NOM_POZ"),
                Count("NOM_NDFL"), N("KOR_NDFL", 3), N("PRZ_PLT", 1),
                Amount("DOX"), Amount("OBDX"), Amount("VCH"), Amount("VCHS")},
               Months(Amount("S_V")), Months(C("KOD", 3)),
               {Amount("NALOG"), Amount("VZ_NAL"), Amount("IZLNAL"), Amount("PEREDNAL"),
                Amount("ZCH_NAL"), Amount("OLDUNAL"), Amount("OLDDNAL"), Amount("NAL_IN"), Amount("NAL_ISCH"),
                C("NM_UV1", 20), D("DT_UV1"), C("KD_UV1", 4),
                C("NM_UV", 20), D("DT_UV"), C("KD_UV", 4)},
               // Social-deduction notices, numbered from 2; four of them have columns.
               Join({{C("NM_UV2", 20), D("DT_UV2"), C("KD_UV2", 4)},
                     {C("NM_UV3", 20), D("DT_UV3"), C("KD_UV3", 4)},
                     {C("NM_UV4", 20), D("DT_UV4"), C("KD_UV4", 4)},
                     {C("NM_UV5", 20), D("DT_UV5"), C("KD_UV5", 4)}}),
               {L("PRNAL"), N("PR", 1), N("PROC", 6, 2), C("KBK", 20),
                N("MES1", 2), C("KOD_DOX1", 4), Amount("SUM_DOX1"), C("KOD_SKD1", 3),
                Amount("SUM_SKD1"),
                N("MES2", 2), C("KOD_DOX2", 4), Amount("SUM_DOX2"), C("KOD_SKD2", 3),
                Amount("SUM_SKD2")}});
}

// The check list of the quarterly contribution report (prv2017.DBF): per month of the
// quarter (1..3) and the year to date (4).
Fields QuarterCheckFields() {
  Fields f = Join({Names(),
                   {Tn(), Pos(), Snils(), C("INN", 12), C("SERIA", 18), C("NOMER", 10),
                    C("TYPE_DOC", 2), D("DATA_R"), D("DATA_PASP"), C("SEX", 1), N("PR_PENS", 1),
                    N("PR_MED", 1), N("PR_SOC", 1), N("PR_PENS1", 1), N("PR_MED1", 1),
                    N("PR_SOC1", 1)}});
  for (const char* stem : {"NS", "NN", "SUM", "SUMP", "NLS", "PR_NAL", "DP1", "DP2", "NSM",
                           "NNM", "SUMM", "SUMPM", "NLSM", "PR_NALM"}) {
    for (auto& x : Qsum(stem)) f.push_back(x);
  }
  return f;
}

// RSV section 3 rows (pens3.DBF): the quarter's months 1..3.
Fields RsvSection3Fields() {
  Fields f = Join({Names(),
                   {Pos(), Count("POZ1"), Count("POZ2"), ShortName(), RegNumber(), D("DAT_BORN"),
                    C("SEX", 1), C("GRAGD", 3), D("DATE_DOC"), Snils("STR_NOM"), N("PERIOD", 2),
                    N("YEAR", 4), N("PER_KOR", 2), C("INN", 12), D("DATA_D"), C("KOD_DOC", 2),
                    C("PSP_SER", 18), C("PSPN", 10), N("PR_PENS", 1), N("PR_BOLN", 1),
                    N("PR_SOC", 1)}});
  for (int i = 1; i <= 3; ++i) {
    const std::string n = std::to_string(i);
    Fields month = {N("MONTH" + n, 2),    Amount("NS" + n),    Amount("SUM" + n),
                    Amount("SUMP" + n),   Amount("NLS" + n),   C("TP" + n, 4),
                    Amount("NSS" + n),    Amount("NNS" + n),   C("KAT" + n, 4),
                    C("TPM" + n, 4),      Amount("NSM" + n),   Amount("SUMM" + n),
                    Amount("SUMPM" + n),  Amount("NLSM" + n)};
    f.insert(f.end(), month.begin(), month.end());
  }
  return f;
}

// The summary statement of contributions by payer category (sv_pn.DBF); also the sheet
// of accrued and paid sums of the paid-sums dialog.
Fields SummaryStatementFields() {
  return Join({{C("TYPE", 4), C("MONEY", 4), Count("CN_PCH"), Count("CN_DOCS")},
               Months(F("DOX_N", 15, 2)), Months(F("BOL_N", 15, 2)), Months(F("NAL_N", 15, 2)),
               Months(Count("CN_N")), Months(F("PRCH_N", 15, 2)),
               {F("SUM_OB", 15, 2), F("SUM_B", 15, 2), C("TAR", 1), F("SUM28", 15, 2),
                F("PRCH28", 15, 2)}});
}

// Budget-sphere pay record of the EFS-1 subsection 1.3 print.
Fields BudgetPrintFields() {
  return Join({Names(),
               {Tn(), Snils(), C("INN", 12), D("DATA_BORN"), N("POZ", 3), C("PODRAZD", 8),
                C("OTDEL", 100), C("DOLG", 10), C("KAT_P", 10), N("ZVAN", 1), N("DOG", 1),
                N("DOG_D", 1), C("KVAL", 20), N("KVALU", 2), N("KVALK", 1), N("VRED", 3, 1),
                N("STVK", 5, 3), N("TRUD", 1), Amount("BASE"), N("CHAS", 8, 2),
                N("CHAS_R", 8, 2), N("YEAR", 4), N("MONTH", 2), D("DATA_N"), D("DATA_F"),
                C("ZVAN_N", 10), C("ZVAN_P", 20), C("SPEC_U", 4), C("SPEC_N", 4), N("N_STG", 1),
                C("KOD1", 10), Amount("SUM1"), C("KOD2", 10), Amount("SUM2"),
                // The person's number in the file: the form groups on it, since neither a
                // personnel number (often none) nor a name tells two persons apart.
                Count("NOM_ZL")}});
}

}  // namespace

void AddPrintLayouts(std::vector<TableLayout>& out) {
  // Paid against accrued contributions, and the payment statement.
  Add(out, "prv_prch.DBF",
      Join({{Pos()}, Names(),
            {Tn(), Amount("STR"), Amount("NAK"), Amount("STR_PR"), Amount("NAK_PR"),
             Amount("STR_OLD"), Amount("NAK_OLD")}}),
      "accrued against paid contributions of one account for the year");
  Add(out, "prch_per.DBF",
      Join({{Pos()}, Names(), {Tn()}, Qsum("STR"), Qsum("NAK"), Qsum("STR_PR"), Qsum("NAK_PR"),
            {Amount("STR_OLD"), Amount("NAK_OLD")}}),
      "accrued against paid contributions of one account by period");
  Add(out, "VEDOM.DBF",
      {F("TEK_STR", 15, 2), F("TEK_NAK", 15, 2), F("TEK_DOP", 15, 2), N("YEAR", 4), N("PRIZ", 1),
       F("SUM_STR", 15, 2), F("SUM_NAK", 15, 2), F("SUM_DOP", 15, 2)},
      "debt, payment or balance line of one year of the payment statement");
  Add(out, "sv_pn.DBF", SummaryStatementFields(),
      "contributions of one payer category by month (summary statement)");

  // Lists of the account list's reports.
  Add(out, "rasch.DBF",
      {Count("PCHK"), C("KAT_PAY", 4), Amount("SUM_SV"), Amount("BOL_SV"), Count("COUNT"),
       Amount("SUM28"), Amount("SUM1")},
      "sums of one pack and payer category (settlement statement)");
  Add(out, "sps_nm.DBF",
      Join({Names(), {Snils("STR_NOM"), Amount("SUMM_O"), Pos(), Amount("SUMM_BL"),
                      Amount("SUMM1"), Amount("SUMM28")}}),
      "person of the named list with the period's earnings");
  Add(out, "otklon.DBF",
      Join({Names(), {C("ADRR", 200), Snils("STR_NOM"), Pos(), Amount("SUMM1"), Amount("SUMM28")}}),
      "person without an insurance number");
  Add(out, "prov_n.DBF",
      Join({Names(),
            {C("TN", 10), Pos(), D("DAT_BORN"), C("SEX", 1), C("PR", 1), Amount("SUMM"),
             Amount("SUMM_B"), Amount("SUM_N"), Amount("SUM_S"), Amount("NAL_NAK"),
             Amount("NAL_STR"), D("DATE_POST"), D("DATE_UVOL"), Count("CNT_ST")}}),
      "person of the contribution check with earnings and computed contributions");
  Add(out, "rep_lg.DBF",
      Join({{C("WORK", 8), C("VSLG", 8), C("POZ_SPS", 20)}, Names(),
            {C("DOLG", 50), Snils("STR_NOM"), Pos(), D("DATA_E"), D("DATA_N"),
             // the department's name, or the organisation's when it has none
             C("OTDEL", 160)}}),
      "preferential service period of one person");
  Add(out, "sps_pns.DBF",
      {Snils("A"), C("B", 40), C("C", 40), C("D", 40), C("E", 10), C("G", 200), C("I", 1),
       C("F", 20), C("H", 40)},
      "person retiring in the period");
  Add(out, "sps_ots.DBF",
      {Snils("A"), C("B", 40), C("C", 40), C("D", 40), C("E", 10), C("G", 200), C("H", 10),
       C("I", 10), ShortName(), RegNumber(), N("YEAR", 4)},
      "person without submitted information, with the first service period");

  // Pension-fund reports 2016-2022.
  Add(out, "szv_m.DBF",
      Join({Names(), {Pos(), Snils(), C("INN", 12), ShortName(), C("MONTH", 2), C("TP_FORM", 4)}}),
      "insured person of the monthly report SZV-M");
  Add(out, "stg2017.DBF",
      Join({{Pos(), Tn()}, Names(),
            {N("YEAR_KORR", 4), N("RK", 5, 2), C("OS_USL", 8), C("POZ_SPS", 20), C("OSN_STAG", 7),
             N("STAG1", 5), N("STAG2", 4), C("STAG3", 10), C("OSN_VSL", 8), N("VSL1", 5),
             N("VSL2", 4), N("VSL3", 10, 2), RegNumber(), C("KD_STV", 4), C("NM_RB", 10), Snils(),
             C("INN", 12), D("DATA_BORN"), ShortName(), N("TP_FORM", 1), L("DP_VZ"),
             L("NACH_VZ"), L("DP_DOBR"), D("DATE_UVOL"), D("DATA_N"), D("DATA_E"),
             C("TERR_USL", 5)}}),
      "service period or preferential item of one person in the service report");
  Add(out, "stg_err.DBF",
      Join({{Tn()}, Names(), {C("STR1", 40), C("STR2", 40), L("PRZ")}}),
      "finding of the check of service against contributions for one person");
  Add(out, "odv.DBF",
      {Pos(), C("PODR", 100), C("PROF", 100), Count("FACT"), N("SHTAT", 10, 2), C("NAME", 100),
       C("DOC", 100), C("KOD", 20), C("POZ_SPS", 40), RegNumber(), ShortName(), N("TP_FORM", 1),
       N("YEAR_KORR", 4)},
      "code of a ground of preferential work (ODV-1)");
  Add(out, "szv_korr.DBF",
      Join({Names(),
            {Pos(), Snils("STR_NOM"), ShortName(), C("KAT_P", 4), C("NUM_DOC", 20),
             C("VID_PAY", 6), D("DATE_DOC1"), C("DOP_TAR", 4), N("YEAR_KOR", 4), N("PER_KOR", 2),
             N("YEAR", 4), RegNumber(), N("TP_FORM", 1)}}),
      "insured person of the correction report SZV-KORR");
  Add(out, "trd2020.DBF",
      Join({{Tn()}, Names(),
            {Pos(), Snils(), C("INN", 12), ShortName(), C("MONTH", 2), D("DN"), N("VID", 2),
             C("DOLG", 100), C("PODR", 100), C("VID_WORK", 200), C("KD_FNK", 10), C("OKZ", 10),
             C("UVOL", 254), C("DOKUM", 80), D("DATA_D"), C("N_DOC", 30), C("SEVER", 10),
             D("DAT_BORN"), D("DAT1"), L("PT_OT1"), D("DAT2"), L("PT_OT2")}}),
      "labour event of one person (SZV-TD, STD-R, EFS-1 1.1)");

  // Unified form EFS-1.
  Add(out, "efs13.DBF", BudgetPrintFields(),
      "pay record of one person with one payment and one special-hours entry (EFS-1 1.3)");
  Add(out, "DSV3.DBF",
      Join({{Pos()}, Names(),
            {Snils("STR_NOM"), F("SUM_R", 15, 2), F("SUM_S", 15, 2), C("NOMER", 20), D("DATE"),
             D("DATE_ISP")}}),
      "voluntary contributions of one person under one payment order");

  // Income tax.
  Add(out, "forma_3.DBF", IncomeTaxFields(),
      "income-tax certificate row of one person and rate group (two income entries)");
  Add(out, "sr_chsl.DBF",
      Join({{Tn()}, Names(), {C("YEAR", 4), C("MONTH", 2), F("QUAT_SPS", 10, 2)}}),
      "share of one person in the average headcount");
  Add(out, "prv2017.DBF", QuarterCheckFields(),
      "person of the quarterly contribution check, by month of the quarter");
  Add(out, "psv.DBF",
      {C("FAM", 40), C("NAME", 40), C("OTCH", 40), Pos(), Snils(), C("INN", 12), ShortName(),
       C("MONTH", 2), C("OGRN", 15), Amount("SUMMA"), N("PR_FIO", 1)},
      "person of the PSV report with the month's payments");
  Add(out, "frm4pdr.DBF",
      {C("OKATO1", 11), N("PR", 1), C("OKATO", 11), C("KPPO", 9), C("N_NALO", 4),
       N("PROC", 6, 2), C("NAME", 100), Amount("SUM_VAL"), Amount("SUM_VCH"), Amount("SUM_OB"),
       Amount("RAS_NAL"), Amount("SUM_NAL"), Amount("AVANS")},
      "income tax of one subdivision and rate group");
  Add(out, "pens3.DBF", RsvSection3Fields(), "person block of RSV section 3");

  // Legacy pension packets.
  Add(out, "PENS1.DBF",
      Join({{Pos(), D("DATE")}, Names(),
            {C("SEX", 1), D("DATA_BORN"), C("TYPE_BORN", 8), C("PNK_BORN", 40), C("RYN_BORN", 40),
             C("OBL_BORN", 40), C("CONT_BORN", 40), C("GRAGD", 100), C("TYPE_DOC", 40),
             C("NAME_DOC", 100), C("SERIA", 18), C("NOMER", 10), D("DATA_PASP"),
             C("KOMM_PASP", 80), C("ADR_REG", 200), N("IND_REG", 6), C("ADR_PRG", 200),
             N("IND_PRG", 6), C("TELEF", 40)}}),
      "questionnaire ADV-1 of one person");
  Add(out, "PENS2.DBF", IndividualInfoFields(),
      "individual information of one person, or one of its service rows");
  Add(out, "CHECK.DBF",
      {Pos(), C("FAM1", 40), C("IMA1", 40), C("OTCH1", 40), C("SEX1", 1), D("DATA_R1"),
       C("TYPE_BORN1", 8), C("PNK_BORN1", 40), C("RYN_BORN1", 40), C("OBL_BORN1", 40),
       C("CONT_BORN1", 40), C("FAM", 40), C("IMA", 40), C("OTCH", 40), D("DATE_R"), C("SEX", 1),
       C("TYPEBORN", 8), C("TOWNBORN", 40), C("RAIONBORN", 40), C("OBLBORN", 40),
       C("CONTBORN", 40), C("GRAGD", 100), Snils("STR_NOM"), C("KOD_DOC", 40), C("NAME_DOC", 100),
       C("SERIA", 18), C("NOMER", 10), D("DATA_PASP"), C("KOMM_PASP", 80), C("ADR_REG", 200),
       N("IND_REG", 6), N("IND_PRG", 6), C("ADR_PRG", 200), C("TELEFON", 40), C("INF", 100)},
      "application for the exchange or a duplicate of the insurance certificate");
  Add(out, "DESCR.DBF",
      {C("NAME", 160), C("REG_NOM", 14), Count("COUNT"), N("PERIOD", 2), Amount("SUM"),
       Amount("SUM2"), Count("NUM"), Count("ANK"), Count("CZV1"), Count("OBM"), Count("SVD"),
       Count("DUB"), Count("SMRT"), Count("CZV4"), Count("KONV"), Count("DOBR"), Amount("STR"),
       Amount("NKP"), Amount("UP_STR"), Amount("UP_NKP"), C("TERR", 5), C("TYP_SV", 4),
       C("TYP_KOR", 4), C("KAT", 4), N("YEAR", 4), N("PER_KOR", 2), N("YEAR_KOR", 4), N("DOG", 1),
       Amount("MAX")},
      "description of the last pension pack (first row only)");
  Add(out, "rep_old.DBF",
      Join({{Count("IDENT_PDR"), Ident(), C("VD_WORK", 10), C("NAME_RBD", 100), N("RK", 5, 2),
             C("DATE_N", 10), C("DATE_E", 10), Pos()},
            {C("TER_US", 3), C("WORK", 8), C("OSN_ST", 7), C("S_PAR0", 5), C("S_PAR1", 5),
             C("S_PAR2", 2), C("S_PAR3", 9), C("OSN_VS", 8), C("V_PAR1", 5), C("V_PAR2", 4),
             C("V_PAR3", 10), C("POZ_SPS", 20), C("DOLGN", 50)}}),
      "service period or preferential item with an employer before 2002");
  Add(out, "rep_dobr.DBF",
      Join({{Pos(), D("DATE")}, Names(),
            {C("NAME_PF", 100), Snils("STR_NOM"), C("ADR_REG", 200), N("IND_REG", 6),
             C("ADR_PRG", 200), N("IND_PRG", 6), C("TELEF", 40), D("DATA_DEAF"), C("YEAR", 4),
             C("DAY", 2), C("MONTH", 10)}}),
      "application of one person for voluntary contributions (DSV-1)");
  Add(out, "ADV62.DBF",
      {Count("CNT_OSN"), Count("CNT_CORR"), C("TYPE", 4), C("IMA", 100), Amount("STR"),
       Amount("U_STR"), Amount("NKP"), Amount("U_NKP"), Count("CNT"), N("PERIOD", 2), L("PRZ"),
       N("YEAR", 4), ShortName(), RegNumber(), Pos()},
      "pack listed in the inventory ADV-6-2");
  Add(out, "PN63.DBF",
      Join({Names(),
            {Pos(), C("KAT_P", 4), Snils("STR_NOM"), N("DOG", 1), N("YEAR", 4), ShortName(),
             RegNumber(), N("T_FRM", 1)},
            Months(Amount("SUM")), Months(Amount("SUM_OB"))}),
      "person of a SZV-6-3 pack with the monthly sums");
  Add(out, "63_prov.DBF",
      Join({Names(), {Tn(), Pos()}, Qsum("BS"), Qsum("BS63")}),
      "quarterly bases of one person: ledger against SZV-6-3 sums");
  Add(out, "63_all.DBF", Join({Names(), {Tn(), Pos(), Amount("ALL"), Amount("OBL")}}),
      "year's SZV-6-3 totals of one person");
  Add(out, "64_all.DBF",
      Join({Names(), {Tn(), Pos()}, Qsum("OSN"), Qsum("BS"), Qsum("PREV"), Qsum("ST1"),
            Qsum("ST2")}),
      "quarterly base sums of one person for SZV-6-4");
  Add(out, "prv2014.DBF",
      Join({Names(), {Tn(), Snils(), C("INN", 12), D("DATA_R"), Pos()}, Qsum("NS"), Qsum("NN"),
            Qsum("SUM"), Qsum("SUMP"), Qsum("NLS"), Qsum("DP1"), Qsum("DP2")}),
      "quarterly sums of one person for the RSV-1 check");
}

}  // namespace core::layout_parts
