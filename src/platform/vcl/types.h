#pragma once
// Plain values shared by the whole window layer: modal results, message-box flags and
// answers, virtual key codes, shift states, colours and fonts.
//
// The numbers are those of the Windows API and the classic window framework, so that the
// program's code reads like its description: a form that sets ModalResult(6) returns 6
// (mrYes), MessageBox(text, caption, MB_YESNO | MB_ICONQUESTION) returns IDYES or IDNO.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace vcl {

// A scripted run cannot go on: a message box or a modal dialog came up with no queued answer,
// a queued answer does not fit, a dialog refused every answer, a control named by a script
// is missing, hidden or disabled, a property value does not convert. The guard around
// commands never turns it into an error box, so it reaches the test or the scenario runner
// with its message.
class ScriptFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// --- modal results -----------------------------------------------------------------------
// Any other number a form or a button sets is passed through ShowModal unchanged.
using ModalResult = int;
inline constexpr ModalResult mrNone = 0;
inline constexpr ModalResult mrOk = 1;
inline constexpr ModalResult mrCancel = 2;
inline constexpr ModalResult mrAbort = 3;
inline constexpr ModalResult mrRetry = 4;
inline constexpr ModalResult mrIgnore = 5;
inline constexpr ModalResult mrYes = 6;
inline constexpr ModalResult mrNo = 7;
inline constexpr ModalResult mrAll = 8;

// --- message boxes ---------------------------------------------------------------------------
// Buttons (low four bits), icons and the default button, combined with |.
inline constexpr int MB_OK = 0x0;
inline constexpr int MB_OKCANCEL = 0x1;
inline constexpr int MB_ABORTRETRYIGNORE = 0x2;
inline constexpr int MB_YESNOCANCEL = 0x3;
inline constexpr int MB_YESNO = 0x4;
inline constexpr int MB_RETRYCANCEL = 0x5;
inline constexpr int MB_ICONERROR = 0x10;
inline constexpr int MB_ICONSTOP = MB_ICONERROR;
inline constexpr int MB_ICONHAND = MB_ICONERROR;
inline constexpr int MB_ICONQUESTION = 0x20;
inline constexpr int MB_ICONWARNING = 0x30;
inline constexpr int MB_ICONEXCLAMATION = MB_ICONWARNING;
inline constexpr int MB_ICONINFORMATION = 0x40;
inline constexpr int MB_ICONASTERISK = MB_ICONINFORMATION;
inline constexpr int MB_DEFBUTTON1 = 0x000;
inline constexpr int MB_DEFBUTTON2 = 0x100;
inline constexpr int MB_DEFBUTTON3 = 0x200;

// Answers of a message box.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// "OK", "Cancel", "Yes", "No", "Abort", "Retry", "Ignore"; "" for anything else.
const char* AnswerName(int id);
// Reverse of AnswerName, case-insensitive; 0 when the text names no answer.
int AnswerFromName(const std::string& name);

// --- keys ----------------------------------------------------------------------------------
// Windows virtual key codes. Letters and digits are their upper-case ASCII codes ('A', '7').
using Word = std::uint16_t;
inline constexpr Word VK_BACK = 0x08;
inline constexpr Word VK_TAB = 0x09;
inline constexpr Word VK_RETURN = 0x0D;
inline constexpr Word VK_ESCAPE = 0x1B;
inline constexpr Word VK_SPACE = 0x20;
inline constexpr Word VK_PRIOR = 0x21;  // Page Up
inline constexpr Word VK_NEXT = 0x22;   // Page Down
inline constexpr Word VK_END = 0x23;
inline constexpr Word VK_HOME = 0x24;
inline constexpr Word VK_LEFT = 0x25;
inline constexpr Word VK_UP = 0x26;
inline constexpr Word VK_RIGHT = 0x27;
inline constexpr Word VK_DOWN = 0x28;
inline constexpr Word VK_INSERT = 0x2D;
inline constexpr Word VK_DELETE = 0x2E;
inline constexpr Word VK_MULTIPLY = 0x6A;  // numeric keypad
inline constexpr Word VK_ADD = 0x6B;       // numeric keypad plus
inline constexpr Word VK_SUBTRACT = 0x6D;  // numeric keypad minus
inline constexpr Word VK_DECIMAL = 0x6E;
inline constexpr Word VK_DIVIDE = 0x6F;
inline constexpr Word VK_F1 = 0x70;
inline constexpr Word VK_F2 = 0x71;
inline constexpr Word VK_F3 = 0x72;
inline constexpr Word VK_F4 = 0x73;
inline constexpr Word VK_F5 = 0x74;
inline constexpr Word VK_F6 = 0x75;
inline constexpr Word VK_F7 = 0x76;
inline constexpr Word VK_F8 = 0x77;
inline constexpr Word VK_F9 = 0x78;
inline constexpr Word VK_F10 = 0x79;
inline constexpr Word VK_F11 = 0x7A;
inline constexpr Word VK_F12 = 0x7B;

// Modifier keys and mouse buttons held during a key or mouse event (bit set).
using ShiftState = unsigned;
inline constexpr ShiftState ssNone = 0;
inline constexpr ShiftState ssShift = 1;
inline constexpr ShiftState ssAlt = 2;
inline constexpr ShiftState ssCtrl = 4;
inline constexpr ShiftState ssLeft = 8;
inline constexpr ShiftState ssRight = 16;
inline constexpr ShiftState ssDouble = 32;

enum class MouseButton { Left, Right, Middle };

// Whether a key pressed on a grid or an edit would type or change what it shows: a letter,
// a digit or other character key, Space, Backspace, Delete, Enter or F2 (without Ctrl or
// Alt). Keys that move, close the window (Esc), ask for help (F1) or run a command do not.
bool KeyTypes(Word key, ShiftState shift);

// A key with its modifiers, as menus hold their shortcuts.
struct ShortCut {
  Word key = 0;
  ShiftState shift = ssNone;
  bool empty() const { return key == 0; }
  friend bool operator==(const ShortCut&, const ShortCut&) = default;
};

// Reads "F7", "Ctrl+A", "Shift+F3", "Ctrl+Alt+Del", "Ins", "Enter", "Esc", "NumPlus",
// "PgDn" ... (case-insensitive). An empty or unknown text gives the empty shortcut.
ShortCut ParseShortCut(const std::string& text);
// "Ctrl+A", "F7", "Ins" ...; "" for the empty shortcut.
std::string ShortCutText(ShortCut sc);

// --- closing a form ------------------------------------------------------------------------
// What OnClose decides: caNone keeps the form open, caHide hides it (the default), caFree
// hides it and destroys it later (only forms created through CreateForm / MakeForm),
// caMinimize is treated as caHide.
enum class CloseAction { caNone, caHide, caFree, caMinimize };

// --- look ------------------------------------------------------------------------------------
// 0x00RRGGBB; clDefault means "the style's own colour".
using Color = std::uint32_t;
inline constexpr Color clDefault = 0xFF000000u;
inline constexpr Color clBlack = 0x000000;
inline constexpr Color clWhite = 0xFFFFFF;
inline constexpr Color clRed = 0xFF0000;
inline constexpr Color clGreen = 0x008000;
inline constexpr Color clNavy = 0x000080;
inline constexpr Color clBlue = 0x0000FF;
inline constexpr Color clGray = 0x808080;
inline constexpr Color clSilver = 0xC0C0C0;
inline constexpr Color clYellow = 0xFFFF00;
inline constexpr Color clMaroon = 0x800000;
constexpr Color RGB(int r, int g, int b) {
  return (static_cast<Color>(r & 0xFF) << 16) | (static_cast<Color>(g & 0xFF) << 8) |
         static_cast<Color>(b & 0xFF);
}
// "#RRGGBB" or "default"; reading accepts the same, "clRed"-style names of the colours
// above, and plain decimal numbers. Unknown text gives clDefault.
std::string ColorText(Color c);
Color ParseColor(const std::string& text);

struct Font {
  std::string name;   // "" = the style's font
  int size = 0;       // points; 0 = the style's size
  bool bold = false;
  bool italic = false;
  Color color = clDefault;
  friend bool operator==(const Font&, const Font&) = default;
};

// Placement of a child inside its container (the Qt backend lays out by it; headless
// ignores it): Top/Bottom bands first, then the declared order, Client takes the rest.
enum class Align { None, Top, Bottom, Left, Right, Client };

enum class Alignment { Left, Right, Center };

}  // namespace vcl
