// The Russian words of the system's reasons, and the test the headless runs make of every
// box text: English words are found, what may stay Latin in a Russian text is not.
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/text/messages.h"

namespace {

TEST(Messages, LatinWordsFindEnglishAndLeaveNamesPathsAndQuotedData) {
  struct Case {
    const char* text;
    std::vector<std::string> english;
  };
  const Case cases[] = {
      {"/tmp/x/2024/sps_ls.dbf: the table is damaged: field NOMER is of type N, not C",
       {"the", "table", "is", "damaged", "field", "is", "of", "type", "not"}},
      {"Таблица /tmp/x/2024/sps_ls.dbf повреждена: поле NOMER имеет тип N, а должно быть C", {}},
      {"Выгрузка pf.dbf повреждена: в ней нет поля YEAR", {}},
      {"no field YEAR in ImpTable", {"no", "field", "in"}},
      {"Не удается записать C:\\Tolmarix\\2024\\szv_m.xml: disk full", {"disk", "full"}},
      {"Сформирован файл СЗВ-М в формате XML, архив ZIP, поля TP_NDFL и SUMMA12, тег tag_fam", {}},
      {"Не заполнен ИНН у \"Smith John\" и у «O'Brien Anna»", {}},
      {"Фамилия О'Нил-Ёлкина, адрес user@example.org, сайт https://www.nalog.ru/rn77", {}},
      {"Шаблон report/szv_m.frf не найден; файл 1.frp, список 1.amb", {}},
      {"Pack failed", {"failed"}},
      {"ТН 1 Brown: СНИЛС - не заполнено", {}},
      {"cannot open: permission denied", {"cannot", "open", "permission", "denied"}},
      {"Установите его командой\n    sudo apt install /tmp/x.deb\nи запустите программу снова.", {}},
      {"Установите его командой\nsudo apt install /tmp/x.deb", {"sudo", "apt", "install"}},
      {"не найден браузер (программа xdg-open завершилась с ошибкой), установите пакет xdg-utils", {}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(tx::LatinWords(c.text), c.english) << c.text;
}

TEST(Messages, SystemReasonsAreRussianAndSayWhatToDo) {
  for (int err : {ENOENT, EACCES, EPERM, EROFS, ENOSPC, EIO, EEXIST, ENOTDIR, EISDIR, ENAMETOOLONG, EMFILE, EBUSY,
                  EXDEV, ENOMEM, 12345}) {
    const std::string r = tx::SystemReason(err);
    EXPECT_FALSE(r.empty()) << err;
    EXPECT_TRUE(tx::LatinWords(r).empty()) << r;
  }
  EXPECT_NE(tx::SystemReason(ENOSPC).find("освободите место"), std::string::npos);
  EXPECT_NE(tx::SystemReason(EROFS).find("только для чтения"), std::string::npos);
  EXPECT_EQ(tx::SystemReason(std::error_code(ENOENT, std::generic_category())), tx::SystemReason(ENOENT));
}

}  // namespace
