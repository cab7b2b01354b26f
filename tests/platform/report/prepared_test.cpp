#include <gtest/gtest.h>
#include <zlib.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/report/csv_export.h"
#include "platform/report/prepared.h"
#include "platform/report/value.h"
#include "platform/text/codepage.h"
#include "platform/text/messages.h"
#include "support/tempdir.h"

namespace {

report::PageItem Text(double x, int row, std::string text, report::BandKind band = report::BandKind::MasterData) {
  report::PageItem it;
  it.x = x, it.y = 10 + row * 5, it.w = 40, it.h = 5;
  it.row = row;
  it.band = band;
  it.text = text;
  it.lines.push_back(report::TextLine{x + 0.5, it.y + 3, text});
  return it;
}

report::PreparedReport Sample() {
  report::PreparedReport r;
  r.templateName = "szv_m.frf";
  r.title = "СЗВ-М \"проба\"\\";
  report::Page p;
  p.items.push_back(Text(10, 0, "Лист 1", report::BandKind::PageHeader));
  auto a = Text(10, 1, "Иванов;Иван");
  a.font = report::FontSpec{"Times New Roman", 10.5, true, true, false};
  a.frame = report::Frame{true, false, true, true, 0.3};
  a.lines.push_back(report::TextLine{10.5, 17.25, "\tвторая \"строка\"\r\n"});
  p.items.push_back(a);
  p.items.push_back(Text(50, 1, "=HYPERLINK(1)"));
  auto amount = Text(90, 1, "-12.50");
  amount.align = report::HAlign::Right;
  amount.valign = report::VAlign::Center;
  amount.number = -12.5;
  amount.format = "%.2f \"руб.\"";
  p.items.push_back(amount);
  report::PageItem line;
  line.kind = report::PageItem::Kind::Line;
  line.x = 10, line.y = 20, line.w = 100, line.h = 0, line.lineWidth = 0.1 + 0.2;
  line.row = 1;
  p.items.push_back(line);
  r.AddPage(p);
  report::Page landscape;
  landscape.width = 297, landscape.height = 210;
  landscape.items.push_back(Text(10, 0, "-текст"));
  landscape.items.push_back(Text(10, 1, ""));
  r.AddPage(landscape);
  return r;
}

TEST(PreparedReport, SavesAndLoadsEveryDetail) {
  testsupport::TempDir dir;
  auto r = Sample();
  r.Save(dir / "1.frp");
  auto back = report::PreparedReport::Load(dir / "1.frp");
  EXPECT_EQ(back, r);
  EXPECT_EQ(back.ToText(), r.ToText());
  EXPECT_FALSE(std::filesystem::exists(dir / "1.frp.tmp"));
}

// A quote, a backslash or a control byte anywhere in a text of any length, among Cyrillic
// letters or Latin ones and the names and signs of real cards, is written escaped and read
// back as it was.
TEST(PreparedReport, EveryByteToEscapeIsFoundWhereverItStands) {
  testsupport::TempDir dir;
  report::PreparedReport r;
  report::Page p;
  int row = 0;
  for (const std::string fill : {"a", "ж", "Ёлкина О'Нил ", "ООО Ромашка & Jean <Luc> "})
    for (const char special : {'"', '\\', '\n', '\r', '\t'})
      for (std::size_t length = 1; length <= 40; ++length)
        for (std::size_t at = 0; at < length; at += 3) {
          std::string text;
          while (text.size() < length) text += fill;
          text.resize(length);
          text[at] = special;
          p.items.push_back(Text(10, row++, text));
        }
  r.AddPage(p);
  // A raw tab or carriage return would read back too, but the text keeps to one line per
  // statement only when each of them is escaped.
  const std::string text = r.ToText();
  EXPECT_EQ(text.find('\t'), std::string::npos);
  EXPECT_EQ(text.find('\r'), std::string::npos);
  r.Save(dir / "1.frp");
  EXPECT_EQ(report::PreparedReport::Load(dir / "1.frp"), r);
}

// The date of a text (for the spreadsheet export) survives saving and loading, beside a
// number that stays a number.
TEST(PreparedReport, KeepsTheDatesOfTexts) {
  testsupport::TempDir dir;
  auto r = Sample();
  report::Page p;
  auto dismissed = Text(130, 1, "уволен 31.12.2024");
  dismissed.number = 45657;  // the day number of 31.12.2024
  dismissed.format = "уволен dd.mm.yyyy";
  dismissed.date = true;
  p.items.push_back(dismissed);
  r.AddPage(p);
  r.Save(dir / "1.frp");
  auto back = report::PreparedReport::Load(dir / "1.frp");
  EXPECT_EQ(back, r);
  const report::Page page = back.PageAt(2);
  const report::PageItem& date = page.items.at(0);
  EXPECT_TRUE(date.date);
  EXPECT_EQ(date.number, 45657);
  EXPECT_EQ(date.format, "уволен dd.mm.yyyy");
  EXPECT_FALSE(back.PageAt(0).items.at(3).date) << "an amount stays a number";
  EXPECT_NE(back.ToText().find("\ndate 45657 \"уволен dd.mm.yyyy\"\n"), std::string::npos);
}

// Numbers are written in their shortest form that reads back the same, the form
// std::to_chars gives, whatever path the writer takes for them.
TEST(PreparedReport, WritesEveryNumberInItsShortestForm) {
  const double values[] = {0,      -0.0,     0.29,   0.1 + 0.2, 1200.5,  -3.1,   297,    9999.99, 10000,
                           12345.67, 1e-5,   0.125,  0.005,     -0.01,   1e300,  123456789, 2.675, 0.07,
                           0.001,  -0.0005,  37.123, 9999.999,  -0.125,  0.0015, 1234.5678, 2.0005, 1e-3 / 3};
  auto check = [](double v) {
    report::PreparedReport r;
    report::Page p;
    p.items.push_back(Text(v, 0, "a"));
    r.AddPage(p);
    char buf[64];
    const std::string expected(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
    const std::string text = r.ToText();
    EXPECT_NE(text.find("\ntext " + expected + " 10 40 5 "), std::string::npos) << v << "\n" << text;
    EXPECT_EQ(report::PreparedReport::FromText(text, "x").PageAt(0).items[0].x, v);
  };
  for (double v : values) check(v);
  // Positions of micrometres and their neighbours, over the whole range of a sheet.
  std::uint64_t seed = 12345;
  for (int i = 0; i < 2000; ++i) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    const double v = static_cast<double>(static_cast<long long>(seed >> 33) % 20000000 - 10000000) / 1000;
    check(v);
    check(std::nextafter(v, 1e9));
  }
  // Amounts of kopecks and whole tens up to the largest of a form and beyond: the exponent
  // form where it is shorter (100000 is "1e+05"), the digits on a tie (1200000).
  for (int i = 0; i < 2000; ++i) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    const long long kopecks = static_cast<long long>(seed >> 20) % 200000000000LL - 100000000000LL;
    check(static_cast<double>(kopecks) / 100);
    check(static_cast<double>(kopecks / 1000 * 1000) / 100);
  }
  for (double tens = 10000; tens < 1e13; tens *= 10)
    for (double lead : {1.0, 1.2, 2.5, 9.99, 1.0001, 3.14159})
      for (double v : {tens * lead, -tens * lead, std::nextafter(tens * lead, 0.0), tens * lead + 0.5})
        check(v);
}

// A form of many pages goes to the file in parts, its pages beyond the first quarter megabyte
// packed: the file reads back as the same text, at a fraction of its size.
TEST(PreparedReport, ALargeFormIsSavedWhole) {
  testsupport::TempDir dir;
  report::PreparedReport r;
  for (int i = 0; i < 3000; ++i) {
    report::Page p;
    for (int row = 0; row < 20; ++row) p.items.push_back(Text(10.25, row, "Ёлкина & <Ко> О'Нил " + std::to_string(i)));
    r.AddPage(p);
  }
  r.Save(dir / "big.frp");
  const std::string text = r.ToText();
  ASSERT_GT(text.size(), 3u << 20);
  const std::string saved = testsupport::ReadFileBytes(dir / "big.frp");
  // The saved file says version 5 (it has packed pages), the text of the form 4 (all plain).
  EXPECT_EQ(saved.compare(0, 20, "tolmarix-prepared 5\n"), 0);
  EXPECT_EQ(text.compare(0, 20, "tolmarix-prepared 4\n"), 0);
  EXPECT_TRUE(saved.compare(20, 1u << 18, text, 20, 1u << 18) == 0) << "the first pages stay plain text";
  // A small form's file is its plain text, version 4, as before pages were packed otherwise.
  report::PreparedReport small;
  for (int i = 0; i < 3; ++i) {
    report::Page p;
    p.items.push_back(Text(10.25, 1, "Ёлкина & <Ко> О'Нил " + std::to_string(i)));
    small.AddPage(p);
  }
  small.Save(dir / "small.frp");
  EXPECT_EQ(testsupport::ReadFileBytes(dir / "small.frp"), small.ToText());
  EXPECT_EQ(small.ToText().compare(0, 20, "tolmarix-prepared 4\n"), 0);
  EXPECT_LT(saved.size(), text.size() / 5);
  EXPECT_TRUE(report::PreparedReport::Load(dir / "big.frp").ToText() == text);
  EXPECT_EQ(report::PreparedReport::Load(dir / "big.frp"), r);
}

// The packed pages of a saved form are checked as its text is: a file cut in them, damaged
// data, a size that is not the data's, a size beyond reason, or such pages in a file of an
// earlier version are refused.
TEST(PreparedReport, RefusesDamagedPackedPages) {
  testsupport::TempDir dir;
  report::PreparedReport r;
  r.title = "Реестр";
  for (int i = 0; i < 4000; ++i) {
    report::Page p;
    for (int row = 0; row < 10; ++row) p.items.push_back(Text(10, row, "Д'Артаньян & \"Ко\" " + std::to_string(i)));
    r.AddPage(p);
  }
  r.Save(dir / "1.frp");
  const std::string good = testsupport::ReadFileBytes(dir / "1.frp");
  ASSERT_EQ(good.compare(0, 20, "tolmarix-prepared 5\n"), 0);
  const std::size_t packed = good.find("\nzstd ");
  ASSERT_NE(packed, std::string::npos);
  const std::size_t data = good.find('\n', packed + 1) + 1;
  std::string line = good.substr(packed + 1, data - packed - 2);
  const std::size_t lastBlank = line.rfind(' ');
  const std::size_t packedBytes = std::stoul(line.substr(5, lastBlank - 5));
  ASSERT_GT(packedBytes, 40u);
  std::string flipped = good;
  for (std::size_t i = data + packedBytes / 2 - 20; i < data + packedBytes / 2 + 20; ++i)
    flipped[i] = static_cast<char>(flipped[i] ^ 0x5a);
  std::string huge = good;
  huge.replace(packed + 1, data - packed - 2, "zstd 9999999999 10");
  // The same data said to unpack to a byte more or less than it does.
  const long said = std::stol(line.substr(lastBlank + 1));
  std::string longer = good, shorter = good;
  longer.replace(packed + 1, data - packed - 2, line.substr(0, lastBlank + 1) + std::to_string(said + 1));
  shorter.replace(packed + 1, data - packed - 2, line.substr(0, lastBlank + 1) + std::to_string(said - 1));
  std::string older = good;
  older.replace(0, older.find('\n'), "tolmarix-prepared 4");
  struct Case {
    std::string bytes;
    const char* message;
  } cases[] = {
      {good.substr(0, data + 50), "записана не полностью"},
      {flipped, "сжатые страницы повреждены"},
      {huge, "неверный размер сжатых страниц"},
      {longer, "сжатые страницы повреждены"},
      {shorter, "сжатые страницы повреждены"},
      {older, "неизвестное слово 'zstd'"},
  };
  for (const auto& c : cases) {
    testsupport::WriteFileBytes(dir / "2.frp", c.bytes);
    try {
      report::PreparedReport::Load(dir / "2.frp");
      ADD_FAILURE() << c.message;
    } catch (const report::Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("2.frp"), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(report::PreparedReport::FromText(good, "1.frp"), r);
}

// A form saved by an earlier version, its later pages in deflate batches (version 4), reads
// back as it was written, and is saved again in this version's spelling; deflate batches in
// a file of version 3 are refused.
TEST(PreparedReport, ReadsFormsWhosePagesAreDeflated) {
  testsupport::TempDir dir;
  report::PreparedReport r;
  r.title = "Раздел 3 РСВ";
  for (int i = 0; i < 3000; ++i) {
    report::Page p;
    for (int row = 0; row < 12; ++row) p.items.push_back(Text(10.5, row, "Ёлкина-О'Нил & <Ко> " + std::to_string(i)));
    r.AddPage(p);
  }
  // Laid out as version 4 wrote it: the first megabyte of pages plain, the rest deflated in
  // batches of a quarter of a megabyte.
  const std::string text = r.ToText();
  const std::size_t body = text.find("\npage ") + 1;
  const std::size_t end = text.rfind("end\n");
  std::string old = "tolmarix-prepared 4" + text.substr(text.find('\n'), body - text.find('\n'));
  std::size_t at = body;
  while (at < end && at - body < (1u << 20)) at = text.find("\npage ", at + 1) + 1;
  old += text.substr(body, at - body);
  while (at < end) {
    std::size_t to = at;
    while (to < end && to - at < (256u << 10)) {
      to = text.find("\npage ", to + 1);
      to = to == std::string::npos ? end : to + 1;
    }
    const std::string pages = text.substr(at, to - at);
    z_stream zs{};
    ASSERT_EQ(deflateInit2(&zs, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string packed(deflateBound(&zs, static_cast<uLong>(pages.size())), '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(pages.data()));
    zs.avail_in = static_cast<uInt>(pages.size());
    zs.next_out = reinterpret_cast<Bytef*>(packed.data());
    zs.avail_out = static_cast<uInt>(packed.size());
    ASSERT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
    packed.resize(zs.total_out);
    deflateEnd(&zs);
    old += "deflate " + std::to_string(packed.size()) + " " + std::to_string(pages.size()) + "\n" + packed;
    at = to;
  }
  old += "end\n";
  ASSERT_NE(old.find("deflate "), std::string::npos);
  testsupport::WriteFileBytes(dir / "old.frp", old);
  const report::PreparedReport read = report::PreparedReport::Load(dir / "old.frp");
  EXPECT_EQ(read, r);
  read.Save(dir / "again.frp");
  const std::string again = testsupport::ReadFileBytes(dir / "again.frp");
  EXPECT_EQ(again.compare(0, 20, "tolmarix-prepared 5\n"), 0);
  EXPECT_NE(again.find("\nzstd "), std::string::npos);
  EXPECT_EQ(report::PreparedReport::Load(dir / "again.frp"), r);

  std::string older = old;
  older.replace(0, older.find('\n'), "tolmarix-prepared 3");
  testsupport::WriteFileBytes(dir / "older.frp", older);
  try {
    report::PreparedReport::Load(dir / "older.frp");
    ADD_FAILURE() << "deflate batches read in version 3";
  } catch (const report::Error& e) {
    EXPECT_NE(std::string(e.what()).find("неизвестное слово 'deflate'"), std::string::npos) << e.what();
  }
}

// A large form whose pages were reordered is copied into the saved file, laid out as the
// form's own file is; the form itself can still be saved by naming its file.
TEST(PreparedReport, ALargeReorderedFormSavesAndReadsBack) {
  testsupport::TempDir dir;
  report::PreparedReport r;
  std::vector<int> order;
  for (int i = 0; i < 3000; ++i) {
    report::Page p;
    for (int row = 0; row < 10; ++row) p.items.push_back(Text(10, row, "Ёлкина " + std::to_string(i)));
    r.AddPage(p);
    order.push_back(2999 - i);
    order.push_back(i);
  }
  report::PreparedReport c = r;
  c.ReorderPages(order);
  c.Save(dir / "c.frp");
  r.Save(dir / "r.frp");
  const auto back = report::PreparedReport::Load(dir / "c.frp");
  ASSERT_EQ(back.PageCount(), 6000);
  EXPECT_EQ(back, c);
  EXPECT_EQ(back.PageAt(0).items.at(0).text, "Ёлкина 2999");
  EXPECT_EQ(back.PageAt(5999).items.at(0).text, "Ёлкина 2999");
  EXPECT_EQ(report::PreparedReport::Load(dir / "r.frp"), r);
  EXPECT_LT(std::filesystem::file_size(dir / "c.frp"), c.ToText().size() / 3);
}

TEST(PreparedReport, RefusesWhatItCannotRead) {
  std::string good = Sample().ToText();
  std::string cut = good.substr(0, good.rfind("end"));
  std::string newer = good;
  newer.replace(0, newer.find('\n'), "tolmarix-prepared 7");
  std::string badNumber = good;
  badNumber.replace(badNumber.find("page 210"), 8, "page 2x0");
  struct Case {
    std::string text;
    const char* message;
  } cases[] = {
      {"", "пуста (файл нулевой длины)"},
      {std::string("\x17\x00\x00FRP", 6), "не является печатной формой"},
      {cut, "записана не полностью"},
      {newer, "более новой версией"},
      {badNumber, "строка 4: неверное число"},
      {"tolmarix-prepared 1\ntl 1 2 \"x\"\nend\n", "строка 2"},
      {"tolmarix-prepared 1\npage 210 297\nwhat\nend\n", "неизвестное слово"},
      {"tolmarix-prepared 2\npage 210 297\nalign right top\nend\n", "выравнивание без текста"},
      {"tolmarix-prepared 2\npage 210 297\ntext 1 2 3 4 MasterData 0 \"A\" 9 - - 0.2 \"x\"\nalign middle top\nend\n",
       "неверное выравнивание"},
      {"tolmarix-prepared 2\npage 210 297\ntext 1 2 3 4 MasterData 0 \"A\" 9 - - 0.2 \"x\"\nnum 1x \"\"\nend\n",
       "неверное число"},
      {"tolmarix-prepared 2\npage 210 297\ntext 1 2 3 MasterData 0 \"A\" 9 - - 0.2 \"x\"\nend\n",
       "неверное число полей в строке текста"},
      {"tolmarix-prepared 2\npage 210 297\nline 1 2 3 4 0.2 MasterData\nend\n", "неверное число полей в строке линии"},
      {"tolmarix-prepared 2\npage 210 297\nend\npage 210 297\n", "текст после завершающей строки"},
      {"tolmarix-prepared 2\npage 210 297\nend 1\n", "неверное число полей в завершающей строке"},
  };
  for (const auto& c : cases) {
    try {
      report::PreparedReport::FromText(c.text, "1.frp");
      ADD_FAILURE() << c.message;
    } catch (const report::Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      // The words of the form's own text (end, text, tl ...) are no words of a message.
      EXPECT_TRUE(tx::LatinWords(e.what()).empty()) << e.what();
    }
  }
  // A form read from its file is named with its folder: every archived report has a 1.frp.
  testsupport::TempDir dir;
  std::filesystem::create_directories(dir / "otch" / "PACK1");
  std::ofstream(dir / "otch" / "PACK1" / "1.frp", std::ios::binary) << cut;
  try {
    report::PreparedReport::Load(dir / "otch" / "PACK1" / "1.frp");
    ADD_FAILURE() << "a cut form read";
  } catch (const report::Error& e) {
    EXPECT_NE(std::string(e.what()).find((dir / "otch" / "PACK1" / "1.frp").string()), std::string::npos) << e.what();
  }
  EXPECT_THROW(report::PreparedReport::Load("/nonexistent/1.frp"), report::Error);
}

// Print forms archived before texts kept their alignment and number still open: their
// texts read as left, top and not numbers.
TEST(PreparedReport, ReadsTheFirstVersion) {
  auto r = report::PreparedReport::FromText(
      "tolmarix-prepared 1\ntemplate \"reestr.frf\"\ntitle \"Реестр\"\npage 297 210\n"
      "text 177 40 35 5 MasterData 3 \"Times New Roman\" 9 - lrtb 0.2 \"10123.45\"\ntl 200.1 43.5\nend\n",
      "1.frp");
  ASSERT_EQ(r.PageCount(), 1);
  const report::Page page = r.PageAt(0);
  const auto& it = page.items.at(0);
  EXPECT_EQ(it.text, "10123.45");
  EXPECT_EQ(it.align, report::HAlign::Left);
  EXPECT_FALSE(it.number.has_value());
  EXPECT_EQ(r.ToText().rfind("tolmarix-prepared 4\n", 0), 0u) << "plain pages need nothing of version 5";
}

TEST(PreparedReport, SavingIntoAMissingFolderFailsAndKeepsNothing) {
  testsupport::TempDir dir;
  EXPECT_THROW(Sample().Save(dir / "no" / "1.frp"), report::Error);
}

// Copies share the pages and order them apart (the interleaved print of two-sheet forms);
// a page added to one is not in the other; a reordered form saves and reopens as it shows.
TEST(PreparedReport, CopiesShareThePagesAndOrderThemApart) {
  testsupport::TempDir dir;
  report::PreparedReport r;
  r.templateName = "ind2023.frf";
  for (int i = 0; i < 3; ++i) {
    report::Page p;
    p.items.push_back(Text(10, 0, "Лист " + std::to_string(i + 1)));
    r.AddPage(p);
  }
  report::PreparedReport c = r;
  c.ReorderPages({2, 0, 0});
  report::Page extra;
  extra.width = 297, extra.height = 210;
  r.AddPage(extra);
  ASSERT_EQ(r.PageCount(), 4);
  ASSERT_EQ(c.PageCount(), 3);
  EXPECT_EQ(c.PageAt(0), r.PageAt(2));
  EXPECT_EQ(c.PageAt(1), r.PageAt(0));
  EXPECT_EQ(c.PageAt(2), r.PageAt(0));
  EXPECT_EQ(r.PageAt(3), extra);
  c.Save(dir / "1.frp");
  const auto back = report::PreparedReport::Load(dir / "1.frp");
  EXPECT_EQ(back, c);
  EXPECT_FALSE(back == r);
  EXPECT_THROW(c.ReorderPages({5}), std::out_of_range);
}

// A form of thousands of pages leaves memory for its temporary file: every page reads back,
// in any order, and the saved file is its text.
TEST(PreparedReport, ALargeFormReadsBackEveryPageFromItsFile) {
  testsupport::TempDir dir;
  report::PreparedReport r;
  for (int i = 0; i < 2000; ++i) {
    report::Page p;
    for (int row = 0; row < 10; ++row) p.items.push_back(Text(10.125, row, "Ёлкина \"" + std::to_string(i) + "\""));
    r.AddPage(p);
  }
  for (int i : {1999, 0, 1000, 1}) EXPECT_EQ(r.PageAt(i).items.at(3).text, "Ёлкина \"" + std::to_string(i) + "\"");
  report::PageWindow window(2);
  const report::Page& last = window.Get(r, 1999);
  EXPECT_EQ(&window.Get(r, 1999), &last) << "a page kept is not read again";
  window.Get(r, 5);
  window.Get(r, 6);
  EXPECT_EQ(window.Get(r, 1999).items.at(0).text, "Ёлкина \"1999\"");
  int visited = 0;
  r.ForEachPage(1990, 5000, [&](int index, const report::Page& page) {
    EXPECT_EQ(page.items.at(0).text, "Ёлкина \"" + std::to_string(index) + "\"");
    ++visited;
  });
  EXPECT_EQ(visited, 10);
  r.Save(dir / "big.frp");
  EXPECT_TRUE(report::PreparedReport::Load(dir / "big.frp").ToText() == r.ToText());
  EXPECT_LT(std::filesystem::file_size(dir / "big.frp"), r.ToText().size() * 3 / 5);
}

TEST(CsvExport, WritesOneLinePerBandInstance) {
  testsupport::TempDir dir;
  auto r = Sample();
  EXPECT_EQ(report::CsvText(r),
            "\"Иванов;Иван\";'=HYPERLINK(1);-12.50\r\n"
            "'-текст\r\n");
  report::CsvOptions withPages;
  withPages.pageBands = true;
  EXPECT_EQ(report::CsvText(r, withPages).rfind("Лист 1\r\n", 0), 0u);
  report::ExportCsv(r, dir / "r.csv");
  EXPECT_EQ(testsupport::ReadFileBytes(dir / "r.csv"), tx::ToCp1251(report::CsvText(r)));
  EXPECT_THROW(report::ExportCsv(r, dir / "missing" / "r.csv"), report::Error);
}

}  // namespace
