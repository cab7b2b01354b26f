#pragma once
// The input of a fuzz run as a file in a folder of this process; the folder is removed when
// the fuzzer exits, so runs leave nothing in the temporary folder.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace fuzzinput {

// tx-fuzz-<name>-<pid> in the temporary folder, made at the first call.
inline const std::filesystem::path& Folder(const char* name) {
  struct Scratch {
    std::filesystem::path dir;
    explicit Scratch(const char* n)
        : dir(std::filesystem::temp_directory_path() / ("tx-fuzz-" + std::string(n) + "-" + std::to_string(getpid()))) {
      std::filesystem::create_directories(dir);
    }
    ~Scratch() {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
  };
  static const Scratch scratch(name);
  return scratch.dir;
}

// False when the file cannot be written (the run then tests nothing).
inline bool Write(const std::filesystem::path& file, const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return false;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  return true;
}

}  // namespace fuzzinput
