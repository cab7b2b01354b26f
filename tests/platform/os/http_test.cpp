#include "platform/os/http.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/os/files.h"
#include "support/http_server.h"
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

using Reply = testsupport::LocalHttpServer::Reply;

// The answers of the test server: the version file, a large package, redirects, errors and
// two ways of falling silent.
Reply Answer(const std::string& path) {
  if (path == "/hang") return Reply::Hold();  // accepted, never answered
  if (path == "/stall")                        // starts the body, then falls silent
    return Reply::Hold("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n0123456789");
  if (path == "/Program/ver_pf.new") return {"200 OK", "", kVersion};
  if (path == "/Program/Tolmarix_upd.exe") return {"200 OK", "", BigBody()};
  if (path == "/redirect") return {"302 Found", "Location: /Program/ver_pf.new\r\n", ""};
  if (path == "/to-file") return {"302 Found", "Location: file:///etc/hostname\r\n", ""};
  if (path == "/loop") return {"302 Found", "Location: /loop\r\n", ""};
  if (path == "/broken") return {"500 Internal Server Error", "", "oops"};
  return {"404 Not Found", "", "<html>not here</html>"};
}

class TestServer : public testsupport::LocalHttpServer {
 public:
  TestServer() : LocalHttpServer(Answer) {}
  std::string LastRequest() {
    auto all = Requests();
    return all.empty() ? std::string() : all.back();
  }
};

int ClosedPort() { return testsupport::LocalHttpServer::ClosedPort(); }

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
      EXPECT_THAT(e.what(), HasSubstr("Не удается загрузить")) << c.name;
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
    EXPECT_THAT(e.what(), HasSubstr("длиннее 1000 байт"));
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
