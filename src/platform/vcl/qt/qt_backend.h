#pragma once
// The Qt 6 Widgets backend of the window layer: real windows for the same forms.
//
//   int main(int argc, char** argv) {
//     if (vcl::qt::CheckDisplay(argc, argv).available) vcl::qt::InstallQtBackend(argc, argv);
//     ...create the forms...
//     return vcl::App().Run();
//   }
//
// Every form becomes a window laid out automatically from its controls in declared order
// (labels beside the edit that follows them, rows of buttons, Top/Bottom/Client-aligned
// panels at their edge, Left/Right-aligned ones beside the client area; a container with
// automatic layout off places its children at their Left/Top/Width/Height). Tab follows
// the same order; a window opens with the focus on its first field. Grids are table views over the table's view, menus a menu
// bar and pop-up menus, message boxes QMessageBox, the splash a small frameless window.
// This header does not include Qt: subsystem code and main() stay free of it.
//
// Under the "offscreen" platform nobody can answer a box or a dialog: message boxes, modal
// dialogs and file dialogs then throw vcl::ScriptFailure instead of waiting for ever.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vcl {
class Form;
}

namespace vcl::qt {

// Whether windows can be opened, asked before InstallQtBackend: Qt ends the whole process
// when its platform cannot connect. The platform is the one a -platform argument or
// QT_QPA_PLATFORM names (a list "a;b" is tried in order; platforms without a server, such
// as offscreen, always do); without one, the X server of DISPLAY (or of a -display
// argument) or else the Wayland socket of WAYLAND_DISPLAY must take a connection.
// `display` names the display that did not answer; empty when none is named at all.
struct DisplayCheck {
  bool available = false;
  std::string display;
};
// An X server that answered keeps the check's connection until InstallQtBackend has made
// Qt's own (ReleaseDisplayProbe), so that the server, whose only client it may be, does not
// reset in between (Xvfb and the servers of remote desktops reset when their last client
// leaves, and Qt's connection would then fail).
DisplayCheck CheckDisplay(int argc, char** argv);
// Closes the connection CheckDisplay kept, if any.
void ReleaseDisplayProbe();

// Creates the QApplication (once; `argc`/`argv` must outlive it, as Qt requires) and
// installs the Qt backend into vcl::App(). Live forms get windows when they next show.
// Widgets cannot outlive main(): Qt's thread storage is gone once exit runs. Before main
// returns (or a test ends), destroy the forms and put a headless backend back
// (App().DestroyForms(); App().UseHeadless();).
// Qt's own texts (file dialogs, the standard buttons, an edit's context menu) are shown in
// Russian from the first start: qtbase_ru.qm is taken from the installed program's
// <prefix>/share/tolmarix/translations, else from Qt's translations folder.
// When Qt's platform still cannot start (it would end the process), `cannotStart` is called
// with what Qt said, and the process ends with exit code 2.
void InstallQtBackend(int& argc, char** argv,
                      const std::function<void(const std::string& reason)>& cannotStart = {});

// Installs the first qtbase_ru.qm of `folders` that loads (a missing or broken file is
// passed over) as the application's translation of Qt's texts, with the few texts of Qt 6
// that catalogue lacks (a folder's kind in the file dialog), and makes Russian the default
// locale of Qt. Returns the file taken, or an empty path when none loaded (Qt then speaks
// English). Needs the QApplication.
std::filesystem::path InstallQtRussianTexts(const std::vector<std::filesystem::path>& folders);

// Builds the window of a form (without running its events), lays it out, and writes a PNG
// picture of it. The form's own visibility is left as it was. Throws std::runtime_error
// when the Qt backend is not installed or the file cannot be written.
void SaveScreenshot(Form& form, const std::filesystem::path& png);

// SaveScreenshot for every live form into `folder`/<form name>.png (the folder is made
// when missing). Returns one line per form that failed ("Name: why"); empty when all went.
std::vector<std::string> ScreenshotAllForms(const std::filesystem::path& folder);

}  // namespace vcl::qt
