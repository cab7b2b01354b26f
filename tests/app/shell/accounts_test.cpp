// Adding and deleting personal accounts.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>

#include "app/Period.h"
#include "app/Spisok_ls.h"
#include "core/layouts.h"
#include "ledgers/FormSpsBudg.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "records/FrmStg.h"
#include "records/LgotStg.h"
#include "tax/FormNal.h"
#include "support_app/program_fixture.h"

namespace {

using testsupport::ProgramFixture;
using testsupport::Row;

class Accounts : public ProgramFixture {
 protected:
  dbf::Table& T() { return *Spisok_ls->AdsSpsLs; }
  // The personnel card closes with this result without touching its own controls.
  void AnswerCard(int result) {
    vcl::DialogAnswer a;
    a.kind = vcl::DialogAnswer::Kind::None;
    a.sets = {{"ModalResult", std::to_string(result)}};
    H().QueueDialog("KadrPn", a);
  }
  void Add(int cardResult) {
    AnswerCard(cardResult);
    MainWindow->MainMenu1->FindItem("Лицевой счет/Добавить")->UserClick();
  }
};

TEST_F(Accounts, FirstAccountGetsTheDefaults) {
  StartYear(2025);
  Add(vcl::mrOk);
  ASSERT_EQ(T().RecordCount(), 1);
  T().First();
  EXPECT_DOUBLE_EQ(T().FieldByName("IDENT").AsFloat(), 0.01);
  EXPECT_EQ(T().FieldByName("TYPE_FORM").AsString(), "ИСХД");
  EXPECT_EQ(T().FieldByName("KAT_PAY").AsString(), "НР");
  EXPECT_TRUE(T().FieldByName("REZ").AsBoolean());
  EXPECT_EQ(T().FieldByName("TP_NDFL").AsInteger(), 1);
  EXPECT_EQ(Spisok_ls->StatusBar1->PanelText(1), " 1 / 0");
}

TEST_F(Accounts, NewIdentFollowsTheLargestWhateverTheOrder) {
  WriteTable(YearFolder(2025), "sps_ls.dbf", {Account("А", "      1", 5.00), Account("Я", "      2", 3.17)});
  StartYear(2025);
  T().SetIndexName("tag_fam");
  Add(vcl::mrOk);
  EXPECT_EQ(T().IndexName(), "tag_fam");
  ASSERT_TRUE(T().Locate("IDENT", {dbf::Value(5.01)}));
}

TEST_F(Accounts, LeavingTheCardCancelsTheNewRow) {
  WriteTable(YearFolder(2025), "sps_ls.dbf", {Account("А", "      1", 0.01)});
  StartYear(2025);
  Add(vcl::mrCancel);
  EXPECT_EQ(T().RecordCount(), 1);
  EXPECT_EQ(T().State(), dbf::TableState::Browse);
}

TEST_F(Accounts, DeletingTakesTheRowsOfEveryTableWithIt) {
  WriteTable(YearFolder(2025), "sps_ls.dbf",
             {Account("ПЕРВЫЙ", "      1", 0.01, {{"PRIZ", true}}), Account("ВТОРОЙ", "      2", 0.02)});
  WriteTable(YearFolder(2025), "SPS_STG.DBF",
             {{{"IDENT", 0.01}, {"POZ", 1.0}}, {{"IDENT", 0.01}, {"POZ", 2.0}}, {{"IDENT", 0.02}, {"POZ", 1.0}}});
  WriteTable(YearFolder(2025), "SPS_LGOT.DBF", {{{"IDENT", 0.01}}, {{"IDENT", 0.02}}});
  WriteTable(YearFolder(2025), "NAL_SUM.DBF", {{{"IDENT", 0.01}}, {{"IDENT", 0.01}}, {{"IDENT", 0.02}}});
  Row budget{{"IDENT", 0.01}, {"MONTH", 3.0}};
  WriteTable(YearFolder(2025), "sps_bud.dbf", {budget, {{"IDENT", 0.01}, {"MONTH", 4.0}}, budget});
  WriteTable(YearFolder(2025), "sum_bud.dbf", {{{"IDENT", 0.01}, {"MONTH", 3.0}}, {{"IDENT", 0.02}, {"MONTH", 3.0}}});
  StartYear(2025);
  ASSERT_EQ(Spisok_ls->SelectedCount, 1);
  T().First();
  H().QueueReply(vcl::IDOK);
  MainWindow->MainMenu1->FindItem("Лицевой счет/Удалить")->UserClick();
  EXPECT_EQ(H().Boxes().back().text, "Вы действительно хотите удалить ЛС?");
  EXPECT_EQ(H().Boxes().back().caption, "Подтверждение");
  EXPECT_EQ(T().RecordCount(), 1);
  EXPECT_EQ(Spisok_ls->SelectedCount, 0);
  EXPECT_EQ(Spisok_ls->StatusBar1->PanelText(1), " 1 / 0");

  auto countAll = [](dbf::Table& t) {
    t.SetFiltered(false);
    return t.RecordCount();
  };
  EXPECT_EQ(countAll(*FrmStg->AdsStag), 1);
  EXPECT_EQ(countAll(*LgotStg->LgotTable), 1);
  EXPECT_EQ(countAll(*FormNal->DoxTable), 1);
  EXPECT_EQ(countAll(*FormSpsBudg->Budg), 0);
  EXPECT_EQ(countAll(*FormSpsBudg->SumBud), 1);
}

TEST_F(Accounts, CancelledDeletionKeepsTheAccount) {
  WriteTable(YearFolder(2025), "sps_ls.dbf", {Account("А", "      1", 0.01)});
  StartYear(2025);
  H().QueueReply(vcl::IDCANCEL);
  MainWindow->MainMenu1->FindItem("Лицевой счет/Удалить")->UserClick();
  EXPECT_EQ(T().RecordCount(), 1);
}

// The year tables whose rows belong to an account by IDENT, as the layouts declare them:
// the year folder's and the pre-2002 tables of OLD.
std::vector<std::pair<std::filesystem::path, std::string>> IdentTables(const std::filesystem::path& year) {
  std::vector<std::pair<std::filesystem::path, std::string>> out;
  for (const core::TableLayout& l : core::AllLayouts()) {
    if (l.place != core::TablePlace::ProgramDir && l.place != core::TablePlace::OldDir) continue;
    if (tx::EqualsNoCase(l.fileName, "sps_ls.dbf")) continue;
    bool keyed = false;
    for (const auto& f : l.fields) keyed = keyed || f.name == "IDENT";
    if (keyed) out.emplace_back(l.place == core::TablePlace::OldDir ? year / "OLD" : year, l.fileName);
  }
  return out;
}

// The last account is deleted and a new one takes its Ident again (the largest remaining
// one + 0.01): it must meet none of the deleted person's rows, in any table keyed by Ident
// (voluntary contributions, corrections, pre-2002 employers and service among them), while
// the other account keeps all of its own.
TEST_F(Accounts, AccountAddedAfterADeletionMeetsNoRowsOfTheDeletedPerson) {
  const auto year = YearFolder(2025);
  WriteTable(year, "sps_ls.dbf",
             {Account("Ёлкина-Щукина", "      1", 0.01), Account("Д'Артаньян", "      2", 0.02, {{"PRIZ", true}})});
  const auto tables = IdentTables(year);
  ASSERT_GE(tables.size(), 20u);
  for (const auto& [folder, file] : tables)
    WriteTable(folder, file, {{{"IDENT", 0.02}}, {{"IDENT", 0.01}}, {{"IDENT", 0.02}}});
  StartYear(2025);
  ASSERT_TRUE(T().Locate("IDENT", {dbf::Value(0.02)}));
  H().QueueReply(vcl::IDOK);
  MainWindow->MainMenu1->FindItem("Лицевой счет/Удалить")->UserClick();
  Add(vcl::mrOk);
  // The deleted account's row stays in sps_ls.dbf until the table is packed at the close:
  // the new account takes the Ident above it.
  ASSERT_TRUE(T().Locate("IDENT", {dbf::Value(0.03)}));
  EXPECT_EQ(Spisok_ls->StatusBar1->PanelText(1), " 2 / 0");
  EXPECT_EQ(H().Boxes().size(), 1u);  // the question only

  for (const auto& [folder, file] : tables) {
    int mine = 0, deleted = 0;
    for (auto& r : ReadRows(folder, file, {"IDENT"})) {
      const double ident = std::get<double>(r["IDENT"]);
      mine += ident == 0.01;
      deleted += ident == 0.02;
    }
    EXPECT_EQ(mine, 1) << file;
    EXPECT_EQ(deleted, 0) << file;
  }
}

// Rows an earlier version left behind when it deleted an account keep their Ident from
// every new account.
TEST_F(Accounts, NewIdentStaysAboveRowsLeftByEarlierDeletions) {
  const auto year = YearFolder(2025);
  WriteTable(year, "sps_ls.dbf", {Account("Остался", "      1", 0.01)});
  WriteTable(year, "dobr.dbf", {{{"IDENT", 0.02}, {"NOMER", std::string("17")}, {"SUM_R", 500.0}}});
  WriteTable(year / "OLD", "old_org.dbf", {{{"IDENT", 0.04}, {"NAME", std::string("\"Рога & Копыта\" <ИП>")}}});
  StartYear(2025);
  Add(vcl::mrOk);
  EXPECT_TRUE(T().Locate("IDENT", {dbf::Value(0.05)}));
  EXPECT_FALSE(T().Locate("IDENT", {dbf::Value(0.02)}));
  EXPECT_EQ(T().RecordCount(), 2);
}

// Deleted rows stay in a table until it is packed (a pack waits while another program holds
// the year), and a DBF tool that shows them would give them to the account that took their
// Ident: a new account's Ident is above them too, whichever table holds them.
struct DeletedRowsCase {
  const char* file;
  Row row;
};
void PrintTo(const DeletedRowsCase& c, std::ostream* os) { *os << c.file; }

class NewIdentAboveDeletedRows : public Accounts, public ::testing::WithParamInterface<DeletedRowsCase> {};

TEST_P(NewIdentAboveDeletedRows, InAnyTable) {
  const DeletedRowsCase& c = GetParam();
  const auto year = YearFolder(2025);
  std::vector<Row> rows{c.row};
  if (std::string(c.file) == "sps_ls.dbf") rows.insert(rows.begin(), Account("Остался", "      1", 0.01));
  else WriteTable(year, "sps_ls.dbf", {Account("Остался", "      1", 0.01)});
  WriteTable(year, c.file, rows);
  {
    dbf::Table t("deleting");
    t.SetDatabaseName(year);
    t.SetTableName(c.file);
    t.Open();
    ASSERT_TRUE(t.Locate("IDENT", {dbf::Value(0.09)}));
    t.Delete();
  }
  StartYear(2025);
  Add(vcl::mrOk);
  EXPECT_TRUE(T().Locate("IDENT", {dbf::Value(0.10)}));
  EXPECT_FALSE(T().Locate("IDENT", {dbf::Value(0.02)}));
  EXPECT_EQ(T().RecordCount(), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Accounts, NewIdentAboveDeletedRows,
    ::testing::Values(DeletedRowsCase{"sps_ls.dbf",
                                      {{"IDENT", 0.09}, {"FAM", std::string("Удален")}, {"TN", std::string("      9")}}},
                      DeletedRowsCase{"SPS_STG.DBF", {{"IDENT", 0.09}, {"POZ", 1.0}}},
                      DeletedRowsCase{"SPS_LGOT.DBF", {{"IDENT", 0.09}}},
                      DeletedRowsCase{"NAL_SUM.DBF", {{"IDENT", 0.09}, {"MES", 3.0}, {"SUM_DOX", 100.0}}}),
    [](const ::testing::TestParamInfo<DeletedRowsCase>& i) {
      std::string name;
      for (char ch : std::string(i.param.file))
        if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
      return name;
    });

}  // namespace
