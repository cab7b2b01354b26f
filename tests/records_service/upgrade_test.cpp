// Service tables of older layouts are rebuilt in the current layout when the year opens.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/layouts.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "service_fixture.h"

namespace {

using namespace servicetest;
using dbf::FieldDef;
using dbf::FieldType;

std::vector<FieldDef> CurrentLayout(const char* file) { return core::LayoutOf(file).fields; }

std::vector<FieldDef> Without(std::vector<FieldDef> f, std::initializer_list<const char*> names) {
  for (const char* n : names)
    f.erase(std::remove_if(f.begin(), f.end(), [&](const FieldDef& d) { return tx::EqualsNoCase(d.name, n); }),
            f.end());
  return f;
}

std::vector<FieldDef> WithTerrWidth(std::vector<FieldDef> f, int width) {
  for (auto& d : f)
    if (tx::EqualsNoCase(d.name, "TERR_USL")) d.width = width;
  return f;
}

class Upgrade : public ServiceFixture {
 protected:
  // Writes a table of the year folder in the given layout; the rows whose "DEL" is true are
  // left marked deleted.
  void WriteOld(const std::string& file, const std::vector<FieldDef>& fields, std::vector<Row> rows) {
    fs::create_directories(YearFolder(2024));
    dbf::Table::CreateFile(YearFolder(2024) / file, fields);
    dbf::Table t("old");
    t.SetDatabaseName(YearFolder(2024));
    t.SetTableName(file);
    t.SetCodePage(tx::CodePage::Cp866);
    t.Open();
    for (Row& r : rows) {
      bool del = r.count("DEL") != 0;
      r.erase("DEL");
      AppendRows(t, {r});
      if (del) t.Delete();
    }
    t.Close();
  }
  std::vector<FieldDef> FieldsOf(const std::string& file) {
    return dbf::Table::ReadFieldDefs(os::ResolveName(YearFolder(2024), file));
  }
  int WidthOf(const std::string& file, const char* field) {
    for (const auto& d : FieldsOf(file))
      if (tx::EqualsNoCase(d.name, field)) return d.width;
    return -1;
  }
};

TEST_F(Upgrade, PeriodTablesOfOlderLayoutsAreConverted) {
  struct Case {
    const char* what;
    std::vector<FieldDef> fields;
    bool converted;
    bool rkKept;
  };
  const std::vector<FieldDef> current = CurrentLayout("SPS_STG.DBF");
  const Case cases[] = {
      {"22 fields", Without(current, {"STAG0"}), true, true},
      {"23 fields, 3-character territory", WithTerrWidth(current, 3), true, true},
      {"17 fields", WithTerrWidth(Without(current, {"VSL3", "KD_STV", "NM_RB", "IDENT_PDR", "DOLGN", "STAG0"}), 3),
       true, false},
      {"current layout", current, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(c.fields.size() == 17, std::string(c.what) == "17 fields");
    WriteTable(YearFolder(2024), "sps_ls.dbf", {Account("СТАРЫЙ", "      1", 0.01)});
    WriteOld("SPS_STG.DBF", c.fields,
             {Period(0.01, 1, D(2024, 1, 1), D(2024, 6, 30),
                     {{"TERR_USL", std::string("РКС")}, {"RK", 1.7}, {"OS_USL", std::string("27-1")},
                      {"STAG3", std::string("ДЕТИ")}, {"COUNT_LG", 1.0}, {"IDENT_STG", 4.0}}),
              Period(0.01, 2, D(2024, 7, 1), D(2024, 12, 31), {{"DEL", true}}),
              Period(0.01, 3, D(2024, 7, 1), D(2024, 12, 31), {{"POZ_SPS", std::string("1010100а")}})});
    auto conversions = [&] {
      return std::count(H().SplashTexts().begin(), H().SplashTexts().end(), "Подождите!Идет конвертация стажа!");
    };
    const auto before = conversions();
    StartYear(2024);
    const bool splash = conversions() > before;
    EXPECT_EQ(splash, c.converted);
    EXPECT_EQ(FieldsOf("SPS_STG.DBF").size(), c.converted ? 23u : c.fields.size());
    EXPECT_EQ(os::FileExists(os::Join(YearFolder(2024), "BAK/sps_stg.dbf")), c.converted);
    if (c.converted) {
      EXPECT_EQ(WidthOf("SPS_STG.DBF", "TERR_USL"), 5);
      EXPECT_EQ(dbf::Table::ReadFieldDefs(os::Join(YearFolder(2024), "BAK/sps_stg.dbf")).size(), c.fields.size());
      EXPECT_FALSE(os::FileExists(os::Join(YearFolder(2024), "bak.dbf")));
    }
    auto rows = ReadRows(2024, "SPS_STG.DBF", {"POZ", "DATA_N", "TERR_USL", "RK", "OS_USL", "STAG3", "COUNT_LG",
                                                "IDENT_STG", "POZ_SPS"});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(Num(rows[0]["POZ"]), 1);
    EXPECT_EQ(rows[0]["DATA_N"], dbf::Value(D(2024, 1, 1)));
    EXPECT_EQ(Text(rows[0]["TERR_USL"]), "РКС");
    EXPECT_EQ(Num(rows[0]["RK"]), c.rkKept ? 1.7 : 0.0);
    EXPECT_EQ(Text(rows[0]["OS_USL"]), "27-1");
    EXPECT_EQ(Text(rows[0]["STAG3"]), "ДЕТИ");
    EXPECT_EQ(Num(rows[0]["COUNT_LG"]), 1);
    EXPECT_EQ(Num(rows[0]["IDENT_STG"]), 4);
    EXPECT_EQ(Num(rows[1]["POZ"]), 3);
    EXPECT_EQ(Text(rows[1]["POZ_SPS"]), "1010100а");
    // The editor works on the converted table.
    EXPECT_EQ(Stag().ViewCount(), 2);
    vcl::App().DestroyForms();
    fs::current_path(Dir());
    fs::remove_all(YearFolder(2024));
  }
}

// Items keep every field both layouts share, the link to their period above all; items of
// a layout without that link go to their account's periods (here, with no counters to go
// by, to the first one).
TEST_F(Upgrade, ItemsKeepTheirPeriod) {
  const std::vector<FieldDef> current = CurrentLayout("SPS_LGOT.DBF");
  WriteTable(YearFolder(2024), "sps_ls.dbf",
             {Account("ОДИН", "      1", 0.01), Account("ДВА", "      2", 0.02), Account("ТРИ", "      3", 0.03)});
  WriteTable(YearFolder(2024), "SPS_STG.DBF",
             {Period(0.01, 1, D(2024, 1, 1), D(2024, 12, 31), {{"COUNT_LG", 0.0}}),
              Period(0.02, 1, D(2024, 1, 1), D(2024, 5, 31)), Period(0.02, 2, D(2024, 6, 1), D(2024, 12, 31))});
  struct Case {
    const char* what;
    std::vector<FieldDef> fields;
  };
  const Case cases[] = {
      {"19 fields with the link", Without(current, {"STAG0"})},
      {"15 fields without the link", Without(current, {"IDENT_STG", "TERR_USL", "OSN_STG", "STAG3", "OSN_VSL"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool linked = std::any_of(c.fields.begin(), c.fields.end(),
                                    [](const FieldDef& d) { return tx::EqualsNoCase(d.name, "IDENT_STG"); });
    Row a{{"IDENT", 0.01}, {"POZ", 1.0}, {"USL_WORK", std::string("27-1")}, {"STAG1", 3.0}, {"RK", 1.2},
          {"OSN_VSL", std::string("27-ПД")}};
    Row b{{"IDENT", 0.02}, {"POZ", 1.0}, {"USL_WORK", std::string("27-2")}};
    Row gone{{"IDENT", 0.03}, {"POZ", 1.0}, {"USL_WORK", std::string("27-3")}, {"DEL", true}};
    if (linked) {
      a["IDENT_STG"] = 1.0;
      b["IDENT_STG"] = 2.0;
    } else {
      a.erase("OSN_VSL");
    }
    WriteOld("SPS_LGOT.DBF", c.fields, {a, b, gone});
    auto conversions = [&] {
      return std::count(H().SplashTexts().begin(), H().SplashTexts().end(),
                        "Подождите!Идет конвертация льготного стажа!");
    };
    const auto before = conversions();
    StartYear(2024);
    EXPECT_EQ(conversions(), before + 1);
    EXPECT_EQ(FieldsOf("SPS_LGOT.DBF").size(), 20u);
    EXPECT_TRUE(os::FileExists(os::Join(YearFolder(2024), "BAK/sps_lgot.dbf")));
    auto rows = ReadRows(2024, "SPS_LGOT.DBF", {"IDENT", "IDENT_STG", "USL_WORK", "STAG1", "RK", "OSN_VSL"});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(Num(rows[0]["IDENT_STG"]), 1);
    EXPECT_EQ(Num(rows[0]["STAG1"]), 3);
    EXPECT_EQ(Num(rows[0]["RK"]), 1.2);
    EXPECT_EQ(Text(rows[0]["OSN_VSL"]), linked ? "27-ПД" : "");
    // Without a link or a counter the item goes to the first of the account's two periods.
    EXPECT_EQ(Num(rows[1]["IDENT_STG"]), linked ? 2 : 1);

    // The item shows under its period, whose counter knows it.
    GoToAccount(0.01);
    Stag().First();
    EXPECT_EQ(Items().RecordCount(), 1);
    EXPECT_EQ(Stag().FieldByName("COUNT_LG").AsInteger(), linked ? 0 : 1);
    vcl::App().DestroyForms();
    fs::current_path(Dir());
    WriteTable(YearFolder(2024), "SPS_STG.DBF",
               {Period(0.01, 1, D(2024, 1, 1), D(2024, 12, 31)), Period(0.02, 1, D(2024, 1, 1), D(2024, 5, 31)),
                Period(0.02, 2, D(2024, 6, 1), D(2024, 12, 31))});
  }
}

// Items of a layout without the link, of accounts with several periods: the periods' item
// counters place them (periods in number order, items in file order), items beyond the
// counters go to the first period, and afterwards every counter says what its period holds.
// No item is left under no period.
TEST_F(Upgrade, ItemsOfSeveralPeriodsFollowTheCounters) {
  const auto oldItems = Without(CurrentLayout("SPS_LGOT.DBF"), {"IDENT_STG", "TERR_USL", "OSN_STG", "STAG3", "OSN_VSL"});
  WriteTable(YearFolder(2024), "sps_ls.dbf",
             {Account("Щукин-Ёлкин", "      1", 0.01), Account("О'Нил", "      2", 0.02),
              Account("\"Рога & Копыта\" <ИП>", "      3", 0.03)});
  auto counted = [](double ident, int poz, tx::Date from, tx::Date to, int items) {
    return Period(ident, poz, from, to, {{"COUNT_LG", double(items)}});
  };
  WriteTable(YearFolder(2024), "SPS_STG.DBF",
             {counted(0.01, 3, D(2024, 9, 1), D(2024, 12, 31), 1), counted(0.01, 1, D(2024, 1, 1), D(2024, 4, 30), 2),
              counted(0.01, 2, D(2024, 5, 1), D(2024, 8, 31), 0), counted(0.02, 1, D(2024, 1, 1), D(2024, 12, 31), 1),
              counted(0.03, 1, D(2024, 1, 1), D(2024, 6, 30), 1), counted(0.03, 2, D(2024, 7, 1), D(2024, 12, 31), 1)});
  auto item = [](double ident, int poz, const std::string& work) {
    return Row{{"IDENT", ident}, {"POZ", double(poz)}, {"USL_WORK", work}};
  };
  WriteOld("SPS_LGOT.DBF", oldItems,
           {item(0.01, 1, "A"), item(0.03, 1, "X"), item(0.01, 2, "B"), item(0.03, 1, "Y"), item(0.01, 1, "C"),
            item(0.03, 2, "Z")});
  StartYear(2024);

  std::map<std::string, std::pair<int, int>> placed;  // work -> (period, number)
  for (auto& r : ReadRows(2024, "SPS_LGOT.DBF", {"USL_WORK", "IDENT_STG", "POZ"}))
    placed[Text(r["USL_WORK"])] = {int(Num(r["IDENT_STG"])), int(Num(r["POZ"]))};
  using P = std::pair<int, int>;
  EXPECT_EQ(placed, (std::map<std::string, P>{{"A", P{1, 1}}, {"B", P{1, 2}}, {"C", P{3, 1}},
                                              {"X", P{1, 1}}, {"Y", P{2, 1}}, {"Z", P{1, 2}}}));
  std::map<std::pair<double, int>, int> counters;
  for (auto& r : ReadRows(2024, "SPS_STG.DBF", {"IDENT", "POZ", "COUNT_LG"}))
    counters[{Num(r["IDENT"]), int(Num(r["POZ"]))}] = int(Num(r["COUNT_LG"]));
  EXPECT_EQ(counters, (std::map<std::pair<double, int>, int>{
                          {{0.01, 1}, 2}, {{0.01, 2}, 0}, {{0.01, 3}, 1}, {{0.02, 1}, 0}, {{0.03, 1}, 2}, {{0.03, 2}, 1}}));

  // In the editor every item shows under a period whose counter knows it.
  for (auto [ident, items] : {std::pair{0.01, 3}, std::pair{0.02, 0}, std::pair{0.03, 3}}) {
    SCOPED_TRACE(ident);
    GoToAccount(ident);
    int shown = 0;
    for (Stag().First(); !Stag().Eof(); Stag().Next()) {
      EXPECT_EQ(Items().RecordCount(), Stag().FieldByName("COUNT_LG").AsInteger());
      shown += static_cast<int>(Items().RecordCount());
    }
    EXPECT_EQ(shown, items);
  }
}

// A table that lacks a field every older layout of it had is no older layout: the opening
// refuses it with the file and the field named, converts nothing and leaves it byte for byte
// as it was (no backup, no work file), instead of rebuilding it with that column empty in
// every row.
TEST_F(Upgrade, ATableWithAFieldMissingIsRefusedAndLeftAsItWas) {
  struct Case {
    const char* file;
    fs::path folder;  // relative to the program folder
    const char* missing;
    int year;
  };
  const Case cases[] = {
      {"SPS_STG.DBF", "2024", "IDENT", 2024},  {"SPS_STG.DBF", "2024", "RK", 2024},
      {"SPS_LGOT.DBF", "2024", "USL_WORK", 2024}, {"sps_ls.dbf", "2024", "FAM", 2024},
      {"sps_ls.dbf", "2024", "STR_NOM", 2024},  {"TUNING.DBF", "spr", "NAME", 2024},
      {"pay.dbf", "2024", "PROC2", 2024},       {"sps_bud.dbf", "2024", "KVAL", 2024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " without " + c.missing);
    vcl::App().DestroyForms();
    fs::current_path(Dir());
    fs::remove_all(YearFolder(2024));
    WriteTable(Dir() / "spr", "TUNING.DBF", {{{"NOMER", std::string("123456")}, {"INN", std::string("7701234567")}}});
    WriteTable(YearFolder(2024), "sps_ls.dbf", {Account("Ёлкин", "      1", 0.01)});
    const fs::path folder = Dir() / c.folder;
    const std::vector<FieldDef> fields = Without(CurrentLayout(c.file), {c.missing});
    fs::create_directories(folder);
    dbf::Table::CreateFile(folder / c.file, fields, core::LayoutOf(c.file).codePage);
    {
      dbf::Table t("old");
      t.SetDatabaseName(folder);
      t.SetTableName(c.file);
      t.SetCodePage(core::LayoutOf(c.file).codePage);
      dbf::SetLayoutCheck(nullptr);
      t.Open();
      dbf::SetLayoutCheck(&core::CheckTableLayout);
      t.Append();
      for (const FieldDef& f : fields)
        if (f.type == FieldType::Character) t.FieldByName(f.name).SetAsString("О'Нил");
      t.FieldAt(0).SetAsString("1");
      t.Post();
    }
    const std::string bytes = testsupport::ReadFileBytes(folder / c.file);
    const std::size_t boxes = H().Boxes().size();
    StartYear(c.year);
    bool named = false;
    for (std::size_t i = boxes; i < H().Boxes().size(); ++i) {
      const std::string& text = H().Boxes()[i].text;
      named = named || (text.find(c.file) != std::string::npos && text.find(c.missing) != std::string::npos);
    }
    EXPECT_TRUE(named) << "no message names the table and the field";
    EXPECT_EQ(testsupport::ReadFileBytes(folder / c.file), bytes);
    EXPECT_FALSE(os::FileExists(os::Join(folder, "bak.dbf")));
    EXPECT_FALSE(os::FileExists(os::Join(folder, std::string("BAK/") + c.file)));
  }
}

}  // namespace
