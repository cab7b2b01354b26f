#pragma once
// The Qt application the report output needs (fonts, painting, PDF, the preview).
#include <string>

namespace report::qt {

// Makes sure a Qt application object exists. When the window program already made one,
// it is used as it is. Otherwise (tests, headless runs) a QApplication is created on the
// "offscreen" platform and kept for the rest of the process; a second one is never made.
// Afterwards numbers are formatted in the "C" locale again (Qt switches the process to the
// user's locale, which would turn "%.2f" into "12,50"), and the DejaVu faces the layout
// measures with are registered when the system does not list them. A QCoreApplication
// without a GUI (which cannot draw) makes it throw report::Error.
void EnsureApplication();

}  // namespace report::qt
