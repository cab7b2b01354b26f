#pragma once
// Upgrade of the service tables of older year folders. SPS_STG.DBF with fewer than 23
// fields, or SPS_LGOT.DBF with fewer than 20, or either with a 3-character TERR_USL, is
// rebuilt in the layout of the program folder's template when the year opens: the old
// file is kept as BAK\sps_stg.dbf (BAK\sps_lgot.dbf), the rows are copied into a copy of
// the template by field name, and that copy replaces the table.
#include <filesystem>

#include "platform/dbf/table.h"

namespace records {

enum class ServiceTable { Periods, Items };

// File name of the table in the year folder ("SPS_STG.DBF", "SPS_LGOT.DBF").
const char* ServiceTableFile(ServiceTable which);

// True when the field list is of an older layout (see above).
bool IsOlderServiceLayout(const std::vector<dbf::FieldDef>& fields, ServiceTable which);

// True when the year folder's table exists (its template is copied in first when it is
// missing) and is of an older layout.
bool ServiceTableNeedsUpgrade(const std::filesystem::path& yearDir, ServiceTable which);

// Converts the year folder's table. `oldTable` and `work` are spare components (closed
// afterwards). Every field the old and the new layout share is copied, except a regional
// coefficient of the oldest layouts (periods of fewer than 18 fields, items of fewer than
// 15), which held no coefficient yet. Items of a layout without IDENT_STG are attached to
// their account's periods by the periods' item counters (in period order, the items in file
// order; items beyond the counters go to the first period), then every period's counter
// says how many items it holds.
// Rows marked deleted are not copied. Throws on a file fault; the table is replaced only
// after the new file is complete.
void UpgradeServiceFile(ServiceTable which, const std::filesystem::path& yearDir,
                        const std::filesystem::path& programDir, dbf::Table& oldTable,
                        dbf::Table& work);

}  // namespace records
