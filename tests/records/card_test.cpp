// The personnel card on the current account: what it writes on "Сохранить", what survives
// "Отказаться", the rules of the years, the insurance number, the addresses and the
// subdivision.
#include <gtest/gtest.h>

#include "app/Spisok_ls.h"
#include "core/tables.h"
#include "platform/dbf/programs.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "support/tempdir.h"
#include "platform/vcl/application.h"
#include "records/FormPodrazd.h"
#include "records/KadrPn.h"
#include "records_fixture.h"

namespace {

namespace fs = std::filesystem;
using recordstest::RecordsFixture;
using testsupport::Row;
using vcl::DialogAnswer;
using Sets = std::vector<std::pair<std::string, std::string>>;

class Card : public RecordsFixture {
 protected:
  void Open(int year, Row more = {}) {
    UseShippedSpr();
    Row r = {{"IMA", std::string("ИВАН")}, {"SEX", true}, {"TP_NDFL", 1.0}, {"REZ", true}};
    for (auto& [k, v] : more) r[k] = v;
    WriteTable(YearFolder(year), "sps_ls.dbf", {Account("ИВАНОВ", "      1", 0.01, r)});
    WriteTable(YearFolder(year), "pdr2015.dbf",
               {{{"NM_PDR", 3.0}, {"OKATO", std::string("92701000")}, {"KPP", std::string("165501001")},
                 {"N_NAL", std::string("1655")}},
                {{"NM_PDR", 45.0}, {"OKATO", std::string("45286575")}, {"KPP", std::string("771001001")},
                 {"N_NAL", std::string("7710")}}});
    StartYear(year);
  }
  // Shows the card with one answer; returns the account's field afterwards.
  void Edit(DialogAnswer a) {
    H().QueueDialog("KadrPn", std::move(a));
    MainWindow->N4Click();
    ASSERT_TRUE(H().PendingAnswers().empty());
  }
  dbf::Field& F(const char* name) { return Accounts().FieldByName(name); }
  // ИВАНОВ, current, and О'НИЛ-ЁЛКИНА.
  void OpenTwo(int year) {
    UseShippedSpr();
    WriteTable(YearFolder(year), "sps_ls.dbf",
               {Account("ИВАНОВ", "      1", 0.01, {{"IMA", std::string("ИВАН")}}),
                Account("О'НИЛ-ЁЛКИНА", "      2", 0.02, {{"IMA", std::string("АННА")}})});
    StartYear(year);
    Accounts().First();
  }
  // Another program deletes the first account; its exit status.
  int DeleteFirstElsewhere(int year) {
    return dbftest::InChild([&] {
      dbf::Table other("other");
      core::PointAt(other, YearFolder(year), "sps_ls.dbf");
      other.Open();
      other.First();
      other.Delete();
    });
  }
};

TEST_F(Card, PersonnelNumberIsRightAlignedInSeven) {
  Open(2025);
  struct Case { const char* typed; const char* stored; };
  for (Case c : {Case{"12", "     12"}, {"12345678", "12345678"}, {"1234567", "1234567"}}) {
    Edit(DialogAnswer::Ok({{"DBEdit7.Text", c.typed}}));
    EXPECT_EQ(F("TN").AsString(), c.stored) << c.typed;
  }
}

// A number typed in another notation is the same number, kept as the reports write it; one
// whose control digits do not agree is refused and emptied. The Fund's published rule
// controls only the numbers above 001-001-998.
TEST_F(Card, InsuranceNumberIsKeptInOneFormAndAWrongOneRefused) {
  Open(2025);
  struct Case {
    const char* typed;
    const char* stored;  // "": refused and emptied
  };
  const Case cases[] = {
      {"123-456-789 64", "123-456-789 64"}, {"12345678964", "123-456-789 64"}, {" 11223344595 ", "112-233-445 95"},
      {"112-233-445-95", "112-233-445 95"}, {"123-456-789 65", ""},             {"12345678965", ""},
      {"001-001-998 77", "001-001-998 77"}, {"00100199877", "001-001-998 77"},  {"001-001-999 00", ""},
      {"200 000 007 25", "200-000-007 25"}, {"200.000.007.25", "200-000-007 25"}, {"123-456-78964", "123-456-789 64"},
      {"200 000 007 2", ""},                {"2000-000-07 25", "200-000-007 25"}, {"200/000/007 25", ""},
  };
  std::size_t boxes = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Edit(DialogAnswer::Ok({{"DBEdit15.Text", c.typed}}));
    EXPECT_EQ(F("STR_NOM").AsString(), c.stored);
    if (*c.stored == '\0') {
      ASSERT_EQ(H().Boxes().size(), ++boxes);
      EXPECT_EQ(H().Boxes().back().text, "Неверный страховой номер! ");
      EXPECT_EQ(H().Boxes().back().caption, "Ошибка");
    }
    EXPECT_EQ(H().Boxes().size(), boxes);
  }
}

TEST_F(Card, CancelLeavesTheAccountAsItWas) {
  Open(2025, {{"OKATO", std::string("45")}, {"ADR_REG", std::string("643,,,,,,1,,2")}, {"PR_SUM4", 45000.0}});
  Edit(DialogAnswer::Cancel({{"RadioGroup1.ItemIndex", "1"}, {"DBEdit1.Text", "ПЕТРОВ"},
                             {"HousEd.Text", "99"}, {"RezGroup.ItemIndex", "0"}, {"DatePens.Text", ""}}));
  EXPECT_EQ(F("FAM").AsString(), "ИВАНОВ");
  EXPECT_TRUE(F("SEX").AsBoolean());
  EXPECT_TRUE(F("REZ").AsBoolean());
  EXPECT_EQ(F("TP_NDFL").AsInteger(), 1);
  EXPECT_EQ(F("ADR_REG").AsString(), "643,,,,,,1,,2");
  EXPECT_EQ(F("PR_SUM4").AsFloat(), 45000.0);
  EXPECT_EQ(F("OKATO").AsString(), "45");
  EXPECT_EQ(Accounts().State(), dbf::TableState::Browse);
}

TEST_F(Card, SexAndRetirementDate) {
  Open(2025);
  EXPECT_EQ(KadrPn->TransferPensionDate(0), tx::Date());
  Edit(DialogAnswer::Ok({{"RadioGroup1.ItemIndex", "1"}}));
  EXPECT_FALSE(F("SEX").AsBoolean());
  EXPECT_EQ(F("PR_SUM4").AsFloat(), 0.0);
  Edit(DialogAnswer::Ok({{"DatePens.Text", "15.03.2025"}}));
  auto d = *tx::Date::FromYmd(2025, 3, 15);
  EXPECT_EQ(F("PR_SUM4").AsFloat(), d.Serial());
  EXPECT_EQ(KadrPn->TransferPensionDate(0), d);
}

TEST_F(Card, PagesAndFieldsOfTheYear) {
  Open(2013, {{"BL_D", 3.0}, {"TP_NDFL", 0.0}, {"REZ", false}});
  Edit(DialogAnswer::Ok({{"DBEdit28.Text", "14"}, {"DBCheckBox1.Checked", "True"}}));
  EXPECT_TRUE(KadrPn->Pages[6]->TabVisible());
  EXPECT_TRUE(KadrPn->Pages[7]->TabVisible());
  EXPECT_FALSE(KadrPn->RezGroup->Visible());
  EXPECT_FALSE(KadrPn->GosBox->Visible());
  EXPECT_EQ(F("BL_D").AsInteger(), 14);
  EXPECT_TRUE(F("REZ").AsBoolean());
  EXPECT_EQ(F("TP_NDFL").AsInteger(), 0);
  vcl::App().DestroyForms();
  fs::current_path(Dir());

  Open(2017, {{"BL_D", 3.0}});
  Edit(DialogAnswer::Ok({{"GosBox.ItemIndex", "0"}}));
  EXPECT_FALSE(KadrPn->Pages[6]->TabVisible());
  EXPECT_FALSE(KadrPn->Pages[7]->TabVisible());
  EXPECT_EQ(F("BL_D").AsInteger(), 0);
  Edit(DialogAnswer::Ok({{"RezGroup.ItemIndex", "5"}}));
  EXPECT_EQ(F("TP_NDFL").AsInteger(), 5);
  EXPECT_TRUE(F("REZ").AsBoolean());
  EXPECT_EQ(KadrPn->DBCheckBox1->ReadOnly(), true);
  Edit(DialogAnswer::Ok({{"RezGroup.ItemIndex", "0"}}));
  EXPECT_EQ(F("TP_NDFL").AsInteger(), 0);
  EXPECT_FALSE(F("REZ").AsBoolean());
}

TEST_F(Card, DocumentNameOnlyForOtherDocuments) {
  Open(2025);
  Edit(DialogAnswer::Ok({{"DBLookupComboBox5.KeyValue", "91"}, {"DBEdit17.Text", "справка"}}));
  EXPECT_EQ(F("TYPE_DOC").AsString(), "91");
  EXPECT_EQ(F("NM_DOC").AsString(), "СПРАВКА");
  EXPECT_TRUE(KadrPn->DBEdit17->Enabled());
  Edit(DialogAnswer::Ok({{"DBLookupComboBox5.KeyValue", "21"}}));
  EXPECT_EQ(F("NM_DOC").AsString(), "");
  EXPECT_FALSE(KadrPn->DBEdit17->Enabled());
  EXPECT_EQ(KadrPn->DBLookupComboBox5->Text(), "Паспорт гражданина Российской Федерации");
}

TEST_F(Card, SubdivisionByNumberOrCode) {
  Open(2025);
  struct Case { const char* okato; const char* kpp; };
  for (Case c : {Case{"45", "771001001"}, {"3", "165501001"}, {"000003", "165501001"}, {"0000003", ""},
                 {"45286575", "771001001"}, {"92701000", "165501001"}, {"7", ""}, {"", ""}, {"4 5", ""}}) {
    KadrPn->OktmoEdit->SetText(c.okato);
    KadrPn->ShowCardSubdivision();
    EXPECT_EQ(KadrPn->LabelKpp->Caption(), c.kpp) << c.okato;
  }
  // Picking in the subdivision list stores the running number.
  H().QueueDialog("FormPodrazd", DialogAnswer::Ok({{"DBGridEh1.Row", "1"}}));
  H().QueueDialog("KadrPn", DialogAnswer::Click("OktmoEdit", {{"PageControl1.ActivePageIndex", "9"}}));
  Edit(DialogAnswer::Ok());
  EXPECT_EQ(FormPodrazd->EditMode, 0);
  EXPECT_EQ(F("OKATO").AsString(), "45");
  EXPECT_EQ(KadrPn->LabelIFNS->Caption(), "7710");
  EXPECT_EQ(KadrPn->LabelOKTMO->Caption(), "45286575");
}

// An address the user leaves alone is stored exactly as it was, even when the card's parts
// cannot hold all of it (and the card says so); an edited one is joined from the parts.
TEST_F(Card, AddressesAreRewrittenOnlyWhenEdited) {
  const std::string reg = "643,МОСКВА Г,,,,ТВЕРСКАЯ УЛ,7,,123456";
  const std::string prg = "ТАТАРСТАН РЕСП, ,КАЗАНЬ Г";
  Open(2025, {{"ADR_REG", reg}, {"ADR_PRG", prg}, {"KD_REG", std::string("77")}});
  Edit(DialogAnswer::Ok({{"DBEdit1.Text", "ИВАНОВ"}}));
  ASSERT_EQ(H().Boxes().size(), 2u);
  EXPECT_EQ(H().Boxes()[0].text, "Часть адреса регистрации не помещается в поля карточки: \"6\"!");
  EXPECT_EQ(H().Boxes()[1].text, "Часть адреса проживания не помещается в поля карточки: \"КАЗАНЬ Г\"!");
  EXPECT_EQ(F("ADR_REG").AsString(), reg);
  EXPECT_EQ(F("ADR_PRG").AsString(), prg);
  EXPECT_EQ(KadrPn->FltEd->Text(), "12345");
  EXPECT_EQ(KadrPn->OblEd1->Text(), "ТАТАРСТАН РЕСП");

  Edit(DialogAnswer::Ok({{"HousEd.Text", "9а"}, {"NasEd1.Text", "с. дубки"}}));
  EXPECT_EQ(F("ADR_REG").AsString(), "643,МОСКВА Г,,,,ТВЕРСКАЯ УЛ,9А,,12345");
  EXPECT_EQ(F("ADR_PRG").AsString(), ",ТАТАРСТАН РЕСП,,,С. ДУБКИ,,,,");
  EXPECT_EQ(F("KD_REG").AsString(), "77");
}

TEST_F(Card, AnAddressTooLongForItsFieldKeepsTheCardOpen) {
  Open(2025, {{"ADR_REG", std::string("643,,,,,,1,,")}});
  std::string street;
  for (int i = 0; i < 195; ++i) street += "Ж";
  H().QueueDialog("KadrPn", DialogAnswer::Ok({{"StrEd.Text", street}}));
  Edit(DialogAnswer::Cancel());
  EXPECT_EQ(H().Boxes().back().text, "Адрес длиннее 200 символов! Сократите адрес.");
  EXPECT_EQ(H().Boxes().back().caption, "Ошибка");
  EXPECT_EQ(F("ADR_REG").AsString(), "643,,,,,,1,,");
}

// Reports read an address through the card's edits without showing the card.
TEST_F(Card, ReportsSplitAndJoinThroughTheCard) {
  Open(2025, {{"ADR_REG", std::string("643,СВЕРДЛОВСКАЯ ОБЛ,,ЕКАТЕРИНБУРГ Г,,МИРА УЛ,19,,3")},
              {"KD_REG", std::string("66")}});
  SplitJoinAddress(KadrPn, 0);
  EXPECT_EQ(KadrPn->OblEd->Text(), "СВЕРДЛОВСКАЯ ОБЛ");
  EXPECT_EQ(KadrPn->TownEd->Text(), "ЕКАТЕРИНБУРГ Г");
  EXPECT_EQ(KadrPn->FltEd->Text(), "3");
  SplitJoinAddress(KadrPn, 1);
  for (vcl::Edit* e : KadrPn->AddressEdits(1)) EXPECT_EQ(e->Text(), "");

  KadrPn->HousEd->SetText(" 21 ");
  KadrPn->RegLab->SetCaption("6");  // one character: the region code stays
  SplitJoinAddress(KadrPn, 2);
  EXPECT_EQ(F("ADR_REG").AsString(), "643,СВЕРДЛОВСКАЯ ОБЛ,,ЕКАТЕРИНБУРГ Г,,МИРА УЛ,21,,3");
  EXPECT_EQ(F("KD_REG").AsString(), "66");
  KadrPn->RegLab->SetCaption(" 16 ");
  SplitJoinAddress(KadrPn, 2);
  EXPECT_EQ(F("KD_REG").AsString(), "16");
  SplitJoinAddress(KadrPn, 3);
  EXPECT_EQ(F("ADR_PRG").AsString(), ",,,,,,,,");
  Accounts().Cancel();
}

}  // namespace

// Another program deletes the account while its card is open: "Сохранить" writes nothing
// into the deleted row, says so, and the list goes on to the next account.
TEST_F(Card, AnAccountAnotherProgramDeletedWhileItsCardWasOpenIsSaidAndNotWrittenInto) {
  const int year = 2024;
  OpenTwo(year);
  const fs::path file = YearFolder(year) / "sps_ls.dbf";
  std::string deleted;
  const auto shown = KadrPn->OnShow;
  KadrPn->OnShow = [&] {
    if (shown) shown();
    EXPECT_EQ(DeleteFirstElsewhere(year), 0);
    deleted = testsupport::ReadFileBytes(file);
  };
  Edit(DialogAnswer::Ok({{"DBEdit1.Text", "Сидоров"}}));
  KadrPn->OnShow = shown;
  ASSERT_EQ(H().Boxes().size(), 1u);
  EXPECT_EQ(H().Boxes()[0].caption, "Ошибка");
  EXPECT_EQ(H().Boxes()[0].text,
            "Пока была открыта карточка, лицевой счет СИДОРОВ удален другой программой. Изменения карточки не "
            "записаны.");
  EXPECT_EQ(testsupport::ReadFileBytes(file), deleted);
  EXPECT_EQ(tx::Trim(F("FAM").AsString()), "О'НИЛ-ЁЛКИНА");
  // The next edit goes where the list shows.
  Edit(DialogAnswer::Ok({{"DBEdit1.Text", "О'Нил"}}));
  const auto rows = ReadRows(YearFolder(year), "sps_ls.dbf", {"FAM"});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(tx::Trim(std::get<std::string>(rows[0].at("FAM"))), "О'НИЛ");
}

// The account was deleted by another program before the card opens, after this program had
// read the deletion in (a report's walk does): the card shows the next account, not the
// deleted one, and saves into it.
TEST_F(Card, AnAccountAnotherProgramDeletedBeforeTheCardOpensIsNotShown) {
  const int year = 2024;
  OpenTwo(year);
  ASSERT_EQ(DeleteFirstElsewhere(year), 0);
  // This program reads the deletion in, its cursor still on the deleted row.
  ASSERT_EQ(ReadRows(YearFolder(year), "sps_ls.dbf", {"FAM"}).size(), 1u);
  ASSERT_TRUE(Accounts().IsDeleted());
  std::string shown;
  const auto onShow = KadrPn->OnShow;
  KadrPn->OnShow = [&] {
    if (onShow) onShow();
    shown = tx::Trim(KadrPn->DBEdit1->Text());
  };
  Edit(DialogAnswer::Ok({{"DBEdit2.Text", "Анна-Мария"}}));
  KadrPn->OnShow = onShow;
  EXPECT_EQ(shown, "О'НИЛ-ЁЛКИНА");
  const auto rows = ReadRows(YearFolder(year), "sps_ls.dbf", {"FAM", "IMA"});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(tx::Trim(std::get<std::string>(rows[0].at("FAM"))), "О'НИЛ-ЁЛКИНА");
  EXPECT_EQ(tx::Trim(std::get<std::string>(rows[0].at("IMA"))), "АННА-МАРИЯ");
}

// Every window of the current account opens on a live one: when another program deleted the
// current account and this program has read that in, the window shows the next account.
TEST_F(Card, EveryWindowOfTheAccountOpensOnOneTheFileHolds) {
  struct Case {
    const char* menu;
    const char* form;
    int reply = 0;  // to a question before the window, when it asks one
  };
  const Case cases[] = {
      {"Лицевой счет/Кадровые данные", "KadrPn"},
      {"Лицевой счет/Суммы/Суммы ПФ", "Pens2017"},
      {"Лицевой счет/Суммы/Суммы НДФЛ", "FormNal"},
      {"Лицевой счет/Стаж", "FrmStg1", vcl::IDCANCEL},  // "Список стажа пуст! Добавить запись?"
      {"Лицевой счет/Стаж за прошлые периоды (СЗВ-К)", "OrgForm"},
      {"Лицевой счет/Корректировки", "FormKorrSum"},
      {"Лицевой счет/Добровольные взносы", "FormDpSt"},
      {"Лицевой счет/Бюджетные данные ЕФС-1 1.3", "FormSpsBudg"},
      {"Лицевой счет/Трудовая книжка", "FormTrKng"},
  };
  const int year = 2024;
  UseShippedSpr();
  std::vector<Row> accounts;
  for (int i = 0; i <= static_cast<int>(std::size(cases)); ++i)
    accounts.push_back(Account(tx::Format("ЁЛКИН-%d", i), tx::Format("%7d", i + 1), 0.01 * (i + 1)));
  WriteTable(YearFolder(year), "sps_ls.dbf", accounts);
  StartYear(year);
  int next = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.menu);
    Accounts().First();
    ASSERT_EQ(DeleteFirstElsewhere(year), 0);
    ReadRows(YearFolder(year), "sps_ls.dbf", {"FAM"});
    ASSERT_TRUE(Accounts().IsDeleted());
    if (c.reply) H().QueueReply(c.reply);
    H().QueueDialog(c.form, DialogAnswer::Cancel());
    MainWindow->MainMenu1->FindItem(c.menu)->UserClick();
    EXPECT_TRUE(H().PendingAnswers().empty());
    EXPECT_EQ(tx::Trim(F("FAM").AsString()), tx::Format("ЁЛКИН-%d", next++));
    H().ClearQueues();
  }
}
