#include "tax_fixture.h"

#include <algorithm>
#include <regex>

namespace taxtest {

std::vector<fs::path> TaxFixture::FilesMatching(const fs::path& folder, const std::string& pattern) {
  std::vector<fs::path> out;
  if (!fs::is_directory(folder)) return out;
  std::regex re(pattern);
  for (const auto& e : fs::directory_iterator(folder))
    if (std::regex_match(e.path().filename().string(), re)) out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace taxtest
