#include "reportout/DialogParts.h"

#include "platform/os/files.h"
#include "platform/text/date.h"
#include "platform/text/strings.h"
#include "reportout/Card.h"

namespace reportout {

const std::vector<std::string>& PeriodItems() {
  static const std::vector<std::string> items = {
      "I-е полугодие", "II-е полугодие", "год",          "I - й квартал",
      "II- й квартал", "III-й квартал",  "IV-й квартал"};
  return items;
}

const std::vector<std::string>& MonthNames() {
  static const std::vector<std::string> items = {"Январь", "Февраль", "Март",     "Апрель",
                                                 "Май",    "Июнь",    "Июль",     "Август",
                                                 "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};
  return items;
}

const std::vector<std::string>& QuarterItems() {
  static const std::vector<std::string> items = {"1 квартал", "2 квартал", "3 квартал",
                                                 "4 квартал"};
  return items;
}

const std::vector<std::string>& CorrectionKindItems() {
  static const std::vector<std::string> items = {"        ", "КОРР", "ОТМН"};
  return items;
}

void AddDateRow(vcl::Form& form, vcl::Label*& label, vcl::DateEdit*& date) {
  label = form.Add<vcl::Label>("Label2", "Текущая дата");
  date = form.Add<vcl::DateEdit>("DateEdit1");
}

void AddNumberRow(vcl::Form& form, const std::string& caption, vcl::Label*& label, vcl::SpinEdit*& number) {
  label = form.Add<vcl::Label>("Label1", caption);
  number = form.Add<vcl::SpinEdit>("CSpinEdit1");
  number->SetRange(1, 60000);
  number->SetValue(1);
}

void AddQuarterGroup(vcl::Form& form, vcl::RadioGroup*& quarters) {
  quarters = form.Add<vcl::RadioGroup>("RadioGroup1", " Период отчета ");
  quarters->SetItems(QuarterItems());
  quarters->SetItemIndex(0);
}

void AddFolderRows(vcl::Form& form, vcl::Label*& label, vcl::DirectoryEdit*& folder, vcl::CheckBox*& separate) {
  label = form.Add<vcl::Label>("Label4", "Каталог");
  folder = form.Add<vcl::DirectoryEdit>("DirectoryEdit1");
  separate = form.Add<vcl::CheckBox>("CheckBox1", "Отдельный каталог");
}

vcl::ComboBox* AddChoiceList(vcl::Form& form, const std::string& name, std::vector<std::string> items) {
  vcl::ComboBox* box = form.Add<vcl::ComboBox>(name);
  box->SetStyle(vcl::ComboStyle::DropDownList);
  box->SetItems(std::move(items));
  box->SetItemIndex(0);
  return box;
}

void AddAnswerPanel(vcl::Form& form, vcl::Panel*& panel, vcl::Button*& ok, const std::string& okName,
                    vcl::Button*& cancel, const std::string& cancelName, const std::string& okCaption) {
  panel = form.Add<vcl::Panel>("StPan");
  panel->SetAlign(vcl::Align::Bottom);
  ok = form.Add<vcl::Button>(panel, okName, okCaption);
  ok->SetDefault(true);
  ok->SetModalResult(vcl::mrOk);
  cancel = form.Add<vcl::Button>(panel, cancelName, "Отказаться");
  cancel->SetCancel(true);
  cancel->SetModalResult(vcl::mrCancel);
}

void ShowExportFolder(vcl::DirectoryEdit& folder, std::string& saved) {
  folder.SetText(tx::TrimRight(CardField("EXPORT")));
  saved = CurrentFolderText();
}

std::string CurrentFolderText() {
  try {
    return os::CurrentFolder().string();
  } catch (const os::Error&) {
    return "";
  }
}

void RestoreCurrentFolder(const std::string& saved) {
  if (saved.empty()) return;
  try {
    if (os::FolderExists(saved)) os::SetCurrentFolder(saved);
  } catch (const os::Error&) {
    // The folder went away while the dialog was open: stay where we are.
  }
}

ExportDialog::ExportDialog(std::string name, std::string caption)
    : AppForm(std::move(name), std::move(caption)) {
  SetCentered(true);
}

void ExportDialog::AddExportRows() {
  AddDateRow(*this, Label2, DateEdit1);
  AddFolderRows(*this, Label4, DirectoryEdit1, CheckBox1);
  AddAnswerPanel(*this, StPan, Button5, "Button5", Button6, "Button6");
  OnClose = [this](vcl::CloseAction& a) { FormClose(a); };
}

void ExportDialog::ShowExportRows() {
  ShowExportFolder(*DirectoryEdit1, SavedCurrentDir);
  DateEdit1->SetDate(tx::Date::Today());
}

void ExportDialog::FormClose(vcl::CloseAction&) { RestoreCurrentFolder(SavedCurrentDir); }

}  // namespace reportout
