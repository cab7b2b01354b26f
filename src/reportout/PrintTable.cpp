#include "reportout/PrintTable.h"

#include "core/tables.h"
#include "platform/dbf/table.h"

namespace reportout {

void ClosePrintTable(dbf::Table& t) {
  if (t.Active()) core::ZapTable(t);
  t.Close();
  t.SetIndexName("");
}

}  // namespace reportout
