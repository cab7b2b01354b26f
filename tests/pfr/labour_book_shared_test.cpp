// The reports' view of the labour book goes through the personal records' file codec.
#include <gtest/gtest.h>

#include "pfr/LabourBook.h"
#include "pfr/Szv_td.h"
#include "support/tempdir.h"

namespace {

using namespace pfr;

TEST(ReportLabourBook, RoundTripsThroughTheSharedFileLayout) {
  testsupport::TempDir dir;
  LabourBook book;
  book.paper = {static_cast<double>(tx::Date::FromYmd(2020, 6, 1)->Serial()), true, false};
  LabourEvent e;
  e.vid = 1;
  e.dn = tx::Date::FromYmd(2021, 2, 3)->Serial();
  e.dolg = "Бухгалтер";
  e.pr = true;
  e.dlit = 7;
  book.events.push_back(e);
  WriteLabourBook(dir / "7.stg", book);
  LabourBook back = ReadLabourBook(dir / "7.stg");
  ASSERT_TRUE(back.readable);
  ASSERT_EQ(back.events.size(), 1u);
  EXPECT_EQ(back.events[0].dolg, "Бухгалтер");
  EXPECT_EQ(back.events[0].Date(), *tx::Date::FromYmd(2021, 2, 3));
  EXPECT_TRUE(back.events[0].pr);
  EXPECT_EQ(back.events[0].dlit, 7);
  EXPECT_TRUE(back.paper.present);
}

// Events of one date are read in the order they happen, whatever order they were typed in:
// a hiring first and a dismissal last (a transfer typed before the hiring of its day was
// reported before it).
TEST(ReportLabourBook, EventsOfOneDateComeHiringFirstAndDismissalLast) {
  testsupport::TempDir dir;
  LabourBook book;
  const double day = tx::Date::FromYmd(2021, 3, 10)->Serial();
  for (auto [vid, dn] : std::initializer_list<std::pair<int, double>>{{5, day}, {2, day}, {1, day}, {1, day - 30}}) {
    LabourEvent e;
    e.vid = vid;
    e.dn = dn;
    book.events.push_back(e);
  }
  WriteLabourBook(dir / "1.stg", book);
  const LabourBook back = ReadLabourBook(dir / "1.stg");
  std::vector<std::pair<int, double>> order;
  for (const LabourEvent& e : back.events) order.push_back({e.vid, e.dn});
  EXPECT_EQ(order, (std::vector<std::pair<int, double>>{{1, day - 30}, {1, day}, {2, day}, {5, day}}));
}

TEST(ReportLabourBook, AFileOfUnknownLayoutIsNeverWrittenOver) {
  testsupport::TempDir dir;
  const std::string foreign = "999 not a labour book at all, but somebody's data";
  testsupport::WriteFileBytes(dir / "5.stg", foreign);
  EXPECT_FALSE(ReadLabourBook(dir / "5.stg").readable);
  EXPECT_EQ(ClearLabourEventMarks(dir / "5.stg"), 0);
  EXPECT_EQ(testsupport::ReadFileBytes(dir / "5.stg"), foreign);
}

}  // namespace
