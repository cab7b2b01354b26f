// Layouts of the in-memory tables of the forms. They have no file; the name is the
// component's. Whole numbers are 32-bit integers, money and other real values doubles.
#include "core/layouts.h"

namespace core::layout_parts {

using namespace fields;

namespace {

dbf::FieldDef Real(std::string name) { return {std::move(name), dbf::FieldType::Double, 8, 0}; }

void Add(std::vector<TableLayout>& out, std::string name, Fields f, std::string purpose) {
  out.push_back(TableLayout{std::move(name), TablePlace::Memory, tx::CodePage::Cp866,
                            std::move(f), std::move(purpose)});
}

// Service columns of a print row of the correction and quarterly forms, as text.
Fields ServiceTextColumns() {
  return {C("TER_US", 3), C("WORK", 8),   C("POZ_SPS", 20), C("OSN_ST", 7),
          C("S_PAR1", 5), C("S_PAR2", 2), C("S_PAR3", 9),   C("OSN_VS", 8),
          C("V_PAR1", 5), C("V_PAR2", 4), C("V_PAR3", 10)};
}

}  // namespace

void AddMemoryLayouts(std::vector<TableLayout>& out) {
  // Service editors and the labour book.
  Add(out, "StagGos",
      {I("POZ"), D("DATA_N"), D("DATA_E"), C("TERR_USL", 5), C("OS_USL", 8), C("OSN_STAG", 7),
       I("STAG1"), I("STAG2"), C("STAG3", 10), C("OSN_VSL", 8), I("VSL1"), I("VSL2"),
       C("POZ_SPS", 20), I("VSL3")},
      "service period of the account being rebuilt for a state or municipal employee");
  Add(out, "UnitTable", {C("TN", 8), C("FAM", 40), C("IMA", 40), C("OTCH", 40)},
      "account carrying the insurance number of a merge");
  Add(out, "TrdKng",
      {I("VID"),          L("PR_SOV"),       C("SVED", 50),      C("DOLG", 80),
       C("PODR", 8),      C("UVOL", 100),    D("DN"),            D("DK"),
       C("DOKUM", 80),    D("DATA_D"),       C("N_DOC", 30),     C("S_DOC", 30),
       C("DOK_UV", 50),   C("ST_UVOL", 10),  C("PN_UVOL", 10),   C("PD_UVOL", 10),
       C("CH_UVOL", 20),  C("STAT", 20),     C("PUNKT", 20),     C("VID_WORK", 200),
       C("KD_FNK", 10),   L("PR"),           L("OTM"),           C("SEVER", 10),
       C("OKZ", 10),      I("DLIT")},
      "labour-book event of one person");
  Add(out, "StatData", {C("STAT", 20), C("PUNKT", 20), C("UVOL", 100)},
      "dismissal reason: article, clause and text");
  Add(out, "OdvData",
      {I("POZ"), C("PODR", 100), C("PROF", 100), Real("SHTAT"), I("FACT"), C("NAME", 100),
       C("DOC", 100)},
      "ground of preferential work: subdivision and post");
  Add(out, "DataOs", {I("POZ"), C("KOD", 20), C("POZ_SPS", 40), C("KODOUT", 10)},
      "special-conditions code of a ground of preferential work");

  // Print sources of the correction and quarterly forms, rows matched by POZ.
  Add(out, "SumVznData",
      Join({{I("POZ"), C("KAT", 4), C("NM_STR", 10), Real("NS_BS"), Real("SUM"), Real("SUMP"),
             Real("NN")},
            Numbered(Real("NS"), 1, 3), Numbered(Real("SUM"), 1, 3),
            Numbered(Real("SUMP"), 1, 3), Numbered(Real("NN"), 1, 3)}),
      "sums of one person in one category group or corrected month");
  Add(out, "KorrData",
      {I("POZ"), I("YEAR"), I("KVART"), Real("OPS"), Real("STR"), Real("NAK")},
      "correction of an earlier period of one person");
  Add(out, "DopVznData",
      Join({{I("POZ"), C("MNTH", 4), C("KAT", 5), C("NM_STR", 10), Real("DP1"), Real("DP2")},
            Numbered(Real("DP1"), 1, 3), Numbered(Real("DP2"), 1, 3)}),
      "additional-tariff sums of one person in one class");
  Add(out, "StgReport", Join({{I("POZ"), C("DATE_N", 10), C("DATE_E", 10)}, ServiceTextColumns()}),
      "service period or preferential item of one person, as printed");

  // Report output.
  // TIME is shown as "hh:mm"; FOLDER is the archive folder the row was read from, so that
  // two reports of one minute stay apart.
  Add(out, "OldOtch",
      {D("DATA"), C("TIME", 5), C("OKTMO", 11), C("KPP", 9), C("N_NAL", 4), C("FOLDER", 80)},
      "earlier created report: when, for which subdivision, and its archive folder");
  Add(out, "InsertData", {C("NAME", 50), I("POZ"), D("DATA")}, "saved selection of accounts");
  Add(out, "InsTable", {C("TN", 8)}, "personnel number of an account of a list");
  Add(out, "TAbleArx", {D("DATA")}, "date of a year archive");

  // Income tax.
  Add(out, "DivData",
      {I("MES"), C("DOXOD", 4), Real("SUM_DOX"), C("SKIDKA", 3), Real("SUM_SKD")},
      "dividend income entry of one person");
}

}  // namespace core::layout_parts
