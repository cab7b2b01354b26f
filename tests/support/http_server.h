#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests: one request per connection, answered on a
// thread of its own by a handler the test gives. It stops (and drops held connections) when
// destroyed.
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <thread>
#include <vector>

namespace testsupport {

class LocalHttpServer {
 public:
  // The answer to one request. With `hold` the connection is kept open unanswered after
  // `raw` (if any) is sent, for tests of timeouts; otherwise the server sends the status
  // line, Content-Length, "Connection: close", `headers` (whole lines with CR LF) and `body`.
  struct Reply {
    // {status, headers, body}: a whole answer.
    Reply(std::string status = "200 OK", std::string headers = {}, std::string body = {})
        : status(std::move(status)), headers(std::move(headers)), body(std::move(body)) {}
    // A held connection after `raw`.
    static Reply Hold(std::string raw = {}) {
      Reply r;
      r.hold = true;
      r.raw = std::move(raw);
      return r;
    }
    std::string status = "200 OK";
    std::string headers;
    std::string body;
    bool hold = false;
    std::string raw;
  };
  // Called with the request path (the text between "GET " and the next blank).
  using Handler = std::function<Reply(const std::string& path)>;

  // Listens on a free port; throws std::runtime_error when it cannot.
  explicit LocalHttpServer(Handler handler);
  ~LocalHttpServer();
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  // "http://127.0.0.1:<port>" followed by `path`.
  std::string Url(const std::string& path) const;
  // The head of every request received so far, in order of arrival.
  std::vector<std::string> Requests();

  // A port on 127.0.0.1 that nobody listens on.
  static int ClosedPort();

 private:
  void Run();

  Handler handler_;
  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::vector<int> held_;
  std::mutex mu_;
  std::vector<std::string> requests_;
};

}  // namespace testsupport
