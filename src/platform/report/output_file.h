#pragma once
// Private to the report engine: its output files (prepared reports, CSV and PDF exports)
// are written under a temporary name beside the target and then renamed over it, so a
// failed write leaves an earlier file of that name as it was.
#include <filesystem>
#include <string>
#include <string_view>

namespace report {

// The temporary file a writer fills before CommitOutput: `path` + ".tmp".
std::filesystem::path TempOutput(const std::filesystem::path& path);
// Renames the filled temporary file over `path`; when that fails, removes it and throws
// report::Error(failure).
void CommitOutput(const std::filesystem::path& path, const std::string& failure);
// Writes `data` as the whole of `path` through the temporary file; throws
// report::Error(failure) when it cannot.
void WriteOutput(const std::filesystem::path& path, std::string_view data, const std::string& failure);

}  // namespace report
