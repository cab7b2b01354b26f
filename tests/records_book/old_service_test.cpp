// Service before 2002: the old service mode of the service tables, the employer list with its
// numbering, and the totals computed from the employers' periods.
#include <gtest/gtest.h>

#include <map>

#include "core/program_state.h"
#include "core/tables.h"
#include "book_fixture.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "records/FrmStg.h"
#include "records/ItogStag.h"
#include "records/LgotStg.h"
#include "records/OrgForm.h"

namespace {

namespace fs = std::filesystem;
using booktest::D;
using records::ServiceLength;
using testsupport::Row;
using vcl::DialogAnswer;

const double A = 0.01, B = 0.02, C = 0.03;

Row Employer(double ident, int poz, const std::string& name, const std::string& work = "РАБОТА", int periods = 1) {
  return {{"IDENT", ident}, {"POZ", double(poz)}, {"NAME", name}, {"VD_WORK", work}, {"CN_STG", double(periods)}};
}

Row Period(double ident, int employer, int poz, tx::Date start, tx::Date end, Row more = {}) {
  Row r{{"IDENT", ident}, {"IDENT_PDR", double(employer)}, {"POZ", double(poz)}, {"DATA_N", start}, {"DATA_E", end}};
  for (auto& [k, v] : more) r[k] = v;
  return r;
}

Row Item(double ident, int employer, int period, const std::string& work) {
  return {{"IDENT", ident}, {"IDENT_PDR", double(employer)}, {"IDENT_STG", double(period)}, {"POZ", 1.0},
          {"USL_WORK", work}};
}

class OldService : public booktest::BookFixture {
 protected:
  fs::path Old() { return YearFolder(2022) / "OLD"; }

  void Open(std::vector<Row> employers, std::vector<Row> periods = {}, std::vector<Row> items = {}) {
    WriteTable(YearFolder(2022), "sps_ls.dbf",
               {Account("ИВАНОВ", "      1", A, {{"IMA", std::string("ИВАН")}, {"OTCH", std::string("ИВАНОВИЧ")},
                                                {"CN_PR", 5.0}}),
                Account("ПЕТРОВ", "      2", B), Account("СИДОРОВ", "      3", C)});
    WriteTable(Old(), "old_org.dbf", employers);
    WriteTable(Old(), "old_stg.dbf", periods);
    WriteTable(Old(), "old_lgot.dbf", items);
    for (const char* t : {"old_terr.dbf", "old_work.dbf", "old_vsl.dbf"}) WriteTable(Old(), t, {});
    StartYear(2022);
    GoToAccount(A);
  }
  dbf::Table& Org() { return *OrgForm->PodrTable; }
  dbf::Table& Stag() { return *FrmStg->AdsStag; }

  // Work code of each live period (or item) of account A in an OLD file -> its employer.
  std::map<std::string, int> Owners(const char* file, const char* codeField) {
    dbf::Table t("check");
    core::PointAt(t, Old(), file);
    t.Open();
    std::map<std::string, int> out;
    for (t.First(); !t.Eof(); t.Next())
      if (t.FieldByName("IDENT").AsFloat() == A)
        out[t.FieldByName(codeField).AsString()] = t.FieldByName("IDENT_PDR").AsInteger();
    return out;
  }
  std::vector<std::string> Employers() {
    std::vector<std::string> out;
    for (Org().First(); !Org().Eof(); Org().Next())
      out.push_back(std::to_string(Org().FieldByName("POZ").AsInteger()) + " " + Org().FieldByName("NAME").AsString());
    return out;
  }
  std::vector<std::string> ShownPeriods() {
    std::vector<std::string> out;
    for (Stag().First(); !Stag().Eof(); Stag().Next()) out.push_back(Stag().FieldByName("OS_USL").AsString());
    return out;
  }
};

TEST(ServiceLengthTest, DifferencesSumsAndNormalization) {
  EXPECT_EQ(records::DateDifference(D(1990, 3, 1), D(1995, 6, 15)), (ServiceLength{5, 3, 14}));
  ServiceLength l = records::DateDifference(D(1990, 3, 15), D(1991, 1, 10));
  EXPECT_EQ(l, (ServiceLength{1, -2, -5}));
  records::NormalizeServiceLength(l);
  EXPECT_EQ(l, (ServiceLength{0, 9, 25}));
  // Counted with both the first and the last day.
  EXPECT_EQ(records::PeriodLength(D(1990, 3, 1), D(1995, 6, 15)), (ServiceLength{5, 3, 15}));
  EXPECT_EQ(records::PeriodLength(D(1990, 1, 1), D(1990, 12, 31)), (ServiceLength{1, 0, 0}));
  EXPECT_EQ(records::PeriodLength(D(1991, 1, 1), D(1991, 6, 30)), (ServiceLength{0, 6, 0}));
  // The days of the first and the last month as the calendar has them, a period ending on the
  // 31st or in February too.
  EXPECT_EQ(records::PeriodLength(D(1992, 1, 2), D(1992, 1, 31)), (ServiceLength{0, 0, 30}));
  EXPECT_EQ(records::PeriodLength(D(1985, 8, 15), D(1991, 12, 31)), (ServiceLength{6, 4, 17}));
  EXPECT_EQ(records::PeriodLength(D(1991, 2, 10), D(1991, 2, 28)), (ServiceLength{0, 0, 19}));
  EXPECT_EQ(records::PeriodLength(D(1991, 2, 1), D(1991, 2, 28)), (ServiceLength{0, 1, 0}));
  EXPECT_EQ(records::PeriodLength(D(1990, 11, 20), D(1991, 3, 5)), (ServiceLength{0, 3, 16}));

  struct Case {
    ServiceLength in, out;
  };
  const Case cases[] = {
      {{0, 16, 59}, {1, 5, 29}}, {{0, 0, 30}, {0, 1, 0}},   {{2, -1, -31}, {1, 9, 29}},
      {{0, 0, -30}, {-1, 11, 0}}, {{1, -12, 0}, {0, 0, 0}},  {{0, 11, 29}, {0, 11, 29}},
  };
  for (const Case& c : cases) {
    ServiceLength x = c.in;
    records::NormalizeServiceLength(x);
    EXPECT_EQ(x, c.out) << c.in.years << " " << c.in.months << " " << c.in.days;
  }
}

TEST_F(OldService, ModeSwitchesTheServiceTablesAndFollowsAccountAndEmployer) {
  Open({Employer(A, 1, "Завод"), Employer(A, 2, "Фабрика", "РАБОТА", 2), Employer(B, 1, "Трест")},
       {Period(A, 1, 1, D(1990, 1, 1), D(1990, 12, 31), {{"OS_USL", std::string("A1")}}),
        Period(A, 2, 1, D(1995, 1, 1), D(1995, 12, 31), {{"OS_USL", std::string("A2-1")}}),
        Period(A, 2, 2, D(1993, 1, 1), D(1994, 12, 31), {{"OS_USL", std::string("A2-2")}}),
        Period(B, 1, 1, D(1980, 1, 1), D(1985, 12, 31), {{"OS_USL", std::string("B1")}})},
       {Item(A, 2, 2, "27-9")});
  Stag().SetIndexName("dt_stg1");
  OrgForm->EnterOldServiceMode(0);
  EXPECT_EQ(Spisok_ls->OldServiceMode, 1);
  EXPECT_TRUE(tx::EqualsNoCase(Stag().TableName(), "OLD_STG.dbf"));
  EXPECT_TRUE(tx::EqualsNoCase(LgotStg->LgotTable->TableName(), "OLD_LGOT.dbf"));
  EXPECT_TRUE(tx::EqualsNoCase(Stag().IndexName(), "old_stg"));
  EXPECT_EQ(Employers(), (std::vector<std::string>{"1 Завод", "2 Фабрика"}));
  Org().First();
  EXPECT_EQ(ShownPeriods(), (std::vector<std::string>{"A1"}));
  Org().Next();
  EXPECT_EQ(ShownPeriods(), (std::vector<std::string>{"A2-1", "A2-2"}));  // by number
  EXPECT_EQ(FrmStg->PeriodCount(), 2);
  Stag().Last();
  EXPECT_EQ(LgotStg->LgotTable->RecordCount(), 1);

  // Another account: its employers and the periods of its first one.
  GoToAccount(B);
  EXPECT_EQ(Employers(), (std::vector<std::string>{"1 Трест"}));
  Org().First();
  EXPECT_EQ(ShownPeriods(), (std::vector<std::string>{"B1"}));

  OrgForm->LeaveOldServiceMode();
  EXPECT_EQ(Spisok_ls->OldServiceMode, 0);
  EXPECT_FALSE(Org().Active());
  EXPECT_TRUE(tx::EqualsNoCase(Stag().TableName(), "SPS_STG.DBF"));
  EXPECT_TRUE(tx::EqualsNoCase(Stag().IndexName(), "sps_stg"));
  EXPECT_TRUE(tx::EqualsNoCase(LgotStg->LgotTable->IndexName(), "sps_lgot"));
  EXPECT_EQ(Stag().Filter(), core::IdentFilter(B));

  // The annual form takes the periods by start date.
  GoToAccount(A);
  OrgForm->EnterOldServiceMode(1);
  Org().Last();
  EXPECT_EQ(ShownPeriods(), (std::vector<std::string>{"A2-2", "A2-1"}));
  OrgForm->LeaveOldServiceMode();
}

TEST_F(OldService, OpeningTheListSetsTheEmployerCount) {
  Open({Employer(A, 1, "Завод"), Employer(A, 2, "Фабрика"), Employer(A, 3, "Трест")});
  OrgForm->EnterOldServiceMode(0);
  H().QueueDialog("OrgForm", DialogAnswer::Click("N7"));
  OrgForm->ShowModal();
  EXPECT_EQ(OrgForm->Caption(), "Cписок организаций: ИВАНОВ  ИВАН  ИВАНОВИЧ");
  EXPECT_EQ(Accounts().FieldByName("CN_PR").AsInteger(), 3);

  // An account without employers gets its first one.
  GoToAccount(C);
  H().QueueDialog("OrgForm", DialogAnswer::Click("N7"));
  OrgForm->ShowModal();
  EXPECT_EQ(Employers(), (std::vector<std::string>{"1 "}));
  EXPECT_EQ(Accounts().FieldByName("CN_PR").AsInteger(), 1);
  Org().First();
  EXPECT_EQ(Org().FieldByName("CN_STG").AsInteger(), 0);
  OrgForm->LeaveOldServiceMode();
}

class Numbering : public OldService {
 protected:
  void SetUp() override {
    OldService::SetUp();
    Open({Employer(A, 1, "Первая"), Employer(A, 2, "Вторая", "РАБОТА", 2), Employer(A, 3, "Третья"),
          Employer(B, 2, "Чужая")},
         {Period(A, 1, 1, D(1980, 1, 1), D(1980, 12, 31), {{"OS_USL", std::string("P1")}}),
          Period(A, 2, 1, D(1981, 1, 1), D(1981, 12, 31), {{"OS_USL", std::string("P2a")}}),
          Period(A, 2, 2, D(1982, 1, 1), D(1982, 12, 31), {{"OS_USL", std::string("P2b")}}),
          Period(A, 3, 1, D(1983, 1, 1), D(1983, 12, 31), {{"OS_USL", std::string("P3")}}),
          Period(B, 2, 1, D(1983, 1, 1), D(1983, 12, 31), {{"OS_USL", std::string("B2")}})},
         {Item(A, 1, 1, "I1"), Item(A, 2, 2, "I2"), Item(A, 3, 1, "I3"), Item(B, 2, 1, "IB")});
    Accounts().Edit();
    Accounts().FieldByName("CN_PR").SetAsInteger(3);
    Accounts().Post();
    OrgForm->EnterOldServiceMode(0);
    ASSERT_TRUE(Org().Locate("POZ", {2.0}));
  }
};

TEST_F(Numbering, InsertingMovesTheFollowingEmployersWithTheirService) {
  OrgForm->N2Click();
  // The new employer is current and has no periods.
  EXPECT_EQ(Org().FieldByName("POZ").AsInteger(), 2);
  EXPECT_TRUE(ShownPeriods().empty());
  EXPECT_EQ(Employers(), (std::vector<std::string>{"1 Первая", "2 ", "3 Вторая", "4 Третья"}));
  EXPECT_EQ(Owners("old_stg.dbf", "OS_USL"),
            (std::map<std::string, int>{{"P1", 1}, {"P2a", 3}, {"P2b", 3}, {"P3", 4}}));
  EXPECT_EQ(Owners("old_lgot.dbf", "USL_WORK"), (std::map<std::string, int>{{"I1", 1}, {"I2", 3}, {"I3", 4}}));
  EXPECT_EQ(Accounts().FieldByName("CN_PR").AsInteger(), 4);
  // Another account's employer 2 is not touched.
  GoToAccount(B);
  EXPECT_EQ(Employers(), (std::vector<std::string>{"2 Чужая"}));
  OrgForm->LeaveOldServiceMode();
}

TEST_F(Numbering, DeletingTakesTheServiceAndClosesTheGap) {
  OrgForm->N3Click();
  EXPECT_EQ(Employers(), (std::vector<std::string>{"1 Первая", "2 Третья"}));
  EXPECT_EQ(Owners("old_stg.dbf", "OS_USL"), (std::map<std::string, int>{{"P1", 1}, {"P3", 2}}));
  EXPECT_EQ(Owners("old_lgot.dbf", "USL_WORK"), (std::map<std::string, int>{{"I1", 1}, {"I3", 2}}));
  EXPECT_EQ(Accounts().FieldByName("CN_PR").AsInteger(), 2);
  // The deleted rows are packed away; the other account keeps its own.
  dbf::Table t("check");
  core::PointAt(t, Old(), "old_stg.dbf");
  t.SetShowDeleted(true);
  t.Open();
  EXPECT_EQ(t.PhysicalRecordCount(), 3);
  t.Close();
  // The employer after the deleted one is current, with its periods.
  EXPECT_EQ(Org().FieldByName("NAME").AsString(), "Третья");
  EXPECT_EQ(ShownPeriods(), (std::vector<std::string>{"P3"}));
  GoToAccount(B);
  EXPECT_EQ(Employers(), (std::vector<std::string>{"2 Чужая"}));

  // An account without employers: nothing to delete, nothing changes.
  GoToAccount(C);
  OrgForm->N3Click();
  EXPECT_TRUE(Employers().empty());
  EXPECT_EQ(Accounts().FieldByName("CN_PR").AsInteger(), 0);
  EXPECT_TRUE(H().Boxes().empty());
  OrgForm->LeaveOldServiceMode();
}

// "Стаж" of the list: the period editor on the current employer's periods, by number.
TEST_F(Numbering, ServiceCommandEditsTheEmployersPeriods) {
  H().QueueDialog("FrmStg", DialogAnswer::Ok());
  H().QueueDialog("OrgForm", DialogAnswer::Click("N4", {{"DBGridEh1.Row", "1"}}));
  H().QueueDialog("OrgForm", DialogAnswer::Click("N7"));
  OrgForm->ShowModal();
  EXPECT_EQ(FrmStg->DBGridEh1->RowCount(), 2);
  EXPECT_EQ(FrmStg->DBGridEh1->CellText(0, 3), "P2a");
  EXPECT_TRUE(FrmStg->DBEdit7->Visible());  // the post, kept for old service only
  EXPECT_TRUE(H().Boxes().empty());
  OrgForm->LeaveOldServiceMode();
}

class Totals : public OldService {
 protected:
  struct Code {
    int poz;
    std::string kod;
    ServiceLength length;
    double rk;
    friend bool operator==(const Code&, const Code&) = default;
  };
  // The totals rows of the current account in one table, in their order.
  std::vector<Code> Rows(dbf::Table& t) {
    std::vector<Code> out;
    for (t.First(); !t.Eof(); t.Next()) {
      out.push_back({t.FieldByName("POZ").AsInteger(), t.FieldByName("KOD").AsString(),
                     {t.FieldByName("YEAR").AsInteger(), t.FieldByName("MONTH").AsInteger(), t.FieldByName("DAY").AsInteger()},
                     t.FindField("RK") ? t.FieldByName("RK").AsFloat() : 0.0});
    }
    return out;
  }
  ServiceLength General() {
    return {Accounts().FieldByName("YEAR").AsInteger(), Accounts().FieldByName("MONTH").AsInteger(),
            Accounts().FieldByName("DAY").AsInteger()};
  }
  void SetUp() override {
    OldService::SetUp();
    Open({Employer(A, 1, "Завод"), Employer(A, 2, "Институт", "ДВСТО"), Employer(A, 3, "Рудник", "РАБОТА", 2),
          Employer(B, 1, "Трест"), Employer(C, 1, "Артель")},
         {Period(A, 1, 1, D(1990, 3, 1), D(1995, 6, 15),
                 {{"TERR_USL", std::string("РКС")}, {"RK", 1.5}, {"OS_USL", std::string("27-1")}}),
          Period(A, 2, 1, D(1985, 9, 1), D(1990, 6, 30), {{"TERR_USL", std::string("МКС")}}),
          // A stated length counts for the long-service ground УВД, not for СЕВ26.
          Period(A, 3, 1, D(1995, 7, 1), D(1998, 12, 31),
                 {{"OS_USL", std::string("СЕВ26")}, {"OSN_VSL", std::string("УВД")}, {"STAG0", 2.0}}),
          Period(A, 3, 2, D(1999, 1, 1), D(2001, 12, 31),
                 {{"TERR_USL", std::string("РКС")}, {"RK", 1.7}, {"OS_USL", std::string("27-1")},
                  {"OSN_VSL", std::string("Х")}, {"STAG0", 1.0}}),
          Period(B, 1, 1, D(1980, 1, 1), D(1984, 12, 31)),
          Period(C, 1, 1, D(1980, 1, 1), tx::Date())});
    OrgForm->EnterOldServiceMode(0);
  }
};

TEST_F(Totals, GeneralAndCodeTotals) {
  struct Case {
    int study;
    ServiceLength general;
    std::vector<Code> terr;
  };
  // The general total counts every period through its last day: (5,3,15) + (3,6,0) + (3,0,0).
  // The code totals take the plain differences of the dates and get no added day: РКС is
  // (5,3,14) + (2,11,30) = (8,3,14), not (8,3,15).
  const Case cases[] = {
      {0, {11, 9, 15}, {{1, "РКС", {8, 3, 14}, 1.7}}},
      // and the study, (4,10,0) in the general total and (4,9,29) under its own code
      {1, {16, 7, 15}, {{1, "РКС", {8, 3, 14}, 1.7}, {2, "МКС", {4, 9, 29}, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.study);
    OrgForm->IncludeStudy = static_cast<std::uint8_t>(c.study);
    ASSERT_EQ(OrgForm->ComputeOldServiceTotals(), 1);
    EXPECT_EQ(General(), c.general);
    EXPECT_EQ(Rows(*ItogStag->TerrItog), c.terr);
    EXPECT_EQ(Rows(*ItogStag->OsItog),
              (std::vector<Code>{{1, "27-1", {6, 3, 14}, 0}, {2, "СЕВ26", {3, 6, 0}, 0}}));
    EXPECT_EQ(Rows(*ItogStag->VslItTable), (std::vector<Code>{{1, "УВД", {2, 0, 0}, 0}}));
    EXPECT_EQ(Accounts().FieldByName("CN_TER").AsInteger(), static_cast<int>(c.terr.size()));
    EXPECT_EQ(Accounts().FieldByName("CN_WK").AsInteger(), 2);
    EXPECT_EQ(Accounts().FieldByName("CN_VS").AsInteger(), 1);
  }
  EXPECT_TRUE(H().Boxes().empty());
}

// No code in a table: one row holding only the account.
TEST_F(Totals, AccountWithoutCodes) {
  GoToAccount(B);
  ASSERT_EQ(OrgForm->ComputeOldServiceTotals(), 1);
  EXPECT_EQ(General(), (ServiceLength{5, 0, 0}));
  for (dbf::Table* t : {ItogStag->TerrItog, ItogStag->OsItog, ItogStag->VslItTable}) {
    ASSERT_EQ(t->RecordCount(), 1);
    t->First();
    EXPECT_EQ(t->FieldByName("IDENT").AsFloat(), B);
    EXPECT_TRUE(t->FieldByName("KOD").AsString().empty());
  }
  EXPECT_EQ(Accounts().FieldByName("CN_VS").AsInteger(), 0);
}

TEST_F(Totals, WronglyFilledServiceChangesNothing) {
  OrgForm->IncludeStudy = 1;
  ASSERT_EQ(OrgForm->ComputeOldServiceTotals(), 1);
  std::vector<Code> before = Rows(*ItogStag->TerrItog);
  ServiceLength general = General();
  // A counted employer without periods.
  OrgForm->AddEmployer(0);
  EXPECT_EQ(OrgForm->ComputeOldServiceTotals(), -1);
  ASSERT_EQ(H().Boxes().size(), 1u);
  EXPECT_EQ(H().Boxes()[0].text, "Неверно заполнен стаж!ТН: 1");
  EXPECT_EQ(H().Boxes()[0].caption, "Ошибка");
  EXPECT_EQ(Rows(*ItogStag->TerrItog), before);
  EXPECT_EQ(General(), general);
  EXPECT_EQ(Accounts().FieldByName("CN_TER").AsInteger(), 2);

  // A period without its end date.
  GoToAccount(C);
  EXPECT_EQ(OrgForm->ComputeOldServiceTotals(), -1);
  EXPECT_EQ(H().Boxes().back().text, "Неверно заполнен стаж!ТН: 3");
  EXPECT_EQ(ItogStag->TerrItog->RecordCount(), 0);
}

TEST_F(Totals, TotalsWindowKeepsTheCorrectedGeneralTotal) {
  OrgForm->IncludeStudy = 0;
  H().QueueDialog("ItogStag", DialogAnswer::Ok({{"SpinEdit3.Value", "16"}, {"DBComboBox1.ItemIndex", "1"}}));
  H().QueueDialog("OrgForm", DialogAnswer::Click("N6"));
  H().QueueDialog("OrgForm", DialogAnswer::Click("N5"));
  H().QueueDialog("OrgForm", DialogAnswer::Click("N7"));
  OrgForm->ShowModal();
  EXPECT_EQ(ItogStag->SpinEdit1->Value(), 11);
  EXPECT_EQ(General(), (ServiceLength{11, 9, 16}));
  EXPECT_EQ(Accounts().FieldByName("TERR_USL").AsString(), "РКС");

  OrgForm->LeaveOldServiceMode();
  dbf::Table t("check");
  core::PointAt(t, Old(), "old_work.dbf");
  t.Open();
  EXPECT_EQ(t.RecordCount(), 2);  // read back through the file's own code page
  t.First();
  EXPECT_EQ(t.FieldByName("KOD").AsString(), "27-1");
  t.Next();
  EXPECT_EQ(t.FieldByName("KOD").AsString(), "СЕВ26");
}

TEST_F(Totals, EmployerRowOfTheAnnualForm) {
  OrgForm->ReportMode = 1;
  EXPECT_EQ(&OrgForm->PrintTableFollowsAccount, &OrgForm->ReportMode);
  WriteTable(Dir() / "report", "rep_old.DBF", {{{"IDENT", B}}, {{"IDENT", A}}});
  core::PointAt(*Spisok_ls->IndsTable, Dir() / "report", "rep_old.DBF");
  Spisok_ls->IndsTable->Open();
  GoToAccount(B);
  GoToAccount(A);
  EXPECT_EQ(Spisok_ls->IndsTable->RecordCount(), 1);  // follows the account
  Org().Last();
  OrgForm->AppendEmployerRow();
  dbf::Table& t = *Spisok_ls->IndsTable;
  EXPECT_EQ(t.State(), dbf::TableState::Insert);
  EXPECT_EQ(t.FieldByName("IDENT_PDR").AsInteger(), 3);
  EXPECT_EQ(t.FieldByName("NAME_RBD").AsString(), "Рудник");
  EXPECT_EQ(t.FieldByName("VD_WORK").AsString(), "РАБОТА");
  t.Post();
  OrgForm->ReportMode = 0;
  OrgForm->LeaveOldServiceMode();
}

}  // namespace
