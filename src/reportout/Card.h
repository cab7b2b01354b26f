#pragma once
// The enterprise card (the one row of spr\TUNING.DBF) as the report output reads and
// writes it.
//
// The card belongs to the settings window FrmPrd, whose AdsTun holds it open while a year
// is open; these calls use that component. Before (or without) it they open the file for
// the length of one call, never holding it against the card's own upgrade.
#include <string>

namespace reportout {

// A text field of the card's first row as stored (blank-padded, not trimmed): "NAME",
// "Export" ... (names in any case). An empty text when the card file, its row or the
// field is missing. Repeated calls read the file again only after it changed.
std::string CardField(const std::string& field);

// Stores `folder` as the card's output folder `Export` and posts the row (appending one
// to an empty card). Returns false when there is no card file to write.
bool StoreExportFolder(const std::string& folder);

}  // namespace reportout
