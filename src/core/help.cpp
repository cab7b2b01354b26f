#include "core/help.h"

#include <string>

#include "core/program_state.h"
#include "platform/os/error.h"
#include "platform/os/files.h"
#include "platform/vcl/application.h"
#include "platform/vcl/shell.h"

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

void OpenHelpTopic(int topic) {
  // The guide is HTML in the program folder, opened at the topic in the desktop's browser.
  const auto& st = State();
  const std::filesystem::path dir = st.ProgramDir.empty() ? os::CurrentFolder() : st.ProgramDir;
  const std::filesystem::path page = HelpTopicPage(dir, topic);
  if (page.empty()) {
    vcl::MessageBox("Руководство пользователя не найдено: нет файла " + (dir / "help" / "index.html").string(),
                    "Помощь", vcl::MB_OK);
    return;
  }
  const std::string name = page.string();
  try {
    vcl::ShellOpen(name, [name] {
      vcl::MessageBox("Не удалось открыть руководство пользователя: не найден браузер (программа xdg-open "
                      "завершилась с ошибкой). Откройте в браузере файл " + name,
                      "Помощь", vcl::MB_OK | vcl::MB_ICONWARNING);
    });
  } catch (const os::Error&) {
    vcl::MessageBox("Не удалось открыть браузер (нужна программа xdg-open из пакета xdg-utils). "
                    "Руководство пользователя: " + name,
                    "Помощь", vcl::MB_OK);
  }
}

}  // namespace core
