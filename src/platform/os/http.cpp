#include "platform/os/http.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <chrono>
#include <memory>
#include <type_traits>

#include "platform/os/files.h"
#include "platform/os/internal.h"

namespace os {

namespace {

// libcurl, with the TLS and directory libraries it brings, is loaded at the first download
// rather than with the program: most runs download nothing, and loaded they hold a few
// megabytes and lengthen every start.
struct CurlApi {
  CURLcode (*global_init)(long);
  CURL* (*easy_init)();
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
  CURLcode (*easy_perform)(CURL*);
  void (*easy_cleanup)(CURL*);
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
  const char* (*easy_strerror)(CURLcode);
  curl_slist* (*slist_append)(curl_slist*, const char*);
  void (*slist_free_all)(curl_slist*);
};

constexpr const char* kCurlLibrary = "libcurl.so.4";

// The loaded library, or null when it cannot be had.
const CurlApi* Curl() {
  static const CurlApi* api = [] () -> const CurlApi* {
    void* lib = ::dlopen(kCurlLibrary, RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) return nullptr;
    static CurlApi a;
    auto take = [&](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::dlsym(lib, name));
      return fn != nullptr;
    };
    const bool all = take(a.global_init, "curl_global_init") && take(a.easy_init, "curl_easy_init") &&
                     take(a.easy_setopt, "curl_easy_setopt") && take(a.easy_perform, "curl_easy_perform") &&
                     take(a.easy_cleanup, "curl_easy_cleanup") && take(a.easy_getinfo, "curl_easy_getinfo") &&
                     take(a.easy_strerror, "curl_easy_strerror") && take(a.slist_append, "curl_slist_append") &&
                     take(a.slist_free_all, "curl_slist_free_all");
    if (!all || a.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
    return &a;
  }();
  return api;
}

// The address as it may appear in a message: without user name and password.
std::string ShownUrl(const std::string& url) {
  std::size_t scheme = url.find("://");
  if (scheme == std::string::npos) return url;
  std::size_t host = scheme + 3;
  std::size_t end = url.find_first_of("/?#", host);
  std::size_t at = url.rfind('@', end == std::string::npos ? url.size() : end);
  if (at == std::string::npos || at < host) return url;
  return url.substr(0, host) + url.substr(at + 1);
}

bool IsHttps(std::string_view url) {
  if (url.size() < 8) return false;
  std::string scheme(url.substr(0, 8));
  for (char& ch : scheme) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
  return scheme == "https://";
}

struct Sink {
  int fd = -1;                    // file target, or
  std::string* memory = nullptr;  // memory target
  std::size_t max_bytes = 0;
  int file_error = 0;
  bool too_large = false;
  // Idle watch: libcurl's own low-speed check averages over several seconds, so a server
  // that sent a little and fell silent would be waited for much longer than asked.
  std::chrono::milliseconds idle_timeout{0};
  std::chrono::steady_clock::time_point last_progress = std::chrono::steady_clock::now();
  curl_off_t last_bytes = -1;
  bool idle_expired = false;
};

int OnProgress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow) {
  Sink* sink = static_cast<Sink*>(user);
  auto now = std::chrono::steady_clock::now();
  curl_off_t bytes = dlnow + ulnow;
  if (bytes != sink->last_bytes) {
    sink->last_bytes = bytes;
    sink->last_progress = now;
    return 0;
  }
  if (sink->idle_timeout.count() > 0 && now - sink->last_progress >= sink->idle_timeout) {
    sink->idle_expired = true;
    return 1;
  }
  return 0;
}

std::size_t OnData(char* ptr, std::size_t size, std::size_t nmemb, void* user) {
  Sink* sink = static_cast<Sink*>(user);
  std::size_t n = size * nmemb;
  if (sink->memory != nullptr) {
    if (sink->memory->size() + n > sink->max_bytes) {
      sink->too_large = true;
      return 0;
    }
    sink->memory->append(ptr, n);
    return n;
  }
  if ((sink->file_error = detail::WriteAll(sink->fd, std::string_view(ptr, n))) != 0) return 0;
  return n;
}

struct CurlDeleter {
  void operator()(CURL* c) const { Curl()->easy_cleanup(c); }
};
struct ListDeleter {
  void operator()(curl_slist* l) const { Curl()->slist_free_all(l); }
};

void Perform(const std::string& url, const HttpOptions& o, Sink& sink, const std::filesystem::path* target) {
  const CurlApi* api = Curl();
  if (api == nullptr)
    throw HttpError(HttpFailure::Other, 0,
                    "Не удается загрузить " + ShownUrl(url) + ": не найдена библиотека загрузки " + kCurlLibrary +
                        "; установите пакет «libcurl4».");
  std::unique_ptr<CURL, CurlDeleter> curl(api->easy_init());
  if (!curl) throw HttpError(HttpFailure::Other, 0, "Не удается загрузить " + ShownUrl(url) + ": не запускается библиотека загрузки.");
  CURL* c = curl.get();

  std::unique_ptr<curl_slist, ListDeleter> headers;
  for (const std::string& h : o.headers) {
    curl_slist* next = api->slist_append(headers.get(), h.c_str());
    if (next == nullptr) throw HttpError(HttpFailure::Other, 0, "Не удается загрузить " + ShownUrl(url) + ": недостаточно памяти.");
    headers.release();
    headers.reset(next);
  }

  char errbuf[CURL_ERROR_SIZE] = {0};
  // What was asked over https must not arrive in the clear: its redirects stay on https.
  const bool secure = IsHttps(url);
  api->easy_setopt(c, CURLOPT_URL, url.c_str());
  api->easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  api->easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
  if (!o.ca_file.empty()) api->easy_setopt(c, CURLOPT_CAINFO, o.ca_file.c_str());
  api->easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  api->easy_setopt(c, CURLOPT_MAXREDIRS, static_cast<long>(o.max_redirects));
  api->easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  api->easy_setopt(c, CURLOPT_FAILONERROR, 1L);
  api->easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(o.connect_timeout.count()));
  api->easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(o.total_timeout.count()));
  sink.idle_timeout = o.idle_timeout;
  sink.last_progress = std::chrono::steady_clock::now();
  api->easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  api->easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
  api->easy_setopt(c, CURLOPT_XFERINFODATA, &sink);
  api->easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  api->easy_setopt(c, CURLOPT_WRITEFUNCTION, OnData);
  api->easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  api->easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);

  CURLcode rc = api->easy_perform(c);
  if (rc == CURLE_OK) return;

  std::string prefix = "Не удается загрузить " + ShownUrl(url) + ": ";
  // The library's own words stay in quotes for whoever looks into the fault.
  std::string reason = std::string("сообщение библиотеки: «") + (errbuf[0] != '\0' ? errbuf : api->easy_strerror(rc)) + "»";
  switch (rc) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
      throw HttpError(HttpFailure::ConnectFailed, 0, prefix + "нет связи с сервером; проверьте подключение к интернету (" + reason + ").");
    case CURLE_ABORTED_BY_CALLBACK:
      if (!sink.idle_expired) throw HttpError(HttpFailure::Other, 0, prefix + "загрузка прервана (" + reason + ").");
      reason = "за " + std::to_string(o.idle_timeout.count()) + " мс не пришло ни одного байта";
      [[fallthrough]];
    case CURLE_OPERATION_TIMEDOUT: {
      curl_off_t connected = 0;
      api->easy_getinfo(c, CURLINFO_CONNECT_TIME_T, &connected);
      throw HttpError(connected > 0 ? HttpFailure::TimedOut : HttpFailure::ConnectFailed, 0,
                      prefix + "истекло время ожидания; повторите позже (" + reason + ").");
    }
    case CURLE_HTTP_RETURNED_ERROR: {
      long status = 0;
      api->easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
      throw HttpError(HttpFailure::HttpStatus, status,
                      prefix + "сервер ответил кодом " + std::to_string(status) + ".");
    }
    case CURLE_UNSUPPORTED_PROTOCOL: {
      long redirects = 0;
      api->easy_getinfo(c, CURLINFO_REDIRECT_COUNT, &redirects);
      if (secure && redirects > 0)
        throw HttpError(HttpFailure::Other, 0, prefix + "сервер перенаправил защищенный запрос на незащищенный адрес (" + reason + ").");
      throw HttpError(HttpFailure::Other, 0, prefix + reason + ".");
    }
    case CURLE_WRITE_ERROR:
      if (sink.file_error != 0 && target != nullptr) detail::FailErrno("Не удается записать файл", *target, sink.file_error);
      if (sink.too_large)
        throw HttpError(HttpFailure::Other, 0,
                        prefix + "ответ сервера длиннее " + std::to_string(sink.max_bytes) + " байт.");
      [[fallthrough]];
    default:
      throw HttpError(HttpFailure::Other, 0, prefix + reason + ".");
  }
}

}  // namespace

void HttpGetToFile(const std::string& url, const std::filesystem::path& target, const HttpOptions& options) {
  if (FolderExists(target)) detail::FailErrno("Не удается загрузить файл в", target, EISDIR);
  detail::TempFile tmp;
  if (int err = detail::CreateTempBeside(target, tmp); err != 0) detail::FailErrno("Не удается записать файл", target, err);
  Sink sink;
  sink.fd = tmp.fd;
  try {
    Perform(url, options, sink, &target);
  } catch (...) {
    detail::DiscardTemp(tmp.fd, tmp.path);
    throw;
  }
  detail::CommitTemp(tmp.fd, tmp.path, target);
}

std::string HttpGet(const std::string& url, const HttpOptions& options, std::size_t max_bytes) {
  std::string body;
  Sink sink;
  sink.memory = &body;
  sink.max_bytes = max_bytes;
  Perform(url, options, sink, nullptr);
  return body;
}

std::string UrlJoin(std::string_view base, std::string_view path) {
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  std::string out(base);
  out += '/';
  out += path;
  return out;
}

}  // namespace os
