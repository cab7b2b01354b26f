// Data sets over table components of the table engine: field kinds, the walk in tag
// order and filter, detail rows from a memory table, the cursor put back afterwards.
#ifdef TX_REPORT_DBF

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/dbf/table.h"
#include "platform/report/report.h"
#include "platform/report/table_dataset.h"
#include "support/tempdir.h"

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

// A table another DBF tool wrote, walked in its tag's order under a filter, read on several
// threads: the form is the one the walk makes on one. A table whose program follows its
// scrolling is walked on one thread.
TEST(ReportTableDataSet, ATableReadOnSeveralThreadsGivesTheFormItsWalkGives) {
  if (testsupport::RunCommand("/usr/bin/python3 -c 'import dbf' 2>/dev/null").exitCode != 0)
    GTEST_SKIP() << "python3-dbf is not installed";
  testsupport::TempDir dir;
  testsupport::WriteFileBytes(dir / "write.py", R"(import dbf, sys
t = dbf.Table(sys.argv[1], 'TN C(6); FAM C(30); MES N(2,0); SUMMA N(12,2); DAT D; PRZ L', codepage='cp866', dbf_type='db3')
t.open(dbf.READ_WRITE)
names = ['Ёлкина', "О'Нил", 'Петров-Водкин', '"Рога & Копыта"', 'Smith', '<Ли>']
for p in range(600, 0, -1):
    for m in range(1, 2 + p % 3):
        t.append(('%06d' % p, '%s %d' % (names[p % 6], p), m, None if p % 7 == 0 else p * 10.5 - m,
                  None if p % 5 == 0 else dbf.Date(2023, 12, 31), None if p % 4 == 0 else p % 2 == 0))
for r in list(t)[::50]:
    dbf.delete(r)
t.close()
)");
  auto made = testsupport::RunCommand("/usr/bin/python3 " + (dir / "write.py").string() + " " + (dir / "FORMA.DBF").string() + " 2>&1");
  ASSERT_EQ(made.exitCode, 0) << made.output;

  dbf::Table t("IndsTable");
  t.SetDatabaseName(dir.path());
  t.SetTableName("FORMA.DBF");
  t.Open();
  t.AddIndex({"tag_tn", "TN", "", false});
  t.SetIndexName("tag_tn");
  t.SetFilter("MES < 3");
  t.SetFiltered(true);
  const char* tpl = R"(tolmarix-report 1
band GroupHeader key="IndsTable.TN" newpage height=8
  text x=0 y=0 w=190 h=8 "[IndsTable.TN] [IndsTable.FAM] [MARK(1)]"
band MasterData dataset=IndsTable height=5
  text x=0 y=0 w=190 h=5 "[IndsTable.MES]|[FORMAT(IndsTable.SUMMA, '%.2f')]|[IndsTable.SUMMA]|[IndsTable.DAT]|[IndsTable.PRZ]"
band PageFooter height=5
  text x=0 y=0 w=190 h=5 "Лист [PAGE] из [PAGES]"
)";
  report::SplitPlan plan;
  auto prepare = [&](bool allow, bool& otherThreads) {
    report::Report r;
    const std::thread::id self = std::this_thread::get_id();
    auto other = std::make_shared<std::atomic<bool>>(false);
    r.SetFunctionHandler([self, other](const std::string& name, const std::vector<std::string>&, report::Evaluator&,
                                       Value& result) {
      if (std::this_thread::get_id() != self) *other = true;
      result = Value(name);
      return true;
    });
    r.AllowParallelPreparation(allow);
    report::BindTable(r, "IndsTable", t);
    r.LoadFromText(tpl, "t.frf");
    r.Prepare();
    otherThreads = *other;
    plan = r.LastSplit();
    return r.Prepared().ToText();
  };
  bool split = false, one = false;
  const std::string sequential = prepare(false, one);
  EXPECT_FALSE(one);
  EXPECT_NE(sequential.find("<Ли> 599"), std::string::npos);
  EXPECT_EQ(sequential.find("Ёлкина 600"), std::string::npos) << "its one row is deleted";
  EXPECT_TRUE(prepare(true, split) == sequential) << "the forms differ";
  EXPECT_TRUE(split);

  int scrolls = 0;
  t.AfterScroll = [&](dbf::Table&) { ++scrolls; };
  EXPECT_TRUE(prepare(true, split) == sequential);
  EXPECT_FALSE(split);
  EXPECT_GT(scrolls, 600);
  EXPECT_EQ(plan.Text(), "один поток: набор данных не отдает строк другим потокам: у таблицы IndsTable есть AfterScroll");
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
