#include "platform/text/xml_escape.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using tx::XmlEscape;
using tx::XmlEscapeMode;

TEST(XmlEscape, TextAndAttributeValues) {
  struct Case {
    std::string in, text, attribute;
  };
  const Case cases[] = {
      {"Ёлкина-О'Нил", "Ёлкина-О'Нил", "Ёлкина-О'Нил"},
      {"ООО \"Рога & копыта\"", "ООО \"Рога &amp; копыта\"", "ООО &quot;Рога &amp; копыта&quot;"},
      {"a<b>c", "a&lt;b&gt;c", "a&lt;b&gt;c"},
      {"&amp;", "&amp;amp;", "&amp;amp;"},
      // A control character cannot stand in the file, not even as a reference; a tab, a
      // line break, DEL and the controls above U+007F are blanks as well, one a character.
      {"Иванов\x01\x1f", "Иванов  ", "Иванов  "},
      {"строка\r\nвторая", "строка  вторая", "строка  вторая"},
      {"a\tb", "a b", "a b"},
      {"a\x07" "b", "a b", "a b"},
      {"a\x7f" "\xc2\x85" "\xc2\x9f" "b", "a   b", "a   b"},
      {std::string("x\0y", 3), "x y", "x y"},
      // A space other than the blank is a blank too: the office's records have the blank.
      {"ЖАН\u00a0ПОЛЬ", "ЖАН ПОЛЬ", "ЖАН ПОЛЬ"},
      {"a\u2007b\u202fc\u2009d\u3000e", "a b c d e", "a b c d e"},
      // Characters beside them stay: ё, "А" (D0 90 holds 0x90), the zero-width space.
      {"б\u0451\u0410\u200b", "б\u0451\u0410\u200b", "б\u0451\u0410\u200b"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(XmlEscape(c.in), c.text) << c.in;
    EXPECT_EQ(XmlEscape(c.in, XmlEscapeMode::Attribute), c.attribute) << c.in;
  }
}

// The program has one escaping routine: no other source of the program writes the entity
// references itself, so two writers can never treat a value differently again.
TEST(XmlEscape, NoOtherEscaperInTheProgram) {
  std::vector<std::string> found;
  for (const auto& e : fs::recursive_directory_iterator(fs::path(TX_SOURCE_DIR) / "src")) {
    if (!e.is_regular_file()) continue;
    const std::string ext = e.path().extension().string();
    if (ext != ".cpp" && ext != ".h") continue;
    if (e.path().filename() == "xml_escape.cpp") continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string text = bytes.str();
    if (text.find("\"&amp;\"") != std::string::npos || text.find("\"&lt;\"") != std::string::npos)
      found.push_back(fs::relative(e.path(), TX_SOURCE_DIR).string());
  }
  EXPECT_TRUE(found.empty()) << "escapers of their own: " << ::testing::PrintToString(found);
}

}  // namespace
