#include "reportout/FormFnd.h"

#include <string>

#include "core/program_state.h"
#include "core/tables.h"
#include "platform/os/files.h"
#include "platform/vcl/application.h"
#include "platform/vcl/form.h"
#include "records/FormPodrazd.h"
#include "records/Otdel.h"
#include "reportout/DialogParts.h"

TFormFnd* FormFnd = nullptr;

namespace {

std::optional<int> PickFromSubdivisionList() {
  if (!FormPodrazd) return std::nullopt;
  FormPodrazd->EditMode = 0;
  if (FormPodrazd->ShowModal() != vcl::mrOk) return std::nullopt;
  dbf::Table& t = *FormPodrazd->OkatoTable;
  if (!t.Active() || t.IsEmpty()) return std::nullopt;
  return t.FieldByName("NM_PDR").AsInteger();
}

}  // namespace

std::function<std::optional<int>()> PickSubdivision = PickFromSubdivisionList;

TFormFnd::TFormFnd() : AppForm("FormFnd", "") {
  SetHelpTopic(10);
  FormFnd = this;
  SetCentered(true);
  PlatTable = AddTable("PlatTable");
  Label1 = Add<vcl::Label>("Label1", "");
  Label1->SetAlignment(vcl::Alignment::Center);
  Label1->SetWordWrap(true);
  TabControl1 = Add<vcl::TabControl>("TabControl1");
  TabControl1->SetTabs({"По Фамилии", "По ТН", "По СНИЛС"});
  TabControl1->SetTabIndex(0);
  FMEdit = Add<vcl::Edit>("FMEdit");
  FMEdit->SetCharCase(vcl::CharCase::Upper);
  PlatSource = Add<vcl::DataSource>("PlatSource", PlatTable);
  PlatEdit = Add<vcl::LookupComboBox>("PlatEdit");
  PlatEdit->SetListSource(PlatSource);
  PlatEdit->SetKeyField("KOD");
  PlatEdit->SetListField("KOD");
  NmPchkEdit = Add<vcl::SpinEdit>("NmPchkEdit");
  OktmoEdit = Add<vcl::ButtonEdit>("OktmoEdit");
  OktmoEdit->SetReadOnly(true);
  reportout::AddAnswerPanel(*this, StPan, Button3, "Button3", Button4, "Button4");

  OnCreate = [this] { FormCreate(); };
  OnShow = [this] { FormShow(); };
  Button3->OnClick = [this] { Button3Click(); };
  OktmoEdit->OnButtonClick = [this] { OktmoEditButtonClick(); };
}

TFormFnd::~TFormFnd() {
  if (FormFnd == this) FormFnd = nullptr;
}

void TFormFnd::FormCreate() {
  // The payer categories are the reference list's; a table of our own only without it.
  if (Otdel && Otdel->PlatSource) {
    PlatEdit->SetListSource(Otdel->PlatSource);
    return;
  }
  const auto& year = core::State().YearDir;
  if (!year.empty() && os::FileExists(os::ResolveName(year, "PAY.DBF"))) {
    core::PointAt(*PlatTable, year, "PAY.DBF");
    PlatTable->Open();
  }
}

void TFormFnd::FormShow() {
  OktmoEdit->Hide();
  TabControl1->Hide();
  Label1->Show();
  auto only = [this](vcl::Control* editor) {
    for (vcl::Control* c : std::initializer_list<vcl::Control*>{FMEdit, PlatEdit, NmPchkEdit, OktmoEdit})
      c->SetVisible(c == editor);
  };
  auto search = [&](const char* question, int tab) {
    SetCaption("Поиск");
    Label1->SetCaption(question);
    Label1->Hide();
    TabControl1->Show();
    TabControl1->SetTabIndex(tab);
    only(FMEdit);
  };
  auto choice = [&](const char* caption, const char* question, vcl::Control* editor) {
    SetCaption(caption);
    Label1->SetCaption(question);
    only(editor);
  };
  switch (FindDialogMode) {
    case 0: search("Фамилия:", 0); break;
    case 1: choice("Выбор", "Выберете категорию плательщика:", PlatEdit); break;
    case 2: choice("Пачки", "Для сброса следующей пачки вставьте чистую дискету", nullptr); break;
    case 4: search("Табельный номер", 1); break;
    case 5: choice("Выбор", "Выберете номер пачки:", NmPchkEdit); break;
    case 6: search("Страховой номер", 2); break;
    case 7: choice("Выбор", "Выберете подразделение", OktmoEdit); break;
    case 8: choice("Выбор", "Номер отдела", FMEdit); break;
    default: break;
  }
}

void TFormFnd::Button3Click() {
  switch (TabControl1->TabIndex()) {
    case 1: FindDialogMode = 4; break;
    case 2: FindDialogMode = 6; break;
    default: FindDialogMode = 0; break;
  }
}

void TFormFnd::OktmoEditButtonClick() {
  if (!PickSubdivision) return;
  if (std::optional<int> n = PickSubdivision()) OktmoEdit->SetText(std::to_string(*n));
}
