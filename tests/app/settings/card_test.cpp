// The enterprise card run in the program: loading at the opening of a year, the dialog, the
// takeover from the payroll program, the conversion of an older card.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "app/FrmPrd.h"
#include "app/Period.h"
#include "app/Spisok_ls.h"
#include "core/layouts.h"
#include "platform/dbf/sharing.h"
#include "platform/os/files.h"
#include "platform/text/codepage.h"
#include "platform/vcl/application.h"
#include "platform/vcl/menus.h"
#include "records/FormSprav.h"
#include "support_app/program_fixture.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ProgramFixture;
using testsupport::ReadFileBytes;
using testsupport::Row;
using testsupport::WriteFileBytes;
using vcl::DialogAnswer;

std::string FileOf(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return tx::ToCp1251(s);
}

std::string Lines(const fs::path& file) { return tx::FromCp1251(ReadFileBytes(file)); }

// Points Wine's prefix somewhere for one test.
class WinePrefix {
 public:
  explicit WinePrefix(const fs::path& p) {
    if (const char* v = std::getenv("WINEPREFIX")) saved_ = v;
    ::setenv("WINEPREFIX", p.c_str(), 1);
  }
  ~WinePrefix() {
    if (saved_)
      ::setenv("WINEPREFIX", saved_->c_str(), 1);
    else
      ::unsetenv("WINEPREFIX");
  }

 private:
  std::optional<std::string> saved_;
};

class Card : public ProgramFixture {
 protected:
  fs::path Spr() const { return Dir() / "spr"; }
  void WriteCard(Row row) { WriteTable(Spr(), "TUNING.DBF", {row}); }
  std::string CardField(const char* name) { return FrmPrd->AdsTun->FieldByName(name).AsString(); }
  bool DividendsItemVisible() { return Spisok_ls->Find<vcl::MenuItem>("N221")->Visible(); }
  void OpenCard() { Spisok_ls->Find<vcl::MenuItem>("N16")->UserClick(); }
  void WriteTnZp(const std::string& import, const std::string& reg = "087-002-654321") {
    WriteFileBytes(Dir() / "tn_zp.amb",
                   FileOf({"ООО \"Ромашка\" полное наименование организации", reg, "7701234567",
                           "770101001", "45000000", "1027700132195", "7701", "ИФНС № 1",
                           "123-45-67", "Директор", "Иванов И.И.", "Петрова П.П.", import,
                           "18210102020011000110"}));
  }
  // Leaves the program as "Выход" does and starts it again in the same program folder.
  void Restart(int year) {
    Spisok_ls->Find<vcl::MenuItem>("N43")->UserClick();
    vcl::App().DestroyForms();
    fs::current_path(Dir());
    StartYear(year);
  }
};

TEST_F(Card, OpeningReadsSettingsAndFillsTheShortNameFromTheCard) {
  WriteCard({{"NAME", std::string("ОБЩЕСТВО С ОГРАНИЧЕННОЙ ОТВЕТСТВЕННОСТЬЮ РОМАШКА И КОМПАНИЯ")},
             {"INN", std::string("7701234567")}, {"REGION", std::string("087")},
             {"RAION", std::string("001")}, {"NOMER", std::string("123456")}});
  WriteFileBytes(Spr() / "tuning.amb",
                 FileOf({"1027700132195", "", "0", "1", "1", "0", "0", "0", "1", "", "", "0", "",
                         "", "1", "", "", "18210102010011000110", ""}));
  StartYear(2025);
  EXPECT_EQ(Spisok_ls->ShortName, "ОБЩЕСТВО С ОГРАНИЧЕННОЙ ОТВЕТСТВЕННОСТЬЮ РОМАШКА И");
  EXPECT_EQ(Spisok_ls->MonthlyNdfl, 1);
  EXPECT_TRUE(DividendsItemVisible());
  EXPECT_EQ(Spisok_ls->Find<vcl::Label>("Label4")->Caption(),
            " ОБЩЕСТВО С ОГРАНИЧЕННОЙ ОТВЕТСТВЕННОСТЬЮ РОМАШКА И КОМПАНИЯ 7701234567 087-001-123456");
  // A full registration number: nothing is asked even though tn_zp.amb is missing too.
  EXPECT_TRUE(H().Boxes().empty());
}

TEST_F(Card, WithoutSettingsFilesTheDefaultsHold) {
  StartYear(2025);
  EXPECT_EQ(Spisok_ls->Ogrn, "0000000000000");
  EXPECT_EQ(Spisok_ls->Kbk, "18210102010011000110");
  // No tuning.amb: the dividends item stays as the menu was built, visible; a file whose
  // dividends line is off hides it.
  EXPECT_EQ(Spisok_ls->SeparateDividends, 0);
  EXPECT_TRUE(DividendsItemVisible());
  EXPECT_EQ(FrmPrd->AdsTun->RecordCount(), 1);
  WriteFileBytes(Spr() / "tuning.amb", FileOf({"1027700132195", "", "0", "0", "1", "0", "0", "0", "1", "",
                                               "", "0", "", "", "0", "", "", "18210102010011000110", ""}));
  Restart(2025);
  EXPECT_FALSE(DividendsItemVisible());
}

TEST_F(Card, SaveWritesTheSettingsEvenWhenNothingChanged) {
  StartYear(2025);
  ASSERT_FALSE(fs::exists(Spr() / "tuning.amb"));
  H().QueueDialog("FrmPrd", DialogAnswer::Ok());
  OpenCard();
  EXPECT_TRUE(fs::exists(Spr() / "tuning.amb"));
  EXPECT_TRUE(fs::exists(Spr() / "tunbud.amb"));
  EXPECT_TRUE(fs::exists(YearFolder(2025) / "tunold.amb"));
}

TEST_F(Card, CancelChangesNothing) {
  WriteCard({{"NAME", std::string("Ромашка")}});
  StartYear(2025);
  H().QueueDialog("FrmPrd", DialogAnswer::Cancel({{"DBName.Text", "Лютик"},
                                                   {"EditOgrn.Text", "1111111111111"},
                                                   {"CheckDividends.Checked", "True"}}));
  OpenCard();
  EXPECT_EQ(CardField("NAME"), "Ромашка");
  EXPECT_EQ(Spisok_ls->Ogrn, "0000000000000");
  EXPECT_TRUE(DividendsItemVisible());
  EXPECT_FALSE(fs::exists(Spr() / "tuning.amb"));
}

TEST_F(Card, EditedValuesSurviveARestart) {
  fs::create_directories(Dir() / "exp");
  StartYear(2025);
  H().QueueDialog("FrmPrd",
                  DialogAnswer::Ok({{"DBName.Text", "ООО Ромашка"},
                                    {"DBInn.Text", "7701234567"},
                                    {"DBKpp.Text", "770101001"},
                                    {"DBRegion.Text", "087"},
                                    {"DBRaion.Text", "001"},
                                    {"DBNomer.Text", "123456"},
                                    {"DirImport.Text", (Dir() / "exp").string() + "  "},
                                    {"EditOgrn.Text", "1027700132195"},
                                    {"RadioSigner.ItemIndex", "1"},
                                    {"RadioReorg.ItemIndex", "4"},
                                    {"MaskReorgReg.Text", "087001000123"},
                                    {"EditOldInn.Text", "7701000000"},
                                    {"EditOKPO.Text", "123456789012345"},
                                    {"CheckDividends.Checked", "True"}}));
  OpenCard();
  EXPECT_TRUE(DividendsItemVisible());
  EXPECT_EQ(Spisok_ls->Find<vcl::Label>("Label4")->Caption(), " ООО Ромашка 7701234567 087-001-123456");

  Restart(2025);
  EXPECT_EQ(CardField("NAME"), "ООО Ромашка");
  EXPECT_EQ(CardField("KPP"), "770101001");
  EXPECT_EQ(CardField("NOMER"), "123456");
  EXPECT_EQ(CardField("IMPORT"), (Dir() / "exp").string());
  EXPECT_EQ(Spisok_ls->Ogrn, "1027700132195");
  EXPECT_EQ(Spisok_ls->SignerKind, 2);
  EXPECT_EQ(Spisok_ls->ReorganisationCode, 4);
  EXPECT_EQ(Spisok_ls->ReorgRegNumber, "087-001-000123");
  EXPECT_EQ(Spisok_ls->OldInn, "7701000000");
  EXPECT_EQ(Spisok_ls->Okpo, "1234567890");  // the edit takes what the setting holds
  EXPECT_TRUE(DividendsItemVisible());
  EXPECT_TRUE(H().Boxes().empty());
}

TEST_F(Card, CodePickedAndThenCancelledIsNotKept) {
  WriteTable(Spr(), "tp_budg.dbf", {{{"NAME", std::string("Казенное")}, {"TIP", std::string("03")}}});
  StartYear(2025);
  // The code is picked while the card is shown (the edit's button, as a user presses it).
  auto show = FrmPrd->OnShow;
  FrmPrd->OnShow = [show] {
    show();
    FrmPrd->KodBud->UserButtonClick();
  };
  H().QueueDialog("FormSprav", DialogAnswer::Ok());
  H().QueueDialog("FrmPrd", DialogAnswer::Cancel());
  OpenCard();
  EXPECT_EQ(FormSprav->Caption(), "Тип бюджетной организации");
  EXPECT_EQ(Spisok_ls->BudgetOrgType, "");

  H().QueueDialog("FormSprav", DialogAnswer::Ok());
  H().QueueDialog("FrmPrd", DialogAnswer::Ok());
  OpenCard();
  EXPECT_EQ(Spisok_ls->BudgetOrgType, "03");
  FrmPrd->OnShow = show;
}

TEST_F(Card, TakeoverAtOpeningShowsTheValuesAndKeepsTheBudgetCodes) {
  fs::create_directories(Dir() / "exp");
  WriteTnZp((Dir() / "exp").string());
  WriteFileBytes(Spr() / "tunbud.amb", FileOf({"16", "4210007", "12345678", "85.11", "03", "1234"}));
  H().QueueReply(vcl::IDOK);
  StartYear(2025);
  ASSERT_EQ(H().Boxes().size(), 1u);
  EXPECT_EQ(H().Boxes()[0].caption, "Подтверждение");
  EXPECT_NE(H().Boxes()[0].text.find("Рег. номер в ПФР: 087-002-654321"), std::string::npos);
  EXPECT_EQ(CardField("NAME"), "ООО \"Ромашка\" полное наименование организации");
  EXPECT_EQ(CardField("REGION"), "087");
  EXPECT_EQ(CardField("RAION"), "002");
  EXPECT_EQ(CardField("NOMER"), "654321");
  EXPECT_EQ(CardField("IMPORT"), (Dir() / "exp").string());
  EXPECT_EQ(Spisok_ls->ShortName, "ООО \"Ромашка\" полное наименование организации");
  EXPECT_EQ(Spisok_ls->Kbk, "18210102020011000110");
  // The takeover writes the settings files: the codes read before it are kept.
  EXPECT_EQ(Lines(Spr() / "tunbud.amb"), "16\n4210007\n12345678\n85.11\n03\n1234\n");
  EXPECT_NE(Lines(Spr() / "tuning.amb").find("1027700132195\n"), std::string::npos);
}

// The payroll program's folder is stored as it wrote it, also a Windows path that cannot be
// found on this machine now; the card shows it and the user may change it there. A
// registration number too short to split leaves the card's parts as they were.
TEST_F(Card, TakeoverStoresThePayrollFolderAsWrittenAndTheCardShowsIt) {
  WinePrefix wine(Dir() / "no-wine");
  WriteCard({{"IMPORT", std::string("/kept")}, {"REGION", std::string("087")}});
  WriteTnZp("C:\\Teskaron\\exp", "087-002-1");
  H().QueueReply(vcl::IDOK);
  StartYear(2025);
  EXPECT_NE(H().Boxes().at(0).text.find("Путь приема: C:\\Teskaron\\exp (папка не найдена)"), std::string::npos);
  EXPECT_EQ(CardField("IMPORT"), "C:\\Teskaron\\exp");
  EXPECT_EQ(CardField("REGION"), "087");
  EXPECT_EQ(CardField("NOMER"), "");
  EXPECT_EQ(CardField("INN"), "7701234567");

  H().QueueDialog("FrmPrd", DialogAnswer::Cancel());
  OpenCard();
  EXPECT_EQ(FrmPrd->DirImport->Text(), "C:\\Teskaron\\exp");
  fs::create_directories(Dir() / "Зарплата & Ко");
  H().QueueDialog("FrmPrd", DialogAnswer::Ok({{"DirImport.Text", (Dir() / "Зарплата & Ко").string()}}));
  OpenCard();
  EXPECT_EQ(CardField("IMPORT"), (Dir() / "Зарплата & Ко").string());
  // An exchange file without a folder keeps the card's.
  WriteTnZp("");
  H().QueueDialog("FrmPrd", DialogAnswer::Click("Button3"));
  H().QueueReply(vcl::IDOK);
  OpenCard();
  EXPECT_EQ(CardField("IMPORT"), (Dir() / "Зарплата & Ко").string());
}

TEST_F(Card, TakeoverRefusedChangesNeitherCardNorFiles) {
  WriteTnZp("");
  WriteFileBytes(Spr() / "tuning.amb", FileOf({"1027700000001"}));
  H().QueueReply(vcl::IDCANCEL);
  StartYear(2025);
  EXPECT_EQ(H().Boxes().size(), 1u);
  EXPECT_EQ(CardField("NAME"), "");
  EXPECT_EQ(Lines(Spr() / "tuning.amb"), "1027700000001\n");
}

TEST_F(Card, CompleteCardAsksNothingButTakesTheDisplayFlags) {
  WriteCard({{"NOMER", std::string("123456")}});
  WriteTnZp("");
  WriteFileBytes(Dir() / "tn_cr.amb", std::string("\x01\0\0\0\x02\0\0\0\x01\0\0\0", 12));
  WriteFileBytes(Spr() / "tuning.amb", FileOf({"", "", "0", "0", "1", "0", "0", "1"}));
  StartYear(2025);
  EXPECT_TRUE(H().Boxes().empty());
  EXPECT_EQ(Spisok_ls->BoldSelectionOnly, 1);
  EXPECT_EQ(Spisok_ls->AutoFonts, 0);
  EXPECT_EQ(Spisok_ls->DblClickSelects, 1);
}

TEST_F(Card, PayrollButtonWithoutExchangeFileClosesTheCard) {
  WriteCard({{"NAME", std::string("Ромашка")}});
  StartYear(2025);
  H().QueueDialog("FrmPrd", DialogAnswer::Click("Button3", {{"DBName.Text", "Лютик"}}));
  OpenCard();
  ASSERT_EQ(H().Boxes().size(), 1u);
  EXPECT_EQ(H().Boxes()[0].text,
            "Данные из программы Тескарон отсутствуют,запустите Tolmarix из программы Тескарон!");
  EXPECT_FALSE(FrmPrd->Visible());
  EXPECT_EQ(CardField("NAME"), "Ромашка");
  EXPECT_FALSE(fs::exists(Spr() / "tuning.amb"));
}

TEST_F(Card, PayrollButtonAsksEvenForACompleteCardAndDropsWhatWasTyped) {
  WriteCard({{"NOMER", std::string("123456")}, {"FAMF", std::string("Прежний")}});
  StartYear(2025);
  WriteTnZp("");
  H().QueueDialog("FrmPrd", DialogAnswer::Click("Button3", {{"DBFamf.Text", "Набранный"}}));
  H().QueueReply(vcl::IDOK);
  OpenCard();
  EXPECT_EQ(CardField("NOMER"), "654321");
  EXPECT_EQ(CardField("FAMF"), "Прежний");
  EXPECT_EQ(FrmPrd->AdsTun->State(), dbf::TableState::Browse);
}

// A settings file that cannot be written (a full disk; here a folder in its way) fails the
// save whole: the box names the file and why, and the card, the other settings files and the
// settings the program goes on with stay as they were. The save used to keep the card's new
// values and the files written before the fault, and go on with the typed settings.
TEST_F(Card, ASaveWhoseSettingsFileCannotBeWrittenLeavesEverythingAsBefore) {
  WriteCard({{"NAME", std::string("Лютик")}});
  StartYear(2025);
  H().QueueDialog("FrmPrd", DialogAnswer::Ok({{"EditOgrn.Text", "1027700132195"}}));
  OpenCard();
  ASSERT_TRUE(H().Boxes().empty()) << H().Boxes().front().text;
  const std::string budget = ReadFileBytes(Spr() / "tunbud.amb");
  fs::remove(YearFolder(2025) / "tunold.amb");
  fs::remove(Spr() / "tuning.amb");
  fs::create_directories(Spr() / "tuning.amb");
  H().QueueDialog("FrmPrd", DialogAnswer::Ok({{"DBName.Text", "Ромашка"}, {"EditOgrn.Text", "1111111111111"}}));
  H().QueueDialog("FrmPrd", DialogAnswer::Cancel());  // should the card stay open after the error
  OpenCard();
  ASSERT_FALSE(H().Boxes().empty());
  EXPECT_EQ(H().Boxes()[0].caption, "Ошибка");
  // The file and why ("это папка, а не файл" here, "нет места на диске" on a full disk).
  EXPECT_EQ(H().Boxes()[0].text.rfind("Не удается ", 0), 0u) << H().Boxes()[0].text;
  EXPECT_NE(H().Boxes()[0].text.find((Spr() / "tuning.amb").string() + ": "), std::string::npos) << H().Boxes()[0].text;
  EXPECT_NE(H().Boxes()[0].text.find("Действие не выполнено"), std::string::npos) << H().Boxes()[0].text;
  EXPECT_EQ(CardField("NAME"), "Лютик");
  EXPECT_EQ(FrmPrd->AdsTun->State(), dbf::TableState::Browse);
  EXPECT_EQ(Spisok_ls->Ogrn, "1027700132195");
  EXPECT_EQ(ReadFileBytes(Spr() / "tunbud.amb"), budget);
  EXPECT_FALSE(fs::exists(YearFolder(2025) / "tunold.amb"));
  EXPECT_TRUE(fs::is_directory(Spr() / "tuning.amb"));
}

// A save whose card cannot be written fails as a whole: the card, the settings files and the
// settings the program goes on with stay as they were before it. So does the payroll
// program's takeover from the card.
TEST_F(Card, ASaveWhoseCardCannotBeWrittenLeavesTheSettingsAsBefore) {
  WriteCard({{"NAME", std::string("Ромашка")}});
  StartYear(2025);
  H().QueueDialog("FrmPrd", DialogAnswer::Ok({{"EditOgrn.Text", "1027700132195"},
                                               {"CheckDividends.Checked", "True"}}));
  OpenCard();
  ASSERT_TRUE(H().Boxes().empty());
  const std::string tuning = ReadFileBytes(Spr() / "tuning.amb");
  ASSERT_TRUE(DividendsItemVisible());
  WriteTnZp("");

  const DialogAnswer save = DialogAnswer::Ok(
      {{"DBName.Text", "Лютик"}, {"EditOgrn.Text", "1111111111111"}, {"CheckDividends.Checked", "False"}});
  for (bool takeover : {false, true}) {
    SCOPED_TRACE(takeover ? "takeover" : "save");
    H().ClearBoxes();
    if (takeover) {
      H().QueueDialog("FrmPrd", DialogAnswer::Click("Button3"));
      H().QueueReply(vcl::IDOK);
      H().QueueDialog("FrmPrd", DialogAnswer::Cancel());  // the card stays open after the error
    } else {
      H().QueueDialog("FrmPrd", save);
    }
    dbf::testing::FailAtWrite(dbf::testing::WritesSoFar() + 1, LONG_MAX);
    OpenCard();
    dbf::testing::FailAtWrite(0);
    ASSERT_FALSE(H().Boxes().empty());
    EXPECT_EQ(H().Boxes().back().caption, "Ошибка");
    EXPECT_EQ(CardField("NAME"), "Ромашка");
    EXPECT_EQ(ReadFileBytes(Spr() / "tuning.amb"), tuning);
    EXPECT_EQ(Spisok_ls->Ogrn, "1027700132195");
    EXPECT_EQ(Spisok_ls->ShortName, "Ромашка");
    EXPECT_EQ(Spisok_ls->Kbk, "18210102010011000110");
    EXPECT_TRUE(DividendsItemVisible());
  }
}

TEST_F(Card, OlderCardIsConvertedWithItsValues) {
  // The layout before the last field was added, with NM_PCHK still a number.
  auto fields = core::LayoutOf("TUNING.DBF").fields;
  fields.resize(27);
  ASSERT_EQ(fields[25].name, "NM_PCHK");
  fields[25] = {"NM_PCHK", dbf::FieldType::Numeric, 5, 0};
  dbf::Table::CreateFile(Spr() / "TUNING.DBF", fields);
  {
    dbf::Table t("old");
    t.SetDatabaseName(Spr());
    t.SetTableName("TUNING.DBF");
    t.Open();
    AppendRows(t, {{{"NAME", std::string("Ромашка")}, {"NOMER", std::string("123456")},
                    {"RK", 1.15}, {"PR_TAR", true}, {"NM_PCHK", 42.0}}});
    t.Close();
  }
  StartYear(2025);
  EXPECT_EQ(FrmPrd->AdsTun->DataFieldCount(), 28);
  EXPECT_EQ(CardField("NAME"), "Ромашка");
  EXPECT_EQ(CardField("NOMER"), "123456");
  EXPECT_DOUBLE_EQ(FrmPrd->AdsTun->FieldByName("RK").AsFloat(), 1.15);
  EXPECT_TRUE(FrmPrd->AdsTun->FieldByName("PR_TAR").AsBoolean());
  EXPECT_EQ(FrmPrd->AdsTun->FieldByName("NM_PCHK").AsInteger(), 42);
  EXPECT_EQ(FrmPrd->AdsTun->RecordCount(), 1);
  EXPECT_FALSE(os::FileExists(os::ResolveName(Spr(), "bak.dbf")));
}

// Cards of older layouts lacking one field or another that today's card has: each converts
// with the fields it has, the others empty; the year opens without a word and the old card
// is kept in BAK of the year.
TEST_F(Card, OlderCardsLackingFieldsConvertWithThoseFieldsEmpty) {
  const auto& today = core::LayoutOf("TUNING.DBF").fields;
  auto without = [&](std::initializer_list<const char*> names) {
    std::vector<dbf::FieldDef> f;
    for (const auto& d : today)
      if (std::none_of(names.begin(), names.end(), [&](const char* n) { return d.name == n; })) f.push_back(d);
    return f;
  };
  struct Case {
    const char* what;
    std::vector<dbf::FieldDef> fields;
  };
  const Case cases[] = {
      {"26 fields without PR_TAR", without({"PR_TAR", "RESERVE2"})},
      {"27 fields without INN", without({"INN"})},
      {"the first 20 fields", std::vector<dbf::FieldDef>(today.begin(), today.begin() + 20)},
      {"NAME alone", std::vector<dbf::FieldDef>(today.begin(), today.begin() + 1)},
  };
  int year = 2020;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(Spr() / "TUNING.DBF");
    dbf::Table::CreateFile(Spr() / "TUNING.DBF", c.fields);
    {
      dbf::Table t("old");
      t.SetDatabaseName(Spr());
      t.SetTableName("TUNING.DBF");
      t.Open();
      Row row = {{"NAME", std::string("ООО \"Рога & Копыта\"")}};
      for (const char* f : {"INN", "NOMER"})
        if (t.FindField(f)) row[f] = std::string(f[0] == 'I' ? "7701234567" : "123456");
      if (t.FindField("PR_TAR")) row["PR_TAR"] = true;
      AppendRows(t, {row});
    }
    const std::string before = ReadFileBytes(Spr() / "TUNING.DBF");
    year += 2;  // no year before it to carry over from
    StartYear(year);
    for (const auto& b : H().Boxes()) ADD_FAILURE() << b.caption << ": " << b.text;
    ASSERT_NE(FrmPrd, nullptr);
    ASSERT_TRUE(FrmPrd->AdsTun->Active());
    EXPECT_EQ(FrmPrd->AdsTun->DataFieldCount(), static_cast<int>(today.size()));
    EXPECT_EQ(FrmPrd->AdsTun->RecordCount(), 1);
    EXPECT_EQ(CardField("NAME"), "ООО \"Рога & Копыта\"");
    for (const auto& d : today) {
      const bool had = std::any_of(c.fields.begin(), c.fields.end(), [&](const dbf::FieldDef& f) { return f.name == d.name; });
      if (had) continue;
      dbf::Field& f = FrmPrd->AdsTun->FieldByName(d.name);
      if (d.type == dbf::FieldType::Character)
        EXPECT_EQ(f.AsString(), "") << d.name;
      else if (d.type == dbf::FieldType::Logical)
        EXPECT_FALSE(f.AsBoolean()) << d.name;
      else
        EXPECT_EQ(f.AsFloat(), 0.0) << d.name;
    }
    if (std::any_of(c.fields.begin(), c.fields.end(), [](const dbf::FieldDef& f) { return f.name == "INN"; })) {
      EXPECT_EQ(CardField("INN"), "7701234567");
    }
    EXPECT_EQ(ReadFileBytes(os::ResolveName(YearFolder(year) / "BAK", "tuning.dbf")), before);
    EXPECT_FALSE(os::FileExists(os::ResolveName(Spr(), "bak.dbf")));
    // "Карточка предприятия + настройки" shows the card.
    H().QueueDialog("FrmPrd", DialogAnswer::Cancel());
    OpenCard();
    for (const auto& b : H().Boxes()) ADD_FAILURE() << b.caption << ": " << b.text;
    H().ClearBoxes();
    vcl::App().DestroyForms();
    fs::current_path(Dir());
  }
}

// A card that is damaged (a field of a kind that cannot hold its values, a field no card
// ever had) is refused once, with the file and the field named, and the year does not open,
// as the refusal says: no main window, the start window stays, the card is left as it was.
TEST_F(Card, DamagedCardStopsTheOpeningAsItsRefusalSays) {
  const auto& today = core::LayoutOf("TUNING.DBF").fields;
  std::vector<dbf::FieldDef> otherKind(today.begin(), today.end() - 1);
  for (auto& f : otherKind)
    if (f.name == "PR_TAR") f = {"PR_TAR", dbf::FieldType::Character, 1, 0};
  std::vector<dbf::FieldDef> foreign(today.begin(), today.end() - 2);
  foreign.push_back({"OLD_FLD", dbf::FieldType::Character, 10, 0});
  struct Case {
    const char* what;
    std::vector<dbf::FieldDef> fields;
    const char* field;
  };
  const Case cases[] = {{"PR_TAR a text", otherKind, "PR_TAR"}, {"a field no card had", foreign, "OLD_FLD"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(Spr() / "TUNING.DBF");
    dbf::Table::CreateFile(Spr() / "TUNING.DBF", c.fields);
    const std::string before = ReadFileBytes(Spr() / "TUNING.DBF");
    StartYear(2025);
    ASSERT_EQ(H().Boxes().size(), 1u);
    const std::string text = H().Boxes()[0].text;
    EXPECT_NE(text.find("TUNING.DBF повреждена"), std::string::npos) << text;
    EXPECT_NE(text.find(c.field), std::string::npos) << text;
    EXPECT_NE(text.find("год не открывается"), std::string::npos) << text;
    EXPECT_EQ(Spisok_ls, nullptr);
    EXPECT_EQ(FrmPrd, nullptr);
    ASSERT_NE(Period, nullptr);
    EXPECT_TRUE(Period->Visible());
    EXPECT_EQ(fs::current_path(), fs::canonical(Dir()));
    EXPECT_EQ(ReadFileBytes(Spr() / "TUNING.DBF"), before);
    EXPECT_FALSE(os::FileExists(os::ResolveName(YearFolder(2025) / "BAK", "tuning.dbf")));
    H().ClearBoxes();
    vcl::App().DestroyForms();
    fs::current_path(Dir());
  }
}

TEST_F(Card, CurrentCardIsOpenedAsItIs) {
  WriteCard({{"NAME", std::string("Ромашка")}, {"NOMER", std::string("123456")}});
  std::string before = ReadFileBytes(Spr() / "TUNING.DBF");
  StartYear(2025);
  EXPECT_EQ(ReadFileBytes(Spr() / "TUNING.DBF"), before);
}

TEST_F(Card, MissingCardIsMadeFromTheTemplate) {
  fs::remove(Spr() / "TUNING.DBF");
  StartYear(2025);
  EXPECT_TRUE(FrmPrd->AdsTun->Active());
  EXPECT_EQ(FrmPrd->AdsTun->RecordCount(), 1);
}

}  // namespace
