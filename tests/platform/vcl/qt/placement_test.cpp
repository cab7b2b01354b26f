// The arithmetic of window places: a window's frame (title bar included) is kept on the
// screen's available area, a window without a place is centred over the one it is opened
// from, and a window larger than the area keeps its title bar in sight.
#include <gtest/gtest.h>

#include <QMargins>
#include <QRect>

#include "platform/vcl/qt/qt_internal.h"

namespace {

using vcl::qt::CentredOver;
using vcl::qt::InsideOfArea;
using vcl::qt::KeepOnArea;

// A laptop screen with a panel of 32 pixels at the bottom, and the frame a common window
// manager draws: a title bar of 20, borders of 1 and a bottom edge of 5.
const QRect kArea(0, 0, 1366, 736);
const QMargins kFrame(1, 20, 1, 5);

TEST(WindowPlaces, AFrameIsKeptWhollyOnTheArea) {
  struct Case {
    const char* what;
    QPoint asked;
    QSize inside;
    QPoint want;
  };
  const Case cases[] = {
      {"on the screen already", {181, 0}, {1002, 711}, {181, 0}},
      {"title bar above the screen", {181, -20}, {1002, 600}, {181, 0}},
      {"far off to the left and up", {-5000, -5000}, {640, 420}, {0, 0}},
      {"off to the right", {1300, 100}, {640, 420}, {1366 - 642, 100}},
      {"below the panel", {100, 700}, {640, 420}, {100, 736 - 445}},
      {"the bottom edge exactly on the panel", {100, 736 - 445}, {640, 420}, {100, 736 - 445}},
      {"wider than the screen: the left edge shows", {300, 10}, {1500, 300}, {0, 10}},
      {"taller than the screen: the title bar shows", {10, 300}, {300, 900}, {10, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(KeepOnArea(kArea, kFrame, c.asked, c.inside), c.want);
  }
  // An area that does not start at 0 (a second screen, a panel at the top).
  EXPECT_EQ(KeepOnArea(QRect(1366, 28, 1920, 1052), kFrame, QPoint(0, 0), QSize(640, 420)), QPoint(1366, 28));
}

TEST(WindowPlaces, AWindowWithoutAPlaceIsCentredOverItsOwner) {
  // The main window's frame, and the form opened from it.
  const QRect owner(82, 71, 1202, 625);
  const QPoint at = CentredOver(kArea, kFrame, owner, QSize(958, 600));
  EXPECT_EQ(QRect(at, QSize(960, 625)).center(), owner.center());
  // Centred over the owner would put its title bar above the screen: it goes down to it.
  EXPECT_EQ(CentredOver(kArea, kFrame, owner, QSize(1002, 711)), QPoint(181, 0));
  // No owner: the screen's middle.
  const QPoint alone = CentredOver(kArea, kFrame, QRect(), QSize(400, 300));
  EXPECT_EQ(QRect(alone, QSize(402, 325)).center(), kArea.center());
  // An owner near the screen's corner: the window stays on the screen.
  EXPECT_EQ(CentredOver(kArea, kFrame, QRect(1200, 600, 150, 100), QSize(640, 420)), QPoint(1366 - 642, 736 - 445));
}

TEST(WindowPlaces, TheLargestInsideLeavesRoomForTheFrame) {
  EXPECT_EQ(InsideOfArea(kArea, kFrame), QSize(1364, 711));
  EXPECT_EQ(InsideOfArea(QRect(0, 0, 10, 10), QMargins(8, 32, 8, 8)), QSize(1, 1));
}

}  // namespace
