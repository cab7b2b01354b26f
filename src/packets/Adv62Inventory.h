#pragma once
// The АДВ-6-2 inventory ("Опись сведений, передаваемых страхователем", report years 2010
// to 2013): the packs marked in the packet register for one report period, listed in a
// ФайлПФР 07.00 pack of their own (kind 15) with a subtotal per category and a
// total for the employer, printed from ADV62.DBF (adv62.frf), entered in the register as
// a pack of its type "АДВ6", and the year folder archived.
//
// Original packs (Pr_otm false) must all be of the period of the first marked row;
// correcting packs filed with them may be of any period.
#include <ostream>
#include <string>

#include "platform/dbf/table.h"

namespace packets {

// What the marked rows of the register say about an inventory with pack number
// `packNumber`; `refusal` is empty when it may be written.
struct InventoryPlan {
  int period = -1;      // KVART of the first marked row
  int originals = 0;    // marked rows with Pr_otm false
  int corrections = 0;  // marked rows with Pr_otm true
  std::string refusal;  // the message that stops the command
  bool numberTaken = false;  // the refusal is about the pack number
};
// Walks the register from its first row: an original pack of another period than the
// first marked row refuses ("В опись должны попадать пачки за один период!"), no marked
// row refuses ("Не выделено ни одной пачки!"), and a row holding `packNumber` under another
// period refuses ("Этот номер пачки уже использовался в этом году!").
InventoryPlan PlanInventory(dbf::Table& reg, int packNumber);

// Totals of a section or of a run of one category.
struct InventorySums {
  double str = 0, uStr = 0, nkp = 0, uNkp = 0;
  int count = 0;
  void Add(const InventorySums& o) {
    str += o.str, uStr += o.uStr, nkp += o.nkp, uNkp += o.uNkp, count += o.count;
  }
};

// Writes one section (the original packs, or with `correcting` the correcting ones) of the
// marked rows of `reg`: category by category, in the order of each category's first pack,
// a line per pack in record order and the category's line after its last pack; the
// employer line last. When `print` is given, a row per pack is
// appended to it (ADV62.DBF: the counts, the pack, the period, the year, the short name
// and registration number). Returns the section's totals.
InventorySums WriteInventorySection(std::ostream& out, dbf::Table& reg, bool correcting, int reportYear,
                                    dbf::Table* print, const InventoryPlan& plan, const std::string& shortName,
                                    const std::string& regNumber);

// Position 0..6 of the report dialogs' period list for a period code; -1 for no code of
// the list.
int ListPositionOfPeriodCode(int code);

}  // namespace packets
