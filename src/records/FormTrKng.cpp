#include "records/FormTrKng.h"

#include "core/account_list.h"
#include "core/program_state.h"
#include "platform/dbf/sharing.h"
#include "platform/os/files.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "records/FormAddTrd.h"

TFormTrKng* FormTrKng = nullptr;

namespace {

const char* const kPaperCaption = "О продолжении ведения трудовой книжки (в бумажном виде) от";
const char* const kElectronicCaption =
    "О представлении сведений о трудовой деятельности (в электронном виде) от";

void ShowBadNumber(const std::string& tn) {
  vcl::MessageBox(tx::Format("Табельный номер \"%s\" не годится для имени файла трудовой книжки!", tn),
                  "Ошибка", vcl::MB_OK);
}

void ShowProtected(const std::filesystem::path& p, const std::string& damage) {
  if (!damage.empty()) {
    vcl::MessageBox(tx::Format("Файл трудовой книжки %s поврежден (%s) и не будет перезаписан!", p.string(), damage),
                    "Ошибка", vcl::MB_OK);
    return;
  }
  vcl::MessageBox(tx::Format("Файл трудовой книжки %s не распознан и не будет перезаписан!", p.string()),
                  "Ошибка", vcl::MB_OK);
}

}  // namespace

TFormTrKng::TFormTrKng() : AppForm("FormTrKng", "Трудовая книжка") {
  SetHelpTopic(110);
  TrdKng = AddMemoryTable("TrdKng", "TrdKng");
  DataSource1 = Add<vcl::DataSource>("DataSource1", TrdKng);

  MainMenu1 = Add<vcl::MainMenu>("MainMenu1");
  N1 = MainMenu1->Add("N1", "Записи");
  N2 = N1->Add("N2", "Добавить", "F7");
  N3 = N1->Add("N3", "Удалить", "F8");
  N4 = N1->Add("N4", "Изменить", "F4");
  N5 = MainMenu1->Add("N5", "Помощь", "F1");
  N6 = MainMenu1->Add("N6", "Выбрать");
  N7 = MainMenu1->Add("N7", "Выход");
  N8 = N7->Add("N8", "Выход с сохранением");
  N9 = N7->Add("N9", "Выход без сохранения");
  N2->OnClick = [this] { N2Click(); };
  N3->OnClick = [this] { N3Click(); };
  N4->OnClick = [this] { N4Click(); };
  N5->OnClick = [this] { N5Click(); };
  N6->OnClick = [this] { N6Click(); };
  N8->OnClick = [this] { N8Click(); };
  N9->OnClick = [this] { N9Click(); };

  Panel1 = Add<vcl::Panel>("Panel1");
  Panel1->SetAlign(vcl::Align::Top);
  Panel2 = Add<vcl::Panel>(Panel1, "Panel2");
  Panel2->SetAlign(vcl::Align::Top);
  Button1 = Add<vcl::Button>(Panel2, "Button1", kPaperCaption);
  Label1 = Add<vcl::Label>(Panel2, "Label1", kPaperCaption);
  DateEdit1 = Add<vcl::DateEdit>(Panel2, "DateEdit1");
  CheckBox1 = Add<vcl::CheckBox>(Panel2, "CheckBox1", "заявление отозвано");
  Button3 = Add<vcl::Button>(Panel2, "Button3", "Убрать");
  Panel3 = Add<vcl::Panel>(Panel1, "Panel3");
  Panel3->SetAlign(vcl::Align::Top);
  Button2 = Add<vcl::Button>(Panel3, "Button2", kElectronicCaption);
  Label2 = Add<vcl::Label>(Panel3, "Label2", kElectronicCaption);
  DateEdit2 = Add<vcl::DateEdit>(Panel3, "DateEdit2");
  CheckBox2 = Add<vcl::CheckBox>(Panel3, "CheckBox2", "заявление отозвано");
  Button4 = Add<vcl::Button>(Panel3, "Button4", "Убрать");
  Button1->OnClick = [this] { Button1Click(); };
  Button2->OnClick = [this] { Button2Click(); };
  Button3->OnClick = [this] { Button3Click(); };
  Button4->OnClick = [this] { Button4Click(); };

  DBGridEh1 = Add<vcl::DBGrid>("DBGridEh1");
  DBGridEh1->SetAlign(vcl::Align::Client);
  DBGridEh1->SetDataSource(DataSource1);
  DBGridEh1->SetReadOnly(true);
  DBGridEh1->SetRowSelect(true);
  DBGridEh1->AddColumn("VID", "Вид", 40);
  DBGridEh1->AddColumn("DN", "Дата", 90);
  DBGridEh1->AddColumn("DOLG", "Должность", 200);
  DBGridEh1->AddColumn("PODR", "Структурное подразделение", 190);
  DBGridEh1->AddColumn("STAT", "Статья, пункт федерального закона, причины при увольнении|статья", 110);
  DBGridEh1->AddColumn("PUNKT", "Статья, пункт федерального закона, причины при увольнении|пункт", 110);
  DBGridEh1->AddColumn("DOKUM", "Основание|Наименование документа", 190);
  DBGridEh1->AddColumn("DATA_D", "Основание|Дата", 90);
  DBGridEh1->AddColumn("N_DOC", "Основание|Номер документа", 130);
  DBGridEh1->OnDblClick = [this] { DBGridEh1DblClick(); };
  DBGridEh1->OnKeyDown = [this](vcl::Word& k, vcl::ShiftState s) { DBGridEh1KeyDown(k, s); };
  DBGridEh1->OnGetCellParams = [this](const vcl::GridRow& r, const vcl::GridColumn& c,
                                      vcl::CellParams& p) { DBGridEh1GetCellParams(r, c, p); };

  SetBounds(0, 0, 1000, 520);
  OnShow = [this] { FormShow(); };
  UpdateApplicationControls();
}

// --- the book ---------------------------------------------------------------------------------

void TFormTrKng::LoadLabourBook() {
  bookPath_.clear();
  bookTn_.clear();
  protected_ = false;
  damage_.clear();
  hasAccount_ = Spisok_ls && Spisok_ls->AdsSpsLs->Active() && !Spisok_ls->AdsSpsLs->IsEmpty();
  if (hasAccount_) {
    bookTn_ = tx::Trim(Spisok_ls->AdsSpsLs->FieldByName("TN").AsString());
    if (auto p = records::LabourBookPath(core::State().ProgramDir, bookTn_)) bookPath_ = *p;
  }

  if (TrdKng->State() != dbf::TableState::Browse) TrdKng->Cancel();
  TrdKng->DisableControls();
  try {
    TrdKng->Close();
    TrdKng->Open();
    PaperBookApplication = {};
    ElectronicBookApplication = {};
    EventCount = 0;
    if (!bookPath_.empty() && os::FileExists(bookPath_)) {
      std::string bytes;
      bool read = true;
      try {
        bytes = os::ReadFile(bookPath_);
      } catch (const os::Error&) {
        read = false;
      }
      if (!read || !records::DecodeLabourBook(bytes, *TrdKng, PaperBookApplication,
                                              ElectronicBookApplication, EventCount)) {
        // What cannot be read here is kept as it is on disk.
        protected_ = true;
        if (read) damage_ = records::LabourBookDamage(bytes);
        TrdKng->Close();
        TrdKng->Open();
        PaperBookApplication = {};
        ElectronicBookApplication = {};
        EventCount = 0;
      }
    }
    if (TrdKng->State() != dbf::TableState::Browse) TrdKng->Post();
    TrdKng->SortOn("DN");
  } catch (...) {
    TrdKng->EnableControls();
    throw;
  }
  TrdKng->EnableControls();

  DateEdit1->SetDate(PaperBookApplication.Date);
  CheckBox1->SetChecked(PaperBookApplication.Withdrawn != 0);
  DateEdit2->SetDate(ElectronicBookApplication.Date);
  CheckBox2->SetChecked(ElectronicBookApplication.Withdrawn != 0);
}

int TFormTrKng::SaveLabourBook() {
  PaperBookApplication.Date = DateEdit1->Date();
  PaperBookApplication.Withdrawn = CheckBox1->Checked() ? 1 : 0;
  ElectronicBookApplication.Date = DateEdit2->Date();
  ElectronicBookApplication.Withdrawn = CheckBox2->Checked() ? 1 : 0;
  if (bookPath_.empty()) {
    if (hasAccount_) ShowBadNumber(bookTn_);
    return 0;
  }
  if (protected_) {
    ShowProtected(bookPath_, damage_);
    return 0;
  }
  std::string bytes = records::EncodeLabourBook(*TrdKng, PaperBookApplication, ElectronicBookApplication);
  os::CreateOutputFolder(bookPath_.parent_path());  // goes again when the save fails
  // A command that fails after it (an import of many events) puts the book back too.
  dbf::NoteFileOfCommand(bookPath_);
  os::WriteFile(bookPath_, bytes);
  return 1;
}

void TFormTrKng::UpdateApplicationControls() {
  struct Block {
    const records::LabourBookApplication& app;
    vcl::Button* make;
    vcl::Label* caption;
    vcl::DateEdit* date;
    vcl::CheckBox* withdrawn;
    vcl::Button* remove;
  };
  for (const Block& b : {Block{PaperBookApplication, Button1, Label1, DateEdit1, CheckBox1, Button3},
                         Block{ElectronicBookApplication, Button2, Label2, DateEdit2, CheckBox2, Button4}}) {
    bool present = b.app.Present != 0;
    b.caption->SetVisible(present);
    b.date->SetVisible(present);
    b.withdrawn->SetVisible(present);
    b.remove->SetVisible(present);
    b.make->SetVisible(!present);
  }
}

void TFormTrKng::ToggleLabourEventMark() {
  if (!TrdKng->Active() || TrdKng->IsEmpty()) return;
  TrdKng->Edit();
  dbf::Field& pr = TrdKng->FieldByName("PR");
  pr.SetAsBoolean(!pr.AsBoolean());
  TrdKng->Post();
}

// --- handlers ---------------------------------------------------------------------------------

void TFormTrKng::FormShow() {
  LoadLabourBook();
  UpdateApplicationControls();
  DBGridEh1->SetFocus();
  if (Spisok_ls) Spisok_ls->ApplyModernFont(this);
  if (bookPath_.empty() && hasAccount_)
    ShowBadNumber(bookTn_);
  else if (protected_)
    ShowProtected(bookPath_, damage_);
}

void TFormTrKng::N2Click() {
  if (!FormAddTrd) return;
  FormAddTrd->EditLabourEvent(0);
  TrdKng->SortOn("DN");
}

void TFormTrKng::N3Click() {
  if (!TrdKng->Active() || TrdKng->IsEmpty()) return;
  if (vcl::MessageBox("Вы действительно хотите удалить запись о стаже?", "Подтверждение",
                      vcl::MB_OKCANCEL) != vcl::IDOK)
    return;
  TrdKng->Delete();
}

void TFormTrKng::N4Click() {
  if (!FormAddTrd || !TrdKng->Active() || TrdKng->IsEmpty()) return;
  FormAddTrd->EditLabourEvent(1);
  TrdKng->SortOn("DN");
}

void TFormTrKng::N5Click() {
  if (Spisok_ls) Spisok_ls->ShowHelpTopic(110);
}

void TFormTrKng::N6Click() { ToggleLabourEventMark(); }

void TFormTrKng::N8Click() {
  if (SaveLabourBook() != 1) return;
  SetModalResult(vcl::mrOk);
}

void TFormTrKng::N9Click() { SetModalResult(vcl::mrCancel); }

void TFormTrKng::Button1Click() {
  PaperBookApplication.Present = 1;
  UpdateApplicationControls();
}

void TFormTrKng::Button2Click() {
  ElectronicBookApplication.Present = 1;
  UpdateApplicationControls();
}

void TFormTrKng::Button3Click() {
  PaperBookApplication.Present = 0;
  UpdateApplicationControls();
}

void TFormTrKng::Button4Click() {
  ElectronicBookApplication.Present = 0;
  UpdateApplicationControls();
}

void TFormTrKng::DBGridEh1DblClick() { ToggleLabourEventMark(); }

void TFormTrKng::DBGridEh1KeyDown(vcl::Word& key, vcl::ShiftState) {
  if (key != vcl::VK_INSERT) return;
  key = 0;
  ToggleLabourEventMark();
  TrdKng->Next();
}

void TFormTrKng::DBGridEh1GetCellParams(const vcl::GridRow& row, const vcl::GridColumn&,
                                        vcl::CellParams& params) {
  if (!row.AsBoolean("PR")) return;
  params.bold = true;
  if (!Spisok_ls || !Spisok_ls->BoldSelectionOnly) params.background = vcl::RGB(128, 128, 128);
}
