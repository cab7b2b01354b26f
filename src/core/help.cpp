#include "core/help.h"

#include <string>

#include "platform/os/files.h"

namespace core {

std::filesystem::path HelpTopicPage(const std::filesystem::path& programDir, int topic) {
  std::filesystem::path folder = os::ResolveName(programDir, "help");
  if (!os::FolderExists(folder)) return {};
  for (std::string name : {"topic" + std::to_string(topic) + ".html", std::string("index.html")}) {
    std::filesystem::path page = os::ResolveName(folder, name);
    if (os::FileExists(page)) return page;
  }
  return {};
}

}  // namespace core
