// "Обновить модуль ПФ и НДФЛ" and "Проверка версии" of the start window.
#include "app/Update.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>

#include "app/Period.h"
#include "platform/os/files.h"
#include "platform/os/http.h"
#include "platform/os/process.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "platform/vcl/ini.h"

namespace update {

Settings ReadSettings(const std::filesystem::path& programDir) {
  Settings s;
  vcl::IniFile ini = vcl::IniFile::Load(os::ResolveName(programDir, "Tolmarix.ini"));
  s.server = tx::Trim(ini.Read("Update", "Server").value_or(""));
  s.site = tx::Trim(ini.Read("Update", "Site").value_or(""));
  return s;
}

bool IsTrustedPackageAddress(std::string_view url) {
  std::string u = tx::Lower(tx::Trim(url));
  if (tx::StartsWith(u, "https://")) return u.size() > 8;
  if (!tx::StartsWith(u, "http://")) return false;
  std::string_view rest = std::string_view(u).substr(7);
  // The host ends at the port, the path, a query or the end; a "user@" part is refused.
  std::size_t end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, end);
  if (authority.find('@') != std::string_view::npos) return false;
  std::string_view host = authority;
  if (!host.empty() && host.front() == '[') {
    host = host.substr(0, host.find(']') + 1);
    return host == "[::1]";
  }
  host = host.substr(0, host.find(':'));
  if (host == "localhost") return true;
  if (!tx::StartsWith(host, "127.")) return false;
  // 127.a.b.c with digits only.
  int dots = 0;
  for (char c : host) {
    if (c == '.') ++dots;
    else if (c < '0' || c > '9') return false;
  }
  return dots == 3;
}

namespace {

// SHA-256 (FIPS 180-4).
class Sha256 {
 public:
  void Update(std::string_view data) {
    for (unsigned char c : data) {
      block_[used_++] = c;
      if (used_ == 64) {
        Compress();
        used_ = 0;
      }
      bits_ += 8;
    }
  }
  std::array<std::uint8_t, 32> Finish() {
    std::uint64_t bits = bits_;
    block_[used_++] = 0x80;
    if (used_ > 56) {
      while (used_ < 64) block_[used_++] = 0;
      Compress();
      used_ = 0;
    }
    while (used_ < 56) block_[used_++] = 0;
    for (int i = 7; i >= 0; --i) block_[used_++] = static_cast<std::uint8_t>(bits >> (i * 8));
    Compress();
    std::array<std::uint8_t, 32> out{};
    for (int i = 0; i < 8; ++i)
      for (int j = 0; j < 4; ++j) out[i * 4 + j] = static_cast<std::uint8_t>(h_[i] >> (24 - j * 8));
    return out;
  }

 private:
  static std::uint32_t Rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }
  void Compress() {
    static constexpr std::uint32_t k[64] = {
        0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
        0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
        0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
        0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
        0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
        0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
        0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
        0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
    std::uint32_t w[64];
    for (int i = 0; i < 16; ++i)
      w[i] = std::uint32_t(block_[i * 4]) << 24 | std::uint32_t(block_[i * 4 + 1]) << 16 |
             std::uint32_t(block_[i * 4 + 2]) << 8 | std::uint32_t(block_[i * 4 + 3]);
    for (int i = 16; i < 64; ++i) {
      std::uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
      std::uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint32_t a = h_[0], b = h_[1], c = h_[2], d = h_[3], e = h_[4], f = h_[5], g = h_[6], h = h_[7];
    for (int i = 0; i < 64; ++i) {
      std::uint32_t t1 = h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + k[i] + w[i];
      std::uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
      h = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    h_[0] += a; h_[1] += b; h_[2] += c; h_[3] += d;
    h_[4] += e; h_[5] += f; h_[6] += g; h_[7] += h;
  }

  std::uint32_t h_[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                         0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::uint8_t block_[64] = {};
  std::size_t used_ = 0;
  std::uint64_t bits_ = 0;
};

}  // namespace

std::string Sha256Hex(std::string_view bytes) {
  Sha256 sha;
  sha.Update(bytes);
  static const char* const kHex = "0123456789abcdef";
  std::string out;
  for (std::uint8_t b : sha.Finish()) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

std::optional<std::string> ParseChecksum(std::string_view text) {
  std::string_view t = tx::TrimLeftView(text);
  std::size_t end = t.find_first_of(" \t\r\n");
  std::string word = tx::Lower(t.substr(0, end));
  if (word.size() != 64) return std::nullopt;
  for (char c : word)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
  return word;
}

std::string InstallCommand(const std::filesystem::path& package) {
  std::string p = package.string();
  bool plain = !p.empty();
  for (unsigned char c : p)
    if (!(std::isalnum(c) || c == '/' || c == '.' || c == '_' || c == '-' || c == '+')) plain = false;
  if (!plain) {
    std::string quoted = "'";
    for (char c : p) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    p = quoted + "'";
  }
  return "sudo apt install " + p;
}

std::string FirstLine(std::string_view text) {
  std::string_view line = text.substr(0, text.find_first_of("\r\n"));
  return std::string(line.substr(0, 254));
}

std::string VersionLine(std::string_view ours, std::string_view latest) {
  std::string o = tx::Trim(ours), l = tx::Trim(latest);
  std::string line = "Текущая версия: " + o + " Последняя версия: " + l;
  if (l != o) line += " Обновите программу!";
  return line;
}

}  // namespace update

namespace {

os::HttpOptions UpdateRequestOptions() {
  os::HttpOptions o;
  o.headers = {"Accept: text/html, */*", "User-Agent: Mozilla/3.0 (compatible; Indy Library)"};
  return o;
}

// A failure to reach the server at all (no network, no server), as opposed to an answer
// the server gave.
bool IsConnectionFailure(const os::HttpError& e) {
  return e.failure() == os::HttpFailure::ConnectFailed;
}

const char* const kNoAccess = "Ошибка:\n Программа не может получить доступ к сайту обновлений!";

}  // namespace

void TPeriod::Button5Click() {
  namespace fs = std::filesystem;
  const fs::path folder = os::CurrentFolder();
  const update::Settings settings = update::ReadSettings(folder);
  if (settings.server.empty()) {
    // Nothing was tried: the start window stays for the user to go on working.
    vcl::ShowMessage(kNoAccess);
    return;
  }
  const std::string packageUrl = os::UrlJoin(settings.server, update::kPackagePath);
  if (!update::IsTrustedPackageAddress(packageUrl)) {
    vcl::MessageBox("Обновление загружается только по защищенному адресу (https://…)! Исправьте адрес "
                    "сервера обновлений в Tolmarix.ini.",
                    "Ошибка", vcl::MB_OK);
    return;
  }
  const fs::path package = folder / update::kPackageFile;
  {
    vcl::Splash splash("Подождите!Идет поиск и загрузка обновления программы!");
    std::string published;
    try {
      os::HttpGetToFile(packageUrl, package, UpdateRequestOptions());
      published = os::HttpGet(os::UrlJoin(settings.server, update::kChecksumPath), UpdateRequestOptions(), 4096);
    } catch (const os::HttpError& e) {
      if (!IsConnectionFailure(e)) {
        // Without its published checksum the package is never kept.
        if (os::FileExists(package)) os::DeleteFile(package);
        throw;
      }
      if (os::FileExists(package)) os::DeleteFile(package);
      vcl::ShowMessage(kNoAccess);
      Close();
      return;
    }
    std::optional<std::string> expected = update::ParseChecksum(published);
    if (!expected || *expected != update::Sha256Hex(os::ReadFile(package))) {
      os::DeleteFile(package);
      vcl::MessageBox("Загруженное обновление не совпадает с опубликованной контрольной суммой и "
                      "удалено!",
                      "Ошибка", vcl::MB_OK);
      return;
    }
  }
  // Installing needs the administrator and replaces the program's files: the user runs it,
  // and meanwhile the start window stays.
  vcl::MessageBox("Обновление загружено и проверено: " + package.string() +
                      "\n\nУстановите его командой\n    " + update::InstallCommand(package) +
                      "\nи запустите программу снова.",
                  "Сообщение", vcl::MB_OK);
}

void TPeriod::Button7Click() {
  namespace fs = std::filesystem;
  const fs::path folder = os::CurrentFolder();
  const update::Settings settings = update::ReadSettings(folder);
  vcl::Splash splash("Подождите!Идет обновление данных!");
  if (settings.server.empty()) return;
  const fs::path file = folder / update::kVersionFile;
  try {
    os::HttpGetToFile(os::UrlJoin(settings.server, update::kVersionPath), file, UpdateRequestOptions());
  } catch (const os::HttpError& e) {
    if (IsConnectionFailure(e)) return;
    throw;
  }
  std::string latest = update::FirstLine(os::ReadFile(file));
  os::DeleteFile(file);
  Label4->SetCaption(update::VersionLine(Version, latest));
}
