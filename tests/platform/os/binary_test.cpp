/*
 * Checks fixed-layout binary records by writing values through BinaryWriter and comparing its
 * bytes, or reading them back through BinaryReader. The bytes carry no types or lengths, so reads
 * must repeat the order and slot widths of the writes. Each successful read moves the reader's
 * position on, while a failed one must leave it in place.
 */
#include "platform/os/binary.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/os/error.h"

namespace {

using ::testing::HasSubstr;

TEST(OsBinary, NumbersAreLittleEndian) {
  os::BinaryWriter w;
  w.Int16(-2);
  w.Int32(0x01020304);
  w.Int32(-1);
  w.Double(1.0);
  // The length 2 + 4 + 4 + 8 = 18 is spelled out because the literal holds zero bytes and would
  // otherwise end at the first of them.
  EXPECT_EQ(w.Data(), std::string("\xFE\xFF"
                                  "\x04\x03\x02\x01"
                                  "\xFF\xFF\xFF\xFF"
                                  "\x00\x00\x00\x00\x00\x00\xF0\x3F",
                                  18));

  os::BinaryReader r(w.Data());
  EXPECT_EQ(r.Int16(), -2);
  EXPECT_EQ(r.Int32(), 0x01020304);
  EXPECT_EQ(r.Int32(), -1);
  EXPECT_EQ(r.Double(), 1.0);
  EXPECT_TRUE(r.AtEnd());
}

TEST(OsBinary, DatesAsDayNumbersSurviveExactly) {
  os::BinaryWriter w;
  w.Double(45383.0);  // 01.04.2024 as a day number
  w.Double(-0.5);
  os::BinaryReader r(w.Data());
  EXPECT_EQ(r.Double(), 45383.0);
  EXPECT_EQ(r.Double(), -0.5);
}

TEST(OsBinary, TextSlotsAreCutZeroEndedWindows1251) {
  struct Case {
    const char* text;
    std::size_t slot;
    std::string bytes;
  } cases[] = {
      {"Иванов", 21, std::string("\xC8\xE2\xE0\xED\xEE\xE2", 6) + std::string(15, '\0')},
      {"Иванов", 5, std::string("\xC8\xE2\xE0\xED\0", 5)},  // cut to slot - 1
      {"", 3, std::string(3, '\0')},
      {"ab", 1, std::string(1, '\0')},
  };
  for (const Case& c : cases) {
    os::BinaryWriter w;
    w.Text(c.text, c.slot);
    EXPECT_EQ(w.Data(), c.bytes) << c.text << " in " << c.slot;
  }
  os::BinaryWriter w;
  // Even empty text needs one byte for its closing zero, so a slot of 0 is refused.
  EXPECT_THROW(w.Text("x", 0), os::Error);
}

TEST(OsBinary, TextSlotReadStopsAtZeroAndTrimsRight) {
  // Garbage after the zero byte is what old files carry in their slots.
  std::string slot = std::string("\xCF\xF0\xE8\xEA\xE0\xE7  \0garbage", 16);
  // No zero byte here: the read must stop at the slot's width of 5, then trim the two spaces.
  std::string unended = "abc  ";
  os::BinaryReader r(slot + unended);
  EXPECT_EQ(r.Text(16), "Приказ");
  EXPECT_EQ(r.Text(5), "abc");
}

TEST(OsBinary, Utf8SlotsNeverSplitACharacter) {
  os::BinaryWriter w;
  // The third letter would need bytes 5 and 6, but the sixth is kept for the zero, so it is
  // dropped whole and two zeros fill the slot.
  w.Text("ЖЖЖ", 6, tx::CodePage::Utf8);  // room for 5 bytes: two letters fit
  EXPECT_EQ(w.Data(), "ЖЖ" + std::string(2, '\0'));
  os::BinaryReader r(w.Data());
  EXPECT_EQ(r.Text(6, tx::CodePage::Utf8), "ЖЖ");
}

TEST(OsBinary, ReadingPastTheEndThrowsAndKeepsPosition) {
  std::string data("\x01\x00\x00", 3);
  os::BinaryReader r(data, "sps_sost.amb");
  try {
    r.Int32();
    FAIL() << "short read succeeded";
  } catch (const os::Error& e) {
    EXPECT_THAT(e.what(), HasSubstr("sps_sost.amb"));
    EXPECT_THAT(e.what(), HasSubstr("смещении 0"));
  }
  EXPECT_EQ(r.Position(), 0u);
  // Succeeds only because the failed Int32 consumed nothing; it leaves one byte, too few for
  // Skip(2).
  EXPECT_EQ(r.Int16(), 1);
  EXPECT_THROW(r.Skip(2), os::Error);
  EXPECT_THROW(r.Seek(4), os::Error);
  // The size itself, 3, is a valid position and means the end; 4 is not.
  r.Seek(3);
  EXPECT_TRUE(r.AtEnd());
}

}  // namespace
