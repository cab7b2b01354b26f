// The address classifier behind the card's F3 edits, and the folder rule of the code picker.
#include <gtest/gtest.h>

#include "core/program_state.h"
#include "platform/os/files.h"
#include "platform/vcl/application.h"
#include "records/FormSprav.h"
#include "records/KadrPn.h"
#include "records_fixture.h"

namespace {

namespace fs = std::filesystem;
using recordstest::RecordsFixture;
using testsupport::Row;
using vcl::DialogAnswer;

Row Obj(const char* name, const char* tip, const char* reg, const char* rai = nullptr,
        const char* tow = nullptr, const char* nas = nullptr, const char* index = nullptr) {
  Row r{{"NAME", std::string(name)}, {"TIP", std::string(tip)}, {"KODREG", std::string(reg)}};
  if (rai) r["KODRAI"] = std::string(rai);
  if (tow) r["KODTOW"] = std::string(tow);
  if (nas) r["KODNAS"] = std::string(nas);
  if (index) r["INDEX"] = std::string(index);
  return r;
}

class Classifier : public RecordsFixture {
 protected:
  void Open(bool withTowns = true) {
    fs::path spr = Dir() / "spr";
    WriteTable(spr, "K1REG.DBF", {Obj("Москва", "г", "77"), Obj("Татарстан", "Респ", "16")});
    WriteTable(spr, "K2RAI.DBF",
               {Obj("Лаишевский", "р-н", "16", "012"), Obj("Зеленодольский", "р-н", "16", "005"),
                Obj("Новомосковский", "ао", "77", "001")});
    if (withTowns) {
      WriteTable(spr, "K3TOW.DBF",
                 {Obj("Казань", "г", "16", "000", "001"), Obj("Лаишево", "г", "16", "012", "001")});
    } else {
      fs::remove(os::ResolveName(spr, "K3TOW.DBF"));
    }
    WriteTable(spr, "K4NAS.DBF", {Obj("Столбище", "с", "16", "012", "000", "005")});
    WriteTable(spr, "K5STR.DBF",
               {Obj("Лесная", "ул", "16", "000", "001", "000", "420112"),
                Obj("Баумана", "ул", "16", "000", "001", "000", "420111"),
                Obj("Ленина", "ул", "16", "000", "001", "000", "420111"),
                Obj("Садовая", "ул", "16", "012", "000", "005", "422610")});
    WriteTable(YearFolder(2025), "sps_ls.dbf",
               {Account("ИВАНОВ", "      1", 0.01, {{"IND_REG", 420111.0}})});
    StartYear(2025);
  }
  void SetRegistration(const char* region, const char* district, const char* town, const char* place) {
    KadrPn->OblEd->SetText(region);
    KadrPn->RaiEd->SetText(district);
    KadrPn->TownEd->SetText(town);
    KadrPn->NasEd->SetText(place);
  }
};

TEST_F(Classifier, LowerLevelsAreNarrowedByTheCardsEdits) {
  Open();
  struct Case {
    int level;
    const char* region;
    const char* district;
    const char* town;
    const char* filter;
  };
  const Case cases[] = {
      {2, "Татарстан Респ", "", "", "Kodreg='16'"},
      {2, "Нет такого Респ", "", "", ""},  // not found: the whole level
      {2, "Татарстан", "", "", ""},        // no type: not found either
      {3, "Татарстан Респ", "Лаишевский р-н", "", "Kodreg='16' and Kodrai='012'"},
      {3, "Татарстан Респ", "р-н", "", "Kodreg='16' and Kodrai='000'"},  // three characters: no district
      {3, "Татарстан Респ", "Чужой р-н", "", "Kodreg='16' and Kodrai='000'"},
      {4, "Татарстан Респ", "Лаишевский р-н", "Лаишево г", "Kodreg='16' and Kodrai='012' and Kodtow='001'"},
      {5, "Татарстан Респ", "", "Казань г", "Kodreg='16' and Kodrai='000' and Kodtow='001'and Kodnas='000'"},
      {15, "Татарстан Респ", "", "", "Kodreg='16' and Kodrai='000' and Kodtow='000'and Kodnas='000'"},
  };
  for (const Case& c : cases) {
    SetRegistration(c.region, c.district, c.town, "");
    KadrPn->OblEd1->SetText(c.region);
    EXPECT_EQ(FormSprav->BuildAddressLevelFilter(c.level), c.filter) << c.level << " " << c.region;
  }
}

TEST_F(Classifier, PickedObjectsFillTheCard) {
  Open();
  SetRegistration("", "", "", "");
  H().QueueDialog("FormSprav", DialogAnswer::Ok({{"DBGridEh1.Row", "1"}}));
  EXPECT_EQ(FormSprav->PickAddressLevel(1), 1);
  EXPECT_EQ(FormSprav->Caption(), "РЕГИОНЫ");
  EXPECT_EQ(KadrPn->OblEd->Text(), "Татарстан Респ");  // regions in name order: Москва, Татарстан
  EXPECT_EQ(KadrPn->RegLab->Caption(), "16");

  // Districts of the chosen region only.
  H().QueueDialog("FormSprav", DialogAnswer::Ok({{"DBGridEh1.Row", "1"}}));
  FormSprav->PickAddressLevel(2);
  EXPECT_EQ(KadrPn->RaiEd->Text(), "Лаишевский р-н");
  KadrPn->OblEd->SetText("Москва г");
  H().QueueDialog("FormSprav", DialogAnswer::Ok({{"DBGridEh1.Row", "0"}}));
  FormSprav->PickAddressLevel(2);
  EXPECT_EQ(KadrPn->RaiEd->Text(), "Новомосковский ао");
  EXPECT_FALSE(FormSprav->RaiTable->Filtered());

  // The residence address leaves the region code alone; cancel changes nothing.
  H().QueueDialog("FormSprav", DialogAnswer::Cancel());
  FormSprav->PickAddressLevel(11);
  EXPECT_EQ(KadrPn->OblEd1->Text(), "");
  H().QueueDialog("FormSprav", DialogAnswer::Ok());
  FormSprav->PickAddressLevel(11);
  EXPECT_EQ(KadrPn->OblEd1->Text(), "Москва г");
  EXPECT_EQ(KadrPn->RegLab->Caption(), "16");
  EXPECT_TRUE(H().Boxes().empty());
}

TEST_F(Classifier, StreetMayReplaceThePostalIndex) {
  Open();
  SetRegistration("Татарстан Респ", "", "Казань г", "");
  dbf::Table& acc = Accounts();
  // Streets in index order: Баумана, Ленина, Лесная.
  struct Case { int row; int reply; int indexAfter; bool asked; };
  for (Case c : {Case{0, 0, 420111, false}, {2, vcl::IDCANCEL, 420111, true}, {2, vcl::IDOK, 420112, true}}) {
    H().ClearBoxes();
    if (c.reply) H().QueueReply(c.reply);
    H().QueueDialog("FormSprav", DialogAnswer::Ok({{"DBGridEh1.Row", std::to_string(c.row)}}));
    FormSprav->PickAddressLevel(5);
    EXPECT_EQ(H().Boxes().size(), c.asked ? 1u : 0u) << c.row;
    if (c.asked) {
      EXPECT_EQ(H().Boxes()[0].text, "Заменить индекс?");
    }
    EXPECT_EQ(acc.FieldByName("IND_REG").AsInteger(), c.indexAfter) << c.row;
  }
  EXPECT_EQ(KadrPn->StrEd->Text(), "Лесная ул");
  // Cancelling the street list asks nothing.
  H().ClearBoxes();
  H().QueueDialog("FormSprav", DialogAnswer::Cancel());
  FormSprav->PickAddressLevel(5);
  EXPECT_TRUE(H().Boxes().empty());
  acc.Cancel();
}

TEST_F(Classifier, TypingInTheStreetListJumpsByTheFirstLetter) {
  Open();
  FormSprav->StreetTable->First();
  FormSprav->SpravSource->SetDataSet(FormSprav->StreetTable);
  auto type = [&](char32_t ch) {
    char32_t k = ch;
    FormSprav->DBGridEh1KeyPress(k);
    return FormSprav->StreetTable->FieldByName("NAME").AsString();
  };
  EXPECT_EQ(type(U'л'), "Ленина");
  EXPECT_EQ(type(U'С'), "Садовая");
  EXPECT_EQ(type(U'0'), "Садовая");
  EXPECT_EQ(type(U'Ё'), "Садовая");
  EXPECT_EQ(type(U'b'), "Садовая");
  EXPECT_EQ(type(U'б'), "Баумана");
  FormSprav->SpravSource->SetDataSet(FormSprav->RegTable);
  FormSprav->RegTable->First();
  EXPECT_EQ(type(U'т'), "Баумана");  // the region list has no type-ahead
  EXPECT_EQ(FormSprav->RegTable->FieldByName("NAME").AsString(), "Москва");
}

TEST_F(Classifier, AMissingLevelDisablesItAndTheLevelsBelow) {
  Open(false);
  EXPECT_TRUE(FormSprav->HasDistricts);
  EXPECT_FALSE(FormSprav->HasTowns);
  EXPECT_FALSE(FormSprav->HasStreets);
  for (int level : {3, 4, 5, 13, 15}) EXPECT_EQ(FormSprav->PickAddressLevel(level), 0) << level;
  // F3 in the town edit does nothing; in the district edit it offers the districts.
  vcl::Word f3 = vcl::VK_F3;
  KadrPn->TownEdKeyDown(f3, vcl::ssNone);
  EXPECT_TRUE(H().ModalForms().empty());
  H().QueueDialog("FormSprav", DialogAnswer::Cancel());
  f3 = vcl::VK_F3;
  KadrPn->RaiEdKeyDown(f3, vcl::ssNone);
  EXPECT_EQ(H().ModalForms().size(), 1u);
  EXPECT_EQ(FormSprav->Caption(), "РАЙОНЫ");
}

TEST_F(Classifier, CodePickerTablesComeFromTheYearsCopyOrSpr) {
  Open();
  fs::create_directories(Dir() / "spr" / "2025");
  WriteTable(Dir() / "spr" / "2025", "kod_dox.dbf", {{{"NAME", std::string("Год")}, {"TIP", std::string("2000")}}});
  auto folderOf = [&](const char* table) {
    dbf::Table& t = *FormSprav->NalSprav;
    t.Close();
    t.SetDatabaseName(Dir());
    t.SetTableName(table);
    FormSprav->NalSpravBeforeOpen();
    return fs::path(t.DatabaseName());
  };
  EXPECT_EQ(folderOf("kod_dox.dbf"), Dir() / "spr" / "2025");
  EXPECT_EQ(folderOf(" vcht.dbf "), core::State().SprDir);  // no copy of the year: spr
  core::State().ReportYear = 2024;
  EXPECT_EQ(folderOf("kod_dox.dbf"), core::State().SprDir);
  core::State().ReportYear = 2025;
}

// Every picker of the program over the lists shipped: the window shows the list (a known
// code is there to be chosen) and the chosen code comes back.
TEST_F(Classifier, EveryPickerShowsTheShippedList) {
  UseShippedSpr();
  WriteTable(YearFolder(2024), "sps_ls.dbf", {Account("ИВАНОВ", "      1", 0.01)});
  StartYear(2024);
  struct Case {
    const char* caption;
    const char* table;
    const char* code;
    std::int64_t atLeast;  // rows the window shows at the least
  };
  const Case cases[] = {
      {"Коды доходов", "kod_dox.dbf", "2013", 80},
      {"Вычеты", "vcht.dbf", "126", 30},
      {"Скидки", "skid.dbf", "503", 50},
      {"Тип бюджетной организации", "tp_budg.dbf", "4.1.01", 76},
      {"Код категории страхователя - ФЛ", "tp_ip.dbf", "ФЛ07", 9},
      {"Код профессии ЕФС1", "kod_prf.dbf", "В0101", 2000},
      {"Код категории персонала", "pers_b.dbf", "631", 37},
      {"Квалификационная группа", "prof_grp.dbf", "рукморинспекц-201н", 109},
      {"Звания", "zvan.dbf", "ДЦ", 12},
      {"Почетные Звания", "poch_zvr.dbf", "ЗРСЕЛЬХОЗСУБ", 132},
      {"Виды выплат", "kod_vpl.dbf", "ИВ-01", 58},
      {"Типы спец.часов", "kod_chsl.dbf", "СРПР", 8},
  };
  for (const Case& c : cases) {
    std::int64_t rows = -1;
    FormSprav->OnShow = [&] {
      rows = FormSprav->DBGridEh1->RowCount();
      FormSprav->NalSprav->Locate("TIP", {std::string(c.code)});
    };
    H().QueueDialog("FormSprav", DialogAnswer::Ok());
    EXPECT_EQ(FormSprav->PickCode(c.caption, c.table), std::optional<std::string>(c.code)) << c.table;
    EXPECT_GE(rows, c.atLeast) << c.table;
    EXPECT_EQ(FormSprav->Caption(), c.caption);
    EXPECT_FALSE(FormSprav->NalSprav->Active()) << c.table;
  }
  FormSprav->OnShow = nullptr;
  EXPECT_TRUE(H().Boxes().empty());
}

// A list that is missing or has no rows is said, with its file and folder; no empty window.
TEST_F(Classifier, AnEmptyOrMissingListIsSaid) {
  WriteTable(Dir() / "spr", "skid.dbf", {});
  fs::remove(os::ResolveName(Dir() / "spr", "zvan.dbf"));
  Open();
  const std::string spr = core::State().SprDir.string();
  struct Case {
    const char* caption;
    const char* table;
    std::string text;
  };
  const Case cases[] = {
      {"Скидки", "skid.dbf",
       "Справочник \"Скидки\" пуст: в файле " + (core::State().SprDir / "skid.dbf").string() +
           " нет ни одной записи!\nЗаполните его или положите на его место справочник той же структуры (поля NAME и TIP)."},
      {"Звания", "zvan.dbf", "Справочник \"Звания\" не найден: в папке " + spr + " нет файла zvan.dbf!"},
  };
  for (const Case& c : cases) {
    H().ClearBoxes();
    EXPECT_EQ(FormSprav->PickCode(c.caption, c.table), std::nullopt);
    ASSERT_EQ(H().Boxes().size(), 1u) << c.table;
    EXPECT_EQ(H().Boxes()[0].text, c.text);
    EXPECT_EQ(H().Boxes()[0].caption, "Предупреждение");
    EXPECT_FALSE(FormSprav->NalSprav->Active());
  }
  EXPECT_TRUE(H().ModalForms().empty());
}

}  // namespace
