#pragma once
// The printed description of a pack: the one row of DESCR.DBF in the report folder (the
// employer, its registration number, the pack number, the count of documents of the pack's
// kind and, for the contribution forms, the totals and the category), printed with
// descr7.frf (types 0-9), dsc2010.frf (10) or dsc2011.frf (11). Fields a type does not
// write are left blank.
#include "platform/dbf/table.h"

namespace core { class AccountList; }

namespace packets {

// Description types (`DescriptionType`), a numbering of their own.
enum DescriptionTypeCode {
  kDescrQuestionnaire = 0,  // АДВ-1: ANK
  kDescrOldInfo = 1,        // СЗВ-1 / СЗВ-3: CZV1, SUM, SUM2
  kDescrExchange = 2,       // АДВ-2: OBM
  kDescrDuplicate = 3,      // АДВ-3: DUB
  kDescrSummary = 4,        // АДВ-10: SVD
  kDescrDeath = 5,          // SMRT (no command)
  kDescrSzv41 = 6,          // CZV4, STR, NKP whole, codes
  kDescrSzv42 = 7,          // as 6, Count = documents / 9 rounded up
  kDescrOldService = 8,     // СЗВ-К: KONV
  kDescrVoluntary = 9,      // ДСВ-1: DOBR
  kDescrQuarterly = 10,     // 2010-2016 quarterly packs
  kDescrSzv63 = 11,         // СЗВ-6-3
};

// Count of a СЗВ-4-2 description: documents / 9 rounded up (0 -> 0, 9 -> 1, 10 -> 2).
int SzvCountOfNine(int documents);

// Opens DESCR.DBF of the report folder in main.IndsTable (no filter, no index) and puts
// its first row in edit state with every field blank, appending one to an empty table. The
// caller fills the row and posts it; the table stays open. Throws dbf::Error when the file cannot be opened.
dbf::Table& OpenPackDescriptionRow(core::AccountList& main);

// Writes the description of the pack just finished into the first row of DESCR.DBF (one
// is appended to an empty table), leaves main.IndsTable open on it and shows the template.
// The document count is DocumentCounter. Returns 1.
int FillPackDescription(core::AccountList& main, int type);

}  // namespace packets
