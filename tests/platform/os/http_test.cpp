#include "platform/os/http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "platform/os/files.h"
#include "support/tempdir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;
using ::testing::HasSubstr;

const std::string kVersion = "12.16.8.2\r\n";

std::string BigBody() {
  std::string s;
  for (int i = 0; i < 300000; ++i) s += static_cast<char>('A' + (i * 7) % 26);
  return s;
}

// A small HTTP/1.1 server on 127.0.0.1 that answers one request per connection.
class TestServer {
 public:
  TestServer() {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_fd_, 16) != 0)
      throw std::runtime_error("test server cannot listen");
    socklen_t len = sizeof addr;
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Run(); });
  }
  ~TestServer() {
    ::shutdown(listen_fd_, SHUT_RDWR);
    thread_.join();
    ::close(listen_fd_);
    for (int fd : held_) ::close(fd);
  }

  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  std::string LastRequest() {
    std::lock_guard<std::mutex> lock(mu_);
    return last_request_;
  }

 private:
  void Run() {
    for (;;) {
      int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) return;
      std::string request;
      char buf[4096];
      while (request.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        request.append(buf, static_cast<std::size_t>(n));
      }
      {
        std::lock_guard<std::mutex> lock(mu_);
        last_request_ = request;
      }
      std::string path = request.substr(4, request.find(' ', 4) - 4);
      if (path == "/hang") {  // accepted, never answered
        held_.push_back(fd);
        continue;
      }
      if (path == "/stall") {  // starts the body, then falls silent
        Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n0123456789");
        held_.push_back(fd);
        continue;
      }
      if (path == "/Program/ver_pf.new")
        Answer(fd, "200 OK", "", kVersion);
      else if (path == "/Program/Tolmarix_upd.exe")
        Answer(fd, "200 OK", "", BigBody());
      else if (path == "/redirect")
        Answer(fd, "302 Found", "Location: /Program/ver_pf.new\r\n", "");
      else if (path == "/to-file")
        Answer(fd, "302 Found", "Location: file:///etc/hostname\r\n", "");
      else if (path == "/loop")
        Answer(fd, "302 Found", "Location: /loop\r\n", "");
      else if (path == "/broken")
        Answer(fd, "500 Internal Server Error", "", "oops");
      else
        Answer(fd, "404 Not Found", "", "<html>not here</html>");
      ::close(fd);
    }
  }
  static void Send(int fd, const std::string& s) {
    std::size_t off = 0;
    while (off < s.size()) {
      ssize_t n = ::send(fd, s.data() + off, s.size() - off, MSG_NOSIGNAL);
      if (n <= 0) return;
      off += static_cast<std::size_t>(n);
    }
  }
  static void Answer(int fd, const std::string& status, const std::string& headers, const std::string& body) {
    Send(fd, "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) +
                 "\r\nConnection: close\r\n" + headers + "\r\n" + body);
  }

  int listen_fd_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::vector<int> held_;
  std::mutex mu_;
  std::string last_request_;
};

// A port on 127.0.0.1 that nobody listens on.
int ClosedPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

os::HttpOptions IndyLikeOptions() {
  os::HttpOptions o;
  o.headers = {"Accept: text/html, */*", "User-Agent: Mozilla/3.0 (compatible; Indy Library)"};
  return o;
}

TEST(OsHttp, DownloadsAFileWithTheCallersHeaders) {
  TestServer server;
  TempDir dir;
  os::HttpGetToFile(server.Url("/Program/ver_pf.new"), dir / "ver_pf.new", IndyLikeOptions());
  EXPECT_EQ(ReadFileBytes(dir / "ver_pf.new"), kVersion);
  std::string request = server.LastRequest();
  EXPECT_THAT(request, HasSubstr("GET /Program/ver_pf.new HTTP/1.1\r\n"));
  EXPECT_THAT(request, HasSubstr("\r\nAccept: text/html, */*\r\n"));
  EXPECT_THAT(request, HasSubstr("\r\nUser-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"));

  // A larger body replaces an earlier download whole.
  WriteFileBytes(dir / "Tolmarix_upd.exe", "older package");
  os::HttpGetToFile(server.Url("/Program/Tolmarix_upd.exe"), dir / "Tolmarix_upd.exe");
  EXPECT_EQ(ReadFileBytes(dir / "Tolmarix_upd.exe"), BigBody());
  EXPECT_EQ(os::ListFolder(dir.path()).size(), 2u) << "a temporary file was left";
}

TEST(OsHttp, FollowsRedirectsToHttp) {
  TestServer server;
  EXPECT_EQ(os::HttpGet(server.Url("/redirect")), kVersion);
}

TEST(OsHttp, FailuresAreToldApartAndLeaveNoFile) {
  TestServer server;
  struct Case {
    const char* name;
    std::string url;
    os::HttpOptions options;
    os::HttpFailure failure;
    long status;
  };
  os::HttpOptions quick;
  quick.total_timeout = std::chrono::milliseconds(300);
  os::HttpOptions idle;
  idle.idle_timeout = std::chrono::milliseconds(300);
  const Case cases[] = {
      {"missing file", server.Url("/Program/none"), {}, os::HttpFailure::HttpStatus, 404},
      {"server error", server.Url("/broken"), {}, os::HttpFailure::HttpStatus, 500},
      {"refused", "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/Program/ver_pf.new", {},
       os::HttpFailure::ConnectFailed, 0},
      {"unknown host", "http://no-such-host.invalid/Program/ver_pf.new", {}, os::HttpFailure::ConnectFailed, 0},
      {"never answers", server.Url("/hang"), quick, os::HttpFailure::TimedOut, 0},
      {"falls silent", server.Url("/stall"), idle, os::HttpFailure::TimedOut, 0},
      {"redirect to a local file", server.Url("/to-file"), {}, os::HttpFailure::Other, 0},
      {"endless redirects", server.Url("/loop"), {}, os::HttpFailure::Other, 0},
      {"other protocol", "file:///etc/hostname", {}, os::HttpFailure::Other, 0},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteFileBytes(dir / "ver_pf.new", "earlier");
    try {
      os::HttpGetToFile(c.url, dir / "ver_pf.new", c.options);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const os::HttpError& e) {
      EXPECT_EQ(e.failure(), c.failure) << c.name << ": " << e.what();
      EXPECT_EQ(e.status(), c.status) << c.name;
      EXPECT_THAT(e.what(), HasSubstr("cannot download")) << c.name;
    }
    EXPECT_EQ(ReadFileBytes(dir / "ver_pf.new"), "earlier") << c.name;
    EXPECT_EQ(os::ListFolder(dir.path()).size(), 1u) << c.name << ": a temporary file was left";
  }
}

TEST(OsHttp, MemoryDownloadsAreBounded) {
  TestServer server;
  try {
    os::HttpGet(server.Url("/Program/Tolmarix_upd.exe"), {}, 1000);
    FAIL() << "no error";
  } catch (const os::HttpError& e) {
    EXPECT_EQ(e.failure(), os::HttpFailure::Other);
    EXPECT_THAT(e.what(), HasSubstr("longer than 1000 bytes"));
  }
}

TEST(OsHttp, LocalFileProblemsAreNotNetworkFailures) {
  TestServer server;
  TempDir dir;
  try {
    os::HttpGetToFile(server.Url("/Program/ver_pf.new"), dir / "missing" / "ver_pf.new");
    FAIL() << "no error";
  } catch (const os::HttpError& e) {
    FAIL() << "reported as a network failure: " << e.what();
  } catch (const os::Error& e) {
    EXPECT_THAT(e.what(), HasSubstr((dir / "missing" / "ver_pf.new").string()));
  }
}

TEST(OsHttp, MessagesNeverShowPasswords) {
  try {
    os::HttpGet("http://user:secret@127.0.0.1:" + std::to_string(ClosedPort()) + "/x");
    FAIL() << "no error";
  } catch (const os::HttpError& e) {
    EXPECT_THAT(e.what(), ::testing::Not(HasSubstr("secret")));
    EXPECT_THAT(e.what(), HasSubstr("http://127.0.0.1:"));
  }
}

TEST(OsUrlJoin, OneSlashBetween) {
  EXPECT_EQ(os::UrlJoin("https://example.org", "Program/ver_pf.new"), "https://example.org/Program/ver_pf.new");
  EXPECT_EQ(os::UrlJoin("https://example.org/dl/", "/Program/x"), "https://example.org/dl/Program/x");
}

}  // namespace
