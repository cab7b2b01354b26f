// A large form laid out on several threads is the form laid out on one: the same .frp
// text, the same warnings, the same fault; forms the threads cannot make are made on one.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/report/report.h"
#include "platform/text/format.h"

namespace {

using report::Value;

// People of one, two or three rows each, with the names real staff lists hold.
report::MemoryDataSet Staff(int persons) {
  static const char* kNames[] = {"Ёлкина", "О'Нил", "Петров-Водкин", "\"Рога & Копыта\"", "Smith", "Ли", "<Без имени>"};
  report::MemoryDataSet ds({"TN", "FAM", "NOM", "MES", "SUMMA", "KOD"});
  for (int p = 1; p <= persons; ++p) {
    const int rows = 1 + p % 3;
    for (int m = 1; m <= rows; ++m)
      ds.AddRow({Value(tx::Format("%06d", p)), Value(std::string(kNames[p % 7]) + " " + std::to_string(p)),
                 Value(static_cast<std::int64_t>(p)), Value(static_cast<std::int64_t>(m)),
                 p % 11 == 0 ? Value() : Value(p * 100.5 - m * 0.25), Value(m == 2 ? "2012" : "2000")});
  }
  return ds;
}

// A certificate a person: each on its pages, numbered "of PAGES", with group and page
// totals, the row number, a stretching text, a title that reads the row the data set is
// on, a summary, the program's values and functions, an unknown name and function.
const char* kCertificates = R"(tolmarix-report 1
title "Справки"
page size=A4 top=10 bottom=10
band ReportTitle height=10
  text x=0 y=0 w=190 h=10 "Организация [org], первая строка [IndsTable.FAM]"
band PageHeader height=6
  text x=0 y=0 w=190 h=6 "[IndsTable.FAM] [NOSUCHNAME]"
band GroupHeader name=Person key="IndsTable.TN" newpage height=12
  text x=0 y=0 w=190 h=6 "СПРАВКА № [IndsTable.NOM] за [year] год[CHECKED(IndsTable.NOM)]"
  text x=0 y=6 w=40 h=6 stretch wrap "[IndsTable.FAM] [IIF(IndsTable.NOM - INT(IndsTable.NOM / 5) * 5 = 0, 'длинное примечание, которое переносится на несколько строк в узкой ячейке', '')]"
band GroupHeader name=Code key="IndsTable.TN + IndsTable.KOD" height=6
  text x=0 y=0 w=190 h=6 "Код дохода [IndsTable.KOD]"
band MasterData name=Rows dataset=IndsTable height=60
  text x=0 y=0 w=10 h=5 "[LINE]"
  text x=10 y=0 w=40 h=5 format="%.2f" "[IndsTable.SUMMA]"
  text x=50 y=0 w=60 h=5 "[TWICE(IndsTable.MES)] [NOSUCHFN(1)]"
band GroupFooter group=Code height=6
  text x=0 y=0 w=190 h=6 "По коду: [SUM(IndsTable.SUMMA)]"
band GroupFooter group=Person height=6
  text x=0 y=0 w=190 h=6 "Всего [COUNT()] строк на [SUM(IndsTable.SUMMA)]"
band PageFooter height=6
  text x=0 y=0 w=190 h=6 "Лист [PAGE] из [PAGES], на листе [SUM(IndsTable.SUMMA)], [IndsTable.TN]"
band ReportSummary height=6
  text x=0 y=0 w=190 h=6 "Составил [org] [date_sozd]"
)";

// Groups that start a page only when they do not fit on the one before (no PAGES).
const char* kList = R"(tolmarix-report 1
page size=A4 top=10 bottom=10
band ColumnHeader height=8
  text x=0 y=0 w=190 h=8 frame=all "Сумма"
band GroupHeader key="IndsTable.TN" height=7
  text x=0 y=0 w=190 h=7 "[IndsTable.FAM] [TWICE(IndsTable.NOM)]"
band MasterData dataset=IndsTable height=30
  text x=0 y=0 w=50 h=30 format="%.2f" hidezero "[IndsTable.SUMMA]"
band PageFooter height=5
  text x=0 y=0 w=190 h=5 "Лист [PAGE] [IndsTable.FAM]"
)";

// PAGES moves the flow: the count is not the write's, so it is not split.
const char* kPagesInCondition = R"(tolmarix-report 1
band GroupHeader key="IndsTable.TN" newpage height=7
  text x=0 y=0 w=190 h=7 "[IndsTable.FAM] [TWICE(1)]"
band MasterData dataset=IndsTable height=5 if="PAGES > 0"
  text x=0 y=0 w=50 h=5 "[IndsTable.SUMMA]"
)";

// A total of the whole report needs every row before it: not split.
const char* kReportTotal = R"(tolmarix-report 1
band GroupHeader key="IndsTable.TN" newpage height=7
  text x=0 y=0 w=190 h=7 "[IndsTable.FAM] [TWICE(1)]"
band MasterData dataset=IndsTable height=5
  text x=0 y=0 w=50 h=5 "[IndsTable.SUMMA]"
band ReportSummary height=6
  text x=0 y=0 w=190 h=6 "[SUM(IndsTable.SUMMA)]"
)";

struct Made {
  std::string text;
  std::vector<std::string> warnings;
  int pages = 0;
  bool otherThreads = false;  // the program's function ran off the preparing thread
};

class ReportSplit : public ::testing::Test {
 protected:
  Made Prepare(report::DataSet& ds, const char* tpl, bool allow, std::size_t position = 0) {
    report::Report r("frReport1");
    const std::thread::id self = std::this_thread::get_id();
    auto other = std::make_shared<std::atomic<bool>>(false);
    r.SetValueHandler([](const std::string& name, Value& v) {
      if (name == "org") v = Value("ООО \"Ёлка & <Ко>\"");
      else if (name == "year") v = Value(static_cast<std::int64_t>(2023));
      else if (name == "date_sozd") v = Value(tx::Date::YmdOrEmpty(2024, 1, 15));
      else if (name == "never") throw report::Error("значение спрошено не к месту");
      else return false;
      return true;
    });
    r.SetFunctionHandler([self, other, this](const std::string& name, const std::vector<std::string>& params,
                                             report::Evaluator& e, Value& result) {
      if (std::this_thread::get_id() != self) *other = true;
      if (name == "TWICE") {
        result = Value(e.Evaluate(params.at(0)).ToNumber() * 2);
        return true;
      }
      if (name == "CHECKED") {
        const double v = e.Evaluate(params.at(0)).ToNumber();
        if (v == failAt) throw report::Error("справка " + tx::Format("%.0f", v) + " не сходится");
        result = Value("");
        return true;
      }
      if (name == "ASKS") {  // reads a name no band of the template names
        result = e.Evaluate("org");
        return true;
      }
      return false;
    });
    r.AllowParallelPreparation(allow);
    r.BindDataSet("IndsTable", ds);
    ds.First();
    for (std::size_t i = 0; i < position; ++i) ds.Next();
    r.LoadFromText(tpl, "form.frf");
    r.Prepare();
    return {r.Prepared().ToText(), r.Warnings(), r.Prepared().PageCount(), *other};
  }

  double failAt = -1;
};

TEST_F(ReportSplit, AFormLaidOutOnSeveralThreadsIsTheFormLaidOutOnOne) {
  struct Case {
    const char* name;
    const char* tpl;
    bool split;
  };
  const Case cases[] = {
      {"справки с новой страницы", kCertificates, true},
      {"группы, которые не помещаются", kList, true},
      {"PAGES в условии", kPagesInCondition, false},
      {"итог всего отчета", kReportTotal, false},
  };
  auto ds = Staff(700);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Made one = Prepare(ds, c.tpl, false, 2);
    const Made many = Prepare(ds, c.tpl, true, 2);
    EXPECT_FALSE(one.otherThreads);
    EXPECT_EQ(many.otherThreads, c.split);
    EXPECT_GT(one.pages, 100);
    EXPECT_EQ(many.pages, one.pages);
    EXPECT_EQ(many.warnings, one.warnings);
    EXPECT_TRUE(many.text == one.text) << "the forms differ";
  }
  // The title printed the row the data set was on, not the first one.
  const Made cert = Prepare(ds, kCertificates, true, 2);
  EXPECT_NE(cert.text.find("первая строка Петров-Водкин 2\""), std::string::npos);
  EXPECT_EQ(cert.warnings, (std::vector<std::string>{"Неизвестное имя NOSUCHNAME", "Неизвестная функция NOSUCHFN"}));
}

TEST_F(ReportSplit, AFewGroupsAreLaidOutOnOneThread) {
  auto ds = Staff(20);
  const Made m = Prepare(ds, kCertificates, true);
  EXPECT_FALSE(m.otherThreads);
  EXPECT_EQ(m.text, Prepare(ds, kCertificates, false).text);
}

// A name only a thread meets, or one the program cannot answer where the form never asks
// it, leaves the pass to one thread.
TEST_F(ReportSplit, ANameMetOnlyOnAThreadGivesThePassBack) {
  const char* tpl = R"(tolmarix-report 1
band GroupHeader key="IndsTable.TN" newpage height=7
  text x=0 y=0 w=190 h=7 "[IndsTable.FAM] [ASKS(1)]"
band MasterData dataset=IndsTable height=5
  text x=0 y=0 w=50 h=5 "[IndsTable.SUMMA]"
band GroupFooter height=5 if="IndsTable.NOM < 0"
  text x=0 y=0 w=50 h=5 "[never]"
)";
  auto ds = Staff(300);
  const Made many = Prepare(ds, tpl, true);
  EXPECT_EQ(many.text, Prepare(ds, tpl, false).text);
  EXPECT_NE(many.text.find("ООО \\\"Ёлка & <Ко>\\\""), std::string::npos);
  EXPECT_TRUE(many.warnings.empty());
}

TEST_F(ReportSplit, AFaultInALaterChunkIsTheFaultOfOneThread) {
  auto ds = Staff(700);
  failAt = 650;  // a person far past the first chunk
  std::string one, many;
  try {
    Prepare(ds, kCertificates, false);
  } catch (const report::Error& e) {
    one = e.what();
  }
  try {
    Prepare(ds, kCertificates, true);
  } catch (const report::Error& e) {
    many = e.what();
  }
  EXPECT_NE(one.find("справка 650 не сходится"), std::string::npos) << one;
  EXPECT_EQ(many, one);
}

}  // namespace
