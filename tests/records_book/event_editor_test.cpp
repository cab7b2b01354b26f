// The editor of one labour-book event and the list of dismissal reasons it keeps.
#include <gtest/gtest.h>

#include "book_fixture.h"
#include "platform/os/binary.h"
#include "platform/text/codepage.h"
#include "platform/vcl/application.h"
#include "records/FormAddTrd.h"
#include "records/FormTrKng.h"
#include "support/file_limit.h"

namespace {

namespace fs = std::filesystem;
using booktest::BookFixture;
using booktest::D;
using testsupport::Row;
using vcl::DialogAnswer;

std::string Reason(const std::string& stat, const std::string& punkt, const std::string& uvol) {
  os::BinaryWriter w;
  w.Text(stat, 21);
  w.Text(punkt, 21);
  w.Text(uvol, 101);
  return w.Take();
}

std::string ReasonsFile(int n, const std::string& body) {
  std::string count(4, '\0');
  os::StoreInt32(count.data(), n);
  return count + body;
}

class EventEditor : public BookFixture {
 protected:
  // Year 2022, one account with these fields, the department list, and its book loaded.
  void Open(Row accountFields, std::vector<Row> events = {}) {
    WriteTable(Dir() / "spr", "OTDEL.DBF",
               {{{"NOMER", std::string("7")}, {"NAME", std::string("Бухгалтерия")}},
                {{"NOMER", std::string("8")}, {"NAME", std::string("Склад")}}});
    WriteTable(YearFolder(2022), "sps_ls.dbf", {Account("ИВАНОВ", "      11", 0.01, accountFields)});
    if (!events.empty()) WriteBook("11.stg", events);
    StartYear(2022);
    FormTrKng->LoadLabourBook();
  }
  dbf::Table& Events() { return *FormTrKng->TrdKng; }
  fs::path ReasonsPath() { return Dir() / "spr" / "sps_st.amb"; }
};

TEST_F(EventEditor, NewEventTakesTheAccountsDataAndTheKindsDates) {
  Open({{"DATE_POST", D(2021, 2, 1)}, {"DOLG", std::string("БУХГАЛТЕР")}, {"OTDEL", std::string("  7")}});
  struct Case {
    const char* kind;  // item chosen before OK
    int vid;
    bool dismissalGroup;
  };
  // Hiring presets both dates from DATE_POST; a transfer keeps them, and so does a dismissal
  // of an account without DATE_UVOL.
  for (Case c : {Case{"0", 1, false}, Case{"1", 2, false}, Case{"4", 5, true}}) {
    SCOPED_TRACE(c.kind);
    H().QueueDialog("FormAddTrd", DialogAnswer::Ok({{"ComboBox1.ItemIndex", c.kind}}));
    FormAddTrd->EditLabourEvent(0);
    EXPECT_EQ(FormAddTrd->GroupBox1->Visible(), c.dismissalGroup);
    ASSERT_TRUE(Events().Locate("VID", {double(c.vid)}));
    EXPECT_EQ(Events().FieldByName("DN").AsDate(), D(2021, 2, 1));
    EXPECT_EQ(Events().FieldByName("DATA_D").AsDate(), D(2021, 2, 1));
    EXPECT_EQ(Events().FieldByName("DOLG").AsString(), "БУХГАЛТЕР");
    EXPECT_EQ(Events().FieldByName("PODR").AsString(), "7");
    EXPECT_EQ(Events().FieldByName("DOKUM").AsString(), "Приказ");
    EXPECT_EQ(Events().FieldByName("DLIT").AsInteger(), 0);
    EXPECT_FALSE(Events().FieldByName("PR_SOV").AsBoolean());
  }
  EXPECT_EQ(FormAddTrd->Label7->Caption(), "Бухгалтерия");
  EXPECT_EQ(Events().RecordCount(), 3);
  // Nothing was typed for a dismissal, so no reason was remembered.
  EXPECT_FALSE(fs::exists(ReasonsPath()));
}

TEST_F(EventEditor, DismissalDatesComeFromTheDismissalDate) {
  Open({{"DATE_POST", D(2021, 2, 1)}, {"DATE_UVOL", D(2022, 6, 30)}});
  H().QueueDialog("FormAddTrd", DialogAnswer::Ok({{"ComboBox1.ItemIndex", "4"}}));
  FormAddTrd->EditLabourEvent(0);
  Events().First();
  EXPECT_EQ(Events().FieldByName("DN").AsDate(), D(2022, 6, 30));
  EXPECT_EQ(Events().FieldByName("DATA_D").AsDate(), D(2022, 6, 30));
}

TEST_F(EventEditor, ChangingADismissalShowsItsBasis) {
  struct Case {
    const char* dokUv;
    int basis;
    bool labourCodeShown;
  };
  for (Case c : {Case{"", 0, true}, Case{"Федеральный закон N 79-ФЗ", 1, false}}) {
    SCOPED_TRACE(c.dokUv);
    Open({}, {{{"VID", 5.0}, {"DN", D(2022, 3, 1)}, {"UVOL", std::string("прогул")},
               {"STAT", std::string("81")}, {"PUNKT", std::string("6")}, {"DOK_UV", std::string(c.dokUv)},
               {"ST_UVOL", std::string("37")}, {"PODR", std::string("8")}}});
    Events().First();
    H().QueueDialog("FormAddTrd", DialogAnswer::Cancel());
    FormAddTrd->EditLabourEvent(1);
    EXPECT_TRUE(FormAddTrd->GroupBox1->Visible());
    EXPECT_EQ(FormAddTrd->ComboBox1->ItemIndex(), 4);
    EXPECT_EQ(FormAddTrd->Edit8->Text(), "прогул");
    EXPECT_EQ(FormAddTrd->Edit9->Text(), "81");
    EXPECT_EQ(FormAddTrd->Edit10->Text(), "6");
    EXPECT_EQ(FormAddTrd->Edit12->Text(), "37");
    EXPECT_EQ(FormAddTrd->Label7->Caption(), "Склад");
    EXPECT_EQ(FormAddTrd->RadioGroup1->ItemIndex(), c.basis);
    EXPECT_EQ(FormAddTrd->Edit9->Visible(), c.labourCodeShown);
    EXPECT_EQ(FormAddTrd->Label17->Visible(), c.labourCodeShown);
    EXPECT_EQ(FormAddTrd->Edit11->Visible(), !c.labourCodeShown);
    // No reason list yet: nothing to choose from.
    EXPECT_FALSE(FormAddTrd->Button3->Visible());
    vcl::App().DestroyForms();
    fs::current_path(Dir());
  }
}

// The basis chosen last is what the book keeps: the other one's fields, hidden by the choice,
// are emptied, or the next opening (and the files) took the other act again.
TEST_F(EventEditor, ADismissalKeepsOnlyTheBasisChosenLast) {
  Open({}, {{{"VID", 5.0}, {"DN", D(2022, 3, 1)}, {"UVOL", std::string("сокращение")},
             {"DOK_UV", std::string("Федеральный закон N 79-ФЗ")}, {"ST_UVOL", std::string("39")},
             {"PN_UVOL", std::string("1")}}});
  Events().First();
  H().QueueDialog("FormAddTrd", DialogAnswer::Ok({{"RadioGroup1.ItemIndex", "0"}, {"Edit9.Text", "77"},
                                                  {"Edit10.Text", "3"}}));
  FormAddTrd->EditLabourEvent(1);
  Events().First();
  EXPECT_EQ(Events().FieldByName("STAT").AsString(), "77");
  EXPECT_EQ(Events().FieldByName("PUNKT").AsString(), "3");
  for (const char* f : {"DOK_UV", "ST_UVOL", "PN_UVOL", "PD_UVOL", "CH_UVOL"})
    EXPECT_EQ(Events().FieldByName(f).AsString(), "") << f;
  EXPECT_EQ(Events().FieldByName("UVOL").AsString(), "сокращение");
  H().QueueDialog("FormAddTrd", DialogAnswer::Cancel());
  FormAddTrd->EditLabourEvent(1);
  EXPECT_EQ(FormAddTrd->RadioGroup1->ItemIndex(), 0);
  // And back to the other act: the article and point of the Labour Code go.
  H().QueueDialog("FormAddTrd", DialogAnswer::Ok({{"RadioGroup1.ItemIndex", "1"}, {"Edit11.Text", "Закон N 79-ФЗ"},
                                                  {"Edit12.Text", "37"}}));
  FormAddTrd->EditLabourEvent(1);
  Events().First();
  EXPECT_EQ(Events().FieldByName("STAT").AsString(), "");
  EXPECT_EQ(Events().FieldByName("PUNKT").AsString(), "");
  EXPECT_EQ(Events().FieldByName("DOK_UV").AsString(), "Закон N 79-ФЗ");
  EXPECT_EQ(Events().FieldByName("ST_UVOL").AsString(), "37");
}

// The part, point and sub-point of another act are kept where the files and the payroll
// import read them (they went into each other's fields), and an event of another kind keeps
// nothing of a dismissal typed before the kind changed (its print showed it as the reason).
TEST_F(EventEditor, AnActsPartPointAndSubPointAndNoDismissalOnAnotherKind) {
  Open({});
  H().QueueDialog("FormAddTrd", DialogAnswer::Ok({{"ComboBox1.ItemIndex", "4"}, {"RadioGroup1.ItemIndex", "1"},
                                                  {"Edit11.Text", "Федеральный закон № 79-ФЗ"}, {"Edit12.Text", "37"},
                                                  {"Edit13.Text", "1"}, {"Edit14.Text", "2"}, {"Edit15.Text", "3"}}));
  FormAddTrd->EditLabourEvent(0);
  Events().First();
  EXPECT_EQ(Events().FieldByName("CH_UVOL").AsString(), "1");
  EXPECT_EQ(Events().FieldByName("PN_UVOL").AsString(), "2");
  EXPECT_EQ(Events().FieldByName("PD_UVOL").AsString(), "3");
  H().QueueDialog("FormAddTrd", DialogAnswer::Cancel());
  FormAddTrd->EditLabourEvent(1);
  EXPECT_EQ(FormAddTrd->Edit13->Text(), "1");
  EXPECT_EQ(FormAddTrd->Edit14->Text(), "2");
  EXPECT_EQ(FormAddTrd->Edit15->Text(), "3");

  H().QueueDialog("FormAddTrd", DialogAnswer::Ok({{"ComboBox1.ItemIndex", "4"}, {"Edit8.Text", "Прогул"},
                                                  {"Edit9.Text", "81"}, {"Edit10.Text", "6а"},
                                                  {"ComboBox1.ItemIndex", "1"}}));
  FormAddTrd->EditLabourEvent(0);
  ASSERT_TRUE(Events().Locate("VID", {2.0}));
  for (const char* f : {"UVOL", "STAT", "PUNKT", "DOK_UV", "ST_UVOL", "CH_UVOL", "PN_UVOL", "PD_UVOL"})
    EXPECT_EQ(Events().FieldByName(f).AsString(), "") << f;
}

TEST_F(EventEditor, NewDismissalReasonIsRememberedOnce) {
  Open({});
  const std::vector<std::pair<std::string, std::string>> typed = {
      {"ComboBox1.ItemIndex", "4"}, {"Edit9.Text", "81"}, {"Edit10.Text", "3"}, {"Edit8.Text", "  неисполнение обязанностей "}};
  H().QueueDialog("FormAddTrd", DialogAnswer::Ok(typed));
  FormAddTrd->EditLabourEvent(0);
  const std::string once = ReasonsFile(1, Reason("81", "3", "неисполнение обязанностей"));
  EXPECT_EQ(testsupport::ReadFileBytes(ReasonsPath()), once);

  H().QueueDialog("FormAddTrd", DialogAnswer::Ok(typed));
  FormAddTrd->EditLabourEvent(0);
  EXPECT_EQ(testsupport::ReadFileBytes(ReasonsPath()), once);
  EXPECT_EQ(Events().RecordCount(), 2);
  // The reason is now on offer.
  EXPECT_TRUE(FormAddTrd->Button3->Visible());
}

// A new reason that cannot be saved (a full disk: the list's file may not grow) is not
// offered as if it had been: the list holds what its file holds.
TEST_F(EventEditor, AReasonThatCannotBeSavedIsNotOffered) {
  fs::create_directories(Dir() / "spr");
  std::string body;
  for (int i = 1; i <= 10; ++i) body += Reason("81", std::to_string(i), "пункт " + std::to_string(i));
  const std::string saved = ReasonsFile(10, body);
  testsupport::WriteFileBytes(ReasonsPath(), saved);
  Open({});
  const testsupport::LimitedRun run = testsupport::InChildWithFileLimit(saved.size() + 16, [&] {
    H().QueueDialog("FormAddTrd", DialogAnswer::Ok({{"ComboBox1.ItemIndex", "4"},
                                                    {"Edit9.Text", "77"},
                                                    {"Edit10.Text", "1"},
                                                    {"Edit8.Text", "соглашение сторон"}}));
    H().QueueDialog("FormAddTrd", DialogAnswer::Cancel());
    FormAddTrd->EditLabourEvent(0);
    int errors = 0;
    for (const auto& b : H().Boxes()) errors += b.IsError();
    return std::to_string(errors) + "|" + std::to_string(FormAddTrd->StatData->RecordCount());
  });
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.output, "1|10");
  EXPECT_EQ(testsupport::ReadFileBytes(ReasonsPath()), saved);
}

TEST_F(EventEditor, ReasonIsChosenFromTheSortedList) {
  fs::create_directories(Dir() / "spr");
  // The count says three, the file holds two: the two are read.
  testsupport::WriteFileBytes(Dir() / "spr" / "SPS_ST.AMB",
                              ReasonsFile(3, Reason("81", "5", "неоднократное неисполнение") +
                                                 Reason("77", "1", "соглашение сторон")));
  Open({});
  H().QueueDialog("FormSpsStat", DialogAnswer::Ok({{"DBGridEh1.Row", "0"}}));
  H().QueueDialog("FormAddTrd", DialogAnswer::Click("Button3", {{"ComboBox1.ItemIndex", "4"}}));
  H().QueueDialog("FormAddTrd", DialogAnswer::Ok());
  FormAddTrd->EditLabourEvent(0);
  Events().First();
  EXPECT_EQ(Events().FieldByName("STAT").AsString(), "77");
  EXPECT_EQ(Events().FieldByName("PUNKT").AsString(), "1");
  EXPECT_EQ(Events().FieldByName("UVOL").AsString(), "соглашение сторон");
  EXPECT_EQ(FormAddTrd->StatData->RecordCount(), 2);
}

TEST_F(EventEditor, FunctionCodeIsStoredAsItsCode) {
  Open({});
  H().QueueDialog("FormAddTrd", DialogAnswer::Ok({{"ComboBox2.ItemIndex", "7"}}));
  FormAddTrd->EditLabourEvent(0);
  Events().First();
  EXPECT_EQ(Events().FieldByName("KD_FNK").AsString(), "НЕПН");

  H().QueueDialog("FormAddTrd", DialogAnswer::Ok());
  FormAddTrd->EditLabourEvent(1);
  EXPECT_EQ(FormAddTrd->ComboBox2->Text(), "НЕПН");
  EXPECT_EQ(Events().FieldByName("KD_FNK").AsString(), "НЕПН");

  H().QueueDialog("FormAddTrd", DialogAnswer::Ok({{"ComboBox2.Text", "ДОГОВОР"}}));
  FormAddTrd->EditLabourEvent(1);
  EXPECT_EQ(Events().FieldByName("KD_FNK").AsString(), "ДОГОВОР");
}

// Choosing a function code for an existing hiring does not move its dates to DATE_POST.
TEST_F(EventEditor, FunctionCodeLeavesTheDatesAlone) {
  Open({{"DATE_POST", D(2021, 2, 1)}}, {{{"VID", 1.0}, {"DN", D(2021, 3, 10)}, {"DATA_D", D(2021, 3, 9)}}});
  Events().First();
  H().QueueDialog("FormAddTrd", DialogAnswer::Ok({{"ComboBox2.ItemIndex", "1"}}));
  FormAddTrd->EditLabourEvent(1);
  EXPECT_EQ(Events().FieldByName("KD_FNK").AsString(), "ДГПХ");
  EXPECT_EQ(Events().FieldByName("DN").AsDate(), D(2021, 3, 10));
  EXPECT_EQ(Events().FieldByName("DATA_D").AsDate(), D(2021, 3, 9));
}

TEST_F(EventEditor, DatesOfTheFirstNineDaysAreNone) {
  Open({});
  struct Case {
    const char* typed;
    bool kept;
  };
  for (Case c : {Case{"08.01.1900", false}, Case{"09.01.1900", true}, Case{"15.05.2022", true}}) {
    H().QueueDialog("FormAddTrd", DialogAnswer::Ok({{"DateEdit1.Date", c.typed}, {"DateEdit2.Date", c.typed}}));
    FormAddTrd->EditLabourEvent(0);
    tx::Date typed = *tx::Date::ParseDmy(c.typed);
    ASSERT_TRUE(Events().Locate("DATA_D", {c.kept ? typed : tx::Date()})) << c.typed;
    EXPECT_EQ(Events().FieldByName("DN").AsDate(), c.kept ? typed : tx::Date()) << c.typed;
    Events().Delete();
  }
}

TEST_F(EventEditor, CancelChangesNothing) {
  Open({}, {{{"VID", 2.0}, {"DN", D(2022, 1, 10)}, {"DOLG", std::string("ВОДИТЕЛЬ")}}});
  Events().First();
  for (int mode : {0, 1}) {
    H().QueueDialog("FormAddTrd", DialogAnswer::Cancel({{"ComboBox1.ItemIndex", "4"},
                                                        {"Edit9.Text", "81"},
                                                        {"Edit1.Text", "ГРУЗЧИК"}}));
    FormAddTrd->EditLabourEvent(mode);
  }
  EXPECT_EQ(Events().RecordCount(), 1);
  Events().First();
  EXPECT_EQ(Events().FieldByName("DOLG").AsString(), "ВОДИТЕЛЬ");
  EXPECT_EQ(Events().FieldByName("VID").AsInteger(), 2);
  EXPECT_FALSE(fs::exists(ReasonsPath()));
}

// Through the labour-book window: the new event takes its place by date.
TEST_F(EventEditor, AddedEventIsSortedIn) {
  Open({}, {{{"VID", 1.0}, {"DN", D(2020, 1, 1)}}, {{"VID", 5.0}, {"DN", D(2022, 1, 1)}}});
  H().QueueDialog("FormAddTrd", DialogAnswer::Ok({{"ComboBox1.ItemIndex", "1"}, {"DateEdit1.Date", "01.06.2021"}}));
  H().QueueDialog("FormTrKng", DialogAnswer::Click("N2"));
  H().QueueDialog("FormTrKng", DialogAnswer::Click("N8"));
  FormTrKng->ShowModal();
  booktest::Book b;
  ReadBook("11.stg", b);
  std::vector<int> kinds;
  for (b.events.First(); !b.events.Eof(); b.events.Next()) kinds.push_back(b.events.FieldByName("VID").AsInteger());
  EXPECT_EQ(kinds, (std::vector<int>{1, 2, 5}));
}

}  // namespace
