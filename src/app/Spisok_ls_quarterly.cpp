// The main window's commands of the quarterly pension packets 2010-2016 (src/quarterly): each asks what it
// needs and runs the subsystem's work.
#include "app/Spisok_ls.h"

#include <cmath>
#include <optional>

#include "core/notices.h"
#include "core/program_state.h"
#include "core/tables.h"
#include "core/utils.h"
#include "efs1/VoluntaryRegister.h"
#include "ledgers/FormDpSt.h"
#include "ledgers/FormpPlPor.h"
#include "ledgers/LedgerTables.h"
#include "ledgers/Pens2010.h"
#include "ledgers/Pens2011.h"
#include "ledgers/Pens2013.h"
#include "ledgers/Pens2014.h"
#include "packets/HeaderTexts.h"
#include "packets/IndividualInfoRows.h"
#include "packets/PackDescription.h"
#include "packets/PackPosition.h"
#include "packets/PacketFile.h"
#include "packets/PacketLines.h"
#include "packets/PacketRegister.h"
#include "packets/PacketState.h"
#include "packets/PersonBlocks.h"
#include "packets/ServiceBlocks.h"
#include "packets/TotalsPass.h"
#include "pfr/CommandSupport.h"
#include "platform/os/files.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "quarterly/CheckReports.h"
#include "quarterly/PacketText.h"
#include "quarterly/QuarterlyRun.h"
#include "quarterly/QuarterlyState.h"
#include "quarterly/Rsv1PrintRows.h"
#include "quarterly/Rsv1Section6.h"
#include "quarterly/Szv63Packets.h"
#include "quarterly/Szv64Packets.h"
#include "quarterly/Szv6Packets.h"
#include "quarterly/Voluntary.h"
#include "records/Contribution.h"
#include "records/Otdel.h"
#include "reportout/Card.h"
#include "reportout/FormSpkPens.h"
#include "reportout/FormSpkStr.h"
#include "reportout/PerOtch.h"
#include "reportout/PerOtchDataPchk.h"
#include "reportout/PerOtchPens2014.h"
#include "reportout/Printing.h"

// --- СЗВ-6-3 -----------------------------------------------------------------------------
// "Формирование пачек СЗВ-6-3".
void TSpisok_ls::N633Click() {
  core::RunTellingFiles([this] { quarterly::BuildSzv63Packs(*this); });
}

// "Суммы СЗВ-6-3" of the account menu: the account's СЗВ-6-3 sums in their editor.
void TSpisok_ls::N631Click() {
  FollowDeletedAccount();
  quarterly::EditSzv63Sums(*this);
}

// --- РСВ-1 section 6 ---------------------------------------------------------------------
void TSpisok_ls::BuildRsv1Section6Packets(int) {
  core::RunTellingFiles([this] { quarterly::BuildRsv1Section6(*this); });
}

// "Раздел 6 РСВ-1 (СПВ-2)": the packs, then the archive of the year.
void TSpisok_ls::N611Click() {
  BuildRsv1Section6Packets(0);
  ArchiveYearData();
}

// --- check reports -----------------------------------------------------------------------
// "Базовые суммы для СЗВ-6-4".
void TSpisok_ls::N641Click() {
  quarterly::RunCheckReport(*this, "64_all.DBF", "poz_all_64", [this] { return quarterly::AddSzv64BaseSumsRow(*this); },
                            "64_all.frf");
}

// "Суммы для РСВ-1" ("Суммы для РСВ (ИФНС) за год" from 2017).
void TSpisok_ls::N112Click() {
  quarterly::RunCheckReport(*this, "prv2014.DBF", "pr2014", [this] { return quarterly::AddRsv1SumsRow(*this); },
                            "prv2014.frf");
}

// "База для  СЗВ-6-3 >0": exactly the accounts with a СЗВ-6-3 amount are selected.
void TSpisok_ls::N6301Click() { RunSelection([this] { return quarterly::SelectNonZeroSzv63Sums(*this); }); }

// "Проверка соответствия СЗВ-6-3 и кв.отчетов(СЗВ-6)".
void TSpisok_ls::N634Click() {
  quarterly::RunCheckReport(*this, "63_prov.DBF", "poz_fm_63", [this] { return quarterly::FillSzv63CheckRow(*this); },
                            "63_prov.frf");
}

// "Суммы СЗВ-6-3" of the reports.
void TSpisok_ls::N635Click() {
  quarterly::RunCheckReport(*this, "63_all.DBF", "poz_all_63", [this] { return quarterly::FillSzv63SumsRow(*this); },
                            "63_all.frf");
}

// --- ДСВ-1, ДСВ-3 ------------------------------------------------------------------------
// "Добровольное страхование (ДСВ-1)".
void TSpisok_ls::N110Click() {
  core::RunTellingFiles([this] { quarterly::BuildDsv1Applications(*this); });
}

// "Перечисления на добровольное страхование (ДСВ-3)": the register of one payment order.
void TSpisok_ls::N310Click() {
  core::RunTellingFiles([this] { quarterly::BuildDsv3Register(*this); });
}

// --- СЗВ-6-1/6-2 -------------------------------------------------------------------------
// "Формирование пачек СЗВ-6 (СПВ-1)".
void TSpisok_ls::N621Click() {
  core::RunTellingFiles([this] { quarterly::BuildSzv6Packets(*this); });
}

// --- СЗВ-6-4 -----------------------------------------------------------------------------
// "Формирование пачек СЗВ-6-4 (СПВ-1)".
void TSpisok_ls::N6411Click() {
  core::RunTellingFiles([this] { quarterly::BuildSzv64Packets(*this); });
}
