#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Forms.h"
#include "app/Program.h"
#include "app/ProgramFolder.h"
#include "core/layouts.h"
#include "core/program_state.h"
#include "platform/os/files.h"
#include "platform/os/process.h"
#include "platform/os/threads.h"
#include "platform/report/preview.h"
#include "platform/vcl/application.h"
#include "windows/windows_entry.h"

namespace {

// The window module, beside the program (a build) or in its private library folder (the
// package: /usr/bin/tolmarix, /usr/lib/tolmarix/qt/tolmarix-qt.so). Only these two places are
// looked at: code is loaded from where the program itself lies, never from the folder it is
// started in. Null with the reason when it cannot be loaded.
const windows::Entry* LoadWindows(std::string& error) {
  namespace fs = std::filesystem;
  fs::path bin;
  try {
    bin = os::ExecutablePath().parent_path();
  } catch (const std::exception& e) {
    error = e.what();
    return nullptr;
  }
  for (const fs::path& file : {bin / windows::kModuleName, bin.parent_path() / "lib/tolmarix/qt" / windows::kModuleName}) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) continue;
    void* module = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      const char* why = ::dlerror();
      error = file.string() + ": " + (why != nullptr ? why : "?");
      return nullptr;
    }
    using EntryFn = const windows::Entry* (*)();
    auto entry = reinterpret_cast<EntryFn>(::dlsym(module, windows::kEntryName));
    if (entry == nullptr || entry() == nullptr) {
      error = file.string() + ": " + windows::kEntryName;
      return nullptr;
    }
    return entry();
  }
  error = std::string(windows::kModuleName) + " не найден рядом с программой";
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("tolmarix %s\n", core::kVersion);
    return 0;
  }
  if (argc >= 3 && std::strcmp(argv[1], "--write-templates") == 0) {
    try {
      core::WriteTemplates(argv[2]);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "tolmarix: %s\n", e.what());
      return 1;
    }
    return 0;
  }
  // On a machine other programs keep busy, work is not split over processors that are not
  // free: it would cost more processor time and end no sooner.
  os::FollowSystemLoad();
  // --help, and an option the program does not know, before anything is laid out or opened.
  const app::CommandLineCheck check = app::CheckCommandLine(std::vector<std::string>(argv, argv + argc));
  if (check.action == app::CommandLineCheck::Action::Help) {
    std::fputs(app::UsageText().c_str(), stdout);
    return 0;
  }
  if (check.action == app::CommandLineCheck::Action::Unknown) {
    std::fputs(app::UnknownOptionText(check.option).c_str(), stderr);
    return 2;
  }
  // A scenario named relative to where the program was started is found there, also when
  // the program then moves to its program folder.
  std::string scenarioPath;
  if (argc >= 3 && std::strcmp(argv[1], "--scenario") == 0) {
    std::error_code ec;
    scenarioPath = std::filesystem::absolute(argv[2], ec).string();
    if (!ec) argv[2] = scenarioPath.data();
  }
  // An installed program lays out its program folder (~/Tolmarix at a first start); one
  // without its template works only in a program folder it is started in, and elsewhere
  // says so once and makes nothing (no year folders in whatever folder that was).
  std::string folderError;
  try {
    if (app::PrepareInstalledProgramFolder().empty() && !app::IsProgramFolder(os::CurrentFolder()))
      folderError = app::OutsideProgramFolderText(os::CurrentFolder());
  } catch (const std::exception& e) {
    folderError = "Не удалось подготовить папку программы " + app::DefaultProgramFolder().string() + ": " + e.what();
  }
  // A scenario says it here; the windows say it in a box once they can (a missing display
  // is told first).
  if (!folderError.empty() && !scenarioPath.empty()) {
    std::fprintf(stderr, "tolmarix: %s\n", folderError.c_str());
    return 1;
  }
  if (int rc = vcl::ScenarioMain(argc, argv, app::MakeScenarioHooks()); rc >= 0) return rc;

  std::string windowsError;
  const windows::Entry* windows = LoadWindows(windowsError);
  if (windows == nullptr) {
    std::fputs(app::WindowsMissingText(windowsError).c_str(), stderr);
    return 2;
  }
  // A display that is named but does not answer is told as one that is missing (Qt would
  // abort there).
  if (const vcl::qt::DisplayCheck display = windows->checkDisplay(argc, argv); !display.available) {
    std::fputs(app::NoDisplayText(display.display).c_str(), stderr);
    return 2;
  }
  vcl::App().SetArgs(argc, argv);
  windows->install(argc, argv, [](const std::string& reason) {
    std::fputs(app::WindowsFailedText(reason).c_str(), stderr);
  });
  if (!folderError.empty()) {
    std::fprintf(stderr, "tolmarix: %s\n", folderError.c_str());
    vcl::MessageBox(folderError, "Ошибка", vcl::MB_OK);
    vcl::App().UseHeadless();
    return 1;
  }
  windows->installPreview();
  report::SetErrorHandler([](const std::string& message) { vcl::MessageBox(message, "Ошибка", vcl::MB_OK); });
  CreateStartForms();
  int rc = vcl::App().Run();
  // Windows go before main returns, while Qt can still take them down.
  vcl::App().DestroyForms();
  vcl::App().UseHeadless();
  return rc;
}
