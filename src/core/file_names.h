#pragma once
// Values of the enterprise card (or of a subdivision, a person) that go into the name of a
// file the program writes. A value that would make the name leave its folder ("/", "\",
// "..") or that no one can type or see in a name (a control character, what Windows
// forbids: : * ? " < > |) is refused before anything is written, the field named.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace core {

// What keeps `value` from standing in a file name, in the words of a message ("знак \"/\"",
// "знак с кодом 9", "\"..\""); "" when it can (an empty value can).
std::string FileNameValueFault(std::string_view value);

// The values of the card a file's name is made of, each with the field's caption ("ИНН").
// The first that cannot stand in a file name is said under "Ошибка" with its field and value
// ("Файл не сформирован: поле ... в данных предприятия ...") and false given; true when all can.
bool CardValuesFitFileName(const std::vector<std::pair<std::string, std::string>>& values);

}  // namespace core
