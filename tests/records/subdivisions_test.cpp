// The separate subdivisions: look-up by number or code, numbering of new ones, the takeover
// of the older list, and the two modes of the window.
#include <gtest/gtest.h>

#include "app/Spisok_ls.h"
#include "platform/vcl/application.h"
#include "records/FormPodrazd.h"
#include "records_fixture.h"

namespace {

namespace fs = std::filesystem;
using recordstest::RecordsFixture;
using testsupport::Row;
using vcl::DialogAnswer;

Row Sub(int number, const char* okato, const char* kpp = "", const char* nal = "", const char* name = "") {
  return {{"NM_PDR", double(number)}, {"OKATO", std::string(okato)}, {"KPP", std::string(kpp)},
          {"N_NAL", std::string(nal)}, {"PODR", std::string(name)}};
}

class Subdivisions : public RecordsFixture {
 protected:
  dbf::Table& T() { return *FormPodrazd->OkatoTable; }
  void Open(const std::vector<Row>& rows) {
    WriteTable(YearFolder(2025), "sps_ls.dbf", {Account("ИВАНОВ", "      1", 0.01)});
    WriteTable(YearFolder(2025), "pdr2015.dbf", rows);
    StartYear(2025);
  }
};

TEST_F(Subdivisions, FoundByRunningNumberOrCode) {
  Open({Sub(1, "92701000", "165501001", "1655", "Казань"), Sub(5, "45286575", "771001001", "7710", "Москва"),
        Sub(2, "45286575000", "771002001", "7710", "Москва-2"), Sub(3, "45286575", "771003001", "7703", "Москва-3")});
  struct Case {
    const char* code;
    const char* kpp;
    const char* nal;
    int kind;
    int found;  // nm_pdr of the row found, 0 for none
  };
  const Case cases[] = {
      {"3", "", "", 0, 3},          {" 5 ", "", "", 2, 5},       {"0000002", "", "", 0, 2},
      {"45286575", "", "", 0, 5},   {"45286575000", "", "", 2, 2}, {"4528657", "", "", 0, 0},
      {"", "", "", 0, 0},           {"x1", "", "", 0, 0},        {"9", "", "", 0, 0},
      {"45286575", " 771003001 ", "7703", 1, 3}, {"45286575", "771003001", "7710", 1, 0},
      {"3", "", "", 1, 0},
  };
  for (const Case& c : cases) {
    bool ok = FormPodrazd->FindSubdivision(c.code, c.kpp, c.nal, c.kind);
    EXPECT_EQ(ok, c.found != 0) << c.code << " kind " << c.kind;
    if (ok) {
      EXPECT_EQ(T().FieldByName("NM_PDR").AsInteger(), c.found) << c.code;
    }
  }
}

// A new subdivision gets the largest number plus one, so no two share a number.
TEST_F(Subdivisions, NewOnesTakeTheLargestNumberPlusOne) {
  Open({});
  EXPECT_EQ(FormPodrazd->AppendSubdivision("45286575", "771001001", "7710", "ПЕТРОВ П.П.", 2, "доверенность"), 1);
  EXPECT_EQ(T().FieldByName("FIO").AsString(), "ПЕТРОВ П.П.");
  EXPECT_EQ(T().FieldByName("PR").AsInteger(), 2);
  vcl::App().DestroyForms();
  fs::current_path(Dir());

  Open({Sub(1, "1"), Sub(5, "5"), Sub(2, "2")});
  EXPECT_EQ(FormPodrazd->AppendSubdivision("92701000", "", "", "", 0, ""), 6);
  FormPodrazd->EditMode = 0;
  FormPodrazd->N1Click();  // the list is only chosen from in pick mode
  EXPECT_EQ(T().RecordCount(), 4);
  FormPodrazd->EditMode = 1;
  FormPodrazd->N1Click();
  EXPECT_EQ(T().RecordCount(), 5);
  EXPECT_EQ(T().FieldByName("NM_PDR").AsInteger(), 7);
}

TEST_F(Subdivisions, NewYearTakesOverTheOlderList) {
  WriteTable(YearFolder(2025), "sps_ls.dbf", {Account("ИВАНОВ", "      1", 0.01)});
  WriteTable(YearFolder(2025), "sps_okt.dbf",
             {{{"PODR", std::string("Цех 1")}, {"OKATO", std::string("45286575")}, {"KPP", std::string("771001001")},
               {"N_NAL", std::string("7710")}, {"NAME_N", std::string("ИФНС 10")}},
              {},
              {{"PODR", std::string("Без кода")}},
              {{"OKATO", std::string(" 92701000 ")}}});
  StartYear(2025);
  std::vector<std::pair<int, std::string>> rows;
  for (T().First(); !T().Eof(); T().Next())
    rows.emplace_back(T().FieldByName("NM_PDR").AsInteger(), T().FieldByName("OKATO").AsString());
  EXPECT_EQ(rows, (std::vector<std::pair<int, std::string>>{{1, "45286575"}, {2, ""}, {3, "92701000"}}));
  T().First();
  EXPECT_EQ(T().FieldByName("NAME_N").AsString(), "ИФНС 10");
}

TEST_F(Subdivisions, PickModeChoosesByEnterOrDoubleClickEditModeDoesNot) {
  Open({Sub(1, "92701000"), Sub(2, "45286575")});
  auto keys = [](const char* key) {
    return DialogAnswer{DialogAnswer::Kind::None, "", {{"DBGridEh1.Row", "1"}, {"DBGridEh1.Key", key}}};
  };
  FormPodrazd->EditMode = 0;
  H().QueueDialog("FormPodrazd", keys("Enter"));
  EXPECT_EQ(FormPodrazd->ShowModal(), vcl::mrOk);
  EXPECT_EQ(T().FieldByName("NM_PDR").AsInteger(), 2);
  EXPECT_TRUE(FormPodrazd->DBGridEh1->ReadOnly());
  EXPECT_FALSE(FormPodrazd->N1->Visible());
  H().QueueDialog("FormPodrazd", DialogAnswer::Click("DBGridEh1"));  // a click alone chooses nothing
  H().QueueDialog("FormPodrazd", keys("Esc"));
  EXPECT_EQ(FormPodrazd->ShowModal(), vcl::mrCancel);

  // Edit mode: Enter stays in the grid; F10 and "Выход" close.
  H().QueueDialog("FormPodrazd", keys("Enter"));
  H().QueueDialog("FormPodrazd", DialogAnswer::Click("N4"));
  MainWindow->N97Click();
  EXPECT_EQ(FormPodrazd->EditMode, 1);
  EXPECT_EQ(FormPodrazd->GetModalResult(), vcl::mrCancel);
  EXPECT_FALSE(FormPodrazd->DBGridEh1->ReadOnly());
  EXPECT_TRUE(FormPodrazd->N1->Visible());
  H().QueueDialog("FormPodrazd", keys("F10"));
  EXPECT_EQ(FormPodrazd->ShowModal(), vcl::mrOk);
  EXPECT_TRUE(H().PendingAnswers().empty());
}

}  // namespace
