#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "platform/report/font_metrics.h"
#include "platform/report/preview.h"
#include "platform/report/report.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "support/tempdir.h"

namespace {

using report::Value;

// Texts of a page in reading order, one string per band instance, cells joined by "|".
std::vector<std::string> Rows(const report::Page& p) {
  std::vector<std::string> rows;
  int cur = -1;
  for (const auto& it : p.items) {
    if (it.kind != report::PageItem::Kind::Text) continue;
    if (it.row != cur) {
      rows.emplace_back();
      cur = it.row;
    } else {
      rows.back() += "|";
    }
    rows.back() += it.text;
  }
  return rows;
}

std::string All(const report::PreparedReport& r) {
  std::string s;
  for (const auto& p : r.Pages())
    for (const auto& row : Rows(p)) s += row + "\n";
  return s;
}

report::MemoryDataSet People(int n, int perDept) {
  report::MemoryDataSet ds({"FAM", "IMA", "TN", "OTDEL", "SUMMA"});
  for (int i = 1; i <= n; ++i)
    ds.AddRow({Value(tx::Format("Фамилия%03d", i)), Value("Имя"), Value(tx::Format("%7d", i)),
               Value(tx::Format("%02d", (i - 1) / perDept + 1)), Value(i * 10.25)});
  return ds;
}

const char* kList = R"(tolmarix-report 1
title "Список"
page size=A4 top=10 bottom=10
band PageHeader height=10
  text x=0 y=0 w=190 h=5 "[name]"
  text x=0 y=5 w=190 h=5 align=right "Лист [PAGE] из [PAGES]"
band ColumnHeader height=6
  text x=0 y=0 w=60 h=6 frame=all "Фамилия"
band GroupHeader key="IndsTable.OTDEL" height=6
  text x=0 y=0 w=100 h=6 "Отдел [IndsTable.OTDEL]"
band MasterData name=Data dataset=IndsTable height=5
  text x=0 y=0 w=10 h=5 "[LINE]"
  text x=10 y=0 w=60 h=5 "[IndsTable.FAM]"
  text x=70 y=0 w=30 h=5 format="%.2f" "[IndsTable.SUMMA]"
band GroupFooter height=6
  text x=0 y=0 w=190 h=6 "Итого по отделу [IndsTable.OTDEL]: [COUNT()] на сумму [SUM(IndsTable.SUMMA)]"
band PageFooter height=5
  text x=0 y=0 w=190 h=5 "Сумма на листе [SUM(IndsTable.SUMMA)]"
band ReportSummary height=6
  text x=0 y=0 w=190 h=6 "Всего: [COUNT()] на сумму [FORMAT(SUM(IndsTable.SUMMA), '%.2f')]"
)";

class ReportEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    report::ClearPreviewLog();
    report::ClearErrorLog();
    r.SetValueHandler([](const std::string& name, Value& v) {
      if (name == "name" || name == "NAME") {
        v = Value("ООО \"Ромашка\"");
        return true;
      }
      return false;
    });
  }
  report::Report r{"frReport1"};
};

TEST_F(ReportEngine, PaginatesWithHeadersGroupsAndTotals) {
  auto ds = People(120, 50);  // departments 01, 02, 03
  r.BindDataSet("IndsTable", ds);
  r.LoadFromText(kList, "list.frf");
  r.Prepare();
  const auto& out = r.Prepared();
  ASSERT_GT(out.PageCount(), 2);
  EXPECT_EQ(out.templateName, "list.frf");

  auto first = Rows(out.PageAt(0));
  EXPECT_EQ(first[0], "ООО \"Ромашка\"|Лист 1 из " + std::to_string(out.PageCount()));
  EXPECT_EQ(first[1], "Фамилия");
  EXPECT_EQ(first[2], "Отдел 01");
  EXPECT_EQ(first[3], "1|Фамилия001|10.25");

  // Every page repeats the page header and the column header, and every row is printed once.
  std::string all = All(out);
  for (int p = 1; p < out.PageCount(); ++p) {
    auto rows = Rows(out.PageAt(p));
    EXPECT_EQ(rows[0], "ООО \"Ромашка\"|Лист " + std::to_string(p + 1) + " из " + std::to_string(out.PageCount()));
    EXPECT_EQ(rows[1], "Фамилия");
  }
  for (int i = 1; i <= 120; ++i) {
    std::string cell = tx::Format("|Фамилия%03d|", i);
    EXPECT_EQ(all.find(cell), all.rfind(cell)) << cell;
    EXPECT_NE(all.find(cell), std::string::npos) << cell;
  }
  // Group footers see the last row of their group and the group's sums.
  double sum1 = 0;
  for (int i = 1; i <= 50; ++i) sum1 += i * 10.25;
  EXPECT_NE(all.find("Итого по отделу 01: 50 на сумму " + report::NumberText(sum1)), std::string::npos) << all;
  EXPECT_NE(all.find("Итого по отделу 03: 20 на сумму"), std::string::npos);
  // Report total on the last page, after the last group footer.
  auto last = Rows(out.PageAt(out.PageCount() - 1));
  double total = 0;
  for (int i = 1; i <= 120; ++i) total += i * 10.25;
  ASSERT_GE(last.size(), 2u);
  EXPECT_EQ(last[last.size() - 2], tx::Format("Всего: 120 на сумму %.2f", total));
  // The page footer sums the rows of its own page.
  double pages = 0;
  for (const auto& p : out.Pages()) {
    auto rows = Rows(p);
    const std::string prefix = "Сумма на листе ";
    ASSERT_EQ(rows.back().rfind(prefix, 0), 0u) << rows.back();
    pages += std::stod(rows.back().substr(prefix.size()));
  }
  EXPECT_NEAR(pages, total, 1e-6);
}

TEST_F(ReportEngine, KeepsTheBodyInsideTheMarginsAndFooterAtTheBottom) {
  auto ds = People(200, 1000);
  r.BindDataSet("IndsTable", ds);
  r.LoadFromText(kList, "list.frf");
  r.Prepare();
  for (const auto& p : r.Prepared().Pages()) {
    double bodyBottom = 0, footerTop = 1e9;
    for (const auto& it : p.items) {
      if (it.band == report::BandKind::PageFooter) footerTop = std::min(footerTop, it.y);
      else bodyBottom = std::max(bodyBottom, it.y + it.h);
    }
    EXPECT_LE(bodyBottom, 297 - 10 - 5 + 1e-6);
    EXPECT_NEAR(footerTop, 297 - 10 - 5, 1e-6);
  }
}

TEST_F(ReportEngine, ValueNamesAreAskedAsWrittenAndUnknownOnesPrintNothing) {
  report::MemoryDataSet empty({"X"});
  r.BindDataSet("IndsTable", empty);
  r.LoadFromText(R"(tolmarix-report 1
band ReportTitle height=20
  text x=0 y=0 w=100 h=5 "<[name]><[NAME]><[Name]>"
  text x=0 y=5 w=100 h=5 "[own] [PAGE]"
)", "t.frf");
  r.SetVariable("own", Value("своя"));
  r.SetVariable("name", Value("не эта"));  // the handler answers first
  r.SetFirstPageNumber(5);
  r.Prepare();
  auto rows = Rows(r.Prepared().PageAt(0));
  EXPECT_EQ(rows.at(0), "<ООО \"Ромашка\"><ООО \"Ромашка\"><>|своя 5");
  ASSERT_EQ(r.Warnings().size(), 1u);
  EXPECT_NE(r.Warnings()[0].find("Name"), std::string::npos);
}

// The program's functions, written as its handler would write them, through the
// callback and the engine's evaluator.
bool UserFunction(const std::string& name, const std::vector<std::string>& p, report::Evaluator& ev, Value& out) {
  if (name == "FORMATFLOAT1") {
    double v = ev.Evaluate(p.at(0)).ToNumber();
    int flag = std::stoi(p.at(1));
    out = Value(tx::Trim(tx::Format(flag ? "%13.2f" : "%8.0f", v)));
    return true;
  }
  if (name == "ROUND_PL") {
    double v = ev.Evaluate(p.at(0)).ToNumber();
    out = Value(std::floor(v + 0.5));
    return true;
  }
  if (name == "SPRINTF") {
    std::string fmt = ev.Evaluate(p.at(0)).ToText();
    Value v = ev.Evaluate(p.at(1));
    std::int64_t kind = ev.Evaluate(p.at(2)).ToInt();
    std::string r;
    if (v.IsText()) r = tx::Format(fmt, v.Text());
    if (kind == 1 || v.kind() == Value::Kind::Number) r = tx::Format(fmt, v.ToNumber());
    if (kind == 2) r = tx::Format(fmt, static_cast<long long>(v.ToInt()));
    out = Value(r);
    return true;
  }
  return false;
}

TEST_F(ReportEngine, UserFunctionsGetParameterTextsAndTheEvaluator) {
  report::MemoryDataSet ds({"S", "T"});
  ds.AddRow({Value(1234.5), Value("текст")});
  ds.AddRow({Value(1234.6), Value("x")});
  r.BindDataSet("IndsTable", ds);
  r.SetFunctionHandler(UserFunction);
  r.LoadFromText(R"(tolmarix-report 1
band MasterData dataset=IndsTable height=5
  text x=0 y=0 w=150 h=5 "[FORMATFLOAT1(IndsTable.S, 1)]/[FORMATFLOAT1(IndsTable.S, 0)]/[ROUND_PL(2.5)]/[ROUND_PL(2.4999)]"
  text x=150 y=0 w=40 h=5 "[SPRINTF('%5.1f', 3.14159, 0)]/[SPRINTF('<%s>', IndsTable.T, 0)]"
band ReportSummary height=5
  text x=0 y=0 w=100 h=5 "[FORMATFLOAT1(SUM(IndsTable.S), 1)] [UNKNOWN_FN(1)]"
)", "f.frf");
  r.Prepare();
  auto rows = Rows(r.Prepared().PageAt(0));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], "1234.50/1234/3/2|  3.1/<текст>");  // "%8.0f" rounds half to even
  EXPECT_EQ(rows[1], "1234.60/1235/3/2|  3.1/<x>");
  EXPECT_EQ(rows[2], "2469.10 ");
  EXPECT_EQ(r.Warnings(), std::vector<std::string>{"Неизвестная функция UNKNOWN_FN"});
}

TEST_F(ReportEngine, AFaultInAUserFunctionStopsThePreparation) {
  report::MemoryDataSet ds({"T"});
  ds.AddRow({Value("не число")});
  r.BindDataSet("IndsTable", ds);
  r.SetFunctionHandler(UserFunction);
  r.LoadFromText("tolmarix-report 1\nband MasterData dataset=IndsTable height=5\n"
                 "  text x=0 y=0 w=50 h=5 \"[SPRINTF('%d', IndsTable.T, 2)]\"\n",
                 "f.frf");
  try {
    r.Prepare();
    FAIL();
  } catch (const report::Error& e) {
    EXPECT_NE(std::string(e.what()).find("f.frf, строка 3"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("не число"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(r.Prepared().Empty());
}

TEST_F(ReportEngine, StretchedCellsGrowTheRowAndItsNeighbours) {
  report::MemoryDataSet ds({"A"});
  ds.AddRow({Value("короткий")});
  ds.AddRow({Value("очень длинный текст, который не помещается в одну строку узкой ячейки таблицы")});
  r.BindDataSet("IndsTable", ds);
  r.LoadFromText(R"(tolmarix-report 1
band MasterData dataset=IndsTable height=5
  text x=0 y=0 w=30 h=5 frame=all stretch "[IndsTable.A]"
  text x=30 y=0 w=20 h=5 frame=all "рядом"
  text x=50 y=0 w=20 h=3 "не растет"
)", "s.frf");
  r.Prepare();
  const report::Page page = r.Prepared().PageAt(0);
  const auto& items = page.items;
  ASSERT_EQ(items.size(), 6u);
  EXPECT_DOUBLE_EQ(items[0].h, 5);
  EXPECT_EQ(items[0].lines.size(), 1u);
  EXPECT_GT(items[3].lines.size(), 3u);
  EXPECT_GT(items[3].h, 5);
  EXPECT_DOUBLE_EQ(items[4].h, items[3].h);  // the neighbour reaching the bottom follows
  EXPECT_DOUBLE_EQ(items[5].h, 3);
  EXPECT_DOUBLE_EQ(items[3].y, items[0].y + 5);
  for (const auto& l : items[3].lines) EXPECT_LE(report::TextWidthMm(items[3].font, l.text), 29 + 1e-9) << l.text;
}

TEST_F(ReportEngine, DetailRowsFollowTheirMasterRow) {
  report::MemoryDataSet persons({"POZ", "FAM"});
  persons.AddRow({Value(1), Value("Первый")});
  persons.AddRow({Value(2), Value("Второй")});
  report::MemoryDataSet periods({"poz", "DATE_N"});
  periods.AddRow({Value(2), Value("01.01.2021")});
  periods.AddRow({Value(1), Value("01.02.2021")});
  periods.AddRow({Value(2), Value("01.03.2021")});
  r.BindDataSet("IndsTable", persons);
  r.BindDataSet("StgReport", periods);
  r.LoadFromText(R"(tolmarix-report 1
band MasterData name=Persons dataset=IndsTable height=5
  text x=0 y=0 w=50 h=5 "[IndsTable.FAM]"
band DetailData dataset=StgReport filter="StgReport.poz = IndsTable.POZ" height=5
  text x=10 y=0 w=50 h=5 "[LINE]. [StgReport.DATE_N]"
band ReportSummary height=5
  text x=0 y=0 w=50 h=5 "[COUNT()] / [COUNT('Persons')]"
)", "d.frf");
  r.Prepare();
  auto rows = Rows(r.Prepared().PageAt(0));
  std::vector<std::string> want = {"Первый", "1. 01.02.2021", "Второй", "1. 01.01.2021", "2. 01.03.2021", "2 / 2"};
  EXPECT_EQ(rows, want);
}

TEST_F(ReportEngine, NewPageConditionsAndTwoReportsApart) {
  auto ds = People(3, 10);
  r.BindDataSet("IndsTable", ds);
  r.LoadFromText(R"(tolmarix-report 1
band MasterData dataset=IndsTable height=5 newpage
  text x=0 y=0 w=50 h=5 "[IndsTable.FAM]"
band MasterData dataset=IndsTable height=5 if="TRIM(IndsTable.TN) <> '2'"
  text x=0 y=0 w=50 h=5 "второй проход [LINE]"
)", "p.frf");
  report::Report other("frReport2");
  auto ds2 = People(1, 10);
  other.BindDataSet("IndsTable", ds2);
  other.LoadFromText("tolmarix-report 1\nband MasterData dataset=IndsTable height=5\n text x=0 y=0 w=50 h=5 \"[IndsTable.FAM]\"\n",
                     "o.frf");
  r.Prepare();
  other.Prepare();
  const auto& out = r.Prepared();
  ASSERT_EQ(out.PageCount(), 3);
  EXPECT_EQ(Rows(out.PageAt(0)), std::vector<std::string>{"Фамилия001"});
  EXPECT_EQ(Rows(out.PageAt(2)), (std::vector<std::string>{"Фамилия003", "второй проход 1", "второй проход 2"}));
  EXPECT_EQ(other.Prepared().PageCount(), 1);
  EXPECT_EQ(other.Prepared().templateName, "o.frf");
  EXPECT_EQ(out.templateName, "p.frf");
}

TEST_F(ReportEngine, EmptyDataSetStillPrintsTheFrame) {
  report::MemoryDataSet ds({"FAM", "IMA", "TN", "OTDEL", "SUMMA"});
  r.BindDataSet("IndsTable", ds);
  r.LoadFromText(kList, "list.frf");
  r.Prepare();
  ASSERT_EQ(r.Prepared().PageCount(), 1);
  auto rows = Rows(r.Prepared().PageAt(0));
  EXPECT_EQ(rows[0], "ООО \"Ромашка\"|Лист 1 из 1");
  EXPECT_EQ(rows[rows.size() - 2], "Всего: 0 на сумму 0.00");
}

TEST_F(ReportEngine, FaultsAreReportedInTheEnginesWords) {
  testsupport::TempDir dir;
  // A data band's data set must be bound.
  r.LoadFromText(kList, "list.frf");
  EXPECT_THROW(r.Prepare(), report::Error);
  // A missing template through the print step: reported, false, nothing prepared.
  EXPECT_FALSE(r.LoadAndPrepare(dir / "nope.frf"));
  ASSERT_EQ(report::ErrorLog().size(), 1u);
  EXPECT_NE(report::ErrorLog()[0].find("nope.frf"), std::string::npos);
  EXPECT_FALSE(r.HasTemplate());
  EXPECT_THROW(r.Prepare(), report::Error);
}

TEST_F(ReportEngine, PutsTheDataSetBackAndRecordsThePreview) {
  struct Tracking : report::MemoryDataSet {
    using MemoryDataSet::MemoryDataSet;
    int saves = 0, restores = 0;
    void SavePosition() override { ++saves; }
    void RestorePosition() override { ++restores; }
  } ds({"FAM"});
  ds.AddRow({Value("A")});
  r.BindDataSet("IndsTable", ds);
  r.LoadFromText("tolmarix-report 1\ntitle \"Проба\"\nband MasterData dataset=IndsTable height=5\n text x=0 y=0 w=50 h=5 \"[IndsTable.FAM]\"\n",
                 "x.frf");
  r.Prepare();
  EXPECT_EQ(ds.saves, 1);
  EXPECT_EQ(ds.restores, 1);
  r.ShowPreview();
  ASSERT_EQ(report::PreviewLog().size(), 1u);
  EXPECT_EQ(report::PreviewLog()[0].templateName, "x.frf");
  EXPECT_EQ(report::PreviewLog()[0].title, "Проба");
  EXPECT_EQ(report::PreviewLog()[0].pageCount, 1);
}

}  // namespace

// A title that reads a field shows the row the data stood on, also when the template counts
// its pages and is prepared a second time (the register's requisites line was blank).
TEST_F(ReportEngine, TitleFieldsSurviveTheSecondPassOfPageCounting) {
  auto ds = People(3, 3);
  r.BindDataSet("IndsTable", ds);
  r.LoadFromText(R"(tolmarix-report 1
band ReportTitle height=6
  text x=0 y=0 w=190 h=6 "Отдел [IndsTable.OTDEL], первый [IndsTable.FAM]"
band MasterData dataset=IndsTable height=5
  text x=0 y=0 w=60 h=5 "[IndsTable.FAM]"
band PageFooter height=5
  text x=0 y=0 w=190 h=5 "Лист [PAGE] из [PAGES]"
)",
                 "title.frf");
  ds.First();
  r.Prepare();
  const std::string all = All(r.Prepared());
  EXPECT_EQ(all, "Отдел 01, первый Фамилия001\nФамилия001\nФамилия002\nФамилия003\nЛист 1 из 1\n");
  // The data set is left where the program had it.
  EXPECT_FALSE(ds.Eof());
  EXPECT_EQ(ds.FieldValue(0).ToText(), "Фамилия001");
}

// The engine writes each page's statements from pieces it keeps per template object; they
// must be the statements of the items it lays out, as a saved and reopened form writes them:
// fixed and computed texts, wrapped and aligned lines, boxes that grow, numbers, frames,
// lines, escapes, page bands that count pages. The form is large enough to leave memory.
TEST_F(ReportEngine, ThePagesItWritesAreTheStatementsOfTheirItems) {
  report::MemoryDataSet ds({"FAM", "NOTE", "SUMMA", "KOD"});
  for (int i = 1; i <= 2500; ++i)
    ds.AddRow({Value(tx::Format("Ёлкина-О'Нил \"%d\" \\ & <Ко>", i)),
               Value(i % 7 == 0 ? "длинное примечание, которое переносится на несколько строк узкой ячейки" : "\tкратко\n"),
               Value(i % 5 == 0 ? 0.0 : i * 1.005), Value(static_cast<std::int64_t>(i % 3))});
  r.BindDataSet("IndsTable", ds);
  r.LoadFromText(R"(tolmarix-report 1
title "Проба"
page size=A4 left=17.5 top=10 bottom=10
band PageHeader height=12
  text x=0 y=0 w=90 h=11 size=11 bold align=center wrap "ЗАГОЛОВОК СТРАНИЦЫ, КОТОРЫЙ ДЛИННЕЕ СВОЕЙ ЯЧЕЙКИ И ПЕРЕНОСИТСЯ"
  text x=120 y=6 w=60 h=5 align=right "Лист [PAGE] из [PAGES]"
  line x=0 y=11.5 w=180 h=0 width=0.5
band MasterData dataset=IndsTable height=6
  text x=0 y=0 w=12 h=6 frame=all align=center valign=center "[LINE]"
  text x=12 y=0 w=50 h=6 frame=lt "[IndsTable.FAM]"
  text x=62 y=0 w=40 h=6 frame=all stretch wrap italic "[IndsTable.NOTE]"
  text x=102 y=0 w=30 h=6 frame=all align=right valign=bottom format="%.2f" hidezero "[IndsTable.SUMMA]"
  text x=132 y=0 w=20 h=6 frame=all align=center "фикс"
  text x=152 y=0 w=28 h=6 frame=rb valign=center wrap "два слова"
  text x=152 y=3 w=10 h=2 frame=all ""
  line x=0 y=0 w=0 h=6
band PageFooter height=5
  text x=0 y=0 w=180 h=5 size=7 underline "Сумма на листе [SUM(IndsTable.SUMMA)] код [IndsTable.KOD]"
)",
                 "big.frf");
  r.Prepare();
  const report::PreparedReport& out = r.Prepared();
  ASSERT_GT(out.PageCount(), 50);
  const std::string text = out.ToText();
  ASSERT_GT(text.size(), 2u << 20);
  const report::PreparedReport back = report::PreparedReport::FromText(text, "big.frp");
  EXPECT_TRUE(back == out);
  EXPECT_TRUE(back.ToText() == text);
  const report::Page first = out.PageAt(0);
  EXPECT_EQ(Rows(first)[0], "ЗАГОЛОВОК СТРАНИЦЫ, КОТОРЫЙ ДЛИННЕЕ СВОЕЙ ЯЧЕЙКИ И ПЕРЕНОСИТСЯ|Лист 1 из " +
                                std::to_string(out.PageCount()));
  EXPECT_GT(first.items[0].lines.size(), 1u);
  // The pieces kept for the objects give their places and looks.
  int fixedTexts = 0, rules = 0;
  for (const report::PageItem& it : first.items) {
    if (it.kind == report::PageItem::Kind::Line && it.band == report::BandKind::PageHeader) {
      ++rules;
      EXPECT_DOUBLE_EQ(it.lineWidth, 0.5);
      EXPECT_DOUBLE_EQ(it.x, 17.5);
      EXPECT_DOUBLE_EQ(it.y, 21.5);
      EXPECT_DOUBLE_EQ(it.w, 180);
      EXPECT_DOUBLE_EQ(it.h, 0);
    }
    if (it.text != "фикс") continue;
    ++fixedTexts;
    EXPECT_DOUBLE_EQ(it.x, 149.5);
    EXPECT_DOUBLE_EQ(it.w, 20);
    EXPECT_GE(it.h, 6);
    EXPECT_TRUE(it.frame.left && it.frame.top && it.frame.right && it.frame.bottom);
    EXPECT_EQ(it.align, report::HAlign::Center);
    EXPECT_FALSE(it.number.has_value());
    ASSERT_EQ(it.lines.size(), 1u);
    const double width = report::TextWidthMm(it.font, "фикс");
    EXPECT_NEAR(it.lines[0].x, 149.5 + 0.5 + (19 - width) / 2, 0.0006);
    EXPECT_NEAR(it.lines[0].baseline, it.y + 0.3 + report::AscentMm(it.font), 0.0006);
  }
  EXPECT_EQ(rules, 1);
  EXPECT_GT(fixedTexts, 20);
  const auto amount = std::find_if(first.items.begin(), first.items.end(),
                                   [](const report::PageItem& it) { return it.number && it.x == 119.5; });
  ASSERT_NE(amount, first.items.end());
  EXPECT_EQ(amount->format, "%.2f");
  EXPECT_EQ(amount->text, tx::Format("%.2f", *amount->number));
  EXPECT_EQ(amount->align, report::HAlign::Right);
  EXPECT_EQ(amount->valign, report::VAlign::Bottom);
}

// A print whose pages cannot go to the temporary folder stops with a message naming it.
TEST_F(ReportEngine, APrintThatFindsNoRoomForItsPagesSaysWhere) {
  report::MemoryDataSet ds({"FAM"});
  for (int i = 0; i < 20000; ++i) ds.AddRow({Value(tx::Format("Фамилия %d, довольно длинная строка", i))});
  r.BindDataSet("IndsTable", ds);
  r.LoadFromText("tolmarix-report 1\nband MasterData dataset=IndsTable height=5\n  text x=0 y=0 w=190 h=5 \"[IndsTable.FAM]\"\n",
                 "l.frf");
  const char* saved = std::getenv("TMPDIR");
  const std::string had = saved ? saved : "";
  setenv("TMPDIR", "/nonexistent-tolmarix-folder", 1);
  try {
    r.Prepare();
    ADD_FAILURE() << "prepared without a temporary folder";
  } catch (const report::Error& e) {
    EXPECT_NE(std::string(e.what()).find("/nonexistent-tolmarix-folder"), std::string::npos) << e.what();
  }
  if (saved) setenv("TMPDIR", had.c_str(), 1);
  else unsetenv("TMPDIR");
  EXPECT_EQ(r.Prepared().PageCount(), 0);
  r.Prepare();
  EXPECT_GT(r.Prepared().PageCount(), 100);
}

// Bands printed where groups close and after their data see the last row of the data, also
// through fields nothing else prints, in a repeated header, a condition, a stretching box
// and a later data band; the page count covers the boxes that stretch.
TEST_F(ReportEngine, ClosingBandsSeeTheLastRowOfTheirData) {
  report::MemoryDataSet t({"DEPT", "FAM", "SUMMA", "NOTE"});
  std::string note;
  for (int i = 1; i <= 6; ++i) note += "длинное примечание " + std::to_string(i) + ", которое займет несколько строк; ";
  t.AddRow({Value("01"), Value("Иванов"), Value(1.5), Value("и1")});
  t.AddRow({Value("01"), Value("Иванов"), Value(2), Value(note)});
  t.AddRow({Value("01"), Value("Петров"), Value(3), Value("скрыть")});
  t.AddRow({Value("01"), Value("Сидоров"), Value(4), Value("с4")});
  t.AddRow({Value("02"), Value("Ёлкин"), Value(5), Value("ё5")});
  t.AddRow({Value("02"), Value("О'Коннор & <Ко>"), Value(6), Value("")});
  report::MemoryDataSet u({"X"});
  u.AddRow({Value("у1")});
  u.AddRow({Value("у2")});
  r.BindDataSet("T", t);
  r.BindDataSet("U", u);
  r.LoadFromText(R"(tolmarix-report 1
page width=40 height=100 top=0 bottom=0 left=0 right=0
band GroupHeader name=Dept key="T.DEPT" height=5 repeat
  text x=0 y=0 w=90 h=5 "Отдел [T.DEPT] [T.FAM]"
band GroupHeader name=Person key="T.FAM" height=5
  text x=0 y=0 w=90 h=5 "Лицо [T.FAM]"
band MasterData dataset=T height=5
  text x=0 y=0 w=90 h=5 "[T.SUMMA]"
band GroupFooter group=Person height=5 if="T.NOTE <> 'скрыть'"
  text x=0 y=0 w=30 h=5 stretch "Итог лица [T.NOTE]"
band GroupFooter group=Dept height=5
  text x=0 y=0 w=90 h=5 "Итог отдела [T.DEPT] [SUM(T.SUMMA)]"
band MasterData dataset=U height=5
  text x=0 y=0 w=90 h=5 "[U.X] после [T.FAM]"
band ReportSummary height=5
  text x=0 y=0 w=90 h=5 "Конец [T.NOTE][T.DEPT]"
band PageFooter height=5
  text x=0 y=0 w=90 h=5 "Лист [PAGE] из [PAGES]"
)",
                 "close.frf");
  r.Prepare();
  EXPECT_TRUE(r.Warnings().empty());
  const std::string all = All(r.Prepared());
  EXPECT_EQ(all, "Отдел 01 Иванов\nЛицо Иванов\n1.5\n2\nЛист 1 из 3\n"
                 "Отдел 01 Иванов\nИтог лица " + note + "\nЛист 2 из 3\n"
                 "Отдел 01 Петров\nЛицо Петров\n3\nЛицо Сидоров\n4\nИтог лица с4\nИтог отдела 01 10.5\n"
                 "Отдел 02 Ёлкин\nЛицо Ёлкин\n5\nИтог лица ё5\nЛицо О'Коннор & <Ко>\n6\nИтог лица \nИтог отдела 02 11\n"
                 "у1 после О'Коннор & <Ко>\nу2 после О'Коннор & <Ко>\nКонец 02\nЛист 3 из 3\n");
}

// A group key that reads the page count groups the rows otherwise once the count is known:
// the closing bands still see the last row of each group.
TEST_F(ReportEngine, GroupsThatFollowThePageCountStillCloseOnTheirLastRow) {
  report::MemoryDataSet t({"DEPT", "FAM", "NOTE"});
  for (int i = 1; i <= 6; ++i)
    t.AddRow({Value(i <= 3 ? "01" : "02"), Value(tx::Format("Лицо%d", (i + 1) / 2)), Value(tx::Format("п%d", i))});
  r.BindDataSet("T", t);
  r.LoadFromText(R"x(tolmarix-report 1
band GroupHeader key="IIF(PAGES > 0, T.FAM, T.DEPT)" height=5
  text x=0 y=0 w=90 h=5 "[T.FAM]"
band MasterData dataset=T height=5
  text x=0 y=0 w=90 h=5 "[T.NOTE]"
band GroupFooter height=5
  text x=0 y=0 w=90 h=5 "итог [T.NOTE] [T.DEPT]"
band PageFooter height=5
  text x=0 y=0 w=90 h=5 "Лист [PAGE] из [PAGES]"
)x",
                 "pages.frf");
  r.Prepare();
  EXPECT_EQ(All(r.Prepared()), "Лицо1\nп1\nп2\nитог п2 01\nЛицо2\nп3\nп4\nитог п4 02\n"
                               "Лицо3\nп5\nп6\nитог п6 02\nЛист 1 из 1\n");
}

// A control character of the data (a tab, a bell, a line break typed into a name; the
// controls above U+007F) prints as a blank, as every file of the program writes it, alone,
// among other text and under a format; the line break of the template's own text stays.
TEST_F(ReportEngine, ControlCharactersOfTheDataPrintAsBlanks) {
  report::MemoryDataSet ds({"FAM", "IMA"});
  ds.AddRow({Value("Иван\tов"), Value("Пет\x07р\r\nИванович\u0085")});
  r.BindDataSet("IndsTable", ds);
  r.LoadFromText(R"(tolmarix-report 1
band MasterData dataset=IndsTable height=20
  text x=0 y=0 w=100 h=5 "[IndsTable.FAM]"
  text x=0 y=5 w=190 h=5 "Имя: [IndsTable.IMA]!"
  text x=0 y=10 w=100 h=5 format="%s" "[IndsTable.FAM]"
  text x=100 y=10 w=90 h=10 "Строка\nвторая"
)", "t.frf");
  r.Prepare();
  std::vector<std::string> texts;
  for (const auto& it : r.Prepared().PageAt(0).items)
    if (it.kind == report::PageItem::Kind::Text) texts.push_back(it.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"Иван ов", "Имя: Пет р  Иванович !", "Иван ов", "Строка\nвторая"}));
}
