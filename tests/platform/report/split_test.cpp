// A large form laid out on several threads is the form laid out on one: the same .frp
// text, the same warnings, the same fault; forms the threads cannot make are made on one.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/report/report.h"
#include "platform/report/split.h"
#include "platform/text/format.h"
#include "support/env.h"

namespace {

using report::Value;
using testsupport::ScopedEnv;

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

// A total of the whole report: each part starts from the totals the count had there.
const char* kReportTotal = R"(tolmarix-report 1
band GroupHeader key="IndsTable.TN" newpage height=7
  text x=0 y=0 w=190 h=7 "[IndsTable.FAM] [TWICE(1)]"
band MasterData dataset=IndsTable height=5
  text x=0 y=0 w=50 h=5 "[IndsTable.SUMMA]"
band ReportSummary height=6
  text x=0 y=0 w=190 h=6 "[SUM(IndsTable.SUMMA)]"
)";

// A register without groups: a row a person's income, many to a page, a running total and
// the row number in the row, totals of the page and of the whole report. Cut where a row
// opens a page.
const char* kRegister = R"(tolmarix-report 1
title "Реестр"
page size=A4 orientation=landscape top=10 bottom=10
band ReportTitle height=12
  text x=0 y=0 w=277 h=6 "Реестр [org], первая строка [IndsTable.FAM]"
band ColumnHeader height=8
  text x=0 y=0 w=20 h=8 frame=all "№"
  text x=20 y=0 w=60 h=8 frame=all "Фамилия"
band MasterData name=Rows dataset=IndsTable height=5
  text x=0 y=0 w=20 h=5 frame=all "[LINE]"
  text x=20 y=0 w=40 h=5 frame=all stretch "[IndsTable.FAM] [IIF(IndsTable.NOM - INT(IndsTable.NOM / 7) * 7 = 0, 'длинное примечание, которое переносится на несколько строк', '')]"
  text x=60 y=0 w=30 h=5 frame=all format="%.2f" "[IndsTable.SUMMA]"
  text x=90 y=0 w=60 h=5 "[SUM(IndsTable.SUMMA)] [COUNT()] [TWICE(IndsTable.MES)]"
band PageFooter height=6
  text x=0 y=0 w=190 h=6 "Лист [PAGE] из [PAGES], на листе [SUM(IndsTable.SUMMA)], [IndsTable.TN], строка [LINE]"
band ReportSummary height=10
  text x=0 y=0 w=190 h=6 "Всего [COUNT()] строк на [SUM(IndsTable.SUMMA)], [date_sozd]"
)";

// A sheet a row without groups (each row starts a page), with the lines of a second data
// set under each row (DetailData), some sheets running over to a second page.
const char* kSheets = R"(tolmarix-report 1
page size=A4 top=10 bottom=10
band PageHeader height=6
  text x=0 y=0 w=190 h=6 "Лист [PAGE] [IndsTable.FAM]"
band MasterData name=Sheet dataset=IndsTable newpage height=20
  text x=0 y=0 w=190 h=6 "[IndsTable.FAM] [TWICE(IndsTable.NOM)] строка [LINE], всего [COUNT()]"
band DetailData name=Lines dataset=Sub filter="Sub.NOM = IndsTable.NOM" height=70
  text x=0 y=0 w=120 h=5 "[LINE] [Sub.FAM] [Sub.SUMMA] [SUM(Sub.SUMMA)]"
band ReportSummary height=6
  text x=0 y=0 w=190 h=6 "[SUM(IndsTable.SUMMA)]"
)";

struct Made {
  std::string text;
  std::vector<std::string> warnings;
  int pages = 0;
  bool otherThreads = false;  // the program's function ran off the preparing thread
  report::SplitPlan plan;
};

// A data set that reads its rows only where it stands: it gives no snapshot.
class OnlyHere : public report::DataSet {
 public:
  explicit OnlyHere(report::MemoryDataSet& rows) : rows_(rows) {}
  void First() override { rows_.First(); }
  void Next() override { rows_.Next(); }
  bool Eof() const override { return rows_.Eof(); }
  int FieldIndex(std::string_view name) const override { return rows_.FieldIndex(name); }
  report::Value FieldValue(int index) const override { return rows_.FieldValue(index); }
  void SavePosition() override { rows_.SavePosition(); }
  void RestorePosition() override { rows_.RestorePosition(); }

 private:
  report::MemoryDataSet& rows_;
};

class ReportSplit : public ::testing::Test {
 protected:
  Made Prepare(report::DataSet& ds, const char* tpl, bool allow, std::size_t position = 0,
               report::DataSet* sub = nullptr) {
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
        if (v == failAt && failWith) failWith();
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
    if (sub) r.BindDataSet("Sub", *sub);
    ds.First();
    for (std::size_t i = 0; i < position; ++i) ds.Next();
    r.LoadFromText(tpl, "form.frf");
    r.Prepare();
    return {r.Prepared().ToText(), r.Warnings(), r.Prepared().PageCount(), *other, r.LastSplit()};
  }

  double failAt = -1;
  std::function<void()> failWith;  // what CHECKED throws at failAt instead of a report error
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
      {"итог всего отчета", kReportTotal, true},
      {"реестр без групп", kRegister, true},
      {"лист на строку со строками другого набора", kSheets, true},
  };
  auto ds = Staff(2000);
  auto sub = Staff(150);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Made one = Prepare(ds, c.tpl, false, 2, &sub);
    const Made many = Prepare(ds, c.tpl, true, 2, &sub);
    EXPECT_FALSE(one.otherThreads);
    EXPECT_EQ(many.otherThreads, c.split) << many.plan.Text();
    EXPECT_GT(one.pages, 100);
    EXPECT_EQ(many.pages, one.pages);
    EXPECT_EQ(many.warnings, one.warnings);
    EXPECT_TRUE(many.text == one.text) << "the forms differ";
  }
  // The title printed the row the data set was on, not the first one; the totals of the
  // whole report and the lines of the sheets are there.
  const Made reg = Prepare(ds, kRegister, true, 2);
  EXPECT_NE(reg.text.find("первая строка Петров-Водкин 2\""), std::string::npos);
  EXPECT_NE(reg.text.find("\"Всего 4001 строк на "), std::string::npos);
  const Made sheets = Prepare(ds, kSheets, true, 0, &sub);
  EXPECT_NE(sheets.text.find("\"3 Ёлкина 140 14069.25 "), std::string::npos);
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

// TX_PRINT_THREADS=1 keeps every form on the calling thread; another number of threads lays
// it out on that many whatever the processors. The pages are the same every way.
TEST_F(ReportSplit, TheSwitchOfThreadsGivesTheSamePages) {
  auto ds = Staff(700);
  for (const char* tpl : {kCertificates, kList}) {
    const Made one = Prepare(ds, tpl, false, 2);
    for (const char* threads : {"1", "2", "3", "8"}) {
      SCOPED_TRACE(threads);
      ScopedEnv env("TX_PRINT_THREADS", threads);
      const Made m = Prepare(ds, tpl, true, 2);
      EXPECT_TRUE(m.text == one.text) << "the forms differ";
      EXPECT_EQ(m.warnings, one.warnings);
      if (std::string(threads) == "1") {
        EXPECT_FALSE(m.otherThreads);
        EXPECT_EQ(m.plan.why, report::SplitWhy::OneThreadAsked);
        EXPECT_EQ(m.plan.Text(), "один поток: так задано в TX_PRINT_THREADS");
      } else {
        EXPECT_TRUE(m.otherThreads);
        EXPECT_TRUE(m.plan.Split()) << m.plan.Text();
        EXPECT_EQ(m.plan.threads, static_cast<unsigned>(std::stoi(threads)));
        EXPECT_GT(m.plan.parts, 2u);
      }
    }
  }
  // What is no number of threads leaves it to the processors.
  for (const char* wrong : {"", "0", "один", "2 ", "65", "-1"}) {
    ScopedEnv env("TX_PRINT_THREADS", wrong);
    EXPECT_FALSE(report::PrintThreads().switched) << "'" << wrong << "'";
  }
}

// Every kind of form that stays on one thread says why, and is the form one thread makes.
TEST_F(ReportSplit, ThePlanSaysWhyAFormStaysOnOneThread) {
  // A person a page, with `header` added to the text of the group header and `more` after
  // the data band.
  auto personAPage = [](const char* header, const char* more) {
    return std::string(R"(tolmarix-report 1
band GroupHeader key="IndsTable.TN" newpage height=7
  text x=0 y=0 w=190 h=7 "[IndsTable.FAM])") +
           header + R"("
band MasterData name=Rows dataset=IndsTable height=5
  text x=0 y=0 w=50 h=5 "[IndsTable.SUMMA]"
)" + more;
  };
  const std::string twoMasters = personAPage("", R"(band MasterData name=B dataset=IndsTable height=5
  text x=0 y=0 w=50 h=5 "[IndsTable.MES]"
)");
  const std::string detail = personAPage("", R"(band DetailData dataset=Sub filter="Sub.NOM = IndsTable.NOM" height=5
  text x=0 y=0 w=50 h=5 "[Sub.FAM]"
)");
  // A line of the detail read outside its band: more than a detail of each row.
  const std::string detailOutside = personAPage("", R"(band DetailData name=Lines dataset=Sub filter="Sub.NOM = IndsTable.NOM" height=5
  text x=0 y=0 w=50 h=5 "[Sub.FAM]"
band GroupFooter height=5
  text x=0 y=0 w=50 h=5 "[SUM(Sub.SUMMA, 'Lines')] [Sub.FAM]"
)");
  const std::string twoSets = personAPage("", R"(band PageHeader height=6
  text x=0 y=0 w=190 h=6 "[Sub.FAM]"
)");
  const std::string unanswered = personAPage("", R"(band GroupFooter height=5 if="IndsTable.NOM < 0"
  text x=0 y=0 w=50 h=5 "[never]"
)");
  const std::string metOnAThread = personAPage(" [ASKS(1)]", "");
  ScopedEnv env("TX_PRINT_THREADS", "3");
  auto ds = Staff(300);
  auto few = Staff(20);
  auto sub = Staff(5);
  OnlyHere onlyHere(ds);
  auto subRows = Staff(5);
  OnlyHere subOnlyHere(subRows);
  struct Case {
    const char* name;
    report::DataSet& rows;
    const char* tpl;
    bool allow;
    report::SplitWhy why;
    const char* says;
    report::DataSet* sub = nullptr;  // Sub, when not `sub`
  };
  using W = report::SplitWhy;
  const Case cases[] = {
      {"не разрешено программой", ds, kCertificates, false, W::NotAllowed, "программа не разрешила"},
      {"два бэнда MasterData", ds, twoMasters.c_str(), true, W::NotOneSection, "не один бэнд MasterData"},
      {"второй набор данных", ds, twoSets.c_str(), true, W::NotOneDataSet, "не один набор данных"},
      {"строка DetailData вне их бэнда", ds, detailOutside.c_str(), true, W::NotOneDataSet, "не один набор данных"},
      {"PAGES в условии", ds, kPagesInCondition, true, W::PagesInFlow, "PAGES"},
      {"двадцать справок", few, kCertificates, true, W::FewRestarts, "мест для разреза 19, нужно не меньше 64"},
      {"набор без снимка", onlyHere, kCertificates, true, W::NoRows, "только в основном потоке"},
      {"строки DetailData без снимка", ds, detail.c_str(), true, W::NoRows, "Sub: набор данных читается только в основном потоке",
       &subOnlyHere},
      {"имя без ответа", ds, unanswered.c_str(), true, W::NameNotAnswered, "на имя never"},
      {"имя только в потоке", ds, metOnAThread.c_str(), true, W::Declined, "имя org"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Made one = Prepare(c.rows, c.tpl, false, 0, c.sub ? c.sub : &sub);
    const Made m = Prepare(c.rows, c.tpl, c.allow, 0, c.sub ? c.sub : &sub);
    EXPECT_EQ(m.plan.why, c.why) << m.plan.Text();
    EXPECT_EQ(m.plan.threads, 1u);
    EXPECT_EQ(m.plan.Text().rfind("один поток: ", 0), 0u) << m.plan.Text();
    EXPECT_NE(m.plan.Text().find(c.says), std::string::npos) << m.plan.Text();
    if (c.why != W::Declined) {
      EXPECT_FALSE(m.otherThreads);
    }
    EXPECT_TRUE(m.text == one.text) << "the forms differ";
    EXPECT_EQ(m.warnings, one.warnings);
  }
  // The shapes no template shows: a machine of one processor, rows other than the count's;
  // the first rule broken is the one said.
  report::FormShape shape;
  shape.allowed = true;
  shape.threads = {1, false};
  shape.sections = shape.dataSets = 1;
  EXPECT_EQ(report::PlanSplit(shape).Text(), "один поток: у машины один процессор");
  shape.threads = {1, false, true};
  EXPECT_EQ(report::PlanSplit(shape).Text(), "один поток: остальные процессоры заняты другими программами");
  shape.threads = {4, false};
  shape.restarts = 100;
  shape.rowsRefused = "";
  shape.rowsDiffer = true;
  EXPECT_EQ(report::PlanSplit(shape).why, W::RowsDiffer);
  shape.pagesInFlow = true;
  EXPECT_EQ(report::PlanSplit(shape).why, W::PagesInFlow);
  shape.pagesInFlow = shape.rowsDiffer = false;
  const report::SplitPlan split = report::PlanSplit(shape);
  EXPECT_TRUE(split.Split());
  EXPECT_EQ(split.threads, 4u);
}

// A failure on a worker thread, also one no report makes (memory, a fault of the program),
// is thrown on the calling thread as one thread throws it; nothing ends the program, and
// the next preparation is whole.
TEST_F(ReportSplit, AFailureOnAWorkerIsTheErrorOfOneThread) {
  ScopedEnv env("TX_PRINT_THREADS", "3");
  auto ds = Staff(700);
  const Made one = Prepare(ds, kCertificates, false);
  struct Case {
    const char* name;
    std::size_t job;
    std::function<void()> fail;
    const char* what;
  };
  const Case cases[] = {
      {"память при разрезе", 3, [] { throw std::bad_alloc(); }, "std::bad_alloc"},
      {"ошибка отчета", 1, [] { throw report::Error("ошибка в потоке"); }, "ошибка в потоке"},
      {"иная ошибка", 5, [] { throw std::runtime_error("сбой программы"); }, "сбой программы"},
      {"не исключение std", 2, [] { throw 42; }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<bool> hooked{false};
    report::testing::SetWorkerHook([&](std::size_t job) {
      if (job != c.job) return;
      hooked = true;
      c.fail();
    });
    std::string caught = "nothing";
    try {
      Prepare(ds, kCertificates, true);
    } catch (const std::exception& e) {
      caught = e.what();
    } catch (int) {
      caught = "";
    }
    report::testing::SetWorkerHook(nullptr);
    EXPECT_TRUE(hooked);
    EXPECT_EQ(caught, c.what);
    const Made again = Prepare(ds, kCertificates, true);
    EXPECT_TRUE(again.plan.Split()) << again.plan.Text();
    EXPECT_TRUE(again.text == one.text);
  }
  // Out of memory while laying a person out, far past the first part: the error of one
  // thread, which meets it at that person too.
  failAt = 650;
  failWith = [] { throw std::bad_alloc(); };
  EXPECT_THROW(Prepare(ds, kCertificates, false), std::bad_alloc);
  EXPECT_THROW(Prepare(ds, kCertificates, true), std::bad_alloc);
}

// With one worker the calling thread does not only wait for it: while the next job is not
// made it cuts and makes one itself. The jobs are still taken in the order they were cut.
TEST_F(ReportSplit, TheCallingThreadMakesJobsWhileItWaits) {
  using Jobs = report::InOrder<int>;
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<int> madeHere{0};
  std::atomic<bool> workerBegan{false}, workerWaited{false};
  int next = 0;
  std::vector<int> taken;
  Jobs::Steps steps;
  steps.worker = [&]() -> Jobs::Maker {
    const bool here = std::this_thread::get_id() == caller;
    auto first = std::make_shared<bool>(true);
    return [&, here, first](int&) {
      if (here) {
        ++madeHere;
        return true;
      }
      // The worker's first job waits for one made on the calling thread (at most 10 s: without
      // that the test fails instead of hanging).
      if (std::exchange(*first, false)) {
        workerBegan = true;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (madeHere == 0 && std::chrono::steady_clock::now() < deadline)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        workerWaited = madeHere > 0;
      }
      return true;
    };
  };
  steps.cut = [&](int& job) {
    if (next == 200) return false;
    job = next++;
    return true;
  };
  // The calling thread's own part lasts until the worker holds its first job.
  steps.here = [&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!workerBegan && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
  };
  steps.take = [&](int& job) {
    taken.push_back(job);
    return true;
  };
  ASSERT_EQ(Jobs::Run(1, 2, steps), Jobs::End::Done);
  EXPECT_TRUE(workerWaited) << "no job was made on the calling thread while the worker held the first";
  EXPECT_GT(madeHere, 0);
  ASSERT_EQ(taken.size(), 200u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(taken[static_cast<std::size_t>(i)], i);
}

// TX_PRINT_LOG=1: a line a preparation, saying its threads or why it stayed on one.
TEST_F(ReportSplit, ThePlanIsLoggedWhenAsked) {
  ScopedEnv threads("TX_PRINT_THREADS", "3");
  auto ds = Staff(700);
  auto logged = [&](const char* tpl) {
    ::testing::internal::CaptureStderr();
    Prepare(ds, tpl, true);
    return ::testing::internal::GetCapturedStderr();
  };
  EXPECT_EQ(logged(kPagesInCondition), "");
  ScopedEnv log("TX_PRINT_LOG", "1");
  EXPECT_EQ(logged(kPagesInCondition), "печать form.frf: один поток: число страниц (PAGES) влияет на раскладку\n");
  const std::string split = logged(kCertificates);
  EXPECT_EQ(split.rfind("печать form.frf: 3 потока, ", 0), 0u) << split;
  EXPECT_NE(split.find(" част"), std::string::npos) << split;
}

}  // namespace
