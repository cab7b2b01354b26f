// Mass setting of service parameters: the ticked attributes go into every period of the
// selected accounts that overlaps the chosen part of the year, except the excluded absences.
#include <gtest/gtest.h>

#include "platform/vcl/application.h"
#include "records/FormCpStg.h"
#include "service_fixture.h"

namespace {

using namespace servicetest;
using vcl::DialogAnswer;

class MassParameters : public ServiceFixture {
 protected:
  void SetUpYear(int year) {
    UseShippedSpr();
    WriteTable(YearFolder(year), "sps_ls.dbf",
               {Account("ВЫБРАН", "      1", 0.01), Account("НЕТ", "      2", 0.02)});
    WriteTable(YearFolder(year), "SPS_STG.DBF",
               {Period(0.01, 1, D(year, 4, 1), D(year, 12, 31), {{"STAG3", std::string("")}}),
                Period(0.01, 2, D(year, 3, 15), D(year, 12, 31), {{"TERR_USL", std::string("РКС")}}),
                Period(0.01, 3, D(year, 1, 1), D(year, 3, 31), {{"STAG3", std::string("НЕОПЛ")}}),
                Period(0.01, 4, D(year, 2, 1), tx::Date()),
                Period(0.01, 5, D(year, 1, 1), D(year, 1, 31), {{"STAG3", std::string("ДЕТИ")}}),
                Period(0.02, 1, D(year, 1, 1), D(year, 12, 31))});
    StartYear(year);
    Select({0.01});
  }
  // Field of the period with this position of account 0.01.
  std::string Field(int poz, const char* field) {
    for (auto& r : ReadRows(Year(), "SPS_STG.DBF", {"IDENT", "POZ", field}))
      if (Num(r["IDENT"]) == 0.01 && Num(r["POZ"]) == poz) {
        if (auto* s = std::get_if<std::string>(&r[field])) return *s;
        return std::to_string(Num(r[field]));
      }
    return "?";
  }
  int Year() const { return year_; }
  int year_ = 2024;
};

TEST_F(MassParameters, TickedAttributesGoIntoThePeriodsOfTheChosenQuarter) {
  SetUpYear(2024);
  H().QueueDialog("FormCpStg", DialogAnswer::Ok({{"WorkCheck.Checked", "True"},
                                                 {"WorkEdit.KeyValue", "27-1"},
                                                 {"StgCheck1.Checked", "True"},
                                                 {"Stg1.Text", "12м"},
                                                 {"RkCheck.Checked", "True"},
                                                 {"RkEdit.Value", "150"},
                                                 {"CheckBox6.Checked", "True"},
                                                 {"ComboBox1.Text", "3.2"},
                                                 {"CheckBox7.Checked", "True"},
                                                 {"Edit1.Text", "15"}}));
  H().QueueReply(vcl::IDOK);
  EXPECT_TRUE(FormCpStg->RunMassServiceParameters());
  EXPECT_EQ(FormCpStg->ListBox1->Items()[FormCpStg->ListBox1->ItemIndex()], "I - й квартал");
  EXPECT_TRUE(FormCpStg->GroupBox4->Visible());
  EXPECT_EQ(H().Boxes().back().text, "Все записи стажа у выделенных ЛС будут изменены!");
  EXPECT_EQ(H().Boxes().back().caption, "Подтверждение");
  EXPECT_EQ(FormCpStg->DateBegin, D(2024, 1, 1));
  EXPECT_EQ(FormCpStg->DateEnd, D(2024, 3, 31));

  struct Want {
    int poz;
    const char* osUsl;
    const char* why;
  };
  for (Want w : {Want{1, "", "starts after the quarter"}, Want{2, "27-1", "overlaps the quarter"},
                 Want{3, "", "unpaid leave is excluded"}, Want{4, "", "no end date"},
                 Want{5, "27-1", "child care is not excluded unless ticked"}})
    EXPECT_EQ(Field(w.poz, "OS_USL"), w.osUsl) << w.why;
  EXPECT_EQ(Field(2, "TERR_USL"), "РКС");
  EXPECT_EQ(Field(2, "STAG1"), std::to_string(12.0));
  // The coefficient is kept within what the table can hold.
  EXPECT_EQ(Field(2, "RK"), std::to_string(99.99));
  EXPECT_EQ(Field(2, "KD_STV"), "3.2");
  EXPECT_EQ(Field(2, "NM_RB"), "15");
  EXPECT_EQ(Field(1, "KD_STV"), "");
  // The unselected account is not touched.
  for (auto& r : ReadRows(2024, "SPS_STG.DBF", {"IDENT", "OS_USL"}))
    if (Num(r["IDENT"]) == 0.02) {
      EXPECT_EQ(Text(r["OS_USL"]), "");
    }

  // Unticking an absence lets its periods be written too.
  H().QueueDialog("FormCpStg", DialogAnswer::Ok({{"WorkCheck.Checked", "True"},
                                                 {"WorkEdit.KeyValue", "27-2"},
                                                 {"CheckBox1.Checked", "False"},
                                                 {"CheckBox4.Checked", "True"}}));
  H().QueueReply(vcl::IDOK);
  EXPECT_TRUE(FormCpStg->RunMassServiceParameters());
  EXPECT_EQ(Field(3, "OS_USL"), "27-2");
  EXPECT_EQ(Field(5, "OS_USL"), "27-1");
  EXPECT_EQ(Field(2, "STAG1"), std::to_string(12.0));  // not ticked this time
}

TEST_F(MassParameters, NothingTickedOrNotConfirmedChangesNothing) {
  SetUpYear(2024);
  H().QueueDialog("FormCpStg", DialogAnswer::Ok({{"CheckBox1.Checked", "False"}}));
  EXPECT_FALSE(FormCpStg->RunMassServiceParameters());
  EXPECT_EQ(H().Boxes().back().text, "Нет ни одного выделенного параметра!");
  EXPECT_EQ(H().Boxes().back().caption, "");

  H().QueueDialog("FormCpStg", DialogAnswer::Ok({{"WorkCheck.Checked", "True"}, {"WorkEdit.KeyValue", "27-1"}}));
  H().QueueReply(vcl::IDCANCEL);
  EXPECT_FALSE(FormCpStg->RunMassServiceParameters());

  H().QueueDialog("FormCpStg", DialogAnswer::Cancel({{"WorkCheck.Checked", "True"}}));
  EXPECT_FALSE(FormCpStg->RunMassServiceParameters());
  EXPECT_EQ(Field(2, "OS_USL"), "");
  EXPECT_TRUE(H().PendingAnswers().empty());
}

// Before 2023 the special assessment is neither offered nor written.
TEST_F(MassParameters, NoSpecialAssessmentBefore2023) {
  year_ = 2022;
  SetUpYear(2022);
  FormCpStg->CheckBox6->SetChecked(true);
  FormCpStg->ComboBox1->SetText("4");
  H().QueueDialog("FormCpStg", DialogAnswer::Ok({{"ListBox1.ItemIndex", "2"},
                                                 {"TerCheck.Checked", "True"},
                                                 {"TerUsl.KeyValue", "МКС"}}));
  H().QueueReply(vcl::IDOK);
  EXPECT_TRUE(FormCpStg->RunMassServiceParameters());
  EXPECT_FALSE(FormCpStg->GroupBox4->Visible());
  EXPECT_FALSE(FormCpStg->CheckBox6->Visible());
  EXPECT_EQ(FormCpStg->DateEnd, D(2022, 12, 31));
  EXPECT_EQ(Field(1, "TERR_USL"), "МКС");  // the whole year
  EXPECT_EQ(Field(1, "KD_STV"), "");
  EXPECT_EQ(Field(2, "KD_STV"), "");
}

}  // namespace
