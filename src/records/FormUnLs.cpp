#include "records/FormUnLs.h"

#include <algorithm>
#include <tuple>
#include <variant>

#include "core/account_list.h"
#include "core/program_state.h"
#include "core/utils.h"
#include "platform/dbf/sharing.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"

TFormUnLs* FormUnLs = nullptr;

TFormUnLs::TFormUnLs() : AppForm("FormUnLs", "Слияние сумм ЛС для ПФ") {
  UnitTable = AddMemoryTable("UnitTable", "UnitTable");
  UnitSource = Add<vcl::DataSource>("UnitSource", UnitTable);
  DBGridEh1 = Add<vcl::DBGrid>("DBGridEh1");
  DBGridEh1->SetDataSource(UnitSource);
  DBGridEh1->SetReadOnly(true);
  DBGridEh1->SetRowSelect(true);
  DBGridEh1->AddColumn("TN", "ТН", 70);
  DBGridEh1->AddColumn("FAM", "Фамилия");
  DBGridEh1->AddColumn("IMA", "Имя");
  DBGridEh1->AddColumn("OTCH", "Отчество");

  Label1 = Add<vcl::Label>("Label1", "Базовый Тн");
  ComboBox1 = Add<vcl::ComboBox>("ComboBox1");
  // Only a listed account can be the base.
  ComboBox1->SetStyle(vcl::ComboStyle::DropDownList);
  RadioGroup1 = Add<vcl::RadioGroup>("RadioGroup1", " Период  ");
  RadioGroup1->SetItems({"1 квартал", "2 квартал", "3 квартал", "4 квартал"});
  RadioGroup1->SetItemIndex(0);
  ComboBox2 = Add<vcl::ComboBox>("ComboBox2");
  ComboBox2->SetStyle(vcl::ComboStyle::DropDownList);
  ComboBox2->SetItems({"Январь", "Февраль", "Март", "Апрель", "Май", "Июнь", "Июль", "Август",
                       "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"});
  ComboBox2->SetItemIndex(0);
  RadioGroup2 = Add<vcl::RadioGroup>("RadioGroup2", " Удалить ЛС ");
  RadioGroup2->SetItems({"Да", "Нет"});
  RadioGroup2->SetItemIndex(0);

  StPan = Add<vcl::Panel>("StPan");
  StPan->SetAlign(vcl::Align::Bottom);
  std::tie(Button1, Button2) = core::AddSaveCancel(*this, *StPan, "Button1", "Button2");

  SetBounds(0, 0, 560, 420);
  SetCentered(true);
  OnShow = [this] { FormShow(); };
}

void TFormUnLs::FormShow() {
  RadioGroup1->SetVisible(MergeKind == 0);
  ComboBox2->SetVisible(MergeKind == 2);
  if (Spisok_ls) Spisok_ls->ApplyModernFont(this);
}

records::MergeRequest TFormUnLs::Request() const {
  records::MergeRequest r;
  r.accounts = ListedIdents;
  int base = ComboBox1->ItemIndex();
  r.base = base >= 0 && base < static_cast<int>(ListedIdents.size()) ? ListedIdents[base] : ListedIdents.front();
  r.deleteDuplicates = RadioGroup2->ItemIndex() != 1;
  r.quarter = std::max(0, RadioGroup1->ItemIndex());
  r.month = std::max(0, ComboBox2->ItemIndex()) + 1;
  if (records::MergeTablesOfYear) r.tables = records::MergeTablesOfYear();
  return r;
}

int TFormUnLs::MergeDuplicateAccounts(int kind) {
  MergeKind = kind;
  if (!Spisok_ls || !Spisok_ls->AdsSpsLs->Active() || Spisok_ls->AdsSpsLs->IsEmpty()) return 0;
  dbf::Table& accounts = *Spisok_ls->AdsSpsLs;
  if (accounts.State() != dbf::TableState::Browse) accounts.Post();
  const std::string number = accounts.FieldByName("STR_NOM").AsString();
  std::string compact;
  for (char c : number)
    if (c != ' ') compact += c;
  if (compact.size() < 3) {
    vcl::MessageBox("Не заполнен страховой номер!", "Ошибка", vcl::MB_OK);
    return 0;
  }

  UnitTable->Close();
  UnitTable->Open();
  ComboBox1->ClearItems();
  ListedIdents.clear();
  const int fStr = accounts.FieldByName("STR_NOM").Index();
  const int fTn = accounts.FieldByName("TN").Index();
  const int fFam = accounts.FieldByName("FAM").Index();
  const int fIma = accounts.FieldByName("IMA").Index();
  const int fOtch = accounts.FieldByName("OTCH").Index();
  const int fIdent = accounts.FieldByName("IDENT").Index();
  // The list is read from the grid's view: the current account stays where it is.
  for (std::int64_t pos = 0; pos < accounts.ViewCount(); ++pos) {
    // The same number in another notation, or padded otherwise by another DBF tool, is the
    // same person.
    if (!SameInsuranceNumber(accounts.ViewCellText(pos, fStr), number)) continue;
    const std::string tn = accounts.ViewCellText(pos, fTn);
    UnitTable->Append();
    UnitTable->FieldByName("TN").SetAsString(tn);
    UnitTable->FieldByName("FAM").SetAsString(accounts.ViewCellText(pos, fFam));
    UnitTable->FieldByName("IMA").SetAsString(accounts.ViewCellText(pos, fIma));
    UnitTable->FieldByName("OTCH").SetAsString(accounts.ViewCellText(pos, fOtch));
    UnitTable->Post();
    ComboBox1->AddItem(tn);
    const dbf::Value ident = accounts.ViewCellValue(pos, fIdent);
    ListedIdents.push_back(std::holds_alternative<double>(ident) ? std::get<double>(ident) : 0.0);
  }
  UnitTable->First();
  if (ListedIdents.size() < 2) {
    vcl::MessageBox("Дублирование ЛС не обнаружено!", "Ошибка", vcl::MB_OK);
    return 0;
  }
  if (kind == 0 && !(records::MergeTablesOfYear && records::MergeTablesOfYear().ledger)) {
    vcl::MessageBox("Слияние сумм ПФ выполняется только в годах с 2017!", "Ошибка", vcl::MB_OK);
    return 0;
  }
  ComboBox1->SetItemIndex(0);
  if (ShowModal() != vcl::mrOk) return 0;

  records::MergeRequest r = Request();
  bool done = false;
  // The sums written into the base account and the removal of the duplicates reach the
  // tables together: a program stopped half way never counts an amount twice. The removed
  // accounts leave sps_ls.dbf after their rows have left the other tables.
  dbf::Transaction tx(core::State().YearDir);
  tx.Lead(accounts);
  kept_.clear();
  switch (kind) {
    case 0: done = records::MergePensionLedgers(r, &kept_); break;
    case 1: done = MergeIncomeTax(); break;
    case 2: done = MergeBudgetData(); break;
    default: break;
  }
  tx.Commit();
  // Told once the tables are written, not while the merge holds them.
  if (const std::string text = records::KeptDuplicatesText(kept_); done && !text.empty())
    vcl::MessageBox(text, "Предупреждение", vcl::MB_OK);
  return done ? 1 : 0;
}

bool TFormUnLs::MergeIncomeTax() { return records::MergeIncomeTax(Request()); }

bool TFormUnLs::MergeBudgetData() { return records::MergeBudgetData(Request(), &kept_); }
