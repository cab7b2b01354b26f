// The labour-book export trd.dbf: every row by itself writes some personal fields of its
// account and adds (or, when the user agrees, overwrites) one event in the person's book.
#include <algorithm>
#include <string>
#include <vector>

#include "core/account_list.h"
#include "core/utils.h"
#include "payroll/ExportFields.h"
#include "payroll/RowWalk.h"
#include "platform/text/codepage.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "records/FormTrKng.h"

namespace payroll {

namespace {

// The kinds of events as the labour-book editor numbers them.
constexpr int kDismissal = 5;
constexpr int kContractStart = 9;
constexpr int kContractEnd = 10;

void TakeAccountFields(const Columns& row) {
  dbf::Table& acc = *Spisok_ls->AdsSpsLs;
  auto set = [&acc](const char* field, const std::string& v) { acc.FieldByName(field).SetAsString(v); };
  TakeNamesSilently(row);
  acc.FieldByName("SEX").SetAsBoolean(IsMale(row.Text("SEX")));
  acc.FieldByName("DAT_BORN").SetAsDate(row.Date("DATA_BORN"));
  set("TYPE_DOC", row.Text("TYPE_DOC"));
  set("SERIA", tx::Upper(row.Text("SERIA")));
  set("NOMER", row.Text("NOM1"));
  set("TELEF", tx::Upper(row.Text("TELEF")));
  set("STR_NOM", StoredSnils(row.Text("STR_NOM")));
  set("DOLG", row.Text("DOLG"));
  set("OTDEL", row.Text("OTD"));
  acc.Post();
}

// False when the book refused the event (a damaged book, a number that names no file).
bool TakeEvent(const Columns& row) {
  dbf::Table& book = *FormTrKng->TrdKng;
  auto text = [&](const char* to, const char* from, std::size_t width) {
    book.FieldByName(to).SetAsString(std::string(tx::LeftChars(row.Text(from), width)));
  };
  const int vid = row.Integer("VID");
  const tx::Date day = row.Date("DATA");
  FormTrKng->LoadLabourBook();
  if (book.Locate("DN;VID", {dbf::Value(day), dbf::Value(static_cast<double>(vid))})) {
    if (vcl::MessageBox("Такая строка в ТД уже существует!Перезаписать?", kConfirm, vcl::MB_OKCANCEL) ==
        vcl::IDCANCEL)
      return true;
    book.Edit();
  } else {
    book.Append();
  }
  book.FieldByName("DN").SetAsDate(day);
  book.FieldByName("VID").SetAsInteger(vid);
  book.FieldByName("DATA_D").SetAsDate(row.Date("DATE_PRIC"));
  text("N_DOC", "NOM_PRIC", 30);
  text("S_DOC", "S_DOC", 30);
  text("DOKUM", "DOKUM", 80);
  if (vid == kDismissal) {
    text("UVOL", "UVOL", 100);
    text("STAT", "STAT", 20);
    text("PUNKT", "PUNKT", 20);
    text("DOK_UV", "DOK_UV", 50);
    text("ST_UVOL", "ST_UVOL", 10);
    text("CH_UVOL", "CH_UVOL", 10);
    text("PN_UVOL", "PN_UVOL", 10);
    text("PD_UVOL", "PD_UVOL", 10);
  }
  if (vid == kContractStart || vid == kContractEnd) book.FieldByName("KD_FNK").SetAsString("ДГПХ");
  book.Post();
  return FormTrKng->SaveLabourBook() != 0;
}

}  // namespace

void ImportLabourBookData() {
  if (!Spisok_ls || !FormTrKng) return;
  RowImportSpec spec;
  spec.file = "trd.dbf";
  spec.cdx = "trd.cdx";
  std::vector<std::string> refused;  // the personnel numbers of rows whose event no book took
  spec.take = [&refused](const Columns& row, const ImportRunState&, AccountMatch) {
    TakeAccountFields(row);
    if (!TakeEvent(row)) {
      const std::string tn = tx::Trim(row.Text("TN"));
      if (std::find(refused.begin(), refused.end(), tn) == refused.end()) refused.push_back(tn);
    }
  };
  spec.notTaken = [&refused]() -> std::string {
    if (refused.empty()) return "";
    std::string list;
    for (const std::string& tn : refused) list += (list.empty() ? "" : ", ") + tn;
    return "Мероприятия не записаны в трудовые книжки ТН: " + list +
           ". Остальные строки приняты, файл приема trd.dbf сохранен для повторного приема.";
  };
  ImportRunState run;
  RunRowImport(spec, run);
}

}  // namespace payroll
