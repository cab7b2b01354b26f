// The income-tax print rows (forma_3.DBF) and the prints made from them.
#include "platform/report/qt/pdf_export.h"
#include "reportout/PerOtch.h"
#include "tax/NdflPrint.h"
#include "tax/NdflPrintRows.h"
#include "tax/Print.h"
#include "tax_fixture.h"

namespace {

using taxtest::TaxFixture;
using testsupport::Row;
using Table = std::vector<std::vector<std::string>>;
namespace fs = std::filesystem;

TEST(NdflPrintTemplate, ByKindAndYear) {
  struct Case {
    int kind, year;
    const char* name;
  } cases[] = {
      {0, 2014, "forma_3.frf"},  {4, 2014, "forma_3.frf"},   {0, 2016, "frm2015.frf"}, {4, 2016, "frm2015.frf"},
      {0, 2017, "frm2017.frf"},  {0, 2019, "frm2018.frf"},   {4, 2019, "frm20181.frf"}, {0, 2023, "frm2021.frf"},
      {4, 2023, "frm20211.frf"}, {0, 2024, "frm2024.frf"},   {4, 2030, "frm20241.frf"}, {1, 2024, "reestr1.frf"},
      {2, 2010, "prndfl.frf"},   {3, 2022, "ndfl_6.frf"},
  };
  for (const Case& c : cases) EXPECT_EQ(tax::NdflPrintTemplate(c.kind, c.year), c.name) << c.kind << " " << c.year;
}

TEST(NdflAttribute, TransferChoiceAndReorganisationAfter2016) {
  EXPECT_EQ(tax::NdflAttributeOf(0, 0, 2024), 1);
  EXPECT_EQ(tax::NdflAttributeOf(1, 0, 2024), 2);
  EXPECT_EQ(tax::NdflAttributeOf(1, 1, 2017), 3);
  EXPECT_EQ(tax::NdflAttributeOf(1, 1, 2016), 2);
}

class NdflPrint : public TaxFixture {
 protected:
  void Open(int year, std::vector<Row> accounts, std::vector<Row> income, std::vector<Row> deductions = {},
            std::vector<Row> notices = {}) {
    WriteCard();
    InstallTemplates();
    WriteTable(YearFolder(year), "sps_ls.dbf", accounts);
    WriteTable(YearFolder(year), "NAL_SUM.DBF", income);
    WriteTable(YearFolder(year), "SPS_VCH.DBF", deductions);
    if (year >= 2015) WriteTable(YearFolder(year), "doc_vch.DBF", notices);
    StartYear(year);
  }
  // Runs a print kind with the dialog's answers and returns the print rows as they stood
  // when the report was shown (empty when nothing was shown).
  Table Print(int kind, const std::vector<std::string>& fields,
              std::vector<std::pair<std::string, std::string>> dialog = {{"CSpinEdit1.Value", "5"}}) {
    Table rows;
    report::SetPreviewHandler([&](const report::PreparedReport&) { rows = Rows(*Spisok_ls->IndsTable, fields); });
    H().QueueDialog("PeriodOtchNdfl", vcl::DialogAnswer::Ok(std::move(dialog)));
    tax::PrintNdflReport(*Spisok_ls, kind);
    report::SetPreviewHandler(nullptr);
    return rows;
  }
  static Row Person(const std::string& fam, const std::string& tn, double ident, Row more = {}) {
    Row r = Account(fam, tn, ident, {{"PRIZ", true}, {"REZ", true}});
    for (auto& [k, v] : more) r[k] = v;
    return r;
  }
};

TEST_F(NdflPrint, RowsSlotsAndNumbersOfEachPersonAndGroup) {
  Open(2024,
       {Person("ИВАНОВ", "      2", 0.01, {{"GRAGD", 0.0}, {"PD_NAL1", 390.0}, {"ADR_REG", std::string("643,77,,МОСКВА Г,,ТВЕРСКАЯ УЛ,7,2,15")}}),
        Person("ПЕТРОВ", "      3", 0.02), Person("АНДРЕЕВ", "      1", 0.03,
                                                {{"REZ", false}, {"GRAGD", 860.0}, {"ADR_IN", std::string("Ташкент, ул. Навои, 1")}}),
        Person("НЕВЫДЕЛЕН", "      4", 0.04, {{"PRIZ", false}})},
       {Income(0.01, 0, 1, "2000", 1000), Income(0.01, 0, 2, "2000", 1000), Income(0.01, 0, 3, "2002", 1000, 0, ""),
        Income(0.01, 2, 4, "1010", 500), Income(0.03, 0, 1, "2000", 700), Income(0.04, 0, 1, "2000", 1)});
  const std::string index = Acc().IndexName();
  Table rows = Print(0, {"FAM", "NOM_POZ", "NOM_NDFL", "PR", "PROC", "DOX", "MES1", "KOD_DOX1", "MES2", "KOD_DOX2",
                         "KOD_STATE", "KOD_STATE1", "ADR_IN", "TOWN", "STREET", "FLAT", "NALOG"});
  ASSERT_EQ(Previews().size(), 1u);
  EXPECT_EQ(Previews()[0].templateName, "frm2024.frf");
  EXPECT_EQ(rows, (Table{
                      {"АНДРЕЕВ", "5", "5", "0", "13.00", "700.00", "1", "2000", "", "", "860", "860",
                       "Ташкент, ул. Навои, 1", "", "", "", "0.00"},
                      {"ИВАНОВ", "6", "6", "0", "13.00", "3000.00", "1", "2000", "2", "2000", "643", "0", "", "МОСКВА Г",
                       "ТВЕРСКАЯ УЛ", "15", "390.00"},
                      {"ИВАНОВ", "6", "6", "0", "13.00", "3000.00", "3", "2002", "", "", "643", "0", "", "МОСКВА Г",
                       "ТВЕРСКАЯ УЛ", "15", "390.00"},
                      {"ИВАНОВ", "7", "6", "2", "13.00", "500.00", "4", "1010", "", "", "643", "0", "", "МОСКВА Г",
                       "ТВЕРСКАЯ УЛ", "15", "0.00"},
                  }));
  EXPECT_EQ(DocumentCounter, 7);
  EXPECT_EQ(PrintCertificateNumber, 6);
  // Afterwards the print table is empty and the account list keeps its order.
  EXPECT_TRUE(FileRows(Dir() / "report", "forma_3.DBF", {"FAM"}).empty());
  EXPECT_EQ(Acc().IndexName(), index);
}

TEST_F(NdflPrint, DeductionsAboveTheIncomeAndOnlyTwelveListed) {
  std::vector<Row> deductions;
  for (int i = 1; i <= 13; ++i) deductions.push_back(Deduction(0.01, tx::Format("%i", 100 + i), 100));
  deductions.push_back(Deduction(0.01, "311", 50));
  Open(2024, {Person("ИВАНОВ", "      1", 0.01)}, {Income(0.01, 0, 1, "2000", 1000), Income(0.01, 1, 1, "2000", 10)},
       deductions);
  Table rows = Print(0, {"PR", "DOX", "OBDX", "VCH", "VCHS", "KOD1", "S_V12", "KOD12"});
  EXPECT_EQ(rows, (Table{{"0", "1000.00", "0.00", "1000.00", "0.00", "101", "100.00", "112"},
                         {"1", "10.00", "10.00", "0.00", "0.00", "", "", ""}}));
}

TEST_F(NdflPrint, RatesKbkAndMonthlyTaxMark) {
  Open(2024, {Person("ИВАНОВ", "      1", 0.01)},
       {Income(0.01, 0, 1, "2000", 100), Income(0.01, 4, 1, "1010", 100), Income(0.01, 5, 1, "1010", 100)});
  Spisok_ls->MonthlyNdfl = 1;
  Spisok_ls->Kbk = "18210102010011000110";
  Table rows = Print(2, {"PR", "PROC", "KBK", "PRNAL"});
  EXPECT_EQ(Previews().back().templateName, "prndfl.frf");
  EXPECT_EQ(rows, (Table{{"0", "13.00", "18210102010011000110", "False"},
                         {"4", "15.00", "18210102080011000110", "True"},
                         // From 2023 the 15 % dividends' code of the file.
                         {"5", "15.00", "18210102140011000110", "True"}}));
}

// With monthly income tax a rate other than 13 states the tax stored for it, and while none
// is stored (nothing withheld yet) the tax of its rows, as the window and the files do: a
// prize's 35 % is never printed as 0.
TEST_F(NdflPrint, MonthlyTaxNotYetWithheldIsStatedAsComputed) {
  Open(2024, {Person("ИВАНОВ", "      1", 0.01)}, {Income(0.01, 0, 1, "2000", 1000), Income(0.01, 1, 3, "2740", 5000)});
  Spisok_ls->MonthlyNdfl = 1;
  Table rows = Print(0, {"PR", "PROC", "PRNAL", "NAL_ISCH"});
  EXPECT_EQ(rows, (Table{{"0", "13.00", "False", "130.00"}, {"1", "35.00", "True", "1750.00"}}));
}

TEST_F(NdflPrint, NonResidentOf2010PaysThirtyAndIsMarkedMonthly) {
  for (int year : {2010, 2011}) {
    SCOPED_TRACE(year);
    Open(year, {Person("ИВАНОВ", "      1", 0.01, {{"REZ", false}})}, {Income(0.01, 0, 1, "2000", 100)});
    Spisok_ls->MonthlyNdfl = 1;
    Table rows = Print(0, {"PROC", "PRNAL", "REZID"});
    EXPECT_EQ(Previews().back().templateName, "forma_3.frf");
    EXPECT_EQ(rows, (Table{{year == 2010 ? "30.00" : "13.00", year == 2010 ? "True" : "False", "0"}}));
    CloseProgram();
  }
}

TEST_F(NdflPrint, AssignedCertificateNumbersWhenAsked) {
  Open(2024, {Person("ИВАНОВ", "      1", 0.01, {{"PZ_NDFL", 41.0}}), Person("ПЕТРОВ", "      2", 0.02, {{"PZ_NDFL", 7.0}})},
       {Income(0.01, 0, 1, "2000", 100), Income(0.02, 0, 1, "2000", 100)});
  Table rows = Print(4, {"NOM_NDFL", "NOM_POZ"}, {{"CSpinEdit1.Value", "5"}, {"CheckBox1.Checked", "True"}});
  EXPECT_EQ(Previews().back().templateName, "frm20241.frf");
  EXPECT_EQ(rows, (Table{{"41", "5"}, {"7", "6"}}));
}

TEST_F(NdflPrint, PageTwoOf6NdflIsOrderedByRateThenBlock) {
  Open(2024, {Person("АНДРЕЕВ", "      1", 0.01), Person("БОРИСОВ", "      2", 0.02)},
       {Income(0.01, 3, 1, "2000", 100), Income(0.01, 0, 1, "2000", 100), Income(0.02, 0, 1, "2000", 100)});
  Table rows = Print(3, {"FAM", "PROC", "NOM_POZ"}, {{"CSpinEdit1.Value", "1"}});
  EXPECT_EQ(Previews().back().templateName, "ndfl_6.frf");
  EXPECT_EQ(rows, (Table{{"АНДРЕЕВ", "13.00", "1"}, {"БОРИСОВ", "13.00", "3"}, {"АНДРЕЕВ", "30.00", "2"}}));
}

TEST_F(NdflPrint, NoticesOfTheYear) {
  Open(2016, {Person("ИВАНОВ", "      1", 0.01, {{"AVANS_PL1", 1200.0}})},
       {Income(0.01, 0, 1, "2000", 100000), Income(0.01, 1, 1, "2000", 10)},
       {Deduction(0.01, "311", 1000)},
       {Notice(0.01, 0, "И-1", D(2016, 2, 3), "7701"), Notice(0.01, 1, "С-1", D(2016, 3, 4), "7702"),
        Notice(0.01, 1, "  ", D(2016, 3, 5), "7702"), Notice(0.01, 1, "С-2", D(2016, 3, 6), "7703"),
        Notice(0.01, 2, "А-1", D(2016, 1, 9), "7704")});
  Table rows = Print(0, {"PR", "NAL_IN", "NM_UV1", "KD_UV1", "NM_UV", "DT_UV", "NM_UV2", "NM_UV3", "KD_UV3", "NM_UV4"});
  EXPECT_EQ(Previews().back().templateName, "frm2015.frf");
  EXPECT_EQ(rows, (Table{{"0", "1200.00", "А-1", "7704", "И-1", "03.02.2016", "С-1", "С-2", "7703", ""},
                         {"1", "", "", "", "", "", "С-1", "С-2", "7703", ""}}));
}

// The fixed advance payments are printed as far as the certificate files credit them, in
// every print of the rows: 60 000 paid cover the 39 000 of the 13 % group and the 3 000 of
// the 30 % group, not 60 000 in each.
TEST_F(NdflPrint, AdvancePaymentsUpToTheTaxTheyCover) {
  Open(2024, {Person("РАХИМОВ", "      1", 0.01, {{"AVANS_PL1", 60000.0}, {"TP_NDFL", 5.0}, {"GRAGD", 860.0}})},
       {Income(0.01, 0, 1, "2000", 300000), Income(0.01, 3, 1, "2000", 10000)});
  for (const int kind : {0, 1, 2, 3, 4}) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(Print(kind, {"PR", "NAL_IN"}), (Table{{"0", "39000.00"}, {"3", "3000.00"}}));
  }
}

TEST_F(NdflPrint, CancelOrNothingToPrintShowsNothing) {
  Open(2024, {Person("ИВАНОВ", "      1", 0.01)}, {});
  H().QueueDialog("PeriodOtchNdfl", vcl::DialogAnswer::Cancel());
  MainWindow->MainMenu1->FindItem("Отчеты/НДФЛ/Проверка")->UserClick();
  Print(1, {"FAM"});
  EXPECT_TRUE(Previews().empty());
  EXPECT_TRUE(report::ErrorLog().empty());
}

TEST_F(NdflPrint, EveryCertificateTemplatePrints) {
  Open(2024,
       {Person("ИВАНОВ", "      1", 0.01,
               {{"IMA", std::string("ИВАН")}, {"OTCH", std::string("ИВАНОВИЧ")}, {"INN", std::string("771234567859")},
                {"DAT_BORN", D(1980, 5, 17)}, {"TYPE_DOC", std::string("21")}, {"SERIA", std::string("45 10")},
                {"NOMER", std::string("123456")}, {"PD_NAL1", 1118.0}, {"VZ_NAL1", 1118.0}})},
       {Income(0.01, 0, 1, "2000", 4300), Income(0.01, 0, 2, "2000", 4300), Income(0.01, 0, 3, "2012", 1000, 0, ""),
        Income(0.01, 0, 3, "2760", 5000, 4000, "503")},
       {Deduction(0.01, "126", 1400)});
  for (const char* name : {"forma_3.frf", "frm2015.frf", "frm2017.frf", "frm2018.frf", "frm20181.frf", "frm2021.frf",
                           "frm20211.frf", "frm2024.frf", "frm20241.frf", "reestr1.frf", "prndfl.frf", "ndfl_6.frf"}) {
    SCOPED_TRACE(name);
    report::ClearErrorLog();
    tax::OpenPrintTable(*Spisok_ls->IndsTable, "forma_3.DBF");
    DocumentCounter = PrintCertificateNumber = 0;
    Acc().First();
    tax::FillNdflPrintRows(*Spisok_ls);
    Spisok_ls->IndsTable->Post();
    Spisok_ls->IndsTable->First();
    EXPECT_TRUE(tax::ShowTemplate(*Spisok_ls, name));
    EXPECT_TRUE(report::ErrorLog().empty()) << (report::ErrorLog().empty() ? "" : report::ErrorLog().back());
    EXPECT_TRUE(Spisok_ls->frReport1.Warnings().empty()) << Spisok_ls->frReport1.Warnings().front();
    // The pages, for a reader to look at.
    const fs::path pdf = fs::path(TX_BINARY_DIR) / "test-artifacts" / "tax" / (fs::path(name).stem().string() + ".pdf");
    fs::create_directories(pdf.parent_path());
    report::qt::ExportPdf(Spisok_ls->frReport1.Prepared(), pdf);
    tax::ClosePrintTable(*Spisok_ls->IndsTable);
  }
}

}  // namespace
