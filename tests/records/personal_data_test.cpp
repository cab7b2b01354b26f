// The insurance-number check and the address text, without windows.
#include <gtest/gtest.h>

#include "records/PersonalData.h"

namespace {

using records::AddressParts;

TEST(InsuranceNumber, ControlNumberByThePublishedRule) {
  struct Case {
    const char* stored;
    bool valid;
  };
  const Case cases[] = {
      {"123-456-789 64", true},   // S = 165, 165 mod 101 = 64
      {"123-456-789 65", false},
      {"112-233-445 95", true},   // S = 95
      {"112-233-445 96", false},
      {"", true},                 // empty: no number to control
      {"              ", true},
      {"001-001-998 00", true},   // up to 001-001-998 the control digits are not checked
      {"001-001-998 77", true},
      {"001-001-999 00", false},  // the first controlled number: its control is 65
      {"001-001-999 65", true},
      {"000-000-001 55", true},
      {"123-456-789  5", false},  // the control digits read as 5
  };
  for (const Case& c : cases) EXPECT_EQ(records::InsuranceNumberValid(c.stored), c.valid) << c.stored;
}

TEST(InsuranceNumber, RemainderOfOneHundredCountsAsZero) {
  // 9*9 + 8*2 + 3*1 = 100.
  EXPECT_EQ(records::InsuranceControlNumber("920-000-100 00"), 0);
  EXPECT_TRUE(records::InsuranceNumberValid("920-000-100 00"));
  EXPECT_FALSE(records::InsuranceNumberValid("920-000-100 01"));
  // 9*9 + 8*2 + 4*1 = 101.
  EXPECT_EQ(records::InsuranceControlNumber("920-001-000 00"), 0);
  // 9*9 + 8*9 + 7*6 + 6*1 = 201, which leaves 100.
  EXPECT_EQ(records::InsuranceControlNumber("996-100-000 00"), 0);
  EXPECT_EQ(records::InsuranceStoredControl("996-100-000 00"), 0);
  EXPECT_EQ(records::InsuranceStoredControl("996-100-000  7"), 7);
  EXPECT_EQ(records::InsuranceStoredControl("996-100-000 7x"), 7);
  EXPECT_EQ(records::InsuranceStoredControl("996-100-000"), 0);
}

TEST(Address, SplitsByTheStoredRules) {
  struct Case {
    const char* text;
    AddressParts parts;
    const char* lost;
  };
  const Case cases[] = {
      {"643,МОСКВА Г,,,,ТВЕРСКАЯ УЛ,7,2,15",
       {"643", "МОСКВА Г", "", "", "", "ТВЕРСКАЯ УЛ", "7", "2", "15"}, ""},
      {"", {}, ""},
      // Three parts and two commas: the third has no comma after it and is not taken.
      {"643,A,B", {"643", "A", "", "", "", "", "", "", ""}, "B"},
      // An older text begins with the region: the country stays empty.
      {"ТАТАРСТАН РЕСП,,КАЗАНЬ Г,,ЛЕНИНА УЛ,1,,12",
       {"", "ТАТАРСТАН РЕСП", "", "КАЗАНЬ Г", "", "ЛЕНИНА УЛ", "1", "", "12"}, ""},
      // The flat keeps five characters.
      {"643,,,,,,1,,123456", {"643", "", "", "", "", "", "1", "", "12345"}, "6"},
      // Parts are taken as they stand.
      {"643, А ,,,,,,,", {"643", " А ", "", "", "", "", "", "", ""}, ""},
  };
  for (const Case& c : cases) {
    auto s = records::SplitAddress(c.text);
    EXPECT_EQ(s.parts, c.parts) << c.text;
    EXPECT_EQ(s.lost, c.lost) << c.text;
  }
}

TEST(Address, JoinTrimsPartsAndAlwaysWritesEightCommas) {
  EXPECT_EQ(records::JoinAddress(AddressParts{}), ",,,,,,,,");
  AddressParts p = {"643", " СВЕРДЛОВСКАЯ ОБЛ ", "", "ЕКАТЕРИНБУРГ Г", "", "МИРА УЛ", "19", "", "3 "};
  std::string joined = records::JoinAddress(p);
  EXPECT_EQ(joined, "643,СВЕРДЛОВСКАЯ ОБЛ,,ЕКАТЕРИНБУРГ Г,,МИРА УЛ,19,,3");
  // Round trip: the joined text splits back to the trimmed parts with nothing lost.
  auto back = records::SplitAddress(joined);
  EXPECT_TRUE(back.lost.empty());
  EXPECT_EQ(records::JoinAddress(back.parts), joined);
  // A comma typed into a part shifts the later parts on the next split.
  p[6] = "19,А";
  auto shifted = records::SplitAddress(records::JoinAddress(p));
  EXPECT_EQ(shifted.parts[6], "19");
  EXPECT_EQ(shifted.parts[7], "А");
}

}  // namespace
