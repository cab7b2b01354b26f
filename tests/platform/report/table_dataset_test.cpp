// Data sets over table components of the table engine: field kinds, the walk in tag
// order and filter, detail rows from a memory table, the cursor put back afterwards.
#ifdef TX_REPORT_DBF

#include <gtest/gtest.h>

#include "platform/dbf/table.h"
#include "platform/report/report.h"
#include "platform/report/table_dataset.h"

namespace {

using report::Value;

std::vector<std::string> Texts(const report::PreparedReport& r) {
  std::vector<std::string> out;
  for (const auto& p : r.Pages())
    for (const auto& it : p.items)
      if (it.kind == report::PageItem::Kind::Text) out.push_back(it.text);
  return out;
}

TEST(ReportTableDataSet, WalksTablesInTheirOrderWithEveryFieldKind) {
  dbf::Table persons("IndsTable");
  persons.SetInMemory({{"POZ", dbf::FieldType::Numeric, 5, 0},
                       {"FAM", dbf::FieldType::Character, 20, 0},
                       {"SUMMA", dbf::FieldType::Numeric, 12, 2},
                       {"DAT_BORN", dbf::FieldType::Date, 8, 0},
                       {"PRZ", dbf::FieldType::Logical, 1, 0},
                       {"CNT", dbf::FieldType::Integer, 4, 0}});
  persons.Open();
  auto add = [&](int poz, const char* fam, double sum, tx::Date born, bool prz, int cnt) {
    persons.Append();
    persons.FieldByName("POZ").SetAsInteger(poz);
    persons.FieldByName("FAM").SetAsString(fam);
    persons.FieldByName("SUMMA").SetAsFloat(sum);
    persons.FieldByName("DAT_BORN").SetAsDate(born);
    persons.FieldByName("PRZ").SetAsBoolean(prz);
    persons.FieldByName("CNT").SetAsInteger(cnt);
    persons.Post();
  };
  add(2, "Яковлев", 100.5, tx::Date::YmdOrEmpty(1980, 2, 29), true, 3);
  add(1, "Андреев", 0, tx::Date(), false, 0);
  add(3, "Отобранный фильтром", 1, tx::Date(), false, 0);
  persons.AddIndex({"tag_poz", "POZ", "", false});
  persons.SetIndexName("tag_poz");
  persons.SetFilter("POZ < 3");
  persons.SetFiltered(true);

  dbf::Table periods("StgReport");
  periods.SetInMemory({{"poz", dbf::FieldType::Numeric, 5, 0}, {"DATE_N", dbf::FieldType::Character, 10, 0}});
  periods.Open();
  for (auto [poz, d] : {std::pair{2, "01.01.2021"}, {1, "01.02.2021"}, {2, "01.03.2021"}}) {
    periods.Append();
    periods.FieldByName("poz").SetAsInteger(poz);
    periods.FieldByName("DATE_N").SetAsString(d);
    periods.Post();
  }

  persons.Last();
  const auto before = persons.RecNo();
  int scrolls = 0;
  persons.AfterScroll = [&](dbf::Table&) { ++scrolls; };

  report::Report r;
  report::BindTable(r, "IndsTable", persons);
  report::BindTable(r, "StgReport", periods);
  r.LoadFromText(R"(tolmarix-report 1
band MasterData dataset=IndsTable height=5
  text x=0 y=0 w=190 h=5 "[IndsTable.POZ]|[IndsTable.FAM]|[FORMAT(IndsTable.SUMMA, '%.2f')]|[IndsTable.DAT_BORN]|[IIF(IndsTable.PRZ, 'пенс.', '-')]|[IndsTable.CNT + 1]"
band DetailData dataset=StgReport filter="StgReport.poz = IndsTable.POZ" height=5
  text x=0 y=0 w=190 h=5 "  [StgReport.DATE_N]"
band ReportSummary height=5
  text x=0 y=0 w=190 h=5 "[SUM(IndsTable.SUMMA)]"
)",
                 "t.frf");
  r.Prepare();
  std::vector<std::string> want = {"1|Андреев|0.00||-|1", "  01.02.2021",
                                   "2|Яковлев|100.50|29.02.1980|пенс.|4", "  01.01.2021", "  01.03.2021", "100.5"};
  EXPECT_EQ(Texts(r.Prepared()), want);
  EXPECT_TRUE(r.Warnings().empty());
  EXPECT_EQ(persons.RecNo(), before);
  EXPECT_GT(scrolls, 0);  // the program's scroll handlers ran during the walk
}

TEST(ReportTableDataSet, AClosedTableReadsAsEmpty) {
  dbf::Table closed("IndsTable");
  report::TableDataSet ds(closed);
  ds.SavePosition();
  ds.First();
  EXPECT_TRUE(ds.Eof());
  EXPECT_EQ(ds.FieldIndex("FAM"), -1);
  ds.RestorePosition();
}

}  // namespace

#endif
