// Tags and filtered views that follow the rows as they change: a long-lived component,
// whose tags and filter follow every post, must show what a component opening a copy of
// the file afresh (building everything from the rows) shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "platform/dbf/fixtures.h"
#include "platform/dbf/table.h"
#include "platform/text/codepage.h"
#include "platform/text/format.h"

using namespace dbftest;
using testsupport::TempDir;

namespace {

namespace fs = std::filesystem;

const char* const kSurnames[] = {"Петров", "Андреев", "Ёлкин", "Яковлев", "О'Брайен", "Лебедева-Кумач", "Щукин", "Ю"};

const dbf::IndexDef kFam{"tag_fam", "FAM", "Deleted()!=true", false};
const dbf::IndexDef kPozSelected{"tag_poz", "STR(POZ,3)+FAM", "PRIZ", true};
const dbf::IndexDef kIdent{"tag_ident", "Ident", "Deleted()!=true", false};

std::vector<Row> Accounts(int n, std::mt19937& rng) {
  std::vector<Row> rows;
  for (int i = 0; i < n; ++i)
    rows.push_back({{"IDENT", (1 + static_cast<int>(rng() % 30)) / 100.0},
                    {"FAM", kSurnames[rng() % 8]},
                    {"POZ", static_cast<double>(rng() % 12)},
                    {"PRIZ", rng() % 3 != 0}});
  return rows;
}

// What a component opening a copy of the file sees: every tag built from the rows.
std::vector<long> Fresh(const fs::path& dir, const dbf::IndexDef& tag, const std::string& filter = "") {
  std::error_code ec;
  fs::remove(dir / "fresh.dbf", ec);
  fs::copy_file(dir / "sps_ls.dbf", dir / "fresh.dbf");
  dbf::Table t("Fresh");
  t.SetDatabaseName(dir);
  t.SetTableName("fresh.dbf");
  t.AddIndex(tag);
  t.SetIndexName(tag.name);
  t.SetFilter(filter);
  t.SetFiltered(!filter.empty());
  t.Open();
  auto rows = Walk(t);
  t.Close();
  t.DeleteIndex(tag.name);
  return rows;
}

std::vector<long> WalkWith(dbf::Table& t, const dbf::IndexDef& tag) {
  std::string saved = t.IndexName();
  t.SetIndexName(tag.name);
  auto rows = Walk(t);
  t.SetIndexName(saved);
  return rows;
}

// Changes one random row: its surname, position and mark, or a delete, or a new row.
void ChangeSomeRow(dbf::Table& t, std::mt19937& rng) {
  switch (rng() % 8) {
    case 0:
      t.Append();
      t.FieldByName("IDENT").SetAsFloat((1 + rng() % 30) / 100.0);
      t.FieldByName("FAM").SetAsString(kSurnames[rng() % 8]);
      t.FieldByName("PRIZ").SetAsBoolean(true);
      t.Post();
      return;
    case 1:
      t.SetRecNo(1 + rng() % t.PhysicalRecordCount());
      if (!t.IsDeleted()) t.Delete();
      return;
    default:
      t.SetRecNo(1 + rng() % t.PhysicalRecordCount());
      t.Edit();
      t.FieldByName("FAM").SetAsString(kSurnames[rng() % 8]);
      t.FieldByName("POZ").SetAsInteger(static_cast<int>(rng() % 12));
      t.FieldByName("PRIZ").SetAsBoolean(rng() % 2 == 0);
      t.Post();
  }
}

// Runs of changes with no read of a tag in between are put in place at the next read;
// changes between reads one at a time. Both must leave every tag as a fresh build has it.
TEST(DbfViews, TagsFollowChangesWhetherReadBetweenThemOrNot) {
  TempDir dir;
  std::mt19937 rng(11);
  MakeTable(dir.path(), "sps_ls.dbf", {N("IDENT", 10, 2), C("FAM", 20), N("POZ", 3), L("PRIZ")}, Accounts(400, rng));
  dbf::Table t("AdsSpsLs");
  t.SetDatabaseName(dir.path());
  t.SetTableName("sps_ls.dbf");
  t.Open();
  for (const auto& tag : {kFam, kPozSelected, kIdent}) t.AddIndex(tag);
  t.SetIndexName("tag_ident");
  for (int round = 0; round < 12; ++round) {
    // 1, 5, 9 ... changes per round: a few go in one by one, the longer runs in one pass.
    int changes = 1 + 4 * round;
    for (int k = 0; k < changes; ++k) {
      ChangeSomeRow(t, rng);
      if (round % 3 == 0) {
        ASSERT_EQ(WalkWith(t, kFam), Fresh(dir.path(), kFam)) << "round " << round << " change " << k;
      }
    }
    ASSERT_EQ(WalkWith(t, kFam), Fresh(dir.path(), kFam)) << "round " << round;
    ASSERT_EQ(WalkWith(t, kPozSelected), Fresh(dir.path(), kPozSelected)) << "round " << round;
    ASSERT_EQ(Walk(t), Fresh(dir.path(), kIdent)) << "round " << round;
  }
  // A key longer than the tag's keys so far widens the tag; the order stays right.
  t.AddIndex({"tag_trim", "TRIM(FAM)+'|'", "", false});
  t.SetRecNo(3);
  t.Edit();
  t.FieldByName("FAM").SetAsString("Оченьдлиннаяфамилия");
  t.Post();
  EXPECT_EQ(WalkWith(t, {"tag_trim", "TRIM(FAM)+'|'", "", false}), Fresh(dir.path(), {"tag_trim", "TRIM(FAM)+'|'", "", false}));
}

// Tags of thousands of rows, many sharing a key: the order is the key's byte order in the
// code page (descending when asked), rows of one key in their file order.
TEST(DbfViews, LargeTagsOrderRowsByTheirKeys) {
  TempDir dir;
  std::mt19937 rng(3);
  std::vector<Row> rows;
  for (int i = 0; i < 6000; ++i) {
    // Surnames that agree in their first 8 or 16 bytes, and sums of both signs.
    std::string fam = std::string(kSurnames[rng() % 8]) + (rng() % 4 ? "" : tx::Format("-%i", static_cast<int>(rng() % 3)));
    rows.push_back({{"FAM", fam}, {"SUM", (static_cast<int>(rng() % 2001) - 1000) / 4.0}});
  }
  MakeTable(dir.path(), "sps_ls.dbf", {C("FAM", 20), N("SUM", 10, 2)}, rows);
  dbf::Table t("AdsSpsLs");
  t.SetDatabaseName(dir.path());
  t.SetTableName("sps_ls.dbf");
  t.Open();
  t.AddIndex({"fam", "FAM", "", false});
  t.AddIndex({"fam_desc", "FAM", "", true});
  t.AddIndex({"sum", "SUM", "", false});
  std::vector<std::pair<std::string, long>> byFam;
  std::vector<std::pair<double, long>> bySum;
  for (t.First(); !t.Eof(); t.Next()) {
    byFam.emplace_back(tx::Encode(t.FieldByName("FAM").AsRawString(), tx::CodePage::Cp866), static_cast<long>(t.RecNo()));
    bySum.emplace_back(t.FieldByName("SUM").AsFloat(), static_cast<long>(t.RecNo()));
  }
  auto recnos = [](const auto& v) {
    std::vector<long> out;
    for (const auto& p : v) out.push_back(p.second);
    return out;
  };
  std::stable_sort(byFam.begin(), byFam.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  EXPECT_EQ(WalkWith(t, {"fam", "FAM", "", false}), recnos(byFam));
  std::stable_sort(byFam.begin(), byFam.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first > b.first : a.second < b.second;
  });
  EXPECT_EQ(WalkWith(t, {"fam_desc", "FAM", "", true}), recnos(byFam));
  std::stable_sort(bySum.begin(), bySum.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  EXPECT_EQ(WalkWith(t, {"sum", "SUM", "", false}), recnos(bySum));
}

// Filtered walks that write as they go: each row is visited once, whether the written
// field is left alone by the filter and tags, is the filtered field itself (the row leaves
// the view when posted) or is the key of the active tag.
TEST(DbfViews, FilteredWalksThatWriteVisitEachRowOnce) {
  TempDir dir;
  std::mt19937 rng(5);
  MakeTable(dir.path(), "sps_ls.dbf", {N("IDENT", 10, 2), C("FAM", 20), N("POZ", 3), L("PRIZ"), N("PCHK", 4)},
            Accounts(500, rng));
  dbf::Table t("AdsSpsLs");
  t.SetDatabaseName(dir.path());
  t.SetTableName("sps_ls.dbf");
  t.Open();
  for (const auto& tag : {kFam, kPozSelected, kIdent}) t.AddIndex(tag);

  struct Case {
    const char* what;
    const char* tag;
    const char* filter;
    const char* field;  // written: a number or a logical
  };
  const Case cases[] = {
      {"pack number under the selection filter", "tag_ident", "priz=True", "PCHK"},
      {"the selection itself", "tag_ident", "priz=True", "PRIZ"},
      {"the selection under the per-account filter", "tag_fam", "Ident==      0.07", "PRIZ"},
      {"the account under the per-account filter", "tag_fam", "Ident==      0.08", "IDENT"},
      {"the key of the active tag", "tag_fam", "Ident==      0.09", "FAM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    t.SetIndexName(c.tag);
    t.SetFilter(c.filter);
    t.SetFiltered(true);
    std::vector<long> before = Walk(t);
    ASSERT_FALSE(before.empty());
    std::vector<long> visited;
    for (t.First(); !t.Eof(); t.Next()) {
      visited.push_back(static_cast<long>(t.RecNo()));
      t.Edit();
      std::string f = c.field;
      if (f == "PRIZ") {
        t.FieldByName(f).SetAsBoolean(false);
      } else if (f == "FAM") {
        // Before every surname and after the rows moved before: the row moves back to
        // the rows already walked, and the walk goes on with the next one still to come.
        t.FieldByName(f).SetAsString(tx::Format("%04d", static_cast<int>(visited.size())));
      } else if (f == "IDENT") {
        t.FieldByName(f).SetAsFloat(0.5);
      } else {
        t.FieldByName(f).SetAsInteger(7);
      }
      ASSERT_LE(visited.size(), before.size()) << "a row came round again";
    }
    EXPECT_EQ(visited, before);
    const dbf::IndexDef& tag = std::string(c.tag) == "tag_fam" ? kFam : kIdent;
    EXPECT_EQ(Walk(t), Fresh(dir.path(), tag, c.filter));
    t.SetFiltered(false);
  }
}

// One component walks a per-account view while another on the same file moves rows into
// the account, out of it and adds new ones: the view shows the account's rows as they are.
TEST(DbfViews, AFilteredViewSeesRowsAnotherComponentMovesIn) {
  TempDir dir;
  std::mt19937 rng(9);
  MakeTable(dir.path(), "sps_ls.dbf", {N("IDENT", 10, 2), C("FAM", 20), N("POZ", 3), L("PRIZ")}, Accounts(300, rng));
  dbf::Table view("AdsStag");
  view.SetDatabaseName(dir.path());
  view.SetTableName("sps_ls.dbf");
  view.AddIndex(kFam);
  view.SetIndexName("tag_fam");
  view.Open();
  dbf::Table other("ConvTable");
  other.SetDatabaseName(dir.path());
  other.SetTableName("sps_ls.dbf");
  other.Open();
  const std::string filter = tx::Format("Ident==%15.2f", 0.11);
  view.SetFilter(filter);
  view.SetFiltered(true);
  for (int k = 0; k < 60; ++k) {
    if (k % 10 == 9) {
      other.Append();
      other.FieldByName("IDENT").SetAsFloat(0.11);
      other.FieldByName("FAM").SetAsString(kSurnames[k % 8]);
      other.Post();
    } else {
      other.SetRecNo(1 + rng() % other.PhysicalRecordCount());
      other.Edit();
      other.FieldByName("IDENT").SetAsFloat(k % 2 ? 0.11 : 0.12);
      if (k % 3 == 0) other.FieldByName("FAM").SetAsString(kSurnames[rng() % 8]);
      other.Post();
    }
    ASSERT_EQ(Walk(view), Fresh(dir.path(), kFam, filter)) << "change " << k;
    ASSERT_EQ(view.RecordCount(), static_cast<long>(Fresh(dir.path(), kFam, filter).size()));
  }
}

}  // namespace
