// An https download never follows a redirect to plain http: a small TLS server on
// 127.0.0.1 with a certificate made for the test answers with redirects.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <functional>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/os/http.h"
#include "support/http_server.h"
#include "support/tempdir.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// One request per connection over TLS, answered by `answer(path)` with a raw reply.
class LocalHttpsServer {
 public:
  using Answer = std::function<std::string(const std::string& path)>;

  explicit LocalHttpsServer(Answer answer) : answer_(std::move(answer)) {
    MakeCertificate();
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 8) != 0)
      throw std::runtime_error("https test server cannot listen");
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Run(); });
  }
  ~LocalHttpsServer() {
    ::shutdown(fd_, SHUT_RDWR);
    thread_.join();
    ::close(fd_);
    SSL_CTX_free(ctx_);
  }

  std::string Url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(port_) + path; }
  // The certificate to trust, as a PEM file.
  std::string CaFile() const { return (dir_.path() / "ca.pem").string(); }
  int Requests() const { return requests_; }

 private:
  void MakeCertificate() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert, name);
    X509V3_CTX v3;
    X509V3_set_ctx_nodb(&v3);
    X509V3_set_ctx(&v3, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &v3, NID_subject_alt_name, "IP:127.0.0.1");
    X509_add_ext(cert, san, -1);
    X509_EXTENSION_free(san);
    X509_EXTENSION* bc = X509V3_EXT_conf_nid(nullptr, &v3, NID_basic_constraints, "critical,CA:TRUE");
    X509_add_ext(cert, bc, -1);
    X509_EXTENSION_free(bc);
    X509_sign(cert, key, EVP_sha256());
    FILE* f = std::fopen(CaFile().c_str(), "w");
    PEM_write_X509(f, cert);
    std::fclose(f);
    ctx_ = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(ctx_, cert);
    SSL_CTX_use_PrivateKey(ctx_, key);
    X509_free(cert);
    EVP_PKEY_free(key);
  }

  void Run() {
    for (;;) {
      int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) return;
      SSL* ssl = SSL_new(ctx_);
      SSL_set_fd(ssl, fd);
      if (SSL_accept(ssl) == 1) {
        std::string request;
        char buf[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
          int n = SSL_read(ssl, buf, sizeof buf);
          if (n <= 0) break;
          request.append(buf, static_cast<std::size_t>(n));
        }
        ++requests_;
        std::size_t start = request.find(' ') + 1;
        std::string path = request.substr(start, request.find(' ', start) - start);
        std::string reply = answer_(path);
        SSL_write(ssl, reply.data(), static_cast<int>(reply.size()));
        SSL_shutdown(ssl);
      }
      SSL_free(ssl);
      ::close(fd);
    }
  }

  Answer answer_;
  testsupport::TempDir dir_;
  SSL_CTX* ctx_ = nullptr;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<int> requests_{0};
  std::thread thread_;
};

std::string Reply(const std::string& status, const std::string& headers, const std::string& body) {
  return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n" + headers + "\r\n" + body;
}

TEST(OsHttps, RedirectsStayOnHttps) {
  testsupport::LocalHttpServer plain([](const std::string&) {
    return testsupport::LocalHttpServer::Reply{"200 OK", "", "PLAIN PACKAGE"};
  });
  const std::string plainUrl = plain.Url("/Program/Tolmarix_upd.exe");
  std::string self;  // the https server's own address, set once it listens
  LocalHttpsServer tls([&](const std::string& path) {
    if (path == "/Program/Tolmarix_upd.exe") return Reply("200 OK", "", "SECURE PACKAGE");
    if (path == "/to-https") return Reply("302 Found", "Location: " + self + "/Program/Tolmarix_upd.exe\r\n", "");
    if (path == "/to-http") return Reply("302 Found", "Location: " + plainUrl + "\r\n", "");
    if (path == "/to-http-upper") return Reply("301 Moved", "Location: HTTP" + plainUrl.substr(4) + "\r\n", "");
    return Reply("404 Not Found", "", "");
  });
  self = tls.Url("");
  os::HttpOptions o;
  o.ca_file = tls.CaFile();

  // The test's own certificate is trusted, and a redirect within https is followed.
  EXPECT_EQ(os::HttpGet(tls.Url("/to-https"), o), "SECURE PACKAGE");

  testsupport::TempDir dir;
  for (const char* path : {"/to-http", "/to-http-upper"}) {
    try {
      os::HttpGetToFile(tls.Url(path), dir / "Tolmarix_upd.exe", o);
      ADD_FAILURE() << path << ": the redirect to http was followed";
    } catch (const os::HttpError& e) {
      EXPECT_EQ(e.failure(), os::HttpFailure::Other) << path;
      EXPECT_THAT(e.what(), HasSubstr("перенаправил защищенный запрос")) << path;
    }
    EXPECT_FALSE(fs::exists(dir / "Tolmarix_upd.exe")) << path;
  }
  EXPECT_TRUE(plain.Requests().empty()) << "the plain server was asked";

  // Without the test's certificate the server is not trusted at all.
  try {
    os::HttpGet(tls.Url("/Program/Tolmarix_upd.exe"));
    ADD_FAILURE() << "an unknown certificate was accepted";
  } catch (const os::HttpError& e) {
    EXPECT_EQ(e.failure(), os::HttpFailure::Other);
  }
}

}  // namespace
