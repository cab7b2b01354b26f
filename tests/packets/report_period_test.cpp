// The report-period block of the packs from 2009 on: the period numbers of each era, and the
// pair of periods of a correcting pack.
#include <sstream>

#include "core/program_state.h"
#include "packets/FormSpsPchk.h"
#include "packets/HeaderTexts.h"
#include "packets_fixture.h"
#include "reportout/FormKorPer.h"
#include "reportout/Printing.h"

namespace {

using namespace packetstest;
using Lines = std::vector<std::string>;

Lines Written(const std::string& bytes) {
  Lines out;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t end = bytes.find("\r\n", pos);
    out.push_back(tx::FromCp1251(bytes.substr(pos, end - pos)));
    pos = end + 2;
  }
  return out;
}

struct Case {
  const char* what;
  int year;
  int listPosition;             // PerOtch's period list
  const char* correction;       // PacketHeader's correction kind
  int filedYear, filedPosition;  // FormKorPer's year and period list
  int formKind;                 // PerOtch.ComboBox1: 0 ИСХД, 1 ПЕНС
  int mode;
  Lines expected;
};

class ReportPeriod : public PacketsFixture {};

TEST_F(ReportPeriod, BlocksOfEachEraAndOfTheCorrections) {
  Open(2012, {Person("АНДРЕЕВ", 1)});
  const std::vector<Case> cases = {
      {"quarter II of 2013", 2013, 4, "", 0, 0, 0, 1,
       {"<ОтчетныйПериод>", "<Квартал>2</Квартал>", "<Год>2013</Год>", "<Название>С 01.04.2013 ПО 30.06.2013</Название>",
        "</ОтчетныйПериод>"}},
      {"quarter II of 2014 counts from January", 2014, 4, "", 0, 0, 0, 1,
       {"<ОтчетныйПериод>", "<Квартал>6</Квартал>", "<Год>2014</Год>", "<Название>С 01.01.2014 ПО 30.06.2014</Название>",
        "</ОтчетныйПериод>"}},
      {"quarter IV of 2015 is number 0", 2015, 6, "", 0, 0, 0, 1,
       {"<ОтчетныйПериод>", "<Квартал>0</Квартал>", "<Год>2015</Год>", "<Название>С 01.01.2015 ПО 31.12.2015</Название>",
        "</ОтчетныйПериод>"}},
      {"a correction of 2012 filed in quarter I of 2014", 2012, 3, "КОРР", 2014, 3, 0, 2,
       {"<ОтчетныйПериод>", "<Квартал>3</Квартал>", "<Год>2014</Год>", "<Название>С 01.01.2014 ПО 31.03.2014</Название>",
        "</ОтчетныйПериод>", "<КорректируемыйОтчетныйПериод>", "<Квартал>1</Квартал>", "<Год>2012</Год>",
        "<Название>С 01.01.2012 ПО 31.03.2012</Название>", "</КорректируемыйОтчетныйПериод>"}},
      {"filed in 2015 the first name is an empty line", 2013, 6, "ОТМН", 2015, 4, 0, 1,
       {"<ОтчетныйПериод>", "<Квартал>6</Квартал>", "<Год>2015</Год>", "", "</ОтчетныйПериод>",
        "<КорректируемыйОтчетныйПериод>", "<Квартал>4</Квартал>", "<Год>2013</Год>",
        "<Название>С 01.10.2013 ПО 31.12.2013</Название>", "</КорректируемыйОтчетныйПериод>"}},
      {"a pension document keeps the plain block", 2012, 3, "КОРР", 2014, 3, 1, 2,
       {"<ОтчетныйПериод>", "<Квартал>1</Квартал>", "<Год>2012</Год>", "<Название>С 01.01.2012 ПО 31.03.2012</Название>",
        "</ОтчетныйПериод>"}},
      {"before 2010 a correction changes nothing; the quarter is the period code", 2009, 6, "КОРР", 2010, 3, 0, 0,
       {"<ОтчетныйПериод>", "<Квартал>0</Квартал>", "<Год>2009</Год>", "</ОтчетныйПериод>"}},
  };
  auto& st = core::State();
  for (const Case& c : cases) {
    st.ReportYear = c.year;
    PerOtch->ListBox1->SetItemIndex(c.listPosition);
    PerOtch->ComboBox1->SetItemIndex(c.formKind);
    PacketHeader.CorrectionKind = c.correction;
    FormKorPer->ListBox1->SetItemIndex(c.filedPosition);
    CorrectionReportPeriod = {c.filedYear, PeriodNumberOf(c.filedPosition, c.filedYear),
                              PeriodCodeOfListPosition(c.filedPosition)};
    PeriodCode = 0;
    std::ostringstream out;
    packets::WriteReportPeriod(out, c.mode);
    EXPECT_EQ(Written(out.str()), c.expected) << c.what;
    // From 2010 the block leaves the code of the open period behind.
    if (c.year >= 2010) {
      EXPECT_EQ(PeriodCode, PeriodCodeOfListPosition(c.listPosition)) << c.what;
    }
    EXPECT_EQ(st.ReportYear, c.year) << c.what;
  }
  st.ReportYear = 2012;
}

TEST_F(ReportPeriod, From2014ThePrintButtonShowsTheSavedForms) {
  Open(2015, {Person("АНДРЕЕВ", 1)});
  dbf::Table& reg = *FormSpsPchk->TableSpsPchk;
  reg.Append();
  reg.FieldByName("PCHK").SetAsInteger(3);
  reg.FieldByName("IMA").SetAsString("PFR-700-Y-2015-ORG-087-001-012345-DCK-00003-DPT-000000-DCK-00000.XML");
  reg.FieldByName("PRZ").SetAsBoolean(true);
  reg.Post();
  FormSpsPchk->Button1Click();
  EXPECT_EQ(LastBox(), "Печатная форма отчета не была сохранена!!");
  EXPECT_TRUE(OutFiles().empty());
}

}  // namespace
