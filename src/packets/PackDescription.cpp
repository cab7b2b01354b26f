#include "packets/PackDescription.h"

#include <cmath>

#include "core/account_list.h"
#include "core/notices.h"
#include "core/program_state.h"
#include "core/tables.h"
#include "core/utils.h"
#include "packets/HeaderTexts.h"
#include "packets/PacketLines.h"
#include "packets/PacketState.h"
#include "platform/os/files.h"
#include "reportout/PerOtch.h"
#include "reportout/Printing.h"

namespace packets {

int SzvCountOfNine(int documents) {
  const double part = documents * (1.0 / 9.0);
  int whole = static_cast<int>(std::floor(part));
  if (whole == part) --whole;
  return documents == 0 ? 0 : whole + 1;
}

dbf::Table& OpenPackDescriptionRow(core::AccountList& main) {
  dbf::Table& t = *main.IndsTable;
  t.Close();
  t.SetFiltered(false);
  t.SetFilter("");
  t.SetIndexName("");
  core::PointAt(t, core::State().ReportDir, "DESCR.DBF");
  t.Open();
  if (t.IsEmpty()) {
    t.Append();
  } else {
    t.First();
    t.Edit();
  }
  // The row describes this pack only: a field the pack's kind does not write must not show
  // the category or totals of the pack described before it.
  for (int i = 0; i < t.DataFieldCount(); ++i) t.FieldAt(i).Clear();
  return t;
}

int FillPackDescription(core::AccountList& main, int type) {
  auto& st = core::State();
  // Each pack described is one file made; the command names them at its end.
  core::NoteFileMade(main.OutputFilePath);
  dbf::Table& t = OpenPackDescriptionRow(main);
  const InsurerCard card = ReadInsurerCard();
  auto set = [&](const char* f, double v) { t.FieldByName(f).SetAsFloat(v); };
  t.FieldByName("NAME").SetAsString(card.Name);
  t.FieldByName("REG_NOM").SetAsString(card.RegNumber());
  set("COUNT", DocumentCounter);
  set("PERIOD", PeriodCode);
  set("SUM", 0);
  set("SUM2", 0);
  set("NUM", main.PackNumber);
  for (const char* f : {"ANK", "CZV1", "OBM", "SVD", "DUB", "SMRT", "CZV4", "STR", "NKP", "KONV", "DOBR"}) set(f, 0);

  const bool rounded = PerOtch && PerOtch->ItogCheck->Checked();
  auto whole = [](double x) { return static_cast<double>(static_cast<long long>(RoundHalfUp(x))); };
  auto maybeRounded = [&](double x) { return rounded ? RoundHalfUp(x) : x; };
  auto codes = [&] {
    t.FieldByName("TERR").SetAsString(PacketHeader.TerritoryCode);
    t.FieldByName("TYP_SV").SetAsString(PacketHeader.FormKind);
    t.FieldByName("TYP_KOR").SetAsString(PacketHeader.CorrectionKind);
    t.FieldByName("KAT").SetAsString(PacketHeader.CategoryCode);
  };
  switch (type) {
    case kDescrQuestionnaire: set("ANK", DocumentCounter); break;
    case kDescrOldInfo:
      set("CZV1", DocumentCounter);
      set("SUM", PackTotals.Sum);
      set("SUM2", PackTotals.Sum2);
      break;
    case kDescrExchange: set("OBM", DocumentCounter); break;
    case kDescrDuplicate: set("DUB", DocumentCounter); break;
    case kDescrSummary: set("SVD", DocumentCounter); break;
    case kDescrDeath: set("SMRT", DocumentCounter); break;
    case kDescrSzv41:
    case kDescrSzv42:
      set("CZV4", DocumentCounter);
      if (type == kDescrSzv42) set("COUNT", SzvCountOfNine(DocumentCounter));
      set("STR", whole(PackTotals.Str));
      set("NKP", whole(PackTotals.Nkp));
      codes();
      break;
    case kDescrOldService: set("KONV", DocumentCounter); break;
    case kDescrVoluntary: set("DOBR", DocumentCounter); break;
    case kDescrQuarterly:
      set("CZV4", DocumentCounter);
      set("STR", maybeRounded(PackTotals.Str));
      set("NKP", maybeRounded(PackTotals.Nkp));
      set("UP_STR", maybeRounded(PackTotals.UpStr));
      set("UP_NKP", maybeRounded(PackTotals.UpNkp));
      codes();
      if (IsCorrectingPack(st.ReportYear)) {
        set("PERIOD", CorrectionReportPeriod.Code);
        set("YEAR", CorrectionReportPeriod.Year);
        set("PER_KOR", PeriodCode);
        set("YEAR_KOR", st.ReportYear);
      } else {
        set("YEAR", st.ReportYear);
        set("PER_KOR", 0);
        set("YEAR_KOR", 0);
      }
      break;
    case kDescrSzv63:
      set("CZV1", DocumentCounter);
      t.FieldByName("TYP_KOR").SetAsString(PacketHeader.CorrectionKind);
      t.FieldByName("KAT").SetAsString(PacketHeader.CategoryCode);
      set("SUM", maybeRounded(PackTotals.Sum));
      set("SUM2", maybeRounded(PackTotals.Sum2));
      set("DOG", PackContractKind);
      break;
    default: break;
  }
  t.Post();
  const char* tmpl = type == kDescrQuarterly ? "dsc2010.frf" : type == kDescrSzv63 ? "dsc2011.frf" : "descr7.frf";
  InstallReportHandlers(main);
  if (main.frReport1.LoadAndPrepare(os::Join(st.ReportDir, tmpl))) main.frReport1.ShowPreview();
  return 1;
}

}  // namespace packets
