// The display check before Qt starts, against a real X server that resets when its last
// client leaves (Xvfb as xvfb-run starts it): the check's connection stays until Qt has its
// own, so the check never leaves the server without a client and Qt never meets a server
// in the middle of its reset.
//
// A server reset deletes the properties of the root window; a mark put there by a client
// that has left since tells whether the server reset.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/vcl/qt/qt_backend.h"

namespace {

const char kMark[] = "TX_DISPLAY_PROBE_MARK";

// An Xvfb on a display number of its own choosing (-displayfd), with the default reset.
class Xvfb {
 public:
  Xvfb() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~Xvfb() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

bool XvfbInstalled() { return std::system("command -v Xvfb >/dev/null 2>&1") == 0; }

xcb_atom_t MarkAtom(xcb_connection_t* c) {
  xcb_intern_atom_reply_t* r =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(kMark), kMark), nullptr);
  const xcb_atom_t atom = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  std::free(r);
  return atom;
}

xcb_window_t Root(xcb_connection_t* c) { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }

// A client that puts the mark on the root window and stays until it is destroyed.
struct Client {
  explicit Client(const std::string& display) : c(xcb_connect(display.c_str(), nullptr)) {}
  ~Client() { xcb_disconnect(c); }
  bool ok() const { return xcb_connection_has_error(c) == 0; }
  void PutMark() {
    const char value[] = "held";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, Root(c), MarkAtom(c), XCB_ATOM_STRING, 8, 4, value);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // the server has it
  }
  xcb_connection_t* c;
};

// The mark as a new client finds it; nullopt when no client can connect.
std::optional<bool> MarkThere(const std::string& display) {
  Client probe(display);
  if (!probe.ok()) return std::nullopt;
  xcb_get_property_reply_t* r = xcb_get_property_reply(
      probe.c, xcb_get_property(probe.c, 0, Root(probe.c), MarkAtom(probe.c), XCB_ATOM_STRING, 0, 16), nullptr);
  const bool there = r && xcb_get_property_value_length(r) == 4;
  std::free(r);
  return there;
}

TEST(DisplayProbe, TheCheckKeepsTheServerFromResettingUntilQtHasItsConnection) {
  if (!XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup --tests installs it)";
  Xvfb server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  std::string display = server.display();
  // The platform named as the program is given it (ctest's QT_QPA_PLATFORM is offscreen).
  std::vector<char*> argv = {const_cast<char*>("tolmarix"), const_cast<char*>("-platform"), const_cast<char*>("xcb"),
                             const_cast<char*>("-display"), display.data(), nullptr};

  {
    Client first(server.display());
    ASSERT_TRUE(first.ok());
    first.PutMark();
    const vcl::qt::DisplayCheck check = vcl::qt::CheckDisplay(5, argv.data());
    EXPECT_TRUE(check.available);
  }  // the client that put the mark leaves: only the check's connection is left
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(MarkThere(server.display()), std::optional<bool>(true)) << "the server reset after the display check";

  // Once released (Qt holds its own connection then), the server is the server's again: a
  // last client leaving resets it, which shows that the mark tells a reset.
  vcl::qt::ReleaseDisplayProbe();
  bool reset = false;
  for (int i = 0; i < 50 && !reset; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    reset = MarkThere(server.display()) == std::optional<bool>(false);
  }
  EXPECT_TRUE(reset) << "the mark survived the server's reset: the test cannot see a reset";
}

}  // namespace
