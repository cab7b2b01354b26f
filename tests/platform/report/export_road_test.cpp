// The register of 2-НДФЛ certificates (the installed reestr.frf over a DBF print table,
// several landscape pages) exported to Excel, both RTF layouts and pictures, each read
// back with a real reader: openpyxl, unrtf, Qt's image decoder and tesseract's OCR.
#if defined(TX_REPORT_DBF) && defined(TX_REPORT_QT)

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>

#include "export_readers.h"
#include "platform/dbf/table.h"
#include "platform/report/qt/application.h"
#include "platform/report/qt/image_export.h"
#include "platform/report/qt/painter.h"
#include "platform/report/report.h"
#include "platform/report/rtf_export.h"
#include "platform/report/table_dataset.h"
#include "platform/report/xlsx_export.h"
#include "platform/text/format.h"
#include "support/tempdir.h"

namespace {

namespace fs = std::filesystem;
using report::Value;

struct Person {
  std::string fam, name, otch, inn, fullName;
  int number = 0;
  double income = 0, base = 0, tax = 0;
  tx::Date born;
};

constexpr int kPeople = 110;

std::vector<Person> People() {
  const char* fams[] = {"Ёлкина", "Петрова-Водкина", "Д'Арк", "Ли", "Щукин", "Эрдэнэ", "Кузнецов", "О'Коннор"};
  const char* names[] = {"Анна", "Пётр", "Илья", "Мария"};
  std::vector<Person> out;
  for (int i = 1; i <= kPeople; ++i) {
    Person p;
    p.number = i;
    p.fam = tx::Format("%s%d", fams[i % 8], i);
    p.name = names[i % 4];
    p.otch = i % 5 ? "Ивановна" : "";  // some have none
    p.fullName = p.fam + " " + p.name + " " + p.otch;  // as the template prints it
    p.inn = tx::Format("7701%08d", i);
    // One person with all amounts zero.
    p.income = i == 7 ? 0 : std::round((10000 + i * 123.45) * 100) / 100;
    p.base = i == 7 ? 0 : p.income - 1400;
    p.tax = std::round(p.base * 0.13);
    p.born = i == 3 ? tx::Date::YmdOrEmpty(1979, 12, 31) : tx::Date::YmdOrEmpty(1960 + i % 40, 1 + i % 12, 1 + i % 28);
    out.push_back(p);
  }
  return out;
}

void MakeRegisterTable(const fs::path& dir, const std::vector<Person>& people) {
  dbf::Table::CreateFile(dir / "forma_3.DBF", {{"NOM_POZ", dbf::FieldType::Numeric, 6, 0},
                                               {"FAM", dbf::FieldType::Character, 40, 0},
                                               {"NAME", dbf::FieldType::Character, 40, 0},
                                               {"OTCH", dbf::FieldType::Character, 40, 0},
                                               {"DATE_R", dbf::FieldType::Date, 8, 0},
                                               {"INN", dbf::FieldType::Character, 12, 0},
                                               {"PROC", dbf::FieldType::Numeric, 5, 2},
                                               {"DOX", dbf::FieldType::Numeric, 15, 2},
                                               {"OBDX", dbf::FieldType::Numeric, 15, 2},
                                               {"NALOG", dbf::FieldType::Numeric, 15, 0}});
  dbf::Table t("Maker");
  t.SetDatabaseName(dir);
  t.SetTableName("forma_3.DBF");
  t.Open();
  for (const Person& p : people) {
    t.Append();
    t.FieldByName("NOM_POZ").SetAsInteger(p.number);
    t.FieldByName("FAM").SetAsString(p.fam);
    t.FieldByName("NAME").SetAsString(p.name);
    t.FieldByName("OTCH").SetAsString(p.otch);
    t.FieldByName("DATE_R").SetAsDate(p.born);
    t.FieldByName("INN").SetAsString(p.inn);
    t.FieldByName("PROC").SetAsFloat(13);
    t.FieldByName("DOX").SetAsFloat(p.income);
    t.FieldByName("OBDX").SetAsFloat(p.base);
    t.FieldByName("NALOG").SetAsFloat(p.tax);
    t.Post();
  }
  t.Close();
}

std::string Amount(double v) { return tx::Format("%.2f", v); }

std::string Cell(int row, int col) {
  std::string letters;
  for (int c = col; c > 0; c = (c - 1) / 26) letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
  return letters + std::to_string(row);
}

class RegisterRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    report::qt::EnsureApplication();
    people = People();
    MakeRegisterTable(dir.path(), people);
    table.SetDatabaseName(dir.path());
    table.SetTableName("forma_3.DBF");
    table.Open();
    report::BindTable(r, "IndsTable", table);
    r.SetValueHandler([](const std::string& name, Value& v) {
      if (name == "year") v = Value(static_cast<std::int64_t>(2023));
      else if (name == "name") v = Value("ООО \"Рога & Копыта\" <Север>");
      else if (name == "inn") v = Value("7701234567");
      else if (name == "kpp") v = Value("770101001");
      else if (name == "GUID") v = Value("NO_NDFL2_7701_7701_7701234567770101001_20240115_A1B2");
      else return false;
      return true;
    });
    r.LoadFromFile(fs::path(TX_SOURCE_DIR) / "install/report/reestr.frf");
    r.Prepare();
    ASSERT_TRUE(r.Warnings().empty()) << r.Warnings().front();
    pages = r.Prepared().PageCount();
    ASSERT_GE(pages, 3);
    for (const Person& p : people) incomeTotal += p.income;
  }

  testsupport::TempDir dir;
  dbf::Table table{"IndsTable"};
  report::Report r{"frReport1"};
  std::vector<Person> people;
  int pages = 0;
  double incomeTotal = 0;
};

TEST_F(RegisterRoad, ExcelHoldsEveryCertificateWithItsNumbersInItsRow) {
  report::ExportXlsx(r.Prepared(), dir / "reestr.xlsx");
  const auto book = exporttest::ReadXlsx(dir / "reestr.xlsx");
  ASSERT_EQ(book.sheets.size(), 1u);
  const auto& sheet = book.sheets[0];
  EXPECT_EQ(sheet.name, "Реестр справок");
  EXPECT_TRUE(sheet.landscape);
  EXPECT_EQ(sheet.breaks, pages - 1);  // every page prints as the preview shows it

  const auto* title = book.Find("РЕЕСТР СВЕДЕНИЙ О ДОХОДАХ ФИЗИЧЕСКИХ ЛИЦ за 2023 год");
  ASSERT_NE(title, nullptr);
  EXPECT_TRUE(title->bold);
  EXPECT_EQ(title->align, "center");
  EXPECT_DOUBLE_EQ(title->fontSize, 12);
  EXPECT_EQ(title->font, "Times New Roman");
  bool titleMerged = false;  // it spans the whole table
  for (const auto& m : sheet.merged) titleMerged |= m.rfind(Cell(title->row, title->col) + ":", 0) == 0;
  EXPECT_TRUE(titleMerged);
  EXPECT_NE(book.Find("Налоговый агент: ООО \"Рога & Копыта\" <Север>, ИНН 7701234567, КПП 770101001"), nullptr);
  for (int k = 1; k <= pages; ++k) EXPECT_NE(book.Find(tx::Format("Лист %d из %d", k, pages)), nullptr) << k;

  auto rowOf = [&](int row, int col) -> const exporttest::XCell* {
    for (const auto& c : sheet.cells)
      if (c.row == row && c.col == col) return &c;
    return nullptr;
  };
  const auto* nameHead = book.Find("Фамилия, имя, отчество");
  const auto* incomeHead = book.Find("Сумма дохода");
  const auto* taxHead = book.Find("Налог удержанный");
  const auto* innHead = book.Find("ИНН");
  ASSERT_TRUE(nameHead && incomeHead && taxHead && innHead);
  for (const Person& p : people) {
    SCOPED_TRACE(p.fullName);
    const auto* name = book.Find(p.fullName);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->type, "s");
    EXPECT_EQ(name->col, nameHead->col);
    const auto* income = rowOf(name->row, incomeHead->col);
    ASSERT_NE(income, nullptr);
    EXPECT_EQ(income->type, "n");
    EXPECT_NEAR(income->number, p.income, 0.001);
    EXPECT_EQ(income->format, "0.00");
    EXPECT_EQ(income->align, "right");
    EXPECT_EQ(income->borders, "tlbr");
    const auto* tax = rowOf(name->row, taxHead->col);
    ASSERT_NE(tax, nullptr);
    EXPECT_NEAR(tax->number, p.tax, 0.001);
    EXPECT_EQ(tax->format, "0");
    const auto* inn = rowOf(name->row, innHead->col);
    ASSERT_NE(inn, nullptr);
    EXPECT_EQ(inn->type, "s");  // a code, not an amount
    EXPECT_EQ(inn->text, p.inn);
    const auto* number = rowOf(name->row, nameHead->col - 1);
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->type, "n");
    EXPECT_DOUBLE_EQ(number->number, p.number);
    // Rows and columns as the page lays them out: 5 mm rows, the name column 90 mm
    // against the 27 mm of the INN.
    EXPECT_NEAR(sheet.heights[static_cast<std::size_t>(name->row)], 5 * 72 / 25.4, 0.3);
  }
  // Dates are dates of the sheet, shown as the page prints them.
  const auto* born = book.Find("1979-12-31 00:00:00");
  ASSERT_NE(born, nullptr);
  EXPECT_EQ(born->type, "d");
  EXPECT_EQ(born->format, "dd.mm.yyyy");
  EXPECT_EQ(born->row, book.Find(people[2].fullName)->row);
  // Column widths as the page lays them out: the name box is 90 mm wide (merged over the
  // columns other rows cut it into), the INN 27 mm, the tax 30 mm.
  auto width = [&](const exporttest::XCell& c) {
    int last = c.col;
    const std::string from = Cell(c.row, c.col) + ":";
    for (const auto& m : sheet.merged) {
      if (m.rfind(from, 0) != 0) continue;
      last = 0;
      for (char ch : m.substr(from.size()))
        if (ch >= 'A' && ch <= 'Z') last = last * 26 + (ch - 'A' + 1);
    }
    double w = 0;
    for (int k = c.col; k <= last; ++k) w += sheet.widths[static_cast<std::size_t>(k)];
    return w;
  };
  EXPECT_NEAR(width(*nameHead) / width(*innHead), 90.0 / 27.0, 0.15);
  EXPECT_NEAR(width(*taxHead) / width(*innHead), 30.0 / 27.0, 0.05);

  // The summary: the count as text, the total as a bold number.
  EXPECT_NE(book.Find(tx::Format("Всего справок: %d", kPeople)), nullptr);
  const exporttest::XCell* total = nullptr;
  for (const auto* c : book.Numbers())
    if (c->bold && c->col == incomeHead->col) total = c;
  ASSERT_NE(total, nullptr);
  EXPECT_NEAR(total->number, incomeTotal, 0.005);
  EXPECT_EQ(total->format, "0.00");
}

TEST_F(RegisterRoad, ExcelSheetPerPageWithoutPageBands) {
  report::XlsxOptions o;
  o.sheetPerPage = true;
  o.pageBands = false;
  report::ExportXlsx(r.Prepared(), dir / "pages.xlsx", o);
  const auto book = exporttest::ReadXlsx(dir / "pages.xlsx");
  ASSERT_EQ(static_cast<int>(book.sheets.size()), pages);
  for (int k = 0; k < pages; ++k) {
    EXPECT_EQ(book.sheets[static_cast<std::size_t>(k)].name, tx::Format("Лист %d", k + 1));
    EXPECT_FALSE(book.sheets[static_cast<std::size_t>(k)].cells.empty());
  }
  for (const Person& p : people) {
    const exporttest::XSheet* in = nullptr;
    EXPECT_NE(book.Find(p.fullName, &in), nullptr) << p.fullName;
  }
  EXPECT_EQ(book.Find(tx::Format("Лист 1 из %d", pages)), nullptr);
  EXPECT_EQ(book.Find("Tolmarix"), nullptr);
}

TEST_F(RegisterRoad, RtfInBothLayoutsReadsBackWithUnrtf) {
  for (auto layout : {report::RtfLayout::Frames, report::RtfLayout::Table}) {
    const bool frames = layout == report::RtfLayout::Frames;
    SCOPED_TRACE(frames ? "frames" : "table");
    report::RtfOptions o;
    o.layout = layout;
    const fs::path file = dir / (frames ? "frames.rtf" : "table.rtf");
    report::ExportRtf(r.Prepared(), file, o);
    const std::string text = exporttest::UnrtfText(file);
    EXPECT_NE(text.find("РЕЕСТР СВЕДЕНИЙ О ДОХОДАХ ФИЗИЧЕСКИХ ЛИЦ за 2023 год"), std::string::npos) << text.substr(0, 2000);
    EXPECT_NE(text.find("Налоговый агент: ООО \"Рога & Копыта\" <Север>"), std::string::npos);
    EXPECT_NE(text.find(tx::Format("Лист %d из %d", pages, pages)), std::string::npos);
    EXPECT_NE(text.find(Amount(incomeTotal)), std::string::npos);
    const auto lines = tx::Split(text, '\n');
    for (const Person& p : people) {
      SCOPED_TRACE(p.fullName);
      ASSERT_NE(text.find(p.fullName), std::string::npos);
      EXPECT_NE(text.find(Amount(p.income)), std::string::npos);
      if (frames) continue;
      // A table row holds the certificate's texts side by side.
      bool sameRow = false;
      for (const auto& l : lines) sameRow |= l.find(p.fullName) != std::string::npos && l.find(p.inn) != std::string::npos &&
                                             l.find(Amount(p.income)) != std::string::npos;
      EXPECT_TRUE(sameRow);
    }
    // Every text of the pages is a frame of its own; the table has a row per band line.
    const std::string rtf = testsupport::ReadFileBytes(file);
    auto count = [&](const std::string& word) {
      std::size_t n = 0;
      for (std::size_t at = rtf.find(word); at != std::string::npos; at = rtf.find(word, at + 1)) ++n;
      return n;
    };
    std::size_t items = 0;
    for (const auto& page : r.Prepared().Pages())
      for (const auto& it : page.items) items += it.kind == report::PageItem::Kind::Text;
    if (frames) {
      EXPECT_EQ(count("\\absw"), items);
    } else {
      EXPECT_GE(count("\\row"), static_cast<std::size_t>(kPeople));
    }
    EXPECT_EQ(count("\\sect\\sectd"), static_cast<std::size_t>(pages - 1));
  }
}

std::string Ocr(const fs::path& image) {
  // Sparse-text segmentation reads the cells of a ruled table; one thread, since the
  // tests run side by side.
  auto r = testsupport::RunCommand("OMP_THREAD_LIMIT=1 tesseract '" + image.string() + "' - -l rus+eng --psm 11 2>/dev/null");
  EXPECT_EQ(r.exitCode, 0) << "tesseract could not read " << image << " (tesseract-ocr, see scripts/setup)";
  return r.output;
}

TEST_F(RegisterRoad, PicturesOfThePagesAreWhatThePainterDraws) {
  const auto& prepared = r.Prepared();
  report::qt::ImageOptions png;
  png.format = report::qt::ImageFormat::Png;
  png.dpi = 100;
  const auto files = report::qt::ExportImages(prepared, dir / "reestr.png", png);
  ASSERT_EQ(static_cast<int>(files.size()), pages);
  for (int k = 0; k < pages; ++k) {
    SCOPED_TRACE(k + 1);
    EXPECT_EQ(files[static_cast<std::size_t>(k)], dir / tx::Format("reestr_%d.png", k + 1));
    QImage img(QString::fromStdString(files[static_cast<std::size_t>(k)].string()));
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.width(), std::lround(297 * 100 / 25.4));
    EXPECT_EQ(img.height(), std::lround(210 * 100 / 25.4));
    EXPECT_NEAR(img.dotsPerMeterX(), 100 / 0.0254, 1);
    const QImage painted = report::qt::RenderPage(prepared.PageAt(k), 100);
    EXPECT_TRUE(img.convertToFormat(QImage::Format_RGB32) == painted.convertToFormat(QImage::Format_RGB32));
  }

  // One page as JPEG at a higher resolution, read by OCR: the texts and amounts are there.
  report::qt::ImageOptions jpeg;
  jpeg.format = report::qt::ImageFormat::Jpeg;
  jpeg.dpi = 300;
  jpeg.fromPage = jpeg.toPage = 1;
  const auto one = report::qt::ExportImages(prepared, dir / "first.jpg", jpeg);
  ASSERT_EQ(one, std::vector<fs::path>{dir / "first.jpg"});
  QImage img(QString::fromStdString(one[0].string()));
  ASSERT_FALSE(img.isNull());
  EXPECT_EQ(img.width(), std::lround(297 * 300 / 25.4));
  const std::string text = Ocr(one[0]);
  EXPECT_NE(text.find("РЕЕСТР СВЕДЕНИЙ О ДОХОДАХ"), std::string::npos) << text;
  EXPECT_NE(text.find(tx::Format("Лист 1 из %d", pages)), std::string::npos) << text;
  int found = 0, shown = 0;
  for (const Person& p : people) {
    bool onFirst = false;
    for (const auto& it : prepared.PageAt(0).items) onFirst |= it.text == p.fullName;
    if (!onFirst) continue;
    ++shown;
    found += text.find(Amount(p.income)) != std::string::npos;
  }
  ASSERT_GT(shown, 10);
  // OCR may misread a digit here and there; nearly every amount must read back.
  EXPECT_GE(found * 10, shown * 9) << found << " of " << shown << "\n" << text;

  report::qt::ImageOptions bad = png;
  bad.dpi = 1000;
  EXPECT_THROW(report::qt::ExportImages(prepared, dir / "x.png", bad), report::Error);
  bad = png;
  bad.fromPage = pages + 1;
  EXPECT_THROW(report::qt::ExportImages(prepared, dir / "x.png", bad), report::Error);
  EXPECT_THROW(report::qt::ExportImages(prepared, dir / "missing" / "x.png", png), report::Error);
}

}  // namespace

#endif
