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
#include "platform/vcl/application.h"
#include "platform/report/preview.h"
#include "platform/report/qt/preview_window.h"
#include "platform/vcl/qt/qt_backend.h"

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
  // An installed program lays out its program folder (~/Tolmarix at a first start).
  std::string folderError;
  try {
    app::PrepareInstalledProgramFolder();
  } catch (const std::exception& e) {
    folderError = e.what();
    std::fprintf(stderr, "tolmarix: the program folder cannot be laid out: %s\n", e.what());
    if (!scenarioPath.empty()) return 1;
  }
  if (int rc = vcl::ScenarioMain(argc, argv, app::MakeScenarioHooks()); rc >= 0) return rc;

  // A display that is named but does not answer is told as one that is missing (Qt would
  // abort there).
  if (const vcl::qt::DisplayCheck display = vcl::qt::CheckDisplay(argc, argv); !display.available) {
    std::fputs(app::NoDisplayText(display.display).c_str(), stderr);
    return 2;
  }
  vcl::App().SetArgs(argc, argv);
  vcl::qt::InstallQtBackend(argc, argv, [](const std::string& reason) {
    std::fputs(app::WindowsFailedText(reason).c_str(), stderr);
  });
  if (!folderError.empty()) {
    vcl::MessageBox("Не удалось подготовить папку программы " + app::DefaultProgramFolder().string() + ": " +
                        folderError,
                    "Ошибка", vcl::MB_OK);
    vcl::App().UseHeadless();
    return 1;
  }
  report::qt::InstallPreviewHandler();
  report::SetErrorHandler([](const std::string& message) { vcl::MessageBox(message, "Ошибка", vcl::MB_OK); });
  CreateStartForms();
  int rc = vcl::App().Run();
  // Windows go before main returns, while Qt can still take them down.
  vcl::App().DestroyForms();
  vcl::App().UseHeadless();
  return rc;
}
