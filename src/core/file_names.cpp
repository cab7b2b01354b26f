#include "core/file_names.h"

#include <cstring>

#include "platform/text/codepage.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"

namespace core {

std::string FileNameValueFault(std::string_view value) {
  if (value == "." || value == "..") return "\"" + std::string(value) + "\"";
  for (std::size_t pos = 0; pos < value.size();) {
    const std::size_t at = pos;
    const char32_t c = tx::NextCodePoint(value, pos);
    if (tx::IsControlChar(c))
      return tx::Format("знак с кодом %u", static_cast<unsigned>(c));
    if (c < 0x80 && std::strchr("/\\:<>\"|?*", static_cast<char>(c)) != nullptr)
      return "знак \"" + std::string(value.substr(at, pos - at)) + "\"";
  }
  return "";
}

bool CardValuesFitFileName(const std::vector<std::pair<std::string, std::string>>& values) {
  for (const auto& [field, value] : values) {
    const std::string fault = FileNameValueFault(value);
    if (fault.empty()) continue;
    vcl::MessageBox(tx::Format("Файл не сформирован: поле \"%s\" в данных предприятия (\"%s\") входит в имя файла, а в "
                               "имени файла недопустим %s. Исправьте данные предприятия!",
                               field, tx::ControlsAsBlanks(value), fault),
                    "Ошибка", vcl::MB_OK | vcl::MB_ICONERROR);
    return false;
  }
  return true;
}

}  // namespace core
