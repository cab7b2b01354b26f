// Whether a window system answers, asked before Qt starts: Qt ends the whole process
// (abort) when its platform cannot connect, with a note that reinstalling may help.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/vcl/qt/qt_backend.h"

#ifdef TX_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace vcl::qt {

namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// The value of a Qt option ("-platform NAME", also with two dashes) on the command line.
std::string OptionValue(int argc, char** argv, std::string_view option) {
  for (int i = 1; i + 1 < argc; ++i) {
    std::string_view a = argv[i] ? argv[i] : "";
    if (a.starts_with("--")) a.remove_prefix(1);
    if (a.size() == option.size() + 1 && a[0] == '-' && a.substr(1) == option) return argv[i + 1];
  }
  return {};
}

#ifdef TX_HAVE_XCB
// The connection of the last probe that was answered, held until Qt has its own: an X server
// resets when its last client leaves (Xvfb, the servers of remote and virtual desktops), and
// a probe that left before Qt came would let the server reset under Qt's connection.
xcb_connection_t* g_probe = nullptr;
#endif

// True when the X server `display` (empty: DISPLAY) takes a connection, authorisation
// included.
bool XServerAnswers(const std::string& display) {
#ifdef TX_HAVE_XCB
  xcb_connection_t* c = xcb_connect(display.empty() ? nullptr : display.c_str(), nullptr);
  const bool ok = c && xcb_connection_has_error(c) == 0;
  if (ok) {
    ReleaseDisplayProbe();
    g_probe = c;
  } else if (c) {
    xcb_disconnect(c);
  }
  return ok;
#else
  (void)display;
  return true;  // built without libxcb: Qt finds out
#endif
}

// The socket path of a Wayland display name, as the Wayland client library makes it.
std::string WaylandSocket(std::string name) {
  if (name.empty()) name = "wayland-0";
  if (name[0] == '/') return name;
  const std::string runtime = Env("XDG_RUNTIME_DIR");
  return runtime.empty() ? std::string() : runtime + "/" + name;
}

bool WaylandAnswers(const std::string& name) {
  const std::string path = WaylandSocket(name);
  sockaddr_un addr{};
  if (path.empty() || path.size() >= sizeof(addr.sun_path)) return false;
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

DisplayCheck CheckDisplay(int argc, char** argv) {
  std::string platform = OptionValue(argc, argv, "platform");
  if (platform.empty()) platform = Env("QT_QPA_PLATFORM");
  std::string xDisplay = OptionValue(argc, argv, "display");
  if (xDisplay.empty()) xDisplay = Env("DISPLAY");
  const std::string wayland = Env("WAYLAND_DISPLAY");

  if (!platform.empty()) {
    // A list ("wayland;xcb") is tried in order: one platform that answers is enough.
    std::string named;
    std::size_t start = 0;
    while (start <= platform.size()) {
      std::size_t end = platform.find(';', start);
      if (end == std::string::npos) end = platform.size();
      std::string name = platform.substr(start, end - start);
      name = name.substr(0, name.find(':'));  // "offscreen:configfile=..."
      start = end + 1;
      if (name.empty()) continue;
      if (name == "xcb") {
        if (!xDisplay.empty() && XServerAnswers(xDisplay)) return {true, {}};
        if (named.empty()) named = xDisplay;
      } else if (name.starts_with("wayland")) {
        if (WaylandAnswers(wayland)) return {true, {}};
        if (named.empty()) named = wayland.empty() ? "wayland-0" : wayland;
      } else {
        return {true, {}};  // offscreen, vnc, eglfs ...: nothing to ask beforehand
      }
    }
    return {false, named};
  }
  if (!xDisplay.empty() && XServerAnswers(xDisplay)) return {true, {}};
  if (!wayland.empty() && WaylandAnswers(wayland)) return {true, {}};
  return {false, !xDisplay.empty() ? xDisplay : wayland};
}

void ReleaseDisplayProbe() {
#ifdef TX_HAVE_XCB
  if (g_probe != nullptr) xcb_disconnect(g_probe);
  g_probe = nullptr;
#endif
}

bool DisplayAvailable() {
  for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* s = std::getenv(v);
    if (s && *s) return true;
  }
  return false;
}

}  // namespace vcl::qt
