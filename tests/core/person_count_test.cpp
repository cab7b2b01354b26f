// Long work shows how far it is: every writer of persons' blocks counts the persons it
// begins under the command's wait panel, a walk that knows its total keeps showing it, and
// a step from another thread shows nothing.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>

#include "core/statutory_check.h"
#include "platform/vcl/application.h"
#include "platform/vcl/headless.h"

namespace {

const char* const kWait = "Подождите!Идет обработка Лицевых счетов!";

std::string Shown(const vcl::HeadlessBackend::ProgressRecord& p) {
  return p.splash + " " + std::to_string(p.done) + "/" + std::to_string(p.total);
}

TEST(PersonCount, EachPersonBegunIsCountedUnderTheWaitPanel) {
  auto& h = vcl::App().UseHeadless();
  core::PersonMarks marks;
  std::ostringstream out;
  {
    vcl::Splash wait(kWait);
    marks.Begin(out, "      1", "ИВАНОВ", 0.01);
    ASSERT_EQ(h.Progress().size(), 1u);
    EXPECT_EQ(Shown(h.Progress()[0]), std::string(kWait) + " 1/0");
  }
  {
    // A walk over ten persons writes them: the panel keeps the walk's count.
    vcl::Splash wait(kWait);
    vcl::ShowProgress(1, 10);
    vcl::ShowProgress(10, 10);  // the last step always shows
    marks.Begin(out, "      2", "ПЕТРОВ", 0.02);
    ASSERT_EQ(h.Progress().size(), 4u);
    EXPECT_EQ(Shown(h.Progress()[1]), std::string(kWait) + " 1/10");
    EXPECT_EQ(Shown(h.Progress()[2]), std::string(kWait) + " 10/10");
    EXPECT_EQ(Shown(h.Progress()[3]), std::string(kWait) + " 10/10");
  }
  {
    vcl::Splash next("Подождите!Идет создание архива!");
    std::thread([&] { vcl::ShowProgress(1, 1); }).join();
    EXPECT_EQ(h.Progress().size(), 4u) << "a step of another thread reached the windows";
    marks.Begin(out, "      3", "СИДОРОВ", 0.03);
    ASSERT_EQ(h.Progress().size(), 5u);
    EXPECT_EQ(Shown(h.Progress()[4]), "Подождите!Идет создание архива! 3/0");
  }
}

}  // namespace
