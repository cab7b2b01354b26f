#include "platform/report/output_file.h"

#include <fstream>

#include "platform/report/value.h"

namespace report {

std::filesystem::path TempOutput(const std::filesystem::path& path) {
  std::filesystem::path tmp = path;
  tmp += ".tmp";
  return tmp;
}

void CommitOutput(const std::filesystem::path& path, const std::string& failure) {
  const std::filesystem::path tmp = TempOutput(path);
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    std::filesystem::remove(tmp, ec);
    throw Error(failure);
  }
}

void WriteOutput(const std::filesystem::path& path, std::string_view data, const std::string& failure) {
  const std::filesystem::path tmp = TempOutput(path);
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) throw Error(failure);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    out.flush();
    if (!out) {
      out.close();
      std::error_code ec;
      std::filesystem::remove(tmp, ec);
      throw Error(failure);
    }
  }
  CommitOutput(path, failure);
}

}  // namespace report
