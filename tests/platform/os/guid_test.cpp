#include "platform/os/guid.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace {

TEST(OsGuid, RegistryFormVersion4UpperCaseAndUnique) {
  const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 10000; ++i) {
    std::string g = os::NewGuid();
    ASSERT_TRUE(std::regex_match(g, form)) << g;
    ASSERT_TRUE(seen.insert(g).second) << "repeated " << g;
  }
}

}  // namespace
