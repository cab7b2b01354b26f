#pragma once
// A program folder with a year open, for the mass service commands, the service editors
// from 2023, the upgrade of the service tables and the merging of duplicate accounts.
#include <filesystem>
#include <map>
#include <variant>
#include <string>
#include <vector>

#include "app/Spisok_ls.h"
#include "core/tables.h"
#include "platform/dbf/table.h"
#include "platform/os/files.h"
#include "records/FrmStg.h"
#include "records/LgotStg.h"
#include "support_app/program_fixture.h"

namespace servicetest {

namespace fs = std::filesystem;
using testsupport::Row;

inline tx::Date D(int y, int m, int d) { return *tx::Date::FromYmd(y, m, d); }

// A number read from a row (blank numbers are 0).
inline double Num(const dbf::Value& v) { return std::holds_alternative<double>(v) ? std::get<double>(v) : 0.0; }
inline std::string Text(const dbf::Value& v) {
  return std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : std::string();
}

inline Row Period(double ident, int poz, tx::Date start, tx::Date end, Row more = {}) {
  Row r{{"IDENT", ident}, {"POZ", double(poz)}, {"DATA_N", start}, {"DATA_E", end}};
  for (auto& [k, v] : more) r[k] = v;
  return r;
}

inline Row Item(double ident, int period, int poz, const std::string& work) {
  return {{"IDENT", ident}, {"IDENT_STG", double(period)}, {"POZ", double(poz)}, {"USL_WORK", work}};
}

class ServiceFixture : public testsupport::ProgramFixture {
 protected:
  dbf::Table& Accounts() { return *Spisok_ls->AdsSpsLs; }
  dbf::Table& Stag() { return *FrmStg->AdsStag; }
  dbf::Table& Items() { return *LgotStg->LgotTable; }

  void GoToAccount(double ident) { ASSERT_TRUE(Accounts().Locate("IDENT", {ident})); }

  // Marks the accounts as selected (and the others not), as the user's selection does.
  void Select(std::initializer_list<double> idents) {
    dbf::Table& a = Accounts();
    for (a.First(); !a.Eof(); a.Next()) {
      bool on = false;
      for (double i : idents) on = on || a.FieldByName("IDENT").AsFloat() == i;
      a.Edit();
      a.FieldByName("PRIZ").SetAsBoolean(on);
      a.Post();
    }
    Spisok_ls->SelectedCount = static_cast<int>(idents.size());
    a.First();
  }

  // Rows of a table file of the year folder, read afresh (deleted rows left out).
  std::vector<std::map<std::string, dbf::Value>> ReadRows(int year, const std::string& file,
                                                          std::vector<std::string> fields) {
    return ProgramFixture::ReadRows(YearFolder(year), file, fields);
  }

  // The account's periods in start-date order: (position, start, end, STAG3).
  struct P {
    int poz;
    tx::Date start, end;
    std::string stag3;
    bool operator==(const P&) const = default;
  };
  std::vector<P> PeriodsOf(double ident) {
    GoToAccount(ident);
    std::vector<P> out;
    std::string tag = Stag().IndexName();
    Stag().SetIndexName("dt_stg1");
    for (Stag().First(); !Stag().Eof(); Stag().Next())
      out.push_back({Stag().FieldByName("POZ").AsInteger(), Stag().FieldByName("DATA_N").AsDate(),
                     Stag().FieldByName("DATA_E").AsDate(), Stag().FieldByName("STAG3").AsString()});
    Stag().SetIndexName(tag);
    return out;
  }

  // Work code of every live item of the account -> (period number, position).
  std::map<std::string, std::pair<int, int>> ItemsOf(int year, double ident) {
    std::map<std::string, std::pair<int, int>> out;
    for (auto& r : ReadRows(year, "SPS_LGOT.DBF", {"IDENT", "USL_WORK", "IDENT_STG", "POZ"}))
      if (Num(r["IDENT"]) == ident)
        out[Text(r["USL_WORK"])] = {int(Num(r["IDENT_STG"])), int(Num(r["POZ"]))};
    return out;
  }
};

}  // namespace servicetest
