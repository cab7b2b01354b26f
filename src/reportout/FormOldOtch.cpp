#include "reportout/FormOldOtch.h"

#include "core/notices.h"
#include "platform/os/files.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "reportout/Card.h"
#include "reportout/FormIns.h"
#include "reportout/PrintForms.h"
#include "reportout/ReportArchive.h"

TFormOldOtch* FormOldOtch = nullptr;

namespace fs = std::filesystem;

namespace {

struct KindText {
  const char* caption;
  const char* copied;
};
constexpr KindText kKinds[] = {
    {"Отправленные отчеты СЗВ-М", "Файл СЗВ-М скопирован!"},
    {"Отправленные отчеты НДФЛ-2", "Файл НДФЛ2 скопирован!"},
    {"Отправленные отчеты СЗВ-СТАЖ", "Файл СЗВ-СТАЖ скопирован!"},
    {"Отправленные отчеты Персонифицированные сведения о физических лицах (ПСВ)",
     "Файл ПСВ скопирован!"},
    {"Отправленные отчеты ЕФС раздел 1.3", "Файл ЕФС 1.3 скопирован!"},
};

bool ValidKind(int kind) { return kind >= 0 && kind < static_cast<int>(std::size(kKinds)); }

}  // namespace

fs::path ExportCopyTarget(const std::string& exportFolder, const std::string& fileName) {
  return fs::path(tx::Trim(exportFolder)) / fileName;
}

TFormOldOtch::TFormOldOtch() : AppForm("FormOldOtch", "Сброшенные отчеты") {
  SetCentered(true);
  OldOtch = AddMemoryTable("OldOtch", "OldOtch");
  RadioGroup1 = Add<vcl::RadioGroup>("RadioGroup1", " Месяц ");
  std::vector<std::string> months;
  for (int m = 1; m <= 12; ++m) months.push_back(std::to_string(m));
  RadioGroup1->SetItems(months);
  RadioGroup1->SetColumns(12);
  RadioGroup1->SetItemIndex(0);
  DataSource1 = Add<vcl::DataSource>("DataSource1", OldOtch);
  DBGridEh1 = Add<vcl::DBGrid>("DBGridEh1");
  DBGridEh1->SetDataSource(DataSource1);
  DBGridEh1->AddColumn("DATA", "Дата", 90);
  DBGridEh1->AddColumn("TIME", "Время", 60);
  DBGridEh1->AddColumn("OKTMO", "ОКТМО", 100);
  DBGridEh1->AddColumn("KPP", "КПП", 90);
  DBGridEh1->AddColumn("N_NAL", "НАЛ.", 50);
  DBGridEh1->SetReadOnly(true);
  DBGridEh1->SetRowSelect(true);
  StPan = Add<vcl::Panel>("StPan");
  StPan->SetAlign(vcl::Align::Bottom);
  Button1 = Add<vcl::Button>(StPan, "Button1", "Печать");
  Button2 = Add<vcl::Button>(StPan, "Button2", "Сброс");
  Button3 = Add<vcl::Button>(StPan, "Button3", "Выбрать ЛС");
  Button5 = Add<vcl::Button>(StPan, "Button5", "Выход");
  Button5->SetCancel(true);
  Button5->SetModalResult(vcl::mrCancel);

  RadioGroup1->OnClick = [this] { RadioGroup1Click(); };
  Button1->OnClick = [this] { Button1Click(); };
  Button2->OnClick = [this] { Button2Click(); };
  Button3->OnClick = [this] { Button3Click(); };
}

void TFormOldOtch::OpenSentReports(int kind) {
  if (!ValidKind(kind)) return;
  SetCaption(kKinds[kind].caption);
  SentReportKind = kind;
  RadioGroup1->SetVisible(reportout::SentKindHasMonth(kind));
  for (vcl::GridColumn& c : DBGridEh1->Columns())
    if (c.fieldName == "OKTMO" || c.fieldName == "KPP" || c.fieldName == "N_NAL")
      c.visible = kind == reportout::kSentNdfl2;
  DBGridEh1->ColumnsChanged();
  ScanSentReports();
  ShowModal();
}

void TFormOldOtch::ScanSentReports() {
  OldOtch->Close();
  OldOtch->Open();
  if (!ValidKind(SentReportKind)) return;
  const bool withKeys = SentReportKind == reportout::kSentNdfl2;
  fs::path folder = reportout::SentKindListFolder(SentReportKind, RadioGroup1->ItemIndex() + 1);
  OldOtch->DisableControls();
  for (const reportout::SentReport& r : reportout::ScanSentReportFolder(folder, withKeys)) {
    OldOtch->Append();
    OldOtch->FieldByName("DATA").SetAsDate(r.date);
    OldOtch->FieldByName("TIME").SetAsString(tx::Format("%2.2i:%2.2i", r.hour, r.minute));
    OldOtch->FieldByName("OKTMO").SetAsString(r.oktmo);
    OldOtch->FieldByName("KPP").SetAsString(r.kpp);
    OldOtch->FieldByName("N_NAL").SetAsString(r.taxOffice);
    OldOtch->FieldByName("FOLDER").SetAsString(r.folder);
    OldOtch->Post();
  }
  OldOtch->EnableControls();
  OldOtch->First();
}

fs::path TFormOldOtch::CurrentReportFolder() const {
  if (!OldOtch->Active() || OldOtch->IsEmpty()) return {};
  fs::path list = reportout::SentKindListFolder(SentReportKind, RadioGroup1->ItemIndex() + 1);
  return list / OldOtch->FieldByName("FOLDER").AsString();
}

void TFormOldOtch::RadioGroup1Click() { ScanSentReports(); }

void TFormOldOtch::Button1Click() {
  fs::path folder = CurrentReportFolder();
  if (folder.empty()) return;
  fs::path first = os::ResolveName(folder, "1.frp");
  if (!os::FileExists(first)) {
    vcl::MessageBox("Печатная форма отчета не была сохранена!!", "Предупреждение",
                    vcl::MB_OK | vcl::MB_ICONWARNING);
    return;
  }
  if (!reportout::ShowPreparedFile(first)) return;
  fs::path second = os::ResolveName(folder, "2.frp");
  if (SentReportKind == reportout::kSentStag && os::FileExists(second))
    reportout::ShowPreparedFile(second);
}

void TFormOldOtch::Button2Click() {
  fs::path folder = CurrentReportFolder();
  if (folder.empty() || !os::FolderExists(folder)) return;
  std::string exportFolder = tx::Trim(reportout::CardField("EXPORT"));
  if (exportFolder.empty() || !os::FolderExists(exportFolder)) {
    vcl::MessageBox(core::WrongOutputFolderText(exportFolder), "Предупреждение",
                    vcl::MB_OK | vcl::MB_ICONWARNING);
    return;
  }
  for (const os::FolderEntry& e : os::ListFolder(folder)) {
    if (e.is_folder || !tx::EndsWith(tx::Lower(e.name), ".xml")) continue;
    try {
      os::CopyFile(folder / e.name, ExportCopyTarget(exportFolder, e.name));
    } catch (const os::Error& err) {
      // A copy that failed is said, never announced as done.
      vcl::MessageBox(err.what(), "Ошибка", vcl::MB_OK | vcl::MB_ICONERROR);
      return;
    }
    vcl::MessageBox(kKinds[SentReportKind].copied, "Подтверждение", vcl::MB_OK | vcl::MB_ICONINFORMATION);
  }
}

void TFormOldOtch::Button3Click() {
  fs::path folder = CurrentReportFolder();
  // An empty list has no account list either: LoadSelection says so, and the browser
  // closes as after any other choice.
  fs::path list;
  if (!folder.empty())
    list = os::FolderExists(folder) ? os::ResolveName(folder, "1.amb") : folder / "1.amb";
  LoadSelection(FormIns, list);
  Close();
}
