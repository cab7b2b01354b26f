// Spreadsheet and word-processor exports of prepared pages: the grid the texts land on,
// the number formats, and small reports written to .xlsx and .rtf and read back with
// Debian's readers (python3-openpyxl, unrtf).
#include <gtest/gtest.h>

#include "export_readers.h"
#include "platform/report/report.h"
#include "platform/report/rtf_export.h"
#include "platform/report/sheet_grid.h"
#include "platform/report/xlsx_export.h"
#include "support/tempdir.h"

namespace {

namespace fs = std::filesystem;
using report::Value;

TEST(SpreadsheetNumberFormat, FromTheTemplatesDisplayFormat) {
  struct Case {
    const char* format;
    const char* excel;
  } cases[] = {
      {"%.2f", "0.00"},           {"%13.2f", "0.00"},        {"%8.0f", "0"},
      {"%d", "0"},                {"%5d", "0"},              {"%04d", "0000"},
      {"%08.2f", "00000.00"},     {"%f", "0.000000"},        {"%-12.2f", "0.00"},
      {"%.3e", "0.000E+00"},      {"%+.1f", "+0.0;-0.0;0.0"}, {"%.2f руб.", "0.00\" руб.\""},
      {"Итого: %.0f", "\"Итого: \"0"}, {"%.1f\"", "0.0\\\""}, {"100%%: %d", "\"100%: \"0"},
      {"", "General"},            {"%s", "General"},         {"%g", "General"},
      {"dd.mm.yyyy", "General"},  {"%d из %d", "General"},   {"%", "General"},
      {"%ld", "0"},               {"%2.2i", "00"},
  };
  for (const Case& c : cases) EXPECT_EQ(report::SpreadsheetNumberFormat(c.format), c.excel) << c.format;
}

// A text that is one number alone keeps it; texts around it or a text value do not.
TEST(PreparedNumbers, OnlyATextThatIsOneNumber) {
  report::MemoryDataSet ds({"FAM", "SUMMA", "INN", "KOD"});
  ds.AddRow({Value("Ёлкина"), Value(1234.5), Value("770100000001"), Value(static_cast<std::int64_t>(2000))});
  ds.AddRow({Value("Нулев"), Value(0.0), Value(""), Value(static_cast<std::int64_t>(0))});
  report::Report r;
  r.BindDataSet("T", ds);
  r.LoadFromText(R"(tolmarix-report 1
band MasterData dataset=T height=5
  text x=0 y=0 w=40 h=5 "[T.FAM]"
  text x=40 y=0 w=30 h=5 align=right valign=center format="%.2f" "[T.SUMMA]"
  text x=70 y=0 w=30 h=5 "[T.INN]"
  text x=100 y=0 w=20 h=5 hidezero "[T.KOD]"
  text x=120 y=0 w=40 h=5 format="%.2f" "Итого [T.SUMMA]"
)",
                 "n.frf");
  r.Prepare();
  const report::Page page = r.Prepared().PageAt(0);
  const auto& items = page.items;
  auto find = [&](const std::string& text) -> const report::PageItem& {
    for (const auto& it : items)
      if (it.text == text) return it;
    ADD_FAILURE() << "no text " << text;
    return items.front();
  };
  EXPECT_EQ(find("1234.50").number, 1234.5);
  EXPECT_EQ(find("1234.50").format, "%.2f");
  EXPECT_EQ(find("1234.50").align, report::HAlign::Right);
  EXPECT_EQ(find("1234.50").valign, report::VAlign::Center);
  EXPECT_EQ(find("0.00").number, 0.0);
  EXPECT_EQ(find("2000").number, 2000.0);
  EXPECT_FALSE(find("770100000001").number.has_value());
  EXPECT_FALSE(find("Ёлкина").number.has_value());
  EXPECT_FALSE(find("Итого 1234.50").number.has_value());
  // The hidden zero prints nothing, so there is no text and no number to export.
  for (const auto& it : items) EXPECT_FALSE(it.text.empty() && it.number) << it.x;
}

TEST(SpreadsheetDateFormat, FromTheTemplatesDatePattern) {
  struct Case {
    const char* pattern;
    const char* excel;
  } cases[] = {
      {"dd.mm.yyyy", "dd.mm.yyyy"},
      {"d.m.yy", "d.m.yy"},
      {"dd/mm/yyyy", "dd\\/mm\\/yyyy"},
      {"уволен dd.mm.yyyy", "\"уволен\" dd.mm.yyyy"},
      {"«dd» mmmm yyyy г.", "[$-FC19]\"«\"dd\"»\" mmmm yyyy \"г\"."},
      {"", "dd.mm.yyyy"},
  };
  for (const Case& c : cases) EXPECT_EQ(report::SpreadsheetDateFormat(c.pattern), c.excel) << c.pattern;
}

// Sums, totals and dates of a print go to Excel as numbers and dates, so that a SUM over a
// column of the sheet gives the total; personnel and insurance numbers stay texts.
TEST(XlsxExport, SumsAndDatesAreNumbersAndDatesAndCodesStayTexts) {
  testsupport::TempDir dir;
  report::MemoryDataSet ds({"TN", "SNILS", "FAM", "DOX", "BORN", "SUM_TXT", "DATE_TXT"});
  const tx::Date born = *tx::Date::FromYmd(1979, 12, 31), other = *tx::Date::FromYmd(2001, 2, 28);
  ds.AddRow({Value("0011"), Value("11223344595"), Value("Ёлкина"), Value(10000.5), Value(born), Value("  1234.50"),
             Value("05/03/2024")});
  ds.AddRow({Value("27"), Value("112-233-445 95"), Value("O'Connor"), Value(-700.0), Value(other), Value(""),
             Value("")});
  report::Report r;
  r.BindDataSet("T", ds);
  r.LoadFromText(R"(tolmarix-report 1
band MasterData dataset=T height=5
  text x=0 y=0 w=15 h=5 "[T.TN]"
  text x=15 y=0 w=30 h=5 "[T.SNILS]"
  text x=45 y=0 w=30 h=5 "[TRIM(T.FAM)]"
  text x=75 y=0 w=25 h=5 format="%.2f" "[T.DOX]"
  text x=100 y=0 w=25 h=5 format="dd.mm.yyyy" "[T.BORN]"
  text x=125 y=0 w=25 h=5 "[T.SUM_TXT]"
  text x=150 y=0 w=25 h=5 "[T.DATE_TXT]"
  text x=175 y=0 w=25 h=5 "[FORMAT(T.BORN, 'dd.mm.yy')]"
band ReportSummary height=5
  text x=45 y=0 w=30 h=5 "Итого"
  text x=75 y=0 w=25 h=5 "[FORMAT(SUM(T.DOX), '%.2f')]"
  text x=125 y=0 w=50 h=5 "всего [FORMAT(SUM(T.DOX), '%.2f')]"
)",
                 "sums.frf");
  r.Prepare();
  report::ExportXlsx(r.Prepared(), dir / "sums.xlsx");
  const auto book = exporttest::ReadXlsx(dir / "sums.xlsx");
  auto cell = [&](const std::string& text) -> exporttest::XCell {
    const auto* c = book.Find(text);
    EXPECT_NE(c, nullptr) << text;
    return c ? *c : exporttest::XCell{};
  };
  struct Case {
    const char* text;  // as openpyxl reads the cell
    const char* type;  // "n" number, "d" date, "s" text
    const char* format;
  } cases[] = {
      {"0011", "s", "General"},
      {"11223344595", "s", "General"},
      {"112-233-445 95", "s", "General"},
      {"27", "s", "General"},
      {"Ёлкина", "s", "General"},
      {"10000.5", "n", "0.00"},
      {"-700", "n", "0.00"},
      {"1979-12-31 00:00:00", "d", "dd.mm.yyyy"},
      {"2001-02-28 00:00:00", "d", "dd.mm.yyyy"},
      {"1234.5", "n", "0.00"},
      {"2024-03-05 00:00:00", "d", "dd\\/mm\\/yyyy"},
      {"9300.5", "n", "0.00"},   // the total
      {"всего 9300.50", "s", "General"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const exporttest::XCell x = cell(c.text);
    EXPECT_EQ(x.type, c.type);
    EXPECT_EQ(x.format, c.format);
  }
  // Each birthday twice (the second time through FORMAT, under its own pattern) and the
  // date kept as text: five dates.
  int dates = 0, shortDates = 0;
  for (const auto& s : book.sheets)
    for (const auto& c : s.cells) {
      dates += c.type == "d";
      shortDates += c.type == "d" && c.format == "dd.mm.yy";
    }
  EXPECT_EQ(dates, 5);
  EXPECT_EQ(shortDates, 2);
  // A SUM over the amounts of the rows gives the printed total.
  double rows = 0;
  for (const auto* n : book.Numbers())
    if (n->format == "0.00" && n->text != "9300.5" && n->text != "1234.5") rows += n->number;
  EXPECT_DOUBLE_EQ(rows, 9300.5);
}

report::PageItem Box(double x, double y, double w, double h, std::string text, report::Frame frame = {}) {
  report::PageItem it;
  it.x = x, it.y = y, it.w = w, it.h = h;
  it.text = text;
  it.frame = frame;
  if (!text.empty()) it.lines.push_back(report::TextLine{x + 0.5, y + 3, text});
  return it;
}

report::Frame All(double w = 0.2) { return report::Frame{true, true, true, true, w}; }

TEST(SheetGrid, TextsLandInTheCellsOfTheirBoxes) {
  report::Page p;
  p.items.push_back(Box(10, 10, 100, 8, "Заголовок на две колонки", All()));  // spans both
  p.items.push_back(Box(10, 18, 60, 5, "Фамилия", All()));
  p.items.push_back(Box(70.4, 18, 40, 5, "Сумма", All()));  // 0.4 mm off: the same edge
  p.items.push_back(Box(10, 23, 60, 5, "Ёлкина", All()));
  p.items.push_back(Box(70, 23, 40, 5, "12.50", All(0.6)));
  p.items.push_back(Box(10.2, 23.1, 30, 5, "Наложение"));  // lies on Ёлкина's cell
  report::PageItem line;
  line.kind = report::PageItem::Kind::Line;
  line.x = 10, line.y = 30, line.w = 100, line.h = 0, line.lineWidth = 0.5;
  p.items.push_back(line);
  report::PageItem slanted = line;
  slanted.h = 5;
  p.items.push_back(slanted);

  const report::SheetGrid g = report::BuildSheetGrid({&p});
  // Columns 10 | 40 | 70 | 110: the overlapping text adds the edge at 40.
  ASSERT_EQ(g.Cols(), 3);
  EXPECT_DOUBLE_EQ(g.colEdges[0], 10);
  EXPECT_DOUBLE_EQ(g.colEdges[1], 40.2);
  EXPECT_DOUBLE_EQ(g.colEdges[3], 110);
  // Rows: 0 | 8 | 13 | 18 | 20 (the line 2 mm below the last row; the slanted one is left out).
  ASSERT_EQ(g.Rows(), 4);
  EXPECT_DOUBLE_EQ(g.RowHeight(0), 8);
  ASSERT_EQ(g.texts.size(), 5u);
  const auto& head = g.texts[0];
  EXPECT_EQ(head.text, "Заголовок на две колонки");
  EXPECT_EQ(head.row, 0);
  EXPECT_EQ(head.cols, 3);
  EXPECT_EQ(g.texts[2].text, "Сумма");
  EXPECT_EQ(g.texts[2].col, 2);
  // The overlapping text joins the text of the cell it lies on.
  EXPECT_EQ(g.texts[3].text, "Ёлкина Наложение");
  EXPECT_EQ(g.texts[3].cols, 2);
  EXPECT_EQ(g.OwnerOf(2, 1), 3);
  EXPECT_EQ(g.OwnerOf(3, 0), -1);
  // Frames are borders of the cells on their edges only; the line is the bottom of row 3.
  EXPECT_DOUBLE_EQ(g.Borders(0, 0).left, 0.2);
  EXPECT_DOUBLE_EQ(g.Borders(0, 1).left, 0);
  EXPECT_DOUBLE_EQ(g.Borders(0, 1).top, 0.2);
  EXPECT_DOUBLE_EQ(g.Borders(2, 2).right, 0.6);
  EXPECT_DOUBLE_EQ(g.Borders(3, 1).bottom, 0.5);
  EXPECT_DOUBLE_EQ(g.Borders(3, 0).left, 0);
}

TEST(SheetGrid, PagesStackWithoutTheirMargins) {
  report::Page a, b, empty;
  a.items.push_back(Box(20, 10, 50, 5, "Лист 1"));
  a.items.back().band = report::BandKind::PageHeader;
  a.items.push_back(Box(20, 15, 50, 5, "Первая"));
  b.items.push_back(Box(20, 10, 50, 5, "Лист 2"));
  b.items.back().band = report::BandKind::PageHeader;
  b.items.push_back(Box(20, 270, 50, 5, "Вторая"));
  const report::SheetGrid g = report::BuildSheetGrid({&a, &empty, &b});
  EXPECT_EQ(g.pageRows, (std::vector<int>{0, 2}));
  EXPECT_EQ(g.pageIndex, (std::vector<int>{0, 2}));
  EXPECT_EQ(g.texts[2].text, "Лист 2");
  EXPECT_EQ(g.texts[2].row, 2);
  EXPECT_DOUBLE_EQ(g.RowHeight(3), 255);  // the empty space between the texts of page 2

  report::GridOptions noPageBands;
  noPageBands.pageBands = false;
  const report::SheetGrid body = report::BuildSheetGrid({&a, &b}, noPageBands);
  ASSERT_EQ(body.texts.size(), 2u);
  EXPECT_EQ(body.texts[1].text, "Вторая");
  EXPECT_EQ(body.texts[1].row, 1);
  EXPECT_TRUE(report::BuildSheetGrid({&empty}).texts.empty());
}

// Texts that a spreadsheet would run, control characters, long texts and odd sheet names.
TEST(XlsxExport, TextsStayTextsAndSheetNamesAreValid) {
  testsupport::TempDir dir;
  report::PreparedReport r;
  r.title = "Реестр: [2023] a/b*c? \\ и ещё очень длинное название отчета";
  report::Page p;
  p.items.push_back(Box(10, 10, 60, 5, "=HYPERLINK(\"http://x\",\"y\")"));
  p.items.push_back(Box(70, 10, 60, 5, "-12.50"));  // a text, not a number: it has no number
  p.items.push_back(Box(10, 15, 60, 5, std::string("звон\x07ок\tтаб\r\nстрока")));
  auto n = Box(70, 15, 60, 5, "12 345,60 руб.");
  n.number = 12345.6;
  n.format = "%.2f руб.";
  p.items.push_back(n);
  r.AddPage(p);
  r.AddPage(p);
  report::ExportXlsx(r, dir / "a.xlsx");
  EXPECT_FALSE(fs::exists(dir / "a.xlsx.tmp"));
  auto book = exporttest::ReadXlsx(dir / "a.xlsx");
  ASSERT_EQ(book.sheets.size(), 1u);
  // Forbidden characters blanked, cut to 31 characters.
  EXPECT_EQ(book.sheets[0].name, "Реестр   2023  a b c    и ещё о");
  const auto* formula = book.Find("=HYPERLINK(\"http://x\",\"y\")");
  ASSERT_NE(formula, nullptr);
  EXPECT_EQ(formula->type, "s");
  ASSERT_NE(book.Find("-12.50"), nullptr);
  EXPECT_EQ(book.Find("-12.50")->type, "s");
  ASSERT_NE(book.Find("звон ок\tтаб\nстрока"), nullptr);
  auto numbers = book.Numbers();
  ASSERT_EQ(numbers.size(), 2u);
  EXPECT_DOUBLE_EQ(numbers[0]->number, 12345.6);
  EXPECT_EQ(numbers[0]->format, "0.00\" руб.\"");

  report::XlsxOptions perPage;
  perPage.sheetPerPage = true;
  report::ExportXlsx(r, dir / "b.xlsx", perPage);
  auto pages = exporttest::ReadXlsx(dir / "b.xlsx");
  ASSERT_EQ(pages.sheets.size(), 2u);
  EXPECT_EQ(pages.sheets[1].name, "Лист 2");

  EXPECT_THROW(report::ExportXlsx(report::PreparedReport(), dir / "e.xlsx"), report::Error);
  EXPECT_THROW(report::ExportXlsx(r, dir / "missing" / "x.xlsx"), report::Error);
  EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST(RtfExport, EscapesAndBothLayoutsReadBack) {
  testsupport::TempDir dir;
  report::PreparedReport r;
  r.title = "Проба {RTF}";
  report::Page p;
  p.items.push_back(Box(10, 10, 80, 5, "Ёлкина Д'Арк-Щукина \\ {скобки} & <теги> €"));
  p.items.push_back(Box(90, 10, 30, 5, "12.50", All()));
  p.items.back().align = report::HAlign::Right;
  report::Page landscape;
  landscape.width = 297, landscape.height = 210;
  landscape.items.push_back(Box(10, 10, 80, 5, "Альбомный лист"));
  r.AddPage(p);
  r.AddPage(landscape);
  for (auto layout : {report::RtfLayout::Frames, report::RtfLayout::Table}) {
    SCOPED_TRACE(layout == report::RtfLayout::Frames ? "frames" : "table");
    report::RtfOptions o;
    o.layout = layout;
    const std::string rtf = report::RtfText(r, o);
    // Seven-bit text: every character beyond ASCII is an escape.
    for (unsigned char c : rtf) ASSERT_LT(c, 0x80);
    EXPECT_NE(rtf.find("\\u1025\\'a8"), std::string::npos);  // Ё with its windows-1251 byte
    EXPECT_NE(rtf.find("\\u8364\\'88"), std::string::npos);  // €
    EXPECT_NE(rtf.find("\\\\ \\{"), std::string::npos);
    EXPECT_NE(rtf.find("\\lndscpsxn"), std::string::npos);
    report::ExportRtf(r, dir / "a.rtf", o);
    const std::string text = exporttest::UnrtfText(dir / "a.rtf");
    EXPECT_NE(text.find("Ёлкина Д'Арк-Щукина \\ {скобки} & <теги> €"), std::string::npos) << text;
    EXPECT_NE(text.find("12.50"), std::string::npos) << text;
    EXPECT_NE(text.find("Альбомный лист"), std::string::npos) << text;
  }
  EXPECT_THROW(report::ExportRtf(report::PreparedReport(), dir / "e.rtf"), report::Error);
  EXPECT_THROW(report::ExportRtf(r, dir / "missing" / "x.rtf"), report::Error);
}

}  // namespace
