// Every box a headless run of the program shows in a test is held to the rule that a user
// reads Russian: a box whose text or caption holds English words (tx::LatinWords: paths,
// file, field and form names and quoted data may stay Latin) fails the test that showed it.
// Linked into every test program that drives the window layer.
#include <gtest/gtest.h>

#include "platform/vcl/headless.h"

namespace {

const bool kInstalled = [] {
  vcl::HeadlessBackend::SetLanguageCheck([](const vcl::BoxRecord& box, const std::vector<std::string>& words) {
    std::string list;
    for (const auto& w : words) list += (list.empty() ? "" : ", ") + w;
    ADD_FAILURE() << "a box in English (" << list << "): [" << box.caption << "] " << box.text;
  });
  return true;
}();

}  // namespace
