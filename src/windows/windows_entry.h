#pragma once
// The windows of the program (the Qt backends of the window and report layers) are a module
// of their own, tolmarix-qt.so, loaded only when the program opens windows: a run without
// windows (a scenario, --version, --help) neither loads Qt nor the libraries Qt brings.
//
// main.cpp opens it (dlopen) and takes the Entry from kEntryName:
//   if (!w->checkDisplay(argc, argv).available) ...;
//   w->install(argc, argv, onFailure);
//   w->installPreview();
//
// The module uses the program's own layers (vcl::App(), the report engine) from the program
// itself, which exports them: it holds only the Qt code.
#include <functional>
#include <string>

#include "platform/vcl/qt/qt_backend.h"

namespace windows {

struct Entry {
  vcl::qt::DisplayCheck (*checkDisplay)(int argc, char** argv);
  void (*install)(int& argc, char** argv, const std::function<void(const std::string& reason)>& cannotStart);
  void (*installPreview)();
};

// The file name of the module.
inline constexpr const char* kModuleName = "tolmarix-qt.so";
// The name of the module's one exported function, `const windows::Entry* tx_windows_entry()`.
inline constexpr const char* kEntryName = "tx_windows_entry";

}  // namespace windows
