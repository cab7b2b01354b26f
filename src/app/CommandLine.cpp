#include "app/CommandLine.h"

#include <array>
#include <string_view>

namespace app {

namespace {

// Options of the program itself, and how many values follow each.
struct Known {
  std::string_view name;
  int values;
};
constexpr std::array<Known, 3> kOwn = {{{"--version", 0}, {"--write-templates", 1}, {"--scenario", 1}}};

// Qt's own options (QGuiApplication, QApplication and the X11 platform take them, with one
// dash or two); the windows read them, so they are no mistake.
constexpr std::array<Known, 20> kQt = {{{"platform", 1},
                                        {"platformpluginpath", 1},
                                        {"platformtheme", 1},
                                        {"plugin", 1},
                                        {"qwindowgeometry", 1},
                                        {"geometry", 1},
                                        {"qwindowicon", 1},
                                        {"icon", 1},
                                        {"qwindowtitle", 1},
                                        {"title", 1},
                                        {"session", 1},
                                        {"display", 1},
                                        {"name", 1},
                                        {"style", 1},
                                        {"stylesheet", 1},
                                        {"reverse", 0},
                                        {"widgetcount", 0},
                                        {"nograb", 0},
                                        {"dograb", 0},
                                        {"sync", 0}}};

bool IsHelp(std::string_view a) { return a == "--help" || a == "-help" || a == "-h" || a == "-?" || a == "/?"; }

// "-5" is a (wrong) work mode, not an option: the start window takes it as none given.
bool LooksLikeOption(std::string_view a) {
  if (a.size() < 2 || a[0] != '-') return false;
  return !(a[1] >= '0' && a[1] <= '9');
}

// The number of values a known option takes, or -1 when the option is unknown.
int ValuesOf(std::string_view a) {
  for (const Known& k : kOwn)
    if (a == k.name) return k.values;
  std::string_view bare = a.substr(a.starts_with("--") ? 2 : 1);
  if (const auto eq = bare.find('='); eq != std::string_view::npos) {
    // Qt takes "-style=fusion" and "-qmljsdebugger=port:1234" as well.
    const std::string_view name = bare.substr(0, eq);
    return name == "style" || name == "stylesheet" || name == "qmljsdebugger" ? 0 : -1;
  }
  for (const Known& k : kQt)
    if (bare == k.name) return k.values;
  return -1;
}

}  // namespace

CommandLineCheck CheckCommandLine(const std::vector<std::string>& args) {
  CommandLineCheck result;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string_view a = args[i];
    if (IsHelp(a)) return {CommandLineCheck::Action::Help, {}};
    if (a == "--") break;  // what follows is positional, whatever it looks like
    if (!LooksLikeOption(a)) continue;
    const int values = ValuesOf(a);
    if (values < 0) {
      if (result.action == CommandLineCheck::Action::Run) {
        result.action = CommandLineCheck::Action::Unknown;
        result.option = args[i];
      }
      continue;  // a --help further on still wins
    }
    i += static_cast<std::size_t>(values);
  }
  return result;
}

std::string UsageText() {
  return "Использование:\n"
         "  tolmarix [АРГУМЕНТ1 РЕЖИМ КВАРТАЛ ГОД]\n"
         "  tolmarix --scenario ФАЙЛ\n"
         "  tolmarix --write-templates ПАПКА\n"
         "  tolmarix --version\n"
         "  tolmarix --help\n"
         "\n"
         "Без аргументов программа открывает окно выбора отчетного года.\n"
         "\n"
         "Аргументы рабочего режима (их передает программа расчета зарплаты):\n"
         "  АРГУМЕНТ1  не используется (любое слово, например x)\n"
         "  РЕЖИМ      1 или 2 - прием данных квартала (\"Рабочий квартал отчета N\"),\n"
         "             3 - подготовка приложения 1 6-НДФЛ (с 2021 года);\n"
         "             0 или значение вне 0-10 - без рабочего режима\n"
         "  КВАРТАЛ    рабочий квартал отчета (1-4)\n"
         "  ГОД        отчетный год (2014-3000): открывается только он, другой год\n"
         "             выбрать нельзя; без верного года режим и квартал не действуют\n"
         "  Пример: tolmarix x 1 3 2024\n"
         "\n"
         "Ключи:\n"
         "  --scenario ФАЙЛ          выполнить сценарий без окон (из папки программы)\n"
         "  --write-templates ПАПКА  записать в папку пустые таблицы-шаблоны\n"
         "  --version                показать версию программы\n"
         "  --help                   показать эту справку\n"
         "\n"
         "Окнам программы нужен рабочий стол (X11 или Wayland). Ключи Qt (-platform,\n"
         "-display, -style и другие) передаются окнам.\n";
}

std::string UnknownOptionText(const std::string& option) {
  return "tolmarix: неизвестный ключ \"" + option +
         "\".\n"
         "Справка о ключах и аргументах: tolmarix --help\n";
}

namespace {

const char* const kWithoutWindows =
    "Запустите программу в сеансе рабочего стола или выполните сценарий без окон:\n"
    "  tolmarix --scenario ФАЙЛ\n";

}  // namespace

std::string NoDisplayText(const std::string& display) {
  const std::string why =
      display.empty() ? "не заданы DISPLAY и WAYLAND_DISPLAY" : "экран \"" + display + "\" не отвечает";
  return "tolmarix: нет экрана для окон программы (" + why + ").\n" + kWithoutWindows;
}

std::string WindowsFailedText(const std::string& reason) {
  std::string first = reason.substr(0, reason.find('\n'));
  return "tolmarix: окна программы не открываются" + (first.empty() ? std::string() : " (Qt: " + first + ")") +
         ".\n" + kWithoutWindows;
}

std::string WindowsMissingText(const std::string& reason) {
  return "tolmarix: модуль окон программы не загружается (" + reason +
         ").\nПереустановите пакет tolmarix или выполните сценарий без окон:\n  tolmarix --scenario ФАЙЛ\n";
}

}  // namespace app
