// Adding and deleting personal accounts.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>

#include "app/Period.h"
#include "app/Spisok_ls.h"
#include "core/layouts.h"
#include "ledgers/FormSpsBudg.h"
#include "platform/dbf/sharing.h"
#include "platform/os/files.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "records/FrmStg.h"
#include "records/LgotStg.h"
#include "tax/FormNal.h"
#include "tax/IncomeTax.h"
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

// The rate side files (<TN>.rez, .15, .15d) are keyed by the personnel number: a deleted
// account takes its own with it, so that the next account given the number does not take
// over the deleted person's tax, but leaves them while another account, shown or not, has
// the number (padded otherwise). Deleted in turn, the last one takes them.
struct SideFilesAccount {
  const char* fam;
  const char* tn;
  double ident;
};
struct SideFilesCase {
  const char* name;
  std::vector<SideFilesAccount> accounts;
  const char* filter;            // of the account list while deleting; "" none
  std::vector<double> deleted;   // in this order
  bool filesStay;
};
void PrintTo(const SideFilesCase& c, std::ostream* os) { *os << c.name; }

class DeletedAccountSideFiles : public Accounts, public ::testing::WithParamInterface<SideFilesCase> {
 protected:
  void WriteSide(const std::string& name, double withheld) {
    tax::RateSideValues v;
    v.Withheld = v.Transferred = withheld;
    os::WriteFile(YearFolder(2025) / name, tax::EncodeSideValues(v));
  }
  bool Has(const std::string& name) { return std::filesystem::exists(YearFolder(2025) / name); }
  void WriteAccounts(const std::vector<SideFilesAccount>& accounts) {
    std::vector<Row> rows;
    for (const auto& a : accounts) rows.push_back(Account(a.fam, a.tn, a.ident));
    WriteTable(YearFolder(2025), "sps_ls.dbf", rows);
  }
};

TEST_P(DeletedAccountSideFiles, GoWithTheLastAccountOfTheirNumber) {
  const SideFilesCase& c = GetParam();
  WriteAccounts(c.accounts);
  for (const char* name : {"50.rez", "50.15", "50.15d"}) WriteSide(name, 4500);
  WriteSide("51.rez", 300);
  StartYear(2025);
  if (*c.filter) {
    T().SetFilter(c.filter);
    T().SetFiltered(true);
  }
  for (double ident : c.deleted) {
    ASSERT_TRUE(T().Locate("IDENT", {dbf::Value(ident)}));
    H().QueueReply(vcl::IDOK);
    MainWindow->MainMenu1->FindItem("Лицевой счет/Удалить")->UserClick();
    EXPECT_FALSE(T().Locate("IDENT", {dbf::Value(ident)}));
  }
  for (const char* name : {"50.rez", "50.15", "50.15d"}) EXPECT_EQ(Has(name), c.filesStay) << name;
  EXPECT_TRUE(Has("51.rez"));
  for (auto& b : H().Boxes()) EXPECT_EQ(b.text, "Вы действительно хотите удалить ЛС?");

  // A new account given the number starts without tax of the 30 % and 15 % groups.
  T().SetFiltered(false);
  AnswerCard(vcl::mrOk);
  MainWindow->MainMenu1->FindItem("Лицевой счет/Добавить")->UserClick();
  T().Edit();
  T().FieldByName("TN").SetAsString("      50");
  T().Post();
  for (int group : {3, 4, 5})
    EXPECT_EQ(tax::ReadSideFile(YearFolder(2025), "50", group).AllZero(), !c.filesStay) << group;
}

// Two accounts of Сидорова under personnel number 50 (written otherwise) and Петров's, 51.
const SideFilesAccount kSid1{"СИДОРОВА", "      50", 0.01}, kSid2{"СИДОРОВА", "50", 0.02},
    kPetrov{"ПЕТРОВ", "      51", 0.03};

INSTANTIATE_TEST_SUITE_P(
    Cases, DeletedAccountSideFiles,
    ::testing::Values(SideFilesCase{"OwnNumber", {kSid1, kPetrov}, "", {0.01}, false},
                      SideFilesCase{"NumberOfAnother", {kSid1, kSid2}, "", {0.01}, true},
                      SideFilesCase{"NumberOfAnAccountNotShown", {kSid1, kSid2}, "Ident==0.01", {0.01}, true},
                      SideFilesCase{"BothAccountsOfTheNumber", {kSid1, kSid2, kPetrov}, "", {0.02, 0.01}, false}),
    [](const ::testing::TestParamInfo<SideFilesCase>& i) { return std::string(i.param.name); });

// A deletion that fails (a full disk at any of its table writes) is put back with the side
// files it deleted: the account keeps its tax.
TEST_F(DeletedAccountSideFiles, ADeletionThatFailsPutsTheSideFilesBack) {
  int failed = 0;
  for (long n = 1;; ++n) {
    SCOPED_TRACE("write " + std::to_string(n));
    vcl::App().DestroyForms();
    std::filesystem::current_path(Dir());
    std::filesystem::remove_all(YearFolder(2025));
    WriteAccounts({kSid1, kPetrov});
    WriteSide("50.rez", 4500);
    WriteSide("50.15d", 10);
    StartYear(2025);
    H().ClearBoxes();
    ASSERT_TRUE(T().Locate("IDENT", {dbf::Value(0.01)}));
    H().QueueReply(vcl::IDOK);
    dbf::testing::FailAtWrite(dbf::testing::WritesSoFar() + n);
    MainWindow->MainMenu1->FindItem("Лицевой счет/Удалить")->UserClick();
    dbf::testing::FailAtWrite(0);
    const bool error = H().Boxes().size() > 1;
    if (!error) {
      EXPECT_FALSE(Has("50.rez"));
      EXPECT_FALSE(Has("50.15d"));
      break;
    }
    ++failed;
    EXPECT_EQ(H().Boxes().back().caption, "Ошибка");
    EXPECT_TRUE(T().Locate("IDENT", {dbf::Value(0.01)}));
    EXPECT_EQ(tax::ReadSideFile(YearFolder(2025), "50", 3).Withheld, 4500);
    EXPECT_EQ(tax::ReadSideFile(YearFolder(2025), "50", 5).Withheld, 10);
    ASSERT_LT(n, 200);
  }
  EXPECT_GE(failed, 1);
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
