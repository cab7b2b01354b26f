#pragma once
// A year opened with the accounts, service periods and ledger rows a test gives, and helpers
// to answer the dialogs of the quarterly packet commands and to read their packs back.
#include <string>
#include <vector>

#include "packets/packets_fixture.h"
#include "reportout/Printing.h"

namespace quarterlytest {

using namespace packetstest;
using vcl::DialogAnswer;

class QuarterlyFixture : public PacketsFixture {
 protected:
  // Opens the year with the year's tables given (file name -> rows; a PAY.dbf given replaces
  // the categories of the references).
  void OpenWith(int year, const std::vector<Row>& accounts, const std::vector<Row>& periods,
                const std::vector<std::pair<std::string, std::vector<Row>>>& tables, const std::vector<Row>& items = {}) {
    WriteCard();
    InstallTemplates();
    WriteReferences(year);
    WriteTable(YearFolder(year), "sps_ls.dbf", accounts);
    WriteTable(YearFolder(year), "SPS_STG.DBF", periods);
    WriteTable(YearFolder(year), "SPS_LGOT.DBF", items);
    for (const auto& [file, rows] : tables) WriteTable(YearFolder(year), file, rows);
    StartYear(year, startArgs);
  }
  // The command line of the start (the payroll program's work mode); none by default.
  std::vector<std::string> startArgs;
  // PAY.dbf rows of the categories given, in every birth-year group (insurance 14 %, funded 6 %).
  static std::vector<Row> PayOf(std::initializer_list<const char*> codes) {
    std::vector<Row> pay;
    for (const char* group : {"0", "1", "2"})
      for (const char* kod : codes)
        pay.push_back({{"KOD", std::string(kod)}, {"NAME", std::string(kod) + " категория"}, {"PR", std::string(group)},
                       {"PROC1", 14.0}, {"PRC1", 6.0}});
    return pay;
  }
  // The report dialog: period list position, first pack number, form and correction kinds.
  void QueuePerOtch(int period, int pack, int form = 0, int correction = 0, const std::string& date = "05.04.2011") {
    H().QueueDialog("PerOtch", DialogAnswer::Ok({{"ListBox1.ItemIndex", std::to_string(period)},
                                                 {"CSpinEdit1.Value", std::to_string(pack)},
                                                 {"ComboBox1.ItemIndex", std::to_string(form)},
                                                 {"ComboBox2.ItemIndex", std::to_string(correction)},
                                                 {"DateEdit1.Date", date}}));
  }
  void QueueCorrectionPeriod(const std::string& year, int period) {
    H().QueueDialog("FormKorPer",
                    DialogAnswer::Ok({{"ComboBox1.Text", year}, {"ListBox1.ItemIndex", std::to_string(period)}}));
  }
  static std::string PackName(int year, int pack) {
    return tx::Format("PFR-700-Y-%i-ORG-087-001-012345-DCK-%5.5i-DPT-000000-DCK-00000.XML", year, pack);
  }
  // The n-th (0-based) block of `element` in a pack.
  static std::vector<std::string> Doc(const std::vector<std::string>& lines, const std::string& element, int n = 0) {
    std::size_t from = 0;
    for (int i = 0; i <= n; ++i) {
      auto it = std::find(lines.begin() + static_cast<long>(from), lines.end(), "<" + element + ">");
      if (it == lines.end()) return {};
      from = static_cast<std::size_t>(it - lines.begin()) + (i < n ? 1 : 0);
    }
    return Block(lines, "<" + element + ">", "</" + element + ">", from);
  }
  static bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  static int Count(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
  }
  std::vector<std::vector<std::string>> Register(int year, const std::vector<std::string>& fields,
                                                 const std::string& file = "sps_pch.dbf") {
    return FileRows(YearFolder(year), file, fields);
  }
  std::vector<std::vector<std::string>> PrintRows(const std::string& table, const std::vector<std::string>& fields) {
    return FileRows(Dir() / "report", table, fields);
  }
  std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (const auto& b : H().Boxes()) out.push_back(b.text);
    return out;
  }
  // The fixture's selected account `tn` has no sums: the command says so and goes on. That
  // is the only error box the run showed.
  void ExpectOnlyNoSumsSaidFor(int tn) {
    const std::string expected = tx::Format("Суммы по ТН %7i отсутсвуют!", tn);
    int said = 0;
    for (const auto& b : H().Boxes())
      if (b.IsError()) {
        EXPECT_EQ(b.text, expected);
        ++said;
      }
    EXPECT_GT(said, 0) << expected;
  }
};

}  // namespace quarterlytest
