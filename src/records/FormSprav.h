#pragma once
// One grid dialog with two uses: the address classifier (regions, districts, towns,
// settlements and streets of spr\K1REG..K5STR, offered narrowed to what the personnel
// card's edits already hold) and a generic code picker over any small table with NAME and
// TIP through NalSprav.
//
// Code picker protocol of a caller: close NalSprav, set the caption of FormSprav and the
// table name of NalSprav, open NalSprav (NalSpravBeforeOpen sets the folder: the year's copy
// in spr\<year> when there is one, else spr), point SpravSource at it, ShowModal; on mrOk
// read the field TIP of NalSprav's current row; close NalSprav. PickCode does all of it.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/appform.h"
#include "platform/vcl/data.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/grid.h"

namespace records {
// The personnel card's controls of one address that a picked level is written into.
struct AddressControls {
  std::array<vcl::Edit*, 9> edits{};  // the nine parts of the address, country first
  vcl::Label* regionCode = nullptr;   // region code shown beside the registration address
  vcl::DBEdit* index = nullptr;       // the postal index of the address
};
}  // namespace records

class TFormSprav : public core::AppForm {
 public:
  TFormSprav();

  dbf::Table* RegTable;       // K1REG.DBF, tag tag_reg1
  dbf::Table* RaiTable;       // K2RAI.DBF, tag tag_rai2
  dbf::Table* TownTable;      // K3TOW.DBF, tag tag_tow3
  dbf::Table* NasPunktTable;  // K4NAS.DBF, tag tag_nas4
  dbf::Table* StreetTable;    // K5STR.DBF, tag tag_str4
  dbf::Table* NalSprav;       // the code table of a picker caller
  vcl::DataSource* SpravSource;
  vcl::DBGrid* DBGridEh1;

  // Which classifier levels are in use (their file was present at creation).
  std::uint8_t HasRegions = 0;
  std::uint8_t HasDistricts = 0;
  std::uint8_t HasTowns = 0;
  std::uint8_t HasSettlements = 0;
  std::uint8_t HasStreets = 0;

  void FormCreate();
  void NalSpravBeforeOpen();
  void DBGridEh1KeyDown(vcl::Word& key, vcl::ShiftState shift);
  void DBGridEh1KeyPress(char32_t& key);
  void DBGridEh1DblClick();

  // The card's controls of an address (0 registration, 1 residence); the personnel card
  // hands this over when it is made. Without it there is nothing to pick into.
  std::function<records::AddressControls(int address)> CardAddress;

  // Offers the classifier level (1 region ... 5 street of the registration address, 11 ...
  // 15 of the residence address) narrowed to the card's upper edits and writes "NAME TIP"
  // of the chosen row into the card's edit of that level; a region also sets the card's
  // region code, a street may replace the postal index after "Заменить индекс?".
  // Returns 0 when the level is not in use (nothing shown), else 1.
  int PickAddressLevel(int level);
  // Filter of the level's table from the card's edits of the same address (levels 2..5,
  // 12..15); "" when the region is not found (the whole level is offered).
  std::string BuildAddressLevelFilter(int level);

  // The code picker by the protocol above over `fileName` of spr\<year> when the reporting
  // year has its own copy there, else of spr: the chosen row's TIP (trimmed) on OK; nothing
  // otherwise. A missing or empty table is said ("Предупреждение", naming the list, the file
  // and its folder) and no window is shown. NalSprav is closed again afterwards, also when
  // the dialog fails.
  // Typing in the picker's grid looks the code up (its TIP column, see
  // vcl::DBGrid::SetSearchField); typing in the classifier does what DBGridEh1KeyPress says.
  std::optional<std::string> PickCode(const std::string& caption, const std::string& fileName);
};

namespace records {
// Whether `code` (blanks around aside) is a TIP of the code list `fileName` that PickCode
// would offer for the reporting year; nullopt when that list is missing, empty or cannot
// be read, so that there is nothing to hold a typed code against.
std::optional<bool> CodeListHas(const std::string& fileName, const std::string& code);
}  // namespace records

extern TFormSprav* FormSprav;
