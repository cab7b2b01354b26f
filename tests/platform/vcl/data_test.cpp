#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <optional>
#include <sstream>

#include "platform/dbf/sharing.h"
#include "platform/vcl/headless.h"
#include "platform/vcl/scenario.h"
#include "platform/vcl/vcl.h"
#include "support/tempdir.h"

namespace {

using dbf::FieldDef;
using dbf::FieldType;
using vcl::App;

// An account list in the manner of the main window: a grid, a few data-aware edits and a
// payer-category lookup over a second table.
class TList : public vcl::Form {
 public:
  explicit TList(const std::filesystem::path& dir) : Form("List", "Список") {
    AdsSpsLs.SetDatabaseName(dir);
    AdsSpsLs.SetTableName("sps_ls.dbf");
    AdsPlat.SetDatabaseName(dir);
    AdsPlat.SetTableName("PAY.DBF");
    DataSource1 = Add<vcl::DataSource>("DataSource1", &AdsSpsLs);
    PlatSource = Add<vcl::DataSource>("PlatSource", &AdsPlat);
    DBGridEh1 = Add<vcl::DBGrid>("DBGridEh1");
    DBGridEh1->SetDataSource(DataSource1);
    DBGridEh1->AddColumn("TN", "ТН");
    DBGridEh1->AddColumn("FAM", "ФИО|Фамилия");
    DBGridEh1->AddColumn("SUMMA1", "Сумма", 80).displayFormat = ",0.00";
    DBGridEh1->AddColumn("IDENT").visible = false;
    DBGridEh1->SetReadOnly(true);
    DBGridEh1->SetRowSelect(true);
    DBGridEh1->OnGetCellParams = [](const vcl::GridRow& row, const vcl::GridColumn&,
                                    vcl::CellParams& p) {
      if (row.AsBoolean("PRIZ")) {
        p.bold = true;
        p.background = vcl::RGB(128, 128, 128);
      }
    };
    DBGridEh1->OnTitleClick = [this](vcl::GridColumn& c) {
      AdsSpsLs.SetIndexName("tag_" + c.fieldName);
    };
    DBGridEh1->OnKeyDown = [this](vcl::Word& key, vcl::ShiftState) {
      if (key == vcl::VK_INSERT) {  // toggles the mark and moves on
        AdsSpsLs.Edit();
        AdsSpsLs.FieldByName("PRIZ").SetAsBoolean(!AdsSpsLs.FieldByName("PRIZ").AsBoolean());
        AdsSpsLs.Next();
        key = 0;
      }
    };
    DBGridEh1->OnMouseDown = [this](vcl::MouseButton, vcl::ShiftState shift) {
      if (!(shift & vcl::ssCtrl)) return;
      AdsSpsLs.Edit();
      AdsSpsLs.FieldByName("PRIZ").SetAsBoolean(!AdsSpsLs.FieldByName("PRIZ").AsBoolean());
      AdsSpsLs.Post();
    };
    DBGridEh1->OnDblClick = [this] { ++doubleClicks; };
    DBEdit1 = Add<vcl::DBEdit>("DBEdit1");
    DBEdit1->SetDataSource(DataSource1);
    DBEdit1->SetDataField("FAM");
    DBEdit1->SetCharCase(vcl::CharCase::Upper);
    DBEdit2 = Add<vcl::DBEdit>("DBEdit2");
    DBEdit2->SetDataSource(DataSource1);
    DBEdit2->SetDataField("STAG1");
    DBEdit2->OnChange = [this] {  // posts on change
      if (AdsSpsLs.Modified()) AdsSpsLs.Post();
    };
    DBCheckBox1 = Add<vcl::DBCheckBox>("DBCheckBox1", "Пенсионер");
    DBCheckBox1->SetDataSource(DataSource1);
    DBCheckBox1->SetDataField("PRIZ");
    DBDateEdit1 = Add<vcl::DBDateEdit>("DBDateEdit1");
    DBDateEdit1->SetDataSource(DataSource1);
    DBDateEdit1->SetDataField("DAT_BORN");
    DBCalcEdit1 = Add<vcl::DBCalcEdit>("DBCalcEdit1");
    DBCalcEdit1->SetDataSource(DataSource1);
    DBCalcEdit1->SetDataField("SUMMA1");
    DBText1 = Add<vcl::DBText>("DBText1");
    DBText1->SetDataSource(DataSource1);
    DBText1->SetDataField("TN");
    KatPay = Add<vcl::LookupComboBox>("KatPay");
    KatPay->SetDataSource(DataSource1);
    KatPay->SetDataField("KAT_PAY");
    KatPay->SetListSource(PlatSource);
    KatPay->SetKeyField("KOD");
    KatPay->SetListField("NAME");
  }

  dbf::Table AdsSpsLs{"AdsSpsLs"};
  dbf::Table AdsPlat{"AdsPlat"};
  vcl::DataSource* DataSource1;
  vcl::DataSource* PlatSource;
  vcl::DBGrid* DBGridEh1;
  vcl::DBEdit* DBEdit1;
  vcl::DBEdit* DBEdit2;
  vcl::DBCheckBox* DBCheckBox1;
  vcl::DBDateEdit* DBDateEdit1;
  vcl::DBCalcEdit* DBCalcEdit1;
  vcl::DBText* DBText1;
  vcl::LookupComboBox* KatPay;
  int doubleClicks = 0;
};

struct Person {
  const char* tn;
  const char* fam;
  bool priz;
  double summa;
};

class VclData : public ::testing::Test {
 protected:
  void SetUp() override {
    h = &App().UseHeadless();
    dbf::Table::CreateFile(dir / "sps_ls.dbf",
                           {{"TN", FieldType::Character, 8, 0},
                            {"FAM", FieldType::Character, 40, 0},
                            {"IDENT", FieldType::Numeric, 15, 2},
                            {"PRIZ", FieldType::Logical, 1, 0},
                            {"DAT_BORN", FieldType::Date, 8, 0},
                            {"SUMMA1", FieldType::Numeric, 12, 2},
                            {"STAG1", FieldType::Numeric, 5, 0},
                            {"KAT_PAY", FieldType::Character, 4, 0}});
    dbf::Table::CreateFile(dir / "PAY.DBF", {{"KOD", FieldType::Character, 4, 0},
                                             {"NAME", FieldType::Character, 40, 0}});
    const Person people[] = {{"      3", "Сидоров", false, 1000},
                             {"      1", "Иванов", true, 1234567.5},
                             {"      2", "Петров", false, 0}};
    dbf::Table t;
    t.SetDatabaseName(dir.path());
    t.SetTableName("sps_ls.dbf");
    t.Open();
    double ident = 0.01;
    for (const auto& p : people) {
      t.Append();
      t.FieldByName("TN").SetAsString(p.tn);
      t.FieldByName("FAM").SetAsString(p.fam);
      t.FieldByName("IDENT").SetAsFloat(ident);
      t.FieldByName("PRIZ").SetAsBoolean(p.priz);
      t.FieldByName("SUMMA1").SetAsFloat(p.summa);
      t.FieldByName("KAT_PAY").SetAsString("НР");
      t.Post();
      ident += 0.01;
    }
    t.Close();
    dbf::Table pay;
    pay.SetDatabaseName(dir.path());
    pay.SetTableName("PAY.DBF");
    pay.Open();
    for (auto [kod, name] : {std::pair{"НР", "Наемные работники"}, std::pair{"ИП", "Предприниматели"}}) {
      pay.Append();
      pay.FieldByName("KOD").SetAsString(kod);
      pay.FieldByName("NAME").SetAsString(name);
      pay.Post();
    }
    pay.Close();
    list = std::make_unique<TList>(dir.path());
    list->AdsSpsLs.AddIndex({"tag_TN", "TN", "Deleted()!=true"});
    list->AdsSpsLs.AddIndex({"tag_fam", "FAM", "Deleted()!=true"});
    list->AdsSpsLs.Open();
    list->AdsPlat.Open();
    list->Show();
  }
  void TearDown() override { list.reset(); }

  // FAM of the stored row with this TN, read through a table of its own.
  std::string StoredFam(const char* tn) {
    dbf::Table t;
    t.SetDatabaseName(dir.path());
    t.SetTableName("sps_ls.dbf");
    t.Open();
    return t.Locate("TN", {std::string(tn)}) ? t.FieldByName("FAM").AsString() : "?";
  }

  testsupport::TempDir dir;
  vcl::HeadlessBackend* h = nullptr;
  std::unique_ptr<TList> list;
};

TEST_F(VclData, GridShowsTheViewAndFollowsTheTableBothWays) {
  auto* g = list->DBGridEh1;
  auto& t = list->AdsSpsLs;
  EXPECT_EQ(g->RowCount(), 3);
  EXPECT_EQ(g->ShownColumns().size(), 3u);  // IDENT is hidden
  EXPECT_EQ(g->CellText(1, 1), "Иванов");
  EXPECT_EQ(g->CellText(1, 2), "1 234 567.50");
  EXPECT_EQ(*g->GetProperty("Cell[0,FAM]"), "Сидоров");
  EXPECT_EQ(g->Row(), 0);

  t.Next();
  EXPECT_EQ(g->Row(), 1);
  EXPECT_EQ(list->DBEdit1->Text(), "Иванов");
  EXPECT_EQ(list->DBText1->Caption(), "      1");

  g->UserSelectRow(2);
  EXPECT_EQ(t.FieldByName("FAM").AsString(), "Петров");
  EXPECT_EQ(list->DBEdit1->Text(), "Петров");

  // The grid shows the table in its current tag and filter.
  t.SetIndexName("tag_fam");
  EXPECT_EQ(g->CellText(0, 1), "Иванов");
  EXPECT_EQ(g->Row(), 1);  // Петров is still current
  t.SetFilter("PRIZ");
  t.SetFiltered(true);
  EXPECT_EQ(g->RowCount(), 1);
  EXPECT_EQ(g->CellText(0, 0), "      1");
}

TEST_F(VclData, TitleClickAndTwoLevelTitles) {
  auto* g = list->DBGridEh1;
  EXPECT_EQ(g->Columns()[1].TitleLevels(), (std::vector<std::string>{"ФИО", "Фамилия"}));
  EXPECT_EQ(*g->GetProperty("Columns"), "ТН\nФИО|Фамилия\nСумма");
  g->UserTitleClick(0);
  EXPECT_EQ(list->AdsSpsLs.IndexName(), "tag_TN");
  EXPECT_EQ(g->CellText(0, 1), "Иванов");
}

TEST_F(VclData, PaintingHookSeesEachRowWithoutMovingTheTable) {
  auto* g = list->DBGridEh1;
  EXPECT_FALSE(g->CellStyle(0, 0).bold);
  auto p = g->CellStyle(1, 1);
  EXPECT_TRUE(p.bold);
  EXPECT_EQ(p.background, vcl::clGray);
  EXPECT_EQ(*g->GetProperty("Style[1,FAM]"), "bold background=#808080");
  EXPECT_EQ(list->AdsSpsLs.ViewPosition(), 0);
}

TEST_F(VclData, KeysGoToTheProgramFirstThenTheGrid) {
  auto* g = list->DBGridEh1;
  g->UserKey(vcl::VK_INSERT, vcl::ssNone);  // the program's handler marks and moves on
  EXPECT_EQ(g->Row(), 1);
  EXPECT_TRUE(g->CellStyle(0, 0).bold);
  g->UserKey(vcl::VK_DOWN, vcl::ssNone);
  EXPECT_EQ(g->Row(), 2);
  g->UserKey(vcl::VK_HOME, vcl::ssCtrl);
  EXPECT_EQ(g->Row(), 0);
}

TEST_F(VclData, TypingWritesTheFieldButOnlyTheProgramPosts) {
  auto& t = list->AdsSpsLs;
  list->DBEdit1->UserSet("Text", "кузнецов");
  EXPECT_EQ(t.State(), dbf::TableState::Edit);
  EXPECT_EQ(t.FieldByName("FAM").AsString(), "КУЗНЕЦОВ");
  EXPECT_EQ(list->DBGridEh1->CellText(0, 1), "КУЗНЕЦОВ");  // the grid shows the edit buffer
  EXPECT_EQ(StoredFam("      3"), "Сидоров");
  t.Cancel();
  EXPECT_EQ(list->DBEdit1->Text(), "Сидоров");

  list->DBEdit1->UserSet("Text", "Кузнецов");
  list->DBGridEh1->UserSelectRow(1);  // moving the cursor posts the row
  EXPECT_EQ(StoredFam("      3"), "КУЗНЕЦОВ");
}

TEST_F(VclData, AnEditThatPostsOnChange) {
  list->DBEdit2->UserSet("Text", "12");
  EXPECT_EQ(list->AdsSpsLs.State(), dbf::TableState::Browse);
  EXPECT_EQ(list->AdsSpsLs.FieldByName("STAG1").AsInteger(), 12);
  // Letters in a number field stay in the control and are not written.
  list->DBEdit2->UserSet("Text", "1a");
  EXPECT_EQ(list->AdsSpsLs.FieldByName("STAG1").AsInteger(), 12);
  EXPECT_EQ(list->DBEdit2->Text(), "1a");
}

TEST_F(VclData, CheckDateAndCalculatorEditsWriteTheirTypes) {
  auto& t = list->AdsSpsLs;
  list->DBCheckBox1->UserClick();
  EXPECT_TRUE(t.FieldByName("PRIZ").AsBoolean());
  list->DBDateEdit1->UserSet("Text", "05.03.1970");
  EXPECT_EQ(t.FieldByName("DAT_BORN").AsDate().ToIso(), "1970-03-05");
  list->DBCalcEdit1->UserSet("Value", "10,005");
  EXPECT_DOUBLE_EQ(t.FieldByName("SUMMA1").AsFloat(), 10.01);
  t.Post();
  t.Next();
  EXPECT_TRUE(list->DBCheckBox1->Checked());  // Иванов is marked
  EXPECT_TRUE(list->DBDateEdit1->Date().IsEmpty());
  EXPECT_DOUBLE_EQ(list->DBCalcEdit1->Value(), 1234567.5);
}

// An amount too long for its field is refused with the number as it was typed.
TEST_F(VclData, AnAmountThatDoesNotFitIsQuotedAsTyped) {
  const std::size_t boxes = h->Boxes().size();
  list->DBCalcEdit1->UserSet("Value", "12345678901234");
  ASSERT_EQ(h->Boxes().size(), boxes + 1);
  const std::string& said = h->Boxes().back().text;
  EXPECT_NE(said.find(": число 12345678901234 не помещается в поле SUMMA1 (N(12,2))"), std::string::npos) << said;
  EXPECT_DOUBLE_EQ(list->AdsSpsLs.FieldByName("SUMMA1").AsFloat(), 1000);
}

TEST_F(VclData, LookupOffersTheListAndWritesTheKey) {
  auto* k = list->KatPay;
  EXPECT_EQ(k->Items(), (std::vector<std::string>{"Наемные работники", "Предприниматели"}));
  EXPECT_EQ(k->KeyValue(), "НР");
  EXPECT_EQ(k->Text(), "Наемные работники");
  int changes = 0;
  k->OnChange = [&] { ++changes; };
  k->UserSet("Text", "Предприниматели");
  EXPECT_EQ(list->AdsSpsLs.FieldByName("KAT_PAY").AsString(), "ИП");
  EXPECT_EQ(list->AdsPlat.FieldByName("KOD").AsString(), "ИП");  // the list follows
  EXPECT_EQ(changes, 1);
  EXPECT_THROW(k->UserSet("KeyValue", "XX"), vcl::PropertyError);
}

TEST_F(VclData, InPlaceEditingRespectsReadOnlyColumnsAndGrid) {
  auto* g = list->DBGridEh1;
  EXPECT_THROW(g->UserSet("Cell[1,FAM]", "Орлов"), vcl::ScriptFailure);  // grid read-only
  g->SetReadOnly(false);
  g->ColumnByField("TN")->readOnly = true;
  g->ColumnsChanged();
  EXPECT_THROW(g->UserSet("Cell[1,TN]", "9"), vcl::ScriptFailure);
  g->UserSet("Cell[1,FAM]", "Орлов");
  EXPECT_EQ(list->AdsSpsLs.State(), dbf::TableState::Edit);
  // Enter posts and goes down as in a spreadsheet; on the last row it stays. It never
  // reaches a default button (a form's OK would close the window on a half-typed row).
  auto* ok = list->Add<vcl::Button>("Ok", "Сохранить");
  ok->SetDefault(true);
  ok->SetModalResult(vcl::mrOk);
  EXPECT_TRUE(g->UserKey(vcl::VK_RETURN, vcl::ssNone));
  EXPECT_EQ(StoredFam("      1"), "Орлов");
  EXPECT_EQ(g->Row(), 2);
  EXPECT_TRUE(g->UserKey(vcl::VK_RETURN, vcl::ssNone));
  EXPECT_EQ(g->Row(), 2);
  EXPECT_EQ(list->GetModalResult(), vcl::mrNone);
  EXPECT_THROW(g->UserSet("Cell[1,SUMMA1]", "много"), vcl::ScriptFailure);
  // The row stays in edit to be corrected; Esc drops it.
  EXPECT_EQ(list->AdsSpsLs.State(), dbf::TableState::Edit);
  EXPECT_TRUE(g->UserKey(vcl::VK_ESCAPE, vcl::ssNone));
  EXPECT_EQ(list->AdsSpsLs.State(), dbf::TableState::Browse);
  // A list to choose from leaves Enter to the default button.
  g->SetReadOnly(true);
  EXPECT_TRUE(g->UserKey(vcl::VK_RETURN, vcl::ssNone));
  EXPECT_EQ(list->GetModalResult(), vcl::mrOk);
  // A source that does not start edits itself takes typing only in a row being added.
  g->SetReadOnly(false);
  list->DataSource1->SetAutoEdit(false);
  EXPECT_FALSE(g->CellEditable(1));
  list->AdsSpsLs.Append();
  EXPECT_TRUE(g->CellEditable(1));
  list->AdsSpsLs.Cancel();
  list->DataSource1->SetAutoEdit(true);
}

TEST_F(VclData, InsertAndDeleteThroughTheGridWhenAllowed) {
  auto* g = list->DBGridEh1;
  auto& t = list->AdsSpsLs;
  g->SetReadOnly(false);
  g->OnKeyDown = nullptr;
  EXPECT_FALSE(g->UserKey(vcl::VK_INSERT, vcl::ssNone));  // not allowed yet
  g->SetAllowInsert(true);
  g->UserKey(vcl::VK_INSERT, vcl::ssNone);
  EXPECT_EQ(t.State(), dbf::TableState::Insert);
  EXPECT_EQ(g->RowCount(), 4);
  EXPECT_EQ(g->Row(), 3);
  g->UserSet("Cell[3,FAM]", "Новиков");
  EXPECT_EQ(g->CellText(3, 1), "Новиков");
  g->UserKey(vcl::VK_ESCAPE, vcl::ssNone);
  EXPECT_EQ(g->RowCount(), 3);

  g->SetAllowDelete(true);
  h->QueueReply(vcl::IDCANCEL);
  g->UserKey(vcl::VK_DELETE, vcl::ssCtrl);
  EXPECT_EQ(g->RowCount(), 3);
  h->QueueReply(vcl::IDOK);
  g->UserKey(vcl::VK_DELETE, vcl::ssCtrl);
  EXPECT_EQ(g->RowCount(), 2);
  EXPECT_EQ(h->Boxes().back().text, "Удалить запись?");
}

TEST_F(VclData, SourcePointedAtAnotherTableAndATableThatGoesFirst) {
  auto other = std::make_unique<dbf::Table>("Other");
  other->SetInMemory({{"FAM", FieldType::Character, 10, 0}});
  other->Open();
  other->Append();
  other->FieldByName("FAM").SetAsString("Временный");
  other->Post();
  list->DataSource1->SetDataSet(other.get());
  EXPECT_EQ(list->DBEdit1->Text(), "Временный");
  EXPECT_EQ(list->DBGridEh1->RowCount(), 1);
  other.reset();  // the table dies while the source still points at it
  EXPECT_EQ(list->DataSource1->DataSet(), nullptr);
  EXPECT_EQ(list->DBGridEh1->RowCount(), 0);
  list->DataSource1->SetDataSet(&list->AdsSpsLs);
  EXPECT_EQ(list->DBEdit1->Text(), "Сидоров");
}

TEST_F(VclData, AScriptDrivesTheGrid) {
  std::ostringstream out;
  int rc = vcl::RunScenarioText(R"(set List.DBGridEh1.Row = 2
expect List.DBEdit1.Text = Петров
click List.DBGridEh1 Ctrl
expect List.DBGridEh1.Style[2,FAM] = "bold background=#808080"
click List.DBGridEh1 Double
key List.DBGridEh1 Up
expect List.DBGridEh1.Row = 1
print List.DBGridEh1.Cell[1,SUMMA1]
)",
                                vcl::ScenarioHooks{}, out);
  EXPECT_EQ(rc, 0) << out.str();
  EXPECT_NE(out.str().find("List.DBGridEh1.Cell[1,SUMMA1] = 1 234 567.50"), std::string::npos)
      << out.str();
  EXPECT_EQ(list->doubleClicks, 1);
}

// A control looks its field up once per opening of the table: after the table is opened
// again on a file of another layout, it shows the field where that file has it, and
// nothing for a field the file lacks.
TEST_F(VclData, ControlsFindTheirFieldAgainWhenTheTableReopens) {
  auto& t = list->AdsSpsLs;
  EXPECT_EQ(list->DBEdit1->Text(), "Сидоров");
  t.Close();
  EXPECT_EQ(list->DBEdit1->Text(), "");
  dbf::Table::CreateFile(dir / "sps_ls.dbf", {{"IDENT", FieldType::Numeric, 15, 2},
                                              {"KAT_PAY", FieldType::Character, 4, 0},
                                              {"FAM", FieldType::Character, 20, 0},
                                              {"TN", FieldType::Character, 8, 0}});
  {
    dbf::Table w;
    w.SetDatabaseName(dir.path());
    w.SetTableName("sps_ls.dbf");
    w.Open();
    w.Append();
    w.FieldByName("FAM").SetAsString("Д'Артаньян-Ёлкин");
    w.FieldByName("TN").SetAsString("      7");
    w.Post();
  }
  t.Open();
  EXPECT_EQ(list->DBEdit1->Text(), "Д'Артаньян-Ёлкин");
  EXPECT_EQ(list->DBText1->Caption(), "      7");
  EXPECT_EQ(list->DBEdit2->Text(), "") << "STAG1 is not in the new file";
  t.Edit();
  t.FieldByName("FAM").SetAsString("Щукин");
  EXPECT_EQ(list->DBEdit1->Text(), "Щукин");
  t.Cancel();
}

TEST_F(VclData, ControlsWaitWhileTheTableDisablesThem) {
  auto& t = list->AdsSpsLs;
  t.DisableControls();
  t.Last();
  EXPECT_EQ(list->DBEdit1->Text(), "Сидоров");
  t.EnableControls();
  EXPECT_EQ(list->DBEdit1->Text(), "Петров");
}

// A cell refuses, when it is left, a value outside its column's range or list, or one its
// own check does not take; the box names the column and what it takes, the field keeps
// its value. An empty cell is a value not given yet and always passes.
TEST_F(VclData, CellsRefuseWhatTheirColumnDoesNotTake) {
  auto* g = list->DBGridEh1;
  g->SetReadOnly(false);
  g->OnKeyDown = nullptr;
  {
    vcl::GridColumn& month = g->AddColumn("STAG1", "Стаж|Месяц");
    month.minValue = 1;
    month.maxValue = 12;
  }
  g->AddColumn("KAT_PAY", "Категория").pickList = {"", "НР", "ИП"};
  g->ColumnByField("FAM")->check = [](const std::string& text) -> std::optional<std::string> {
    if (text.find('&') == std::string::npos) return std::nullopt;
    return std::string("фамилия без знака «&»");
  };
  g->ColumnsChanged();
  struct Case {
    const char* field;
    const char* text;
    const char* refusal;  // "" when taken
  };
  const Case cases[] = {
      {"STAG1", "13", "Недопустимое значение «13» в столбце «Месяц»: допустимы числа от 1 до 12."},
      {"STAG1", "0", "Недопустимое значение «0» в столбце «Месяц»: допустимы числа от 1 до 12."},
      {"STAG1", "-1", "Недопустимое значение «-1» в столбце «Месяц»: допустимы числа от 1 до 12."},
      {"STAG1", " 12 ", ""},
      {"STAG1", "1", ""},
      {"STAG1", "", ""},
      {"KAT_PAY", "ХХ", "Недопустимое значение «ХХ» в столбце «Категория»: допустимы значения НР, ИП или пусто."},
      {"KAT_PAY", "нр", ""},
      {"KAT_PAY", "", ""},
      // A two-level title is named by its own, lower level.
      {"FAM", "Рога & Копыта", "Недопустимое значение «Рога & Копыта» в столбце «Фамилия»: фамилия без знака «&»."},
      {"FAM", "Д'Артаньян-Ёлкин", ""},
  };
  const auto shown = g->ShownColumns();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " = " + c.text);
    int col = -1;
    for (std::size_t i = 0; i < shown.size(); ++i)
      if (shown[i].fieldName == c.field) col = static_cast<int>(i);
    ASSERT_GE(col, 0);
    EXPECT_EQ(g->CellRefusal(col, c.text), c.refusal);
  }

  // Typed into the grid: refused, told, not written; then a value it takes.
  const std::size_t boxes = h->Boxes().size();
  EXPECT_FALSE(g->UserEditCell(1, 3, "13"));
  ASSERT_EQ(h->Boxes().size(), boxes + 1);
  EXPECT_EQ(h->Boxes().back().caption, "Ошибка");
  EXPECT_EQ(h->Boxes().back().text, "Недопустимое значение «13» в столбце «Месяц»: допустимы числа от 1 до 12.");
  EXPECT_EQ(list->AdsSpsLs.FieldByName("STAG1").AsInteger(), 0);
  EXPECT_TRUE(g->UserEditCell(1, 3, "7"));
  EXPECT_EQ(list->AdsSpsLs.FieldByName("STAG1").AsInteger(), 7);
  EXPECT_EQ(h->Boxes().size(), boxes + 1);
  list->AdsSpsLs.Cancel();
}

// Insert, and Down on the last row, add a row through the window's own "Добавить" (which
// sets the row's owner); the cursor goes to the new row's first cell that takes typing.
TEST_F(VclData, InsertAndDownOnTheLastRowAddARowAsTheWindowDoes) {
  auto* g = list->DBGridEh1;
  auto& t = list->AdsSpsLs;
  g->SetReadOnly(false);
  g->OnKeyDown = nullptr;
  g->ColumnByField("TN")->readOnly = true;
  g->ColumnsChanged();
  int added = 0;
  g->OnAddRow = [&] {
    ++added;
    t.Append();
    t.FieldByName("IDENT").SetAsFloat(0.04 + added);
    t.Post();
  };
  g->SetSelectedIndex(2);
  EXPECT_TRUE(g->UserKey(vcl::VK_INSERT, vcl::ssNone));
  EXPECT_EQ(added, 1);
  EXPECT_EQ(g->RowCount(), 4);
  EXPECT_EQ(g->Row(), 3);
  EXPECT_EQ(g->SelectedIndex(), 1) << "TN takes no typing: FAM is the first cell";
  EXPECT_TRUE(g->Focused());
  // Down on the new row nothing was typed into adds no second one; once it holds
  // something, Down on the last row adds the next.
  EXPECT_TRUE(g->UserKey(vcl::VK_DOWN, vcl::ssNone));
  EXPECT_EQ(added, 1);
  g->UserEditCell(3, 1, "Новикова");
  EXPECT_TRUE(g->UserKey(vcl::VK_DOWN, vcl::ssNone));
  EXPECT_EQ(added, 2);
  EXPECT_EQ(g->RowCount(), 5);
  EXPECT_EQ(g->Row(), 4);
  EXPECT_EQ(g->CellText(3, 1), "Новикова");
  // Down inside the rows moves.
  g->UserSelectRow(2);
  EXPECT_TRUE(g->UserKey(vcl::VK_DOWN, vcl::ssNone));
  EXPECT_EQ(g->Row(), 3);
  // A grid whose rows come only from its buttons: Down on the last row stays there.
  g->UserSelectRow(4);
  g->UserEditCell(4, 1, "Щукина");
  g->SetAppendOnDown(false);
  EXPECT_TRUE(g->UserKey(vcl::VK_DOWN, vcl::ssNone));
  EXPECT_EQ(added, 2);
  EXPECT_EQ(g->Row(), 4);
  t.Post();
  // Without a command of its own, a grid that allows it appends a plain row, and a new row
  // nothing was typed into yet stays the only one.
  g->OnAddRow = nullptr;
  g->SetAppendOnDown(true);
  g->SetAllowInsert(true);
  EXPECT_TRUE(g->UserKey(vcl::VK_DOWN, vcl::ssNone));
  EXPECT_EQ(t.State(), dbf::TableState::Insert);
  EXPECT_EQ(g->RowCount(), 6);
  EXPECT_TRUE(g->UserKey(vcl::VK_DOWN, vcl::ssNone));
  EXPECT_EQ(g->RowCount(), 6);
  t.Cancel();
  // A read-only list adds nothing.
  g->SetReadOnly(true);
  EXPECT_FALSE(g->UserKey(vcl::VK_INSERT, vcl::ssNone));
  EXPECT_EQ(g->RowCount(), 5);
}

// "Добавить" as a button: the row it adds gets the cursor, so that what is typed next
// (and F3) goes to the new row, not to the button.
TEST_F(VclData, ARowAddedByAButtonTakesTheCursor) {
  auto* g = list->DBGridEh1;
  auto& t = list->AdsSpsLs;
  g->SetReadOnly(false);
  auto* add = list->Add<vcl::Button>("DohAdd", "Добавить");
  add->OnClick = [&] {
    t.Append();
    t.FieldByName("IDENT").SetAsFloat(0.09);
    t.Post();
  };
  g->SetSelectedIndex(2);
  add->UserClick();
  EXPECT_EQ(list->ActiveControl(), g);
  EXPECT_EQ(g->Row(), 3);
  EXPECT_EQ(g->SelectedIndex(), 0);
  g->UserEditCell(g->Row(), 1, "Новикова");
  EXPECT_EQ(t.FieldByName("FAM").AsString(), "Новикова");
  t.Cancel();
  // A list that is not edited in place keeps the focus where the user put it.
  g->SetReadOnly(true);
  add->UserClick();
  EXPECT_EQ(list->ActiveControl(), add);
}

// A list to choose from is searched by typing: each character extends the text sought in
// the search field, a character no row continues is dropped, Backspace takes one back.
TEST_F(VclData, TypingInAListLooksTheSearchFieldUp) {
  auto* g = list->DBGridEh1;
  g->SetSearchField("FAM");
  EXPECT_EQ(g->Row(), 0);
  g->UserChar(U'п');
  EXPECT_EQ(list->DBEdit1->Text(), "Петров");
  g->UserChar(U'Е');
  g->UserChar(U'х');  // no "Пех…": dropped
  EXPECT_EQ(g->SoughtText(), "ПЕ");
  EXPECT_EQ(list->DBEdit1->Text(), "Петров");
  g->UserChar(U'\b');
  g->UserChar(U'\b');
  g->UserChar(U'и');
  EXPECT_EQ(list->DBEdit1->Text(), "Иванов");
  // A key that moves starts the next search afresh.
  g->UserKey(vcl::VK_UP, vcl::ssNone);
  EXPECT_EQ(g->SoughtText(), "");
  g->UserChar(U'С');
  EXPECT_EQ(list->DBEdit1->Text(), "Сидоров");
  // Without a search field typing looks nothing up.
  g->SetSearchField("");
  g->UserChar(U'П');
  EXPECT_EQ(list->DBEdit1->Text(), "Сидоров");
}

}  // namespace

// A walk that edits account after account holds the table's write lock in turns; a box
// shown in the middle of it lets the lock go, so another program never waits on the user.
TEST_F(VclData, ABoxShownInAWalkLetsTheWalksWriteLockGo) {
  const std::filesystem::path file = dir.path() / "sps_ls.dbf";
  auto lockFree = [&] {
    const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    struct flock l {};
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    l.l_start = 0x7FFFFFF1;  // the write lock's byte (platform/dbf/sharing.h)
    l.l_len = 1;
    const bool asked = fd >= 0 && ::fcntl(fd, F_OFD_GETLK, &l) == 0;
    if (fd >= 0) ::close(fd);
    return asked && l.l_type == F_UNLCK;
  };
  dbf::Table& t = list->AdsSpsLs;
  dbf::WriteLockInTurns lock(t);
  t.First();
  lock.Turn();
  ASSERT_FALSE(lockFree());
  t.Edit();
  t.FieldByName("STAG1").SetAsInteger(7);
  h->QueueReply(vcl::IDOK);
  vcl::MessageBox("Номер справки ТН: 3 отсутствует и будет равен 0!", "Сообщение", vcl::MB_OK);
  EXPECT_TRUE(lockFree());
  lock.Turn();
  EXPECT_FALSE(lockFree());
  t.Post();
}
