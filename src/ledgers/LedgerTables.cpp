#include "ledgers/LedgerTables.h"

#include "core/program_state.h"
#include "core/tables.h"
#include "core/upgrade.h"
#include "ledgers/Pens2013.h"
#include "ledgers/Pens2014.h"
#include "ledgers/Pens2017.h"
#include "ledgers/Pens2020.h"
#include "platform/os/error.h"
#include "platform/vcl/application.h"

namespace ledgers {

std::string TariffColumn(int subclass, int work, int month) {
  std::string stem = subclass == 0 ? "S4" : "S3" + std::to_string(subclass);
  return stem + std::to_string(work) + std::to_string(month);
}

std::vector<std::string> TariffColumnsOfMonth(int month) {
  std::vector<std::string> out;
  for (int work = 1; work <= 2; ++work) {
    for (int k = 1; k <= 4; ++k) out.push_back(TariffColumn(k, work, month));
    out.push_back(TariffColumn(0, work, month));
  }
  return out;
}

bool OpenLedgerTable(dbf::Table& t, const std::string& fileName) {
  try {
    const auto& st = core::State();
    core::CopyTemplateIfMissing(fileName, st.YearDir);
    core::UpgradeIfOlder(st.YearDir, fileName, st.ProgramDir, st.YearDir);
    core::PointAt(t, st.YearDir, fileName);
    t.SetExclusive(false);
    t.Open();
    return true;
  } catch (const dbf::Error& e) {
    vcl::MessageBox(e.what(), "Ошибка", vcl::MB_OK | vcl::MB_ICONERROR);
  } catch (const os::Error& e) {
    vcl::MessageBox(e.what(), "Ошибка", vcl::MB_OK | vcl::MB_ICONERROR);
  }
  return false;
}

void PointAtLedger(dbf::Table& t, const std::string& fileName) {
  t.SetDatabaseName(core::State().YearDir);
  t.SetTableName(fileName);
}


YearLedgers LedgersOfYear(int year) {
  YearLedgers l;
  if (year == 2013 && Pens2013) {
    l.main = Pens2013->Pn2010;
    l.contributions = Pens2013->Dop_pn;
  } else if (year >= 2014 && year <= 2016 && Pens2014) {
    l.main = Pens2014->Pn2010;
    l.contributions = Pens2014->Dop_pn;
    l.tariffs = Pens2014->LgVzn;
    l.corrections = Pens2014->KorrTable;
  } else if (year >= 2017 && Pens2017) {
    l.main = Pens2017->Pn2010;
    l.contributions = Pens2017->Dop_pn;
    l.tariffs = Pens2017->LgVzn;
    l.tariffContributions = Pens2017->Lgot2017;
    l.corrections = Pens2017->KorrTable;
    if (year >= 2020 && Pens2020) l.reduced = Pens2020->Pn2010;
  }
  return l;
}

}  // namespace ledgers
