// Each fault a table's header can carry, and rows past its count, put in front of each kind of
// table the opening of a year reads: one table of each family of the year, the pre-2002
// tables of OLD, and the program-wide tables of spr (the enterprise card, the departments,
// the general list of payer categories, a code list), each as the program writes it and as
// python3-dbf writes it (dBase III). One answer for each fault on every table: a damaged
// header is refused once, with the table named, and the file is left byte for byte; rows
// past the count are kept whole in BAK and named before anything writes, and the table is
// cut after its counted rows, so that the next append writes nothing over them.
#include <gtest/gtest.h>

#include <functional>

#include "app/Spisok_ls.h"
#include "platform/vcl/headless.h"
#include "platform/vcl/menus.h"
#include "core/layouts.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "support/disk_table.h"
#include "support/header_faults.h"
#include "support/tempdir.h"
#include "support_app/program_fixture.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFileBytes;
using testsupport::Row;
using testsupport::WriteFileBytes;

tx::Date Ymd(int y, int m, int d) { return *tx::Date::FromYmd(y, m, d); }

Row Period(double ident, int poz) {
  return {{"IDENT", ident}, {"POZ", static_cast<double>(poz)}, {"DATA_N", Ymd(2024, 1, 1)}, {"DATA_E", Ymd(2024, 12, 31)}};
}

struct Kind {
  const char* folder;  // inside the program folder: "2024", "2024/OLD", "spr"
  const char* file;
  std::function<std::vector<Row>()> rows;
  // The command that opens the table when the opening of the year does not (none: it does).
  std::function<void(vcl::HeadlessBackend&)> use = nullptr;
};

void PrintTo(const Kind& k, std::ostream* os) { *os << k.folder << "/" << k.file; }

std::string KindName(const ::testing::TestParamInfo<Kind>& info) {
  std::string name = std::string(info.param.folder) + "_" + info.param.file;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

class TableFaults : public testsupport::ProgramFixture, public ::testing::WithParamInterface<Kind> {
 public:
  static Row Person(const std::string& fam, const std::string& tn, double ident) { return Account(fam, tn, ident); }

 protected:
  fs::path Table() const { return Dir() / GetParam().folder / GetParam().file; }

  // A fresh program folder with a year whose tables hold a few rows, and the table of this
  // kind with its rows, as the program writes it or (pythonDbf) as python3-dbf does.
  void Lay(bool pythonDbf) {
    if (vcl::App().Headless()) H().ClearBoxes();
    vcl::App().DestroyForms();
    fs::current_path(Dir());
    for (const auto& e : fs::directory_iterator(Dir()))
      if (e.path().filename() != "schemas") fs::remove_all(e.path());
    core::WriteTemplates(Dir());
    WriteTable(Dir() / "2024", "sps_ls.dbf",
               {Account("ПЕТРОВ-АБ", "      1", 0.01), Account("Ёлкин", "      2", 0.02),
                Account("O'Neil & \"Ко\"", "      3", 0.03)});
    WriteTable(Dir() / "2024", "SPS_STG.DBF", {Period(0.01, 1)});
    WriteTable(Dir() / "2024" / "OLD", "old_stg.dbf", {});
    WriteTable(Dir() / GetParam().folder, GetParam().file, GetParam().rows());
    if (pythonDbf) {
      // python3-dbf rewrites the table alone, in a folder of its own.
      const fs::path alone = Dir() / "python";
      fs::create_directories(alone);
      fs::copy_file(Table(), alone / GetParam().file);
      auto r = testsupport::RunCommand("/usr/bin/python3 " + std::string(TX_SOURCE_DIR) + "/tests/scenarios/dbase3_year.py " +
                                       alone.string() + " 2>&1");
      ASSERT_EQ(r.exitCode, 0) << r.output;
      ASSERT_EQ(ReadFileBytes(alone / GetParam().file)[0], '\x03');
      fs::copy_file(alone / GetParam().file, Table(), fs::copy_options::overwrite_existing);
      fs::remove_all(alone);
    }
  }

  std::vector<bool> Writers() const {
    std::vector<bool> out{false};
    if (testsupport::HavePythonModule("dbf")) out.push_back(true);
    return out;
  }

  std::size_t CountedEnd(const std::string& b) const {
    return testsupport::HeaderU16(b, 8) + testsupport::HeaderCount(b) * testsupport::HeaderU16(b, 10);
  }
};

const Kind kKinds[] = {
    {"2024", "sps_ls.dbf",
     [] {
       return std::vector<Row>{TableFaults::Person("ПЕТРОВ-АБ", "      1", 0.01),
                               TableFaults::Person("Ёлкин", "      2", 0.02),
                               TableFaults::Person("O'Neil & \"Ко\"", "      3", 0.03)};
     }},
    {"2024", "SPS_STG.DBF", [] { return std::vector<Row>{Period(0.01, 1), Period(0.02, 1), Period(0.03, 1)}; }},
    {"2024", "bs2017.dbf",
     [] {
       return std::vector<Row>{{{"IDENT", 0.01}, {"SUM1", 1000.0}}, {{"IDENT", 0.02}, {"SUM1", 2000.0}},
                               {{"IDENT", 0.03}, {"SUM1", 0.0}}};
     }},
    {"2024/OLD", "old_stg.dbf", [] { return std::vector<Row>{Period(0.01, 1), Period(0.02, 1)}; },
     // "Старый стаж" of the account.
     [](vcl::HeadlessBackend& h) {
       h.QueueDialog("OrgForm", vcl::DialogAnswer::Cancel());
       MainWindow->Find<vcl::MenuItem>("N63")->UserClick();
     }},
    {"spr", "TUNING.DBF",
     [] {
       return std::vector<Row>{{{"NAME", std::string("ООО \"Ёлка & Ко\"")},
                                {"INN", std::string("7701234567")},
                                {"KPP", std::string("770101001")},
                                {"IMPORT", std::string("/home/buh/zarplata")},
                                {"FIO", std::string("Петров-Водкин А.Б.")}}};
     }},
    {"spr", "OTDEL.DBF",
     [] {
       return std::vector<Row>{{{"NOMER", std::string("1")}, {"NAME", std::string("Бухгалтерия")}},
                               {{"NOMER", std::string("2")}, {"NAME", std::string("Цех № 2 <Ёлка>")}}};
     }},
    {"spr", "PAY.DBF",
     [] {
       return std::vector<Row>{{{"KOD", std::string("01")}, {"NAME", std::string("Общий тариф")}, {"PROC1", 22.0}},
                               {{"KOD", std::string("09")}, {"NAME", std::string("МСП \"Ёлка\"")}, {"PROC1", 10.0}}};
     }},
    {"spr", "TERRIT.DBF",
     [] {
       return std::vector<Row>{{{"KOD", std::string("РКС")}, {"NAME", std::string("Районы Крайнего Севера")}},
                               {{"KOD", std::string("МКС")}, {"NAME", std::string("Местности, приравненные к РКС")}}};
     }},
};

// A damaged header: the year does not open with it, the table is named once, and its file
// is left as it was, with nothing kept in BAK as if its bytes were rows.
TEST_P(TableFaults, ADamagedHeaderIsRefusedOnceAndLeftAsItWas) {
  for (bool python : Writers()) {
    for (const auto& fault : testsupport::HeaderFaults()) {
      Lay(python);
      std::string bytes = ReadFileBytes(Table());
      if (!fault.applies(bytes)) continue;
      SCOPED_TRACE(std::string(fault.what) + (python ? ", written by python3-dbf" : ""));
      fault.make(bytes);
      WriteFileBytes(Table(), bytes);

      // The same answer at the next opening too: nothing the first one left takes its place.
      for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE("opening " + std::to_string(opening));
        H().ClearBoxes();
        vcl::App().DestroyForms();
        fs::current_path(Dir());
        StartYear(2024);
        if (GetParam().use) {
          // The year opens without the table; the command that opens it refuses it.
          ASSERT_TRUE(H().Boxes().empty()) << H().Boxes()[0].text;
          ASSERT_NE(Spisok_ls, nullptr);
          GetParam().use(H());
        }
        ASSERT_EQ(H().Boxes().size(), 1u) << (H().Boxes().empty() ? "no box" : H().Boxes()[1].text);
        const auto& box = H().Boxes()[0];
        EXPECT_EQ(box.caption, "Ошибка");
        EXPECT_NE(box.text.find(Table().string()), std::string::npos) << box.text;
        EXPECT_TRUE(box.text.find("повреждена") != std::string::npos ||
                    box.text.find("не является таблицей DBF") != std::string::npos)
            << box.text;
      }
      // Whether the year opens without it (a ledger) or not at all, it is never read or written.
      EXPECT_TRUE(ReadFileBytes(Table()) == bytes) << "the table was changed";
      EXPECT_FALSE(fs::exists(Dir() / "2024" / "BAK"));
    }
  }
}

// Rows past the count, the last row or (count 0) the only rows: kept whole in BAK and named
// before the year's forms open the table; the table ends after its counted rows, which are
// as they were. What the opening then writes (the card's row of an empty card) goes after
// them, and the copy keeps the rows.
TEST_P(TableFaults, RowsPastTheCountAreKeptAndNamedBeforeAnythingWrites) {
  for (bool python : Writers()) {
    for (int uncounted : {1, -1}) {  // the last row; every row (count 0)
      Lay(python);
      std::string bytes = ReadFileBytes(Table());
      const std::uint32_t rows = testsupport::HeaderCount(bytes);
      ASSERT_GE(rows, 1u);
      SCOPED_TRACE(std::string(uncounted == 1 ? "the last row" : "count 0") + (python ? ", written by python3-dbf" : ""));
      testsupport::SetHeaderCount(bytes, uncounted == 1 ? rows - 1 : 0);
      WriteFileBytes(Table(), bytes);

      StartYear(2024);
      ASSERT_GE(H().Boxes().size(), 1u);
      const auto& box = H().Boxes()[0];
      EXPECT_EQ(box.caption, "Предупреждение");
      // Named as the program folder names it: a year's table and a template of one name apart.
      const std::string shown = (fs::path(GetParam().folder) / GetParam().file).generic_string();
      const std::string stem = fs::path(GetParam().file).stem().string();
      const fs::path copy = Dir() / "2024" / "BAK" / (stem + "-20250301.dbf");
      const std::uint32_t lost = uncounted == 1 ? 1 : rows;
      EXPECT_NE(box.text.find(shown + ": строк " + std::to_string(lost) + " "), std::string::npos) << box.text;
      EXPECT_NE(box.text.find(copy.string()), std::string::npos) << box.text;
      ASSERT_TRUE(fs::exists(copy));
      EXPECT_TRUE(ReadFileBytes(copy) == bytes) << "the copy is not the whole file";
      const std::string now = ReadFileBytes(Table());
      const std::size_t counted = CountedEnd(bytes);
      // Cut after the counted rows; what the opening itself appended (the card's empty row)
      // follows them. The counted rows are the same rows.
      const std::uint32_t added = testsupport::HeaderCount(now) - testsupport::HeaderCount(bytes);
      EXPECT_EQ(now.size(), counted + 1 + added * testsupport::HeaderU16(bytes, 10));
      const std::string first = bytes.substr(32, bytes.find('\0', 32) - 32);
      const auto before = testsupport::ReadDiskTable(copy), after = testsupport::ReadDiskTable(Table());
      for (std::uint32_t i = 0; i < before.count; ++i) EXPECT_EQ(after.rows.at(i).fields.at(first), before.rows.at(i).fields.at(first));
      for (std::size_t i = 1; i < H().Boxes().size(); ++i) ADD_FAILURE() << H().Boxes()[i].text;
      EXPECT_NE(Spisok_ls, nullptr) << "the year did not open";
      // The rows kept whole, after whatever the opening wrote.
      vcl::App().DestroyForms();
      fs::current_path(Dir());
      EXPECT_TRUE(ReadFileBytes(copy) == bytes);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryKind, TableFaults, ::testing::ValuesIn(kKinds), KindName);

// A table the year lacks is copied from its source when the year opens: a template beside the
// program, the card's template for a missing card, the year's own list of payer categories of
// spr. A damaged source is refused by its own name and nothing is copied, so that once it is
// mended the year opens as if nothing had happened.
class CopiedTableFaults : public testsupport::ProgramFixture {
 protected:
  // The program folder anew, with its empty templates and nothing else.
  void LayEmptyProgramFolder() {
    vcl::App().DestroyForms();
    fs::current_path(Dir());
    for (const auto& e : fs::directory_iterator(Dir()))
      if (e.path().filename() != "schemas") fs::remove_all(e.path());
    core::WriteTemplates(Dir());
  }
  static std::vector<fs::path> SameNameFiles(const fs::path& p) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(p.parent_path()))
      if (tx::Upper(e.path().filename().string()) == tx::Upper(p.filename().string())) out.push_back(e.path());
    return out;
  }
};

TEST_F(CopiedTableFaults, ADamagedSourceIsRefusedByItsOwnNameAndNotCopied) {
  struct Source {
    const char* source;  // inside the program folder
    const char* target;  // the missing table it is copied to
  };
  for (const Source& c : {Source{"SPS_STG.DBF", "2024/SPS_STG.DBF"}, Source{"tuning.dbf", "spr/tuning.dbf"},
                          Source{"spr/2024/pay.dbf", "2024/pay.dbf"}}) {
    for (const auto& fault : testsupport::HeaderFaults()) {
      LayEmptyProgramFolder();
      WriteTable(Dir() / "2024", "sps_ls.dbf", {Account("Ёлкин", "      1", 0.01)});
      fs::create_directories(Dir() / "spr" / "2024");
      fs::copy_file(Dir() / "pay.dbf", Dir() / "spr" / "2024" / "pay.dbf");
      const fs::path source = Dir() / c.source, target = Dir() / c.target;
      for (const fs::path& p : SameNameFiles(target)) fs::remove(p);
      ASSERT_TRUE(fs::exists(source));
      const std::string good = ReadFileBytes(source);
      std::string bytes = good;
      if (!fault.applies(bytes)) continue;
      SCOPED_TRACE(std::string(c.source) + ": " + fault.what);
      fault.make(bytes);
      WriteFileBytes(source, bytes);

      H().ClearBoxes();
      StartYear(2024);
      ASSERT_EQ(H().Boxes().size(), 1u);
      EXPECT_EQ(H().Boxes()[0].caption, "Ошибка");
      EXPECT_NE(H().Boxes()[0].text.find(source.string()), std::string::npos) << H().Boxes()[0].text;
      EXPECT_TRUE(SameNameFiles(target).empty());
      EXPECT_TRUE(ReadFileBytes(source) == bytes);

      // Mended, the source is copied and the year opens.
      vcl::App().DestroyForms();
      fs::current_path(Dir());
      WriteFileBytes(source, good);
      H().ClearBoxes();
      StartYear(2024);
      for (const auto& box : H().Boxes()) ADD_FAILURE() << box.text;
      EXPECT_FALSE(SameNameFiles(target).empty());
    }
  }
}


// A new year takes last year's accounts and subdivisions: a damaged one of them is refused by
// its own name, no year is made, and once it is mended the year is made and opens. Rows
// another tool left past last year's count stay there for that year's own opening; the new
// year takes the counted rows.
TEST_F(CopiedTableFaults, ANewYearOfADamagedLastYearIsNotMadeAndIsOnceItIsMended) {
  const std::vector<Row> accounts = {Account("Ёлкин", "      1", 0.01), Account("О'Нил-Smith", "      2", 0.02)};
  for (const char* table : {"sps_ls.dbf", "pdr2015.dbf"}) {
    for (const auto& fault : testsupport::HeaderFaults()) {
      LayEmptyProgramFolder();
      WriteTable(Dir() / "2023", "sps_ls.dbf", accounts);
      WriteTable(Dir() / "2023", "pdr2015.dbf",
                 {{{"NM_PDR", 1.0}, {"PODR", std::string("Цех № 2 <Ёлка>")}, {"OKATO", std::string("45286575")}}});
      const fs::path source = Dir() / "2023" / table;
      const std::string good = ReadFileBytes(source);
      std::string bytes = good;
      if (!fault.applies(bytes)) continue;
      SCOPED_TRACE(std::string(table) + ": " + fault.what);
      fault.make(bytes);
      WriteFileBytes(source, bytes);

      H().ClearBoxes();
      H().QueueReply(vcl::IDYES);
      StartYear(2024);
      ASSERT_EQ(H().Boxes().size(), 2u) << (H().Boxes().empty() ? "no box" : H().Boxes().back().text);
      EXPECT_EQ(H().Boxes()[1].caption, "Ошибка");
      EXPECT_NE(H().Boxes()[1].text.find(source.string()), std::string::npos) << H().Boxes()[1].text;
      EXPECT_FALSE(fs::exists(Dir() / "2024"));
      EXPECT_TRUE(ReadFileBytes(source) == bytes);

      vcl::App().DestroyForms();
      fs::current_path(Dir());
      WriteFileBytes(source, good);
      H().ClearBoxes();
      H().QueueReply(vcl::IDYES);
      StartYear(2024);
      ASSERT_EQ(H().Boxes().size(), 1u) << H().Boxes().back().text;
      EXPECT_NE(Spisok_ls, nullptr) << "the year did not open";
      EXPECT_EQ(ReadRows(Dir() / "2024", "sps_ls.dbf", {"FAM"}).size(), accounts.size());
    }
  }
  // Last year's list with a third account past its count.
  vcl::App().DestroyForms();
  fs::current_path(Dir());
  fs::remove_all(Dir() / "2024");
  WriteTable(Dir() / "2023", "sps_ls.dbf",
             {accounts[0], accounts[1], Account("Ли", "      3", 0.03)});
  std::string bytes = ReadFileBytes(Dir() / "2023" / "sps_ls.dbf");
  testsupport::SetHeaderCount(bytes, 2);
  WriteFileBytes(Dir() / "2023" / "sps_ls.dbf", bytes);
  H().ClearBoxes();
  H().QueueReply(vcl::IDYES);
  StartYear(2024);
  ASSERT_EQ(H().Boxes().size(), 1u) << H().Boxes().back().text;
  EXPECT_EQ(ReadRows(Dir() / "2024", "sps_ls.dbf", {"FAM"}).size(), 2u);
  EXPECT_FALSE(dbf::FindUncountedTail(Dir() / "2024" / "sps_ls.dbf"));
  EXPECT_TRUE(ReadFileBytes(Dir() / "2023" / "sps_ls.dbf") == bytes);
}

// A year folder planted as a link to a folder outside the program's: the templates the year
// lacks are not copied there, as no file is written through such a link.
TEST_F(CopiedTableFaults, NoTableIsCopiedThroughALinkOutOfTheProgramFolder) {
  LayEmptyProgramFolder();
  testsupport::TempDir outside;
  WriteTable(outside.path(), "sps_ls.dbf", {Account("Ёлкин", "      1", 0.01)});
  fs::create_directory_symlink(outside.path(), Dir() / "2024");
  H().ClearBoxes();
  StartYear(2024);
  ASSERT_FALSE(H().Boxes().empty());
  EXPECT_EQ(H().Boxes()[0].caption, "Ошибка");
  EXPECT_NE(H().Boxes()[0].text.find("символическую ссылку"), std::string::npos) << H().Boxes()[0].text;
  std::vector<std::string> there;
  for (const auto& e : fs::directory_iterator(outside.path())) there.push_back(e.path().filename().string());
  EXPECT_EQ(there, std::vector<std::string>{"sps_ls.dbf"});
}

// What a command killed while it rewrote a table leaves beside it (the rewrite's copy, the
// hard link of the table it replaced) goes when the year opens, in every folder of tables:
// the year's, its OLD, spr, report and the program folder.
TEST_F(CopiedTableFaults, AKilledRewritesLeftoversGoFromEveryFolderOfTables) {
  core::WriteTemplates(Dir());
  WriteTable(Dir() / "2024", "sps_ls.dbf", {Account("Ёлкин", "      1", 0.01)});
  WriteTable(Dir() / "2024" / "OLD", "old_stg.dbf", {});
  std::vector<fs::path> left;
  for (const char* folder : {"2024", "2024/OLD", "spr", "report", "."}) {
    const fs::path dir = Dir() / folder;
    fs::create_directories(dir);
    fs::copy_file(Dir() / "pay.dbf", dir / "left.dbf", fs::copy_options::overwrite_existing);
    WriteFileBytes(dir / "left.dbf.tmp~", "half a table");
    fs::create_hard_link(dir / "left.dbf", dir / ".left.dbf.99999-1-0.undo~");
    left.push_back(dir / "left.dbf.tmp~");
    left.push_back(dir / ".left.dbf.99999-1-0.undo~");
  }
  StartYear(2024);
  for (const auto& box : H().Boxes()) ADD_FAILURE() << box.text;
  for (const fs::path& p : left) EXPECT_FALSE(fs::exists(p)) << p;
}

}  // namespace
