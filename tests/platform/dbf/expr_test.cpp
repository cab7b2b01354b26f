// The expression language against real tables: every filter, tag key and seek text the
// program uses, with what it selects or how it orders.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>

#include "platform/dbf/bytes.h"
#include "platform/dbf/expr.h"
#include "platform/dbf/table.h"
#include "platform/text/format.h"
#include "platform/dbf/fixtures.h"

using namespace dbftest;
using tx::Format;

namespace {

// The tables are built once for the suite and shared by its tests, which refer to rows by record
// number: the position in the initialiser lists, counted from 1. After the setup the tests change
// no row; they open a table, add tags, set filters and move the cursor. A row added or moved here
// therefore shifts the expected lists in many tests at once.
class ExprTables : public ::testing::Test {
 protected:
  // googletest calls this once, before the first test of the suite. Some rows leave fields out on
  // purpose: account 4 has no KAT_PAY or OKATO, and row 3 of rows.dbf has no DATA_N, which gives
  // the tests for blank values something to find.
  static void SetUpTestSuite() {
    dir_ = new testsupport::TempDir();
    // Accounts: row 6 is deleted and must never show.
    MakeTable(dir_->path(), "sps_ls.dbf",
              {N("IDENT", 10, 2), C("TN", 8), C("FAM", 20), C("IMA", 15), C("OTDEL", 3), L("PRIZ"), L("PRZ"),
               C("KAT_PAY", 4), C("OKATO", 11), C("STR_NOM", 14), N("PCHK", 4)},
              {
                  {{"IDENT", 0.01}, {"TN", "100"}, {"FAM", "Петров"}, {"IMA", "Иван"}, {"OTDEL", "2"}, {"PRIZ", true},
                   {"PRZ", false}, {"KAT_PAY", "НР"}, {"OKATO", "45000000"}, {"STR_NOM", "112-233-445 95"}, {"PCHK", 3.0}},
                  {{"IDENT", 0.02}, {"TN", "20"}, {"FAM", "Андреев"}, {"IMA", "Олег"}, {"OTDEL", "1"}, {"PRIZ", false},
                   {"PRZ", false}, {"KAT_PAY", "ВЖНР"}, {"OKATO", "45000000"}, {"PCHK", 1.0}},
                  {{"IDENT", 5.01}, {"TN", "3"}, {"FAM", "Яковлев"}, {"IMA", "Пётр"}, {"OTDEL", "1"}, {"PRIZ", true},
                   {"PRZ", true}, {"KAT_PAY", "НР"}, {"OKATO", "46000000"}, {"PCHK", 2.0}},
                  {{"IDENT", 5.02}, {"TN", "1000"}, {"FAM", "Борисов"}, {"IMA", "Анна"}, {"OTDEL", "3"}, {"PRIZ", false},
                   {"PRZ", true}, {"PCHK", 0.0}},
                  {{"IDENT", 12.5}, {"TN", "20"}, {"FAM", "Петренко"}, {"IMA", "Ольга"}, {"OTDEL", "2"}, {"PRIZ", true},
                   {"PRZ", false}, {"KAT_PAY", "ВЖНР"}, {"OKATO", "46000000"}, {"PCHK", 1.0}},
                  {{"IDENT", 5.01}, {"TN", "3"}, {"FAM", "Удалённый"}, {"PRIZ", true}, {"KAT_PAY", "НР"}},
              });
    {
      // Delete acts on the current record, so the cursor is put on row 6 first. That row repeats
      // IDENT 5.01, TN 3, PRIZ and KAT_PAY of row 3, so if deleted rows showed, a filter such as
      // Ident==0.01 would still pass but Ident==5.01 would give 3 and 6.
      dbf::Table t;
      t.SetDatabaseName(dir_->path());
      t.SetTableName("sps_ls.dbf");
      t.Open();
      t.SetRecNo(6);
      t.Delete();
      t.Close();
    }
    // Per-person rows: service periods, income lines, register rows in one layout.
    MakeTable(dir_->path(), "rows.dbf",
              {N("IDENT", 10, 2), N("IDENT_STG", 3), N("IDENT_PDR", 3), N("MONTH", 2), N("POZ", 3), N("PRZ", 1),
               D("DATA_N"), C("TN", 8), N("KVART", 1), C("TYPE", 4), N("YEAR", 4), N("MES", 2), C("DOXOD", 4),
               N("PROC", 2), N("NOM_POZ", 3), C("PR", 1), C("KOD_VCH", 3), C("SEX", 1)},
              {
                  {{"IDENT", 5.01}, {"IDENT_STG", 1.0}, {"IDENT_PDR", 1.0}, {"MONTH", 1.0}, {"POZ", 2.0}, {"PRZ", 0.0},
                   {"DATA_N", Ymd(2020, 3, 1)}, {"TN", "20"}, {"KVART", 1.0}, {"TYPE", "ИСХ"}, {"YEAR", 2020.0},
                   {"MES", 1.0}, {"DOXOD", "2000"}, {"PROC", 13.0}, {"NOM_POZ", 2.0}, {"PR", "0"}, {"KOD_VCH", "126"}, {"SEX", "М"}},
                  {{"IDENT", 5.01}, {"IDENT_STG", 2.0}, {"IDENT_PDR", 1.0}, {"MONTH", 2.0}, {"POZ", 1.0}, {"PRZ", 1.0},
                   {"DATA_N", Ymd(2019, 1, 15)}, {"TN", "20"}, {"KVART", 2.0}, {"TYPE", "КОР"}, {"YEAR", 2019.0},
                   {"MES", 12.0}, {"DOXOD", "2010"}, {"PROC", 30.0}, {"NOM_POZ", 1.0}, {"PR", "1"}, {"SEX", "Ж"}},
                  {{"IDENT", 0.01}, {"IDENT_STG", 1.0}, {"IDENT_PDR", 2.0}, {"MONTH", 1.0}, {"POZ", 1.0}, {"PRZ", 1.0},
                   {"TN", "100"}, {"KVART", 1.0}, {"TYPE", "ИСХ"}, {"YEAR", 2020.0}, {"MES", 2.0}, {"DOXOD", "2000"},
                   {"PROC", 13.0}, {"NOM_POZ", 1.0}, {"PR", "0"}, {"KOD_VCH", "126"}, {"SEX", "М"}},
                  {{"IDENT", 5.01}, {"IDENT_STG", 1.0}, {"IDENT_PDR", 2.0}, {"MONTH", 1.0}, {"POZ", 3.0}, {"PRZ", 0.0},
                   {"DATA_N", Ymd(2021, 7, 1)}, {"TN", "20"}, {"KVART", 4.0}, {"TYPE", "ОТМ"}, {"YEAR", 2021.0},
                   {"MES", 1.0}, {"DOXOD", "1400"}, {"PROC", 35.0}, {"NOM_POZ", 3.0}, {"PR", "2"}, {"KOD_VCH", "311"}, {"SEX", "Ж"}},
                  {{"IDENT", 7.25}, {"IDENT_STG", 3.0}, {"IDENT_PDR", 1.0}, {"MONTH", 12.0}, {"POZ", 2.0}, {"PRZ", 1.0},
                   {"DATA_N", Ymd(2018, 5, 5)}, {"TN", "3"}, {"KVART", 3.0}, {"TYPE", "ИСХ"}, {"YEAR", 2018.0},
                   {"MES", 3.0}, {"DOXOD", "2000"}, {"PROC", 13.0}, {"NOM_POZ", 1.0}, {"PR", "1"}, {"KOD_VCH", "127"}, {"SEX", "М"}},
              });
    // Address classifier.
    MakeTable(dir_->path(), "K4NAS.DBF",
              {C("NAME", 40), C("TIP", 10), C("KODREG", 2), C("KODRAI", 3), C("KODTOW", 3), C("KODNAS", 3)},
              {
                  {{"NAME", "Москва"}, {"TIP", "г"}, {"KODREG", "77"}, {"KODRAI", "000"}, {"KODTOW", "000"}, {"KODNAS", "000"}},
                  {{"NAME", "Зеленоград"}, {"TIP", "г"}, {"KODREG", "77"}, {"KODRAI", "000"}, {"KODTOW", "001"}, {"KODNAS", "000"}},
                  {{"NAME", "Тверская"}, {"TIP", "обл"}, {"KODREG", "69"}, {"KODRAI", "000"}, {"KODTOW", "000"}, {"KODNAS", "000"}},
                  {{"NAME", "Калининский"}, {"TIP", "р-н"}, {"KODREG", "69"}, {"KODRAI", "005"}, {"KODTOW", "000"}, {"KODNAS", "000"}},
                  {{"NAME", "Эммаус"}, {"TIP", "п"}, {"KODREG", "69"}, {"KODRAI", "005"}, {"KODTOW", "000"}, {"KODNAS", "012"}},
              });
  }
  // Runs once after the last test. The pointer is cleared so that a repeated run in the same
  // process does not start with a dangling one.
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }

  // Gives the caller a Table of its own on one of the shared files, open, with no filter or tag
  // chosen yet. It needs the directory made in SetUpTestSuite.
  static std::unique_ptr<dbf::Table> Open(const std::string& file) {
    auto t = std::make_unique<dbf::Table>("T");
    t->SetDatabaseName(dir_->path());
    t->SetTableName(file);
    t->Open();
    return t;
  }

  static testsupport::TempDir* dir_;
};
// A static member that is not inline needs this one definition outside the class. It stays null
// until SetUpTestSuite runs.
testsupport::TempDir* ExprTables::dir_ = nullptr;

// The rows are record numbers in ascending order, as a walk without a tag meets them; an empty
// list means the filter selects nothing.
struct FilterCase {
  const char* file;
  std::string filter;
  std::vector<long> rows;
};

TEST_F(ExprTables, FiltersSelectWhatTheyMean) {
  // TN is text, so TN='10' selects rows 1 and 4, whose values \"100\" and \"1000\" begin with it,
  // while TN=='10' selects none. VAL(TN)>=100 compares numbers and finds the same two rows by
  // value. The printed per-account filter has eleven blanks before 5.01, the same text as the
  // second case spells out.
  const FilterCase cases[] = {
      // The per-account filter, printed "%15.2f", alone and AND-ed.
      {"sps_ls.dbf", Format("Ident==%15.2f", 5.01), {3}},
      {"sps_ls.dbf", "Ident==           5.01", {3}},
      {"sps_ls.dbf", "Ident==0.01", {1}},
      {"sps_ls.dbf", "IDENT=12.5", {5}},
      {"sps_ls.dbf", "Ident==5.010", {3}},
      {"rows.dbf", Format("Ident==%15.2f", 5.01), {1, 2, 4}},
      {"rows.dbf", Format("Ident==%15.2f and Ident_stg==%i", 5.01, 1), {1, 4}},
      {"rows.dbf", "Ident==0.01 and Ident_stg==1", {3}},
      {"rows.dbf", Format("Ident==%15.2f and Ident_pdr==%i", 5.01, 1), {1, 2}},
      {"rows.dbf", Format("Ident==%15.2f and Ident_pdr==%i and Ident_stg==%i", 5.01, 2, 1), {4}},
      {"rows.dbf", Format("Ident==%15.2f and month==%i", 5.01, 1), {1, 4}},
      {"rows.dbf", Format("Ident==%15.2f and month==%i and poz==%i", 5.01, 1, 3), {4}},
      {"rows.dbf", Format("Ident==%15.2f and Prz==%i", 5.01, 1), {2}},
      {"rows.dbf", Format("Pr==\"%1i\"", 0), {1, 3}},
      // Logical fields, any case of names and literals.
      {"sps_ls.dbf", "priz=True", {1, 3, 5}},
      {"sps_ls.dbf", "Priz==true", {1, 3, 5}},
      {"sps_ls.dbf", "prz=true and Priz=true", {3}},
      {"sps_ls.dbf", "prz=false and Priz=true", {1, 5}},
      {"sps_ls.dbf", "PRIZ=.T. .AND. .NOT. PRZ", {1, 5}},
      {"sps_ls.dbf", "PCHK==3 .OR. PCHK==0", {1, 4}},
      // Classifier filters; the last has no blank between the quote and "and".
      {"K4NAS.DBF", Format("Kodreg='%s'", "77"), {1, 2}},
      {"K4NAS.DBF", Format("Kodreg='%s' and Kodrai='%s'", "69", "005"), {4, 5}},
      {"K4NAS.DBF", Format("Kodreg='%s' and Kodrai='%s' and Kodtow='%s'", "69", "005", "000"), {4, 5}},
      {"K4NAS.DBF", Format("Kodreg='%s' and Kodrai='%s' and Kodtow='%s'and Kodnas='%s'", "69", "005", "000", "012"), {5}},
      // = is "begins with", == is exact after trailing blanks go.
      {"sps_ls.dbf", "Kat_pay='НР'", {1, 3}},
      {"sps_ls.dbf", "Kat_pay=='НР'", {1, 3}},
      {"sps_ls.dbf", "Kat_pay='ВЖ'", {2, 5}},
      {"sps_ls.dbf", "Kat_pay=='ВЖ'", {}},
      {"sps_ls.dbf", "Kat_pay=''", {1, 2, 3, 4, 5}},
      {"sps_ls.dbf", "Kat_pay==''", {4}},
      {"sps_ls.dbf", "Kat_pay!='НР'", {2, 4, 5}},
      {"sps_ls.dbf", "Kat_pay<>'НР'", {2, 4, 5}},
      {"sps_ls.dbf", "TN='10'", {1, 4}},
      {"sps_ls.dbf", "TN=='10'", {}},
      {"sps_ls.dbf", "TN=='20      '", {2, 5}},
      {"sps_ls.dbf", "TN='20      '", {2, 5}},
      {"sps_ls.dbf", "TN='20       x'", {}},
      // Deleted rows stay hidden whatever the filter says.
      {"sps_ls.dbf", "Deleted()", {}},
      {"sps_ls.dbf", "Deleted()!=true", {1, 2, 3, 4, 5}},
      // Order comparisons, functions.
      {"sps_ls.dbf", "FAM>'П'", {1, 3, 5}},
      {"sps_ls.dbf", "Ident>5 and Ident<12", {3, 4}},
      {"sps_ls.dbf", "OTDEL='1' or OTDEL='3'", {2, 3, 4}},
      {"sps_ls.dbf", "'Андр' $ FAM", {2}},
      {"sps_ls.dbf", "UPPER(IMA)='ПЁТР'", {3}},
      {"sps_ls.dbf", "STR(PCHK,2)==' 3'", {1}},
      {"sps_ls.dbf", "IIF(PRIZ, PCHK, 0) > 1", {1, 3}},
      {"sps_ls.dbf", "SUBSTR(STR_NOM,1,3)=='112'", {1}},
      {"sps_ls.dbf", "TRIM(FAM)+'/'+TRIM(IMA)=='Петров/Иван'", {1}},
      {"sps_ls.dbf", "VAL(TN)>=100", {1, 4}},
      {"sps_ls.dbf", "LEN(TRIM(TN))==2 and not EMPTY(OKATO)", {2, 5}},
      {"rows.dbf", "DATA_N>=CTOD('01.01.2020')", {1, 4}},
      {"rows.dbf", "DTOS(DATA_N)=='        ' and EMPTY(DATA_N)", {3}},
      {"rows.dbf", "YEAR(DATA_N)==2019 or DATA_N-STOD('20180505')==0", {2, 5}},
      {"rows.dbf", "(MES*2+1)/5==1 and -PROC<-12", {3}},
  };
  for (const auto& c : cases) {
    auto t = Open(c.file);
    // Setting the text and switching the filter on are separate steps; both are needed before Walk
    // shows the selected rows alone.
    t->SetFilter(c.filter);
    t->SetFiltered(true);
    EXPECT_EQ(Walk(*t), c.rows) << c.filter;
    // The count has to follow the filter too, down to 0 for the cases that select nothing.
    EXPECT_EQ(t->RecordCount(), static_cast<long>(c.rows.size())) << c.filter;
    // The same rows in a tag order; the tag only reorders them.
    t->AddIndex({"by_recno_desc", "RECNO()", "", true});
    // The tag is keyed on the record number, descending, so the expected walk is the same list
    // backwards: {1, 2, 4} becomes {4, 2, 1}. It has no condition of its own, unlike the tags
    // below with Deleted()!=true, so hiding row 6 is left to the table.
    t->SetIndexName("by_recno_desc");
    std::vector<long> reversed(c.rows.rbegin(), c.rows.rend());
    EXPECT_EQ(Walk(*t), reversed) << c.filter << " under a tag";
  }
}

// The order lists record numbers as the tag presents them, from its first key to its last.
struct TagCase {
  const char* file;
  const char* expression;
  bool descending;
  std::vector<long> order;
};

TEST_F(ExprTables, TagKeysOrderRows) {
  // Character keys sort as text: TN gives \"100\", \"1000\", \"20\", \"20\", \"3\", hence 1, 4, 2,
  // 5, 3. Equal keys follow the record number, so 2 comes before 5. That holds in a descending tag
  // as well: Priz gives the true rows 1, 3, 5 and then the false rows 2, 4. Blank values come
  // first, as row 3 does under Data_n and row 4 under OKATO+FAM.
  const TagCase cases[] = {
      {"sps_ls.dbf", "TN", false, {1, 4, 2, 5, 3}},
      {"sps_ls.dbf", "Ident", false, {1, 2, 3, 4, 5}},
      // Cyrillic in the OEM byte order: Андреев, Борисов, Петренко, Петров, Яковлев.
      {"sps_ls.dbf", "FAM", false, {2, 4, 5, 1, 3}},
      {"sps_ls.dbf", "Priz", true, {1, 3, 5, 2, 4}},
      {"sps_ls.dbf", "Kat_pay+FAM", false, {4, 2, 5, 1, 3}},
      {"sps_ls.dbf", "OKATO+FAM", false, {4, 2, 1, 5, 3}},
      {"sps_ls.dbf", "STR(PCHK)", false, {4, 2, 5, 3, 1}},
      {"sps_ls.dbf", "PCHK", false, {4, 2, 5, 3, 1}},
      {"sps_ls.dbf", "IMA", false, {4, 1, 2, 5, 3}},
      {"sps_ls.dbf", "otdel", false, {2, 3, 1, 5, 4}},
      {"sps_ls.dbf", "STR_NOM", false, {2, 3, 4, 5, 1}},
      {"rows.dbf", "TN+DTOS(DATA_N)", false, {3, 2, 1, 4, 5}},
      {"rows.dbf", "STR(IDENT)+STR(MES)+DOXOD", false, {3, 4, 1, 2, 5}},
      {"rows.dbf", "STR(IDENT)+KOD_VCH", false, {3, 2, 1, 4, 5}},
      {"rows.dbf", "PR+SEX", false, {1, 3, 2, 5, 4}},
      {"rows.dbf", "STR(KVART)+TYPE", false, {1, 3, 2, 5, 4}},
      {"rows.dbf", "STR(year)", false, {5, 2, 1, 3, 4}},
      {"rows.dbf", "STR(MONTH)", false, {1, 3, 4, 2, 5}},
      {"rows.dbf", "STR(PROC)+STR(NOM_POZ)+TN", false, {3, 5, 1, 2, 4}},
      {"rows.dbf", "Poz", false, {2, 3, 1, 5, 4}},
      {"rows.dbf", "Data_n", false, {3, 5, 2, 1, 4}},
      {"K4NAS.DBF", "Name+Tip", false, {2, 4, 1, 3, 5}},
      {"K4NAS.DBF", "Kodreg+Name+Tip", false, {4, 3, 5, 2, 1}},
      {"K4NAS.DBF", "Kodreg+Kodrai+Name+Tip", false, {3, 4, 5, 2, 1}},
      {"K4NAS.DBF", "Kodreg+Kodrai+Kodtow+Name+Tip", false, {3, 4, 5, 1, 2}},
      {"K4NAS.DBF", "Kodreg+Kodrai+Kodtow+Kodnas+Name+Tip", false, {3, 4, 5, 1, 2}},
  };
  for (const auto& c : cases) {
    auto t = Open(c.file);
    // The third value is the tag's condition. It keeps the deleted row 6 out, so the orders for
    // sps_ls.dbf list five rows. The name tag_x is used for each case, on a Table opened for that
    // case.
    t->AddIndex({"tag_x", c.expression, "Deleted()!=true", c.descending});
    t->SetIndexName("TAG_X");  // tag names without regard to case
    EXPECT_EQ(Walk(*t), c.order) << c.expression;
  }
}

// A composite key joins the fields at their full widths, here 40 for NAME and 10 for TIP. The seek
// text has to be padded to the same widths, or the part after the name would stand in the wrong
// place.
TEST_F(ExprTables, SeeksWithPaddedCompositeKeys) {
  auto t = Open("K4NAS.DBF");
  t->AddIndex({"tag_reg1", "Name+Tip", "Deleted()!=true", false});
  t->AddIndex({"tag_rai2", "Kodreg+Name+Tip", "Deleted()!=true", false});
  t->SetIndexName("tag_reg1");
  EXPECT_TRUE(t->FindKey(Format("%-40s%-10s", "Москва", "г")));
  EXPECT_EQ(t->RecNo(), 1);
  // The name exists but with another TIP, so the whole key matches no row.
  EXPECT_FALSE(t->FindKey(Format("%-40s%-10s", "Москва", "п")));
  EXPECT_EQ(t->RecNo(), 1) << "a failed seek leaves the cursor";
  // A partial seek takes the text as the beginning of a key, so two letters are enough to reach
  // row 5.
  EXPECT_TRUE(t->FindKey(std::string("Эм"), /*partial=*/true));
  EXPECT_EQ(t->RecNo(), 5);
  EXPECT_FALSE(t->FindKey(std::string("Эм")));  // exact: "Эм" padded is no key
  // Choosing another tag changes what FindKey compares with: keys now begin with the two
  // characters of KODREG, so the seek text does too.
  t->SetIndexName("tag_rai2");
  EXPECT_TRUE(t->FindKey(Format("%s%-40s%-10s", "69", "Тверская", "обл")));
  EXPECT_EQ(t->RecNo(), 3);
  // FindNearest returns false because no key equals the text, yet it leaves the cursor on the
  // first key after it. In region 69 the names run Калининский, Тверская, Эммаус, and М falls
  // between the first two.
  EXPECT_FALSE(t->FindNearest(Format("%s%-40s%-10s", "69", "М", "")));
  EXPECT_EQ(t->RecNo(), 3) << "nearest after 69/М is 69/Тверская";
}

TEST_F(ExprTables, SeekOfAWholePersonnelNumber) {
  auto t = Open("sps_ls.dbf");
  t->AddIndex({"tag_TN", "TN", "Deleted()!=true", false});
  t->SetIndexName("tag_TN");
  // The text may be shorter than the eight characters of TN: \"20\" is found without padding. Rows
  // 2 and 5 share this key, and the seek stops at the lower record number.
  EXPECT_TRUE(t->FindKey(std::string("20")));
  EXPECT_EQ(t->RecNo(), 2) << "the first of the two accounts with TN 20";
  // Without the partial option a beginning is not enough: \"2\" does not match \"20\".
  EXPECT_FALSE(t->FindKey(std::string("2")));
  EXPECT_TRUE(t->FindKey(std::string("3")));
  EXPECT_EQ(t->RecNo(), 3) << "the deleted row 6 has TN 3 as well and is in no tag";
}

TEST_F(ExprTables, StrKeysMatchPrintfSeekKeysOnlyWithExplicitWidths) {
  auto t = Open("rows.dbf");
  // Classic STR(): width 10, no decimals, so 5.01 and 5.02 would share a key and the
  // key "%10.2f%2i%s" never matches it.
  EXPECT_EQ(std::get<std::string>(t->Evaluate("STR(IDENT)+STR(MES)+DOXOD")), "         5         12000");
  t->AddIndex({"imp_dox_classic", "STR(IDENT)+STR(MES)+DOXOD", "Deleted()!=true", false});
  t->SetIndexName("imp_dox_classic");
  // This seek text has 10 + 2 + 4 = 16 characters, with 5.01 in its first ten. It differs from the
  // classic key in both length and content.
  EXPECT_FALSE(t->FindKey(Format("%10.2f%2i%s", 5.01, 1, "2000")));
  // With the widths spelled out key and seek agree.
  t->AddIndex({"imp_dox", "STR(IDENT,10,2)+STR(MES,2)+DOXOD", "Deleted()!=true", false});
  t->SetIndexName("imp_dox");
  // Both sides now read \"      5.01 12000\": ten characters for the number, two for the month,
  // four for DOXOD.
  EXPECT_TRUE(t->FindKey(Format("%10.2f%2i%s", 5.01, 1, "2000")));
  EXPECT_EQ(t->RecNo(), 1);
  EXPECT_TRUE(t->FindKey(Format("%10.2f%2i%s", 5.01, 1, "1400")));
  EXPECT_EQ(t->RecNo(), 4);
  // Row 5 has MES 3 and DOXOD 2000, but its IDENT is 7.25, so no key carries all three values.
  EXPECT_FALSE(t->FindKey(Format("%10.2f%2i%s", 5.01, 3, "2000")));
  // KOD_VCH is three characters wide, as is \"311\", so this key needs no padding after the
  // number.
  t->AddIndex({"imp_vch", "STR(IDENT,10,2)+KOD_VCH", "Deleted()!=true", false});
  t->SetIndexName("imp_vch");
  EXPECT_TRUE(t->FindKey(Format("%10.2f%s", 5.01, "311")));
  EXPECT_EQ(t->RecNo(), 4);
  // A numeric key takes a number.
  t->AddIndex({"by_ident", "IDENT", "", false});
  t->SetIndexName("by_ident");
  EXPECT_TRUE(t->FindKey(7.25));
  EXPECT_EQ(t->RecNo(), 5);
  // Text that is not a number cannot be turned into a numeric key; that is an error and not a seek
  // that finds nothing.
  EXPECT_THROW(t->FindKey(std::string("7.25x")), dbf::Error);
}

TEST_F(ExprTables, LocatesExactPartialAndNumeric) {
  auto t = Open("sps_ls.dbf");
  t->AddIndex({"tag_fam", "FAM", "Deleted()!=true", false});
  t->SetIndexName("tag_fam");
  // Locate compares field values and needs no tag on the field it searches: the current tag is on
  // FAM and the search is by IDENT. The tag still decides which of several matching rows comes
  // first.
  EXPECT_TRUE(t->Locate("IDENT", {5.01}));
  EXPECT_EQ(t->RecNo(), 3) << "the deleted row with the same Ident is not found";
  EXPECT_TRUE(t->Locate("IDENT", {5.0 + 0.01}));  // a computed value, as the field stores it
  EXPECT_EQ(t->RecNo(), 3);
  EXPECT_TRUE(t->Locate("TN", {std::string("20")}));
  EXPECT_EQ(t->RecNo(), 2) << "the first in the current order: Андреев before Петренко";
  EXPECT_FALSE(t->Locate("TN", {std::string("2")}));
  // The two options are ignoring case and accepting a beginning, in that order. With the second
  // one on, \"2\" matches the accounts with TN 20, which the exact search one line earlier did
  // not.
  EXPECT_TRUE(t->Locate("TN", {std::string("2")}, {false, true}));
  EXPECT_TRUE(t->Locate("FAM", {std::string("Петр")}, {false, true}));
  EXPECT_EQ(t->RecNo(), 5) << "Петренко comes before Петров under tag_fam";
  EXPECT_FALSE(t->Locate("FAM", {std::string("петр")}, {false, true})) << "case counts";
  EXPECT_TRUE(t->Locate("FAM", {std::string("петр")}, {true, true}));
  // Field names are separated by semicolons and the values follow in the same order; all of them
  // must match in one row. Rows 3 and 5 have OKATO 46000000 and both have PRIZ true, so asking for
  // false finds none. Asking for true finds row 5, since Петренко comes before Яковлев.
  EXPECT_FALSE(t->Locate("OKATO;PRIZ", {std::string("46000000"), false}));
  EXPECT_TRUE(t->Locate("okato;priz", {std::string("46000000"), true}));
  EXPECT_EQ(t->RecNo(), 5);
  // An unknown field name throws, so it cannot be mistaken for a value that was not found.
  EXPECT_THROW(t->Locate("NOPE", {1.0}), dbf::Error);
}

TEST_F(ExprTables, ParseErrorsNameTheText) {
  auto t = Open("sps_ls.dbf");
  // The texts cover missing operands, an unclosed quote or bracket, unknown names, types that do
  // not fit together, wrong arguments and leftovers after a complete expression.
  const char* bad[] = {"",          "Ident==",        "FAM=='x",     "NOFIELD==1", "FAM==5",   "Ident+'a'",
                       "STR()",     "NOSUCH(1)",      "Ident==1 and", "(Ident==1",  "PRIZ+1",   "FAM==\"x\" ^ 2",
                       "DTOS(FAM)", "IIF(PRIZ,1,'a')", ".X.",         "Ident==1 2"};
  for (const char* text : bad) {
    try {
      t->SetFilter(text);
      // Reaching this line means that SetFilter accepted the text. The empty text is allowed to
      // get here, the others are not.
      if (*text) ADD_FAILURE() << "accepted: " << text;
    } catch (const dbf::Error& e) {
      // The message has to quote the rejected text in full, so a user can tell which filter is
      // meant.
      EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();
    }
  }
  // The text is a valid expression, but its value is a number, and a filter has to yield true or
  // false.
  EXPECT_THROW(t->SetFilter("Ident+1"), dbf::Error) << "a filter must be logical";
  // Depth is bounded (evaluation recurses); ordinary nesting is far below the bound.
  EXPECT_THROW(t->SetFilter(std::string(5000, '(') + "PRIZ" + std::string(5000, ')')), dbf::Error);
  // A run of unary signs nests as brackets do: each one takes the rest as its operand.
  EXPECT_THROW(t->SetFilter(std::string(5000, '-') + "1==1"), dbf::Error);
  // A long sum has no brackets, yet it too is refused: 5001 operands joined by 5000 plus signs.
  std::string chain = "PCHK";
  for (int i = 0; i < 5000; ++i) chain += "+PCHK";
  EXPECT_THROW(t->SetFilter(chain + "==0"), dbf::Error);
  // Fifty levels must be accepted. The call stands outside any EXPECT, so an exception here fails
  // the test.
  t->SetFilter(std::string(50, '(') + "not not PRIZ" + std::string(50, ')'));
  // A failed SetFilter keeps the previous filter.
  t->SetFilter("Priz==true");
  EXPECT_THROW(t->SetFilter("Priz=="), dbf::Error);
  EXPECT_EQ(t->Filter(), "Priz==true");
}

// A filter given again with other values reuses its parse; the rebound expression selects
// what a fresh parse of the new text selects. Any other difference is parsed anew.
TEST_F(ExprTables, FiltersGivenAgainWithOtherValuesAreRebound) {
  // Both texts are filters for the same file; after is offered to the expression compiled from
  // before.
  struct Case {
    const char* file;
    std::string before, after;
  };
  // Within each pair the texts differ only in the values of their literals. A new value may be
  // longer or shorter, may carry a sign, and may be an argument such as the width in STR. The
  // apostrophe in О'Брайен stands inside double quotes and must not be taken for the end of the
  // literal.
  const Case rebound[] = {
      {"sps_ls.dbf", Format("Ident==%15.2f", 5.01), Format("Ident==%15.2f", 0.01)},
      {"sps_ls.dbf", "-Ident==-5.01", "-Ident==-12.5"},
      {"sps_ls.dbf", "- -Ident==0.02", "- -Ident==12.5"},
      {"sps_ls.dbf", "Ident>5 and Ident<12", "Ident>0 and Ident<6"},
      {"sps_ls.dbf", "FAM=\"О'Брайен\"", "FAM=\"Петр\""},
      {"sps_ls.dbf", "STR(PCHK,2)==' 3'", "STR(PCHK,3)=='  1'"},
      {"K4NAS.DBF", "Kodreg='77' and Kodrai='000'", "Kodreg='69' and Kodrai='005'"},
      {"rows.dbf", Format("Ident==%15.2f and Ident_stg==%i", 5.01, 1), Format("Ident==%15.2f and Ident_stg==%i", 0.01, 1)},
  };
  for (const Case& c : rebound) {
    auto t = Open(c.file);
    auto first = t->Compile(c.before);
    // Rebound gives back a new expression or nothing. The first one must keep its own values,
    // which is why it is evaluated beside the new one below.
    auto again = first.Rebound(c.after);
    ASSERT_TRUE(again.has_value()) << c.before << " -> " << c.after;
    EXPECT_EQ(again->Text(), c.after);
    auto fresh = t->Compile(c.after);
    std::vector<long> selectedBefore, selectedAfter;
    // No filter is on yet, so the loop passes over every visible row. The rebound and the fresh
    // expression are compared row by row, and the rows that the old and the new text select are
    // gathered for the checks after it.
    for (t->First(); !t->Eof(); t->Next()) {
      EXPECT_EQ(t->Evaluate(*again), t->Evaluate(fresh)) << c.after << " on row " << t->RecNo();
      if (std::get<bool>(t->Evaluate(first))) selectedBefore.push_back(static_cast<long>(t->RecNo()));
      if (std::get<bool>(t->Evaluate(*again))) selectedAfter.push_back(static_cast<long>(t->RecNo()));
    }
    // The cases select other rows after the rebinding, and the first expression is unchanged.
    EXPECT_NE(selectedAfter, selectedBefore) << c.after;
    // The same text is then given to the table as a filter, which must select the rows gathered by
    // direct evaluation.
    t->SetFilter(c.before);
    t->SetFiltered(true);
    EXPECT_EQ(Walk(*t), selectedBefore) << c.before;
  }
  // These pairs differ in more than a value: an added term, another operator or field, a number in
  // place of text. The logical constants .T. and .F. are not exchanged either. The last two new
  // texts do not parse at all, and Rebound answers with nothing for them and does not throw.
  const Case parsedAgain[] = {
      {"sps_ls.dbf", "Ident==5.01", "Ident==5.01 and Prz==true"},
      {"sps_ls.dbf", "Ident==1", "Ident>1"},
      {"sps_ls.dbf", "Ident==1", "Pchk==1"},
      {"sps_ls.dbf", "Kat_pay='НР'", "Kat_pay==5"},
      {"sps_ls.dbf", "PRIZ==.T.", "PRIZ==.F."},
      {"sps_ls.dbf", "Ident==1", "Ident=="},
      {"sps_ls.dbf", "Ident==1", "Ident==1 2"},
  };
  for (const Case& c : parsedAgain) {
    auto t = Open(c.file);
    EXPECT_FALSE(t->Compile(c.before).Rebound(c.after).has_value()) << c.before << " -> " << c.after;
  }
  // Through the table: a per-account filter set again and again selects each account.
  auto t = Open("rows.dbf");
  // The filter stays switched on while its text changes, so each new text has to take effect
  // without being switched off and on. No row has Ident 3.0, so the last round must end empty and
  // not keep the rows of 7.25.
  t->SetFiltered(true);
  for (auto [ident, rows] : {std::pair{5.01, std::vector<long>{1, 2, 4}}, {0.01, {3}}, {7.25, {5}}, {3.0, {}}}) {
    t->SetFilter(Format("Ident==%15.2f", ident));
    EXPECT_EQ(Walk(*t), rows) << ident;
  }
  // Two shapes in turn, with and without a second term (that one twice running): each
  // selects what a fresh parse does.
  for (double ident : {5.01, 0.01, 7.25, 5.01})
    for (const std::string& text : {Format("Ident==%15.2f", ident), Format("Ident==%15.2f and Ident_stg==%i", ident, 1),
                                    Format("Ident==%15.2f and Ident_stg==%i", ident, 2)}) {
      // The filter is off while the expected rows are gathered. Otherwise the loop would see just
      // the rows that the previous text let through.
      t->SetFiltered(false);
      const auto fresh = t->Compile(text);
      std::vector<long> want;
      for (t->First(); !t->Eof(); t->Next())
        if (std::get<bool>(t->Evaluate(fresh))) want.push_back(static_cast<long>(t->RecNo()));
      // The wanted rows came from a separate Compile and a full pass, so they do not depend on how
      // SetFilter reuses an earlier parse. The last round returns to 5.01 after two other values.
      t->SetFilter(text);
      t->SetFiltered(true);
      EXPECT_EQ(Walk(*t), want) << text;
    }
}

TEST_F(ExprTables, ExpressionsEvaluateOnTheCurrentRow) {
  auto t = Open("rows.dbf");
  // Evaluate and Matches read the fields of the row under the cursor, so the position has to be
  // set first. The values expected below are those of row 1.
  t->SetRecNo(1);
  // TN enters at its full width of eight, so \"20\" is followed by six blanks before the date.
  EXPECT_EQ(std::get<std::string>(t->Evaluate("TN+DTOS(DATA_N)")), "20      20200301");
  EXPECT_EQ(std::get<double>(t->Evaluate("MES*10+PROC")), 23.0);
  EXPECT_EQ(std::get<tx::Date>(t->Evaluate("DATA_N+30")), Ymd(2020, 3, 31));
  EXPECT_EQ(std::get<std::string>(t->Evaluate("DTOC(DATA_N)")), "01.03.2020");
  // STR(-1.5,6,2) fills six characters, and 123456 does not fit into three, so it turns into
  // asterisks and is not cut short.
  EXPECT_EQ(std::get<std::string>(t->Evaluate("STR(-1.5,6,2)+STR(123456,3)")), " -1.50***");
  // Between texts, minus joins them and moves the trailing blanks of the left one to the end, so
  // the length stays six.
  EXPECT_EQ(std::get<std::string>(t->Evaluate("'ab  '-'cd'")), "abcd  ");
  // Division by zero gives 0 here, not an error or an infinity.
  EXPECT_EQ(std::get<double>(t->Evaluate("PROC/0")), 0.0);
  EXPECT_TRUE(t->Matches("TYPE='ИСХ' and RECNO()==1"));
  EXPECT_FALSE(t->Matches("DELETED()"));
  // Expressions are usable without a table too.
  auto e = dbf::Expression::Parse("LEFT(TN,1)=='2' .and. MES>0", t->FieldDefs());
  EXPECT_EQ(e.Type(), dbf::ExprType::Logical);
  // The filter splits at its and operators into three terms. The == comparison is exact; TN='2' is
  // not, because = on text also accepts longer values that begin with it.
  auto terms = dbf::Expression::Parse(Format("Ident==%15.2f and Prz==%i and TN='2'", 5.01, 1), t->FieldDefs())
                   .IndexableTerms();
  ASSERT_EQ(terms.size(), 3u);
  EXPECT_TRUE(terms[0].exact);
  EXPECT_FALSE(terms[2].exact);
}

}  // namespace

// Numeric fields are written through XbaseStr: every value must come out as "%*.*f" prints
// it (rounding of halves, negative zero, values too wide for the field).
TEST(StoredNumbers, WrittenAsPrintfWouldPrintThem) {
  struct Case {
    double v;
    int width, decimals;
  };
  // 12345.5 and 12346.5 are exact halves with an odd and an even neighbour below, while 2.675 and
  // 1.005 have no exact double, so their rounding depends on the stored value. 1234567.891 just
  // fills N(10,2), and -1234567.89 needs eleven characters and overflows it.
  const Case cases[] = {
      {0, 10, 2},           {-0.0, 10, 2},         {0.125, 10, 2},        {0.375, 10, 2},      {2.675, 10, 2},
      {1.005, 10, 2},       {-1.005, 10, 2},       {12345.5, 8, 0},       {12346.5, 8, 0},     {-0.004, 6, 2},
      {99999999.995, 12, 2}, {1234567.891, 10, 2}, {-1234567.89, 11, 2},  {-1234567.89, 10, 2}, {1e15, 20, 2},
      {1e300, 255, 18},     {0.1 + 0.2, 19, 17},   {5.0 + 0.01, 10, 2},   {7, 1, 0},           {10, 1, 0},
      {3.14159, 4, 3},      {-3.14159, 6, 3},      {13.0 * 0.13, 15, 2},  {1e-7, 12, 10},      {0.5, 3, 0},
  };
  for (const Case& c : cases) {
    // The longest text is 1e300 with 18 decimals: 301 digits, the point and 18 more make 320
    // characters, so the buffer holds it uncut.
    char want[512];
    int n = std::snprintf(want, sizeof want, "%*.*f", c.width, c.decimals, c.v);
    // snprintf pads up to the width but does not cut at it, so a result longer than the width
    // means the value does not fit. The field then holds asterisks throughout.
    std::string expected = n > c.width ? std::string(c.width, '*') : std::string(want, n);
    EXPECT_EQ(dbf::XbaseStr(c.v, c.width, c.decimals), expected) << c.v << " N(" << c.width << "," << c.decimals << ")";
  }
  // NaN is checked apart from the table because printf would write it as a word that fits into
  // five characters.
  EXPECT_EQ(dbf::XbaseStr(std::nan(""), 5, 1), "*****");
}

// Stored numeric text is read back to the very double from_chars makes of it, sign of zero
// included.
TEST(StoredNumbers, ReadAsFromCharsReadsThem) {
  // Some values have more digits than a double holds exactly, such as 12345678901234567, which
  // lies above 2^53, so the nearest double has to be found.
  const char* texts[] = {"      0.00", "     -0.00", "  12345.67", "-1234567.89", "0.1",        "0.3",
                         "2.675",      "1.005",      "123456789012345", "1234567890123.45", "99999999.995",
                         "12345678901234567", "0.000000000000001", "7",   "   -5",      "00042.50",
                         "        5000.00", "               -1", "                       0.5", "       -12"};
  for (const char* t : texts) {
    std::string_view s = t;
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    // from_chars does not skip leading blanks, so they are removed before it sees the text.
    double want = 0;
    std::from_chars(s.data(), s.data() + s.size(), want);
    const double got = dbf::ParseStoredNumber(t, dbf::FieldType::Numeric);
    EXPECT_EQ(got, want) << t;
    // 0.0 and -0.0 compare equal, so the sign needs a check of its own.
    EXPECT_EQ(std::signbit(got), std::signbit(want)) << t;
  }
}

// Numbers as other tools store them read as what they say (a decimal comma, blanks after the
// sign or between groups of digits), rounded to the field's places as amounts are; text that
// is no number reads as none, and as 0 where only an order or a search needs it.
TEST(StoredNumbers, OtherToolsFormsReadAsTheyAreMeantOrAsNone) {
  // With decimals -1 the value is not rounded: 12.3456 stays as it is. An empty want stands for
  // text that is no number, which differs from a blank field, whose value is 0.
  struct Case {
    const char* text;
    int decimals;
    std::optional<double> want;
  };
  // Halves go up, towards the larger number: 20037.005 gives 20037.01, but -20037.005 gives
  // -20037.00. A comma counts as the decimal mark and not as a separator of thousands, so
  // \"1,234.56\" has two marks and is refused. A sign has to come first, so \"12-\" is refused,
  // and so is a blank right before the decimal point.
  const Case cases[] = {
      {"  +12.5", -1, 12.5},
      {"  12.", -1, 12},
      {"   .5", -1, 0.5},
      {"          ", 2, 0},
      {"                 +3", 0, 3},
      {"15000,50", 2, 15000.5},
      {"  20037,01", 2, 20037.01},
      {"-   500.00", 2, -500},
      {"-    20037.01", 2, -20037.01},
      {"+  7", 0, 7},
      {"20 407.11", 2, 20407.11},
      {"  1 234 567,89", 2, 1234567.89},
      {"20037.005", 2, 20037.01},
      {"-20037.005", 2, -20037.00},
      {"20037.004", 2, 20037.00},
      {"0.125", 2, 0.13},
      {"2.5", 0, 3},
      {"12.3456", -1, 12.3456},
      {"1234567890.12345678", 2, 1234567890.12},
      {"***************", 2, std::nullopt},
      {"*****", 0, std::nullopt},
      {"12-", -1, std::nullopt},
      {"12abc", 2, std::nullopt},
      {"-", 2, std::nullopt},
      {"1.2.3", 2, std::nullopt},
      {"1,234.56", 2, std::nullopt},
      {"5 .5", 2, std::nullopt},
      {"inf", 2, std::nullopt},
  };
  for (const Case& c : cases) {
    // ReadStoredNumber tells unreadable text apart from 0, while ParseStoredNumber turns it into
    // 0. Both are held to the same table so that they cannot drift apart.
    const auto got = dbf::ReadStoredNumber(c.text, dbf::FieldType::Numeric, c.decimals);
    EXPECT_EQ(got, c.want) << c.text << " N(,"  << c.decimals << ")";
    EXPECT_EQ(dbf::ParseStoredNumber(c.text, dbf::FieldType::Numeric, c.decimals), c.want.value_or(0)) << c.text;
  }
}

// A date field reads its day, blanks (or zeros) as the empty date, and a day no calendar has
// as none. 30.12.1899, the "no date" older Windows tools write, is day 0: the empty date.
TEST(StoredDates, AnImpossibleDayReadsAsNone) {
  // Dates are compared as day numbers, with 31.12.1899 as day 1. 29 February is accepted in 2024
  // and refused in 2025. A text that is blank in part, such as \"2024063 \", is not an empty date
  // but none.
  const std::pair<const char*, std::optional<int>> cases[] = {
      {"20240630", tx::Date::YmdOrEmpty(2024, 6, 30).Serial()},
      {"20240229", tx::Date::YmdOrEmpty(2024, 2, 29).Serial()},
      {"        ", 0},
      {"00000000", 0},
      {"18991230", 0},
      {"18991231", 1},
      {"20240631", std::nullopt},
      {"20250229", std::nullopt},
      {"20251301", std::nullopt},
      {"31.12.25", std::nullopt},
      {"2024063 ", std::nullopt},
  };
  for (const auto& [text, want] : cases)
    EXPECT_EQ(dbf::ReadStoredDate(text, dbf::FieldType::Date), want) << text;
}

// Padding is blanks and zero bytes only, however long the run and wherever it starts: a
// letter of windows-1251 ("ё" 0xB8, the non-breaking space 0xA0) or '@' stays.
TEST(StoredText, PaddingIsTrimmedAsByteByByte) {
  // The plain loop is the reference: it takes off one padding byte at a time from the end, so
  // padding in the middle of the text stays.
  auto slow = [](std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
    return s;
  };
  // The length is given because the text contains a zero byte, at which the constructor would
  // otherwise stop. The literal is split because the a would otherwise be read as another hex
  // digit of \\xA0.
  const std::string alphabet = std::string(" \0@\xB8\xA0" "a!", 7);
  // A fixed seed makes each run produce the same texts, so the n printed on a failure identifies
  // the case again.
  std::uint32_t seed = 12345;
  for (int n = 0; n < 20000; ++n) {
    std::string s;
    // Lengths run from 0 to 82, so the empty text is covered as well.
    const int len = n % 83;
    for (int i = 0; i < len; ++i) {
      seed = seed * 1103515245u + 12345u;
      // Mostly padding, so that long runs of it come up.
      const std::uint32_t r = (seed >> 16) % 16;
      // Values 0 to 12 give padding, a blank when odd and a zero byte when even. 13, 14 and 15
      // pick entries 2, 3 and 4 of the alphabet: '@', 0xB8 and 0xA0.
      s += r < 13 ? (r % 2 ? ' ' : '\0') : alphabet[2 + r - 13];
    }
    ASSERT_EQ(dbf::detail::TrimPadding(s), slow(s)) << n;
  }
}

// The span two rows differ in is found as a byte-by-byte look would find it, also where the
// rows differ only in their first or last byte, across an eight-byte step, or not at all.
TEST(StoredText, TheSpanTwoRowsDifferInIsFoundAsByteByByte) {
  // The span is half-open: from is the first differing byte and to is one past the last. For equal
  // rows from runs to the end and the result is (size, size), not (0, 0), and DifferingSpan has to
  // return the same.
  auto slow = [](const std::string& a, const std::string& b) {
    std::size_t from = 0, to = a.size();
    while (from < to && a[from] == b[from]) ++from;
    while (to > from && a[to - 1] == b[to - 1]) --to;
    return std::pair(from, to);
  };
  std::uint32_t seed = 777;
  for (int n = 0; n < 20000; ++n) {
    // Lengths from 0 to 69 cover rows shorter than eight bytes and rows that are no multiple of
    // eight.
    const std::size_t len = static_cast<std::size_t>(n % 70);
    std::string a(len, ' ');
    for (char& c : a) c = static_cast<char>('A' + (seed = seed * 1103515245u + 12345u) % 3);
    std::string b = a;
    // None, one or two changed bytes, anywhere.
    for (int k = (seed >> 20) % 3; k > 0 && len > 0; --k) {
      seed = seed * 1103515245u + 12345u;
      // The letters are A, B or C, and flipping 0x20 changes their case, so one hit does alter the
      // byte. Two hits on the same byte cancel out and leave the rows equal, which the reference
      // handles too. The loop's test for len > 0 keeps the remainder from dividing by zero.
      b[(seed >> 8) % len] ^= 0x20;
    }
    const auto [from, to] = dbf::detail::DifferingSpan(a.data(), b.data(), len);
    ASSERT_EQ(std::pair(from, to), slow(a, b)) << n;
  }
}
