#pragma once
// Entering a pack into the packet register from its ФайлПФР 07.00 pack file: the inventory
// of contributions (ВХОДЯЩАЯ_ОПИСЬ_ПО_СТРАХОВЫМ_ВЗНОСАМ) or of payments and contributions
// (ВХОДЯЩАЯ_ОПИСЬ_ПО_СУММАМ_ВЫПЛАТ_И_ПО_СТРАХОВЫМ_ВЗНОСАМ) at the head of the file is read,
// shown for checking in "Импорт пачки", and a register row appended.
//
// The file comes from outside: it is read by the os layer's XML reader (no DTD, no
// entities, size limited), and every value is checked before it is used. The file name it
// names goes into the register and later names a folder of saved print forms, so it must
// be one plain file name.
#include <optional>
#include <string>

#include "platform/os/xml.h"
#include "platform/text/date.h"

namespace packets {

struct IncomingPack {
  std::string fileName;      // ИмяФайла
  std::string packNumberText;  // НомерПачки/Основной as written
  int packNumber = 0;
  int count = 0;             // СоставДокументов/НаличиеДокументов/Количество
  tx::Date created;          // ДатаСоставления
  std::string infoType;      // ТипСведений
  double str = 0, uStr = 0, nkp = 0, uNkp = 0;  // not read for "ОТМЕНЯЮЩАЯ"
  std::string category;      // КодКатегории
  int year = 0;              // ОтчетныйПериод/Год
  int quarter = 0;           // ОтчетныйПериод/Квартал
  int periodCode = 0;        // from the year and the quarter
};

// The period code of an inventory's year and quarter: up to 2010 the quarter values 1, 2,
// 0, 3, 4 give 2, 4, 0, 7, 8 (half-years, year, quarters III and IV); after 2010 the
// quarters 1 to 4 give 5 to 8. Nothing for another quarter.
std::optional<int> PeriodCodeOfInventory(int year, int quarter);

// Reads the inventory of a pack file. Nothing when the root's third child holds neither
// inventory, or a value the register needs is missing or malformed (the file name not a
// plain name of at most 100 characters, a number, date or amount that does not read, a
// quarter without a period code).
std::optional<IncomingPack> ReadIncomingPack(const os::XmlDocument& doc);

}  // namespace packets
