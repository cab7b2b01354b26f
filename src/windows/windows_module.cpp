// The module's one entry: the Qt backends as the program's main starts them.
#include "platform/report/qt/preview_window.h"
#include "platform/vcl/qt/qt_backend.h"
#include "windows/windows_entry.h"

namespace {

void Install(int& argc, char** argv, const std::function<void(const std::string&)>& cannotStart) {
  vcl::qt::InstallQtBackend(argc, argv, cannotStart);
}

const windows::Entry kEntry{&vcl::qt::CheckDisplay, &Install, &report::qt::InstallPreviewHandler};

}  // namespace

extern "C" __attribute__((visibility("default"))) const windows::Entry* tx_windows_entry() { return &kEntry; }
