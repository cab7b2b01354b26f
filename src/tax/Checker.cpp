// "Проверка НДФЛ": the tax office's checking program named in the enterprise card.
#include "tax/Checker.h"

#include "core/account_list.h"
#include "platform/os/files.h"
#include "platform/os/process.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "reportout/Card.h"

namespace tax {

namespace fs = std::filesystem;

bool RunExternalChecker(const std::string& programPath) {
  const std::string text = tx::Trim(programPath);
  bool exists = false;
  try {
    // Only a program file: a folder, a device or nothing at all is not started.
    exists = !text.empty() && os::FileExists(text);
  } catch (const os::Error&) {
    exists = false;
  }
  if (!exists) {
    // The path as typed, in quotes: it is the user's own.
    vcl::MessageBox("Программа проверки не найдена: «" + text + "»!\nУкажите ее в карточке предприятия.",
                    "Предупреждение", vcl::MB_OK | vcl::MB_ICONWARNING);
    return false;
  }
  // Started directly with its own folder as the working folder, never through a shell,
  // and waited for.
  const fs::path program = fs::absolute(fs::path(text));
  os::ProcessOptions options;
  options.working_folder = program.parent_path();
  vcl::Splash splash("Проверка");
  os::RunAndWait(program, {}, options);
  return true;
}

}  // namespace tax
