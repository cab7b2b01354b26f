// From 2023 the dividends have budget codes of their own (13 %: 18210102130011000110, 15 %:
// 18210102140011000110) and a block of their own in the 6-НДФЛ appendix: every print states
// the code the file states, and "6-НДФЛ (2 страница)" totals by rate and code, so that
// wages and dividends of one rate are two totals. Before 2023 the prints state the code of
// the settings for both, as the file does, and page 2 keeps one total a rate.
#include <map>

#include "tax/NdflPrint.h"
#include "tax_fixture.h"

namespace {

using taxtest::TaxFixture;
using testsupport::Row;
namespace fs = std::filesystem;

constexpr const char* kSettings = "18210102010011000110";
constexpr const char* kKbk15 = "18210102080011000110";
constexpr const char* kDividends13 = "18210102130011000110";
constexpr const char* kDividends15 = "18210102140011000110";

struct Case {
  int year;
  std::map<int, std::string> kbk;          // by rate group: the code of its rows
  std::vector<std::string> pageTwoHeads;   // the group heads of page 2, in order
  std::vector<std::string> pageTwoTotals;  // their totals
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.year; }

class DividendKbk : public TaxFixture, public ::testing::WithParamInterface<Case> {
 protected:
  void Open() {
    const Case& c = GetParam();
    WriteCard();
    InstallTemplates();
    WriteTable(YearFolder(c.year), "sps_ls.dbf",
               {Account("ЖУКОВА", "      1", 0.01,
                        {{"PRIZ", true}, {"REZ", true}, {"IMA", std::string("Анна")}, {"TP_NDFL", 1.0},
                         {"PD_NAL1", 13000.0}, {"PD_NAL3", 6500.0}}),
                Account("КОЗЛОВ", "      2", 0.02, {{"PRIZ", true}, {"REZ", true}, {"IMA", std::string("Петр")},
                                                     {"TP_NDFL", 1.0}, {"PD_NAL1", 2600.0}})});
    WriteTable(YearFolder(c.year), "NAL_SUM.DBF",
               {Income(0.01, 0, 1, "2000", 100000), Income(0.01, 2, 6, "1010", 50000),
                Income(0.01, 5, 6, "1010", 20000), Income(0.02, 0, 2, "2000", 20000)});
    StartYearWithoutDeductions(c.year);
    Spisok_ls->Kbk = kSettings;
  }
  // Runs the print of `kind` (3 page 2, 4 the employee's certificate); the print rows as
  // "group kbk" lines and the texts of the prepared pages.
  std::pair<std::vector<std::string>, std::vector<std::string>> Print(int kind) {
    std::vector<std::string> rows, texts;
    report::SetPreviewHandler([&](const report::PreparedReport& r) {
      dbf::Table& t = *Spisok_ls->IndsTable;
      for (t.First(); !t.Eof(); t.Next())
        rows.push_back(tx::Format("%i %s", t.FieldByName("PR").AsInteger(), tx::Trim(t.FieldByName("KBK").AsString())));
      for (const report::Page& p : r.Pages())
        for (const report::PageItem& i : p.items)
          if (i.kind == report::PageItem::Kind::Text) texts.push_back(i.text);
    });
    H().QueueDialog("PeriodOtchNdfl", vcl::DialogAnswer::Ok({{"CSpinEdit1.Value", "1"}}));
    tax::PrintNdflReport(*Spisok_ls, kind);
    report::SetPreviewHandler(nullptr);
    return {rows, texts};
  }
  void TearDown() override {
    report::SetPreviewHandler(nullptr);
    TaxFixture::TearDown();
  }
};

TEST_P(DividendKbk, ThePrintsStateTheCodeOfTheFile) {
  const Case& c = GetParam();
  Open();
  // The certificate "2-НДФЛ" and the employee's "2-НДФЛ для работника".
  for (const int kind : {0, 4}) {
    SCOPED_TRACE(kind);
    const auto [rows, texts] = Print(kind);
    ASSERT_FALSE(rows.empty());
    for (const std::string& r : rows) {
      const int group = std::stoi(r);
      ASSERT_TRUE(c.kbk.count(group)) << r;
      EXPECT_EQ(r, std::to_string(group) + " " + c.kbk.at(group));
    }
    for (const auto& [group, kbk] : c.kbk)
      EXPECT_NE(std::find(texts.begin(), texts.end(), "КБК " + kbk), texts.end()) << group << " " << kbk;
  }
  for (const auto& b : H().Boxes()) {
    EXPECT_FALSE(b.IsError()) << b.text;
  }
}

TEST_P(DividendKbk, PageTwoTotalsByRateAndCode) {
  const Case& c = GetParam();
  Open();
  const auto texts = Print(3).second;
  std::vector<std::string> heads, totals;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (texts[i].rfind("Ставка налога ", 0) == 0) heads.push_back(texts[i]);
    if (texts[i].rfind("Сумма начисленного дохода по ставке ", 0) == 0 && i + 1 < texts.size())
      totals.push_back(texts[i + 1]);
  }
  EXPECT_EQ(heads, c.pageTwoHeads);
  EXPECT_EQ(totals, c.pageTwoTotals);
}

const Case kCases[] = {
    {2022,
     {{0, kSettings}, {2, kSettings}, {5, kKbk15}},
     {std::string("Ставка налога 13 %, КБК ") + kSettings, std::string("Ставка налога 15 %, КБК ") + kKbk15},
     {"170000.00", "20000.00"}},
    {2021,
     {{0, kSettings}, {2, kSettings}, {5, kKbk15}},
     {std::string("Ставка налога 13 %, КБК ") + kSettings, std::string("Ставка налога 15 %, КБК ") + kKbk15},
     {"170000.00", "20000.00"}},
    {2023,
     {{0, kSettings}, {2, kDividends13}, {5, kDividends15}},
     {std::string("Ставка налога 13 %, КБК ") + kSettings, std::string("Ставка налога 13 %, КБК ") + kDividends13,
      std::string("Ставка налога 15 %, КБК ") + kDividends15},
     {"120000.00", "50000.00", "20000.00"}},
    {2024,
     {{0, kSettings}, {2, kDividends13}, {5, kDividends15}},
     {std::string("Ставка налога 13 %, КБК ") + kSettings, std::string("Ставка налога 13 %, КБК ") + kDividends13,
      std::string("Ставка налога 15 %, КБК ") + kDividends15},
     {"120000.00", "50000.00", "20000.00"}},
};

INSTANTIATE_TEST_SUITE_P(Years, DividendKbk, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::to_string(info.param.year); });

}  // namespace
