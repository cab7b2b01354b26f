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

TEST(ReportLabourBook, AFileOfUnknownLayoutIsNeverWrittenOver) {
  testsupport::TempDir dir;
  const std::string foreign = "999 not a labour book at all, but somebody's data";
  testsupport::WriteFileBytes(dir / "5.stg", foreign);
  EXPECT_FALSE(ReadLabourBook(dir / "5.stg").readable);
  EXPECT_EQ(ClearLabourEventMarks(dir / "5.stg"), 0);
  EXPECT_EQ(testsupport::ReadFileBytes(dir / "5.stg"), foreign);
}

}  // namespace
