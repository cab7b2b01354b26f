#include "app/AboutBox.h"

#include "app/Spisok_ls.h"
#include "app/Update.h"
#include "core/program_state.h"
#include "platform/os/files.h"
#include "platform/os/process.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "platform/vcl/shell.h"

TAboutBox* AboutBox = nullptr;

TAboutBox::TAboutBox() : AppForm("AboutBox", "О программе") {
  AboutBox = this;
  SetCentered(true);
  ProductName = Add<vcl::Label>("ProductName", "Tolmarix");
  ProductName->SetBold(true);
  Version = Add<vcl::Label>("Version", "");
  Comments = Add<vcl::Label>("Comments", "Персонифицированный учет, отчетность в ПФ и НДФЛ");
  Comments->SetWordWrap(true);
  LinkLabel = Add<vcl::Label>("LinkLabel", "");
  vcl::Font link = LinkLabel->GetFont();
  link.color = vcl::RGB(0, 0, 255);
  LinkLabel->SetFont(link);
  OKButton = Add<vcl::Button>("OKButton", "OK");
  OKButton->SetDefault(true);
  OKButton->SetCancel(true);
  OKButton->SetModalResult(vcl::mrOk);

  OnShow = [this] { FormShow(); };
  LinkLabel->OnClick = [this] { LinkLabelClick(); };
}

TAboutBox::~TAboutBox() {
  if (AboutBox == this) AboutBox = nullptr;
}

void TAboutBox::FormShow() {
  const auto& st = core::State();
  Version->SetCaption("Версия " + st.Version);
  SiteAddress = update::ReadSettings(st.ProgramDir.empty() ? os::CurrentFolder() : st.ProgramDir).site;
  LinkLabel->SetCaption(SiteAddress);
  LinkLabel->SetVisible(!SiteAddress.empty());
}

void TAboutBox::LinkLabelClick() {
  // The desktop opens web addresses only (http, https), never a program named here.
  if (SiteAddress.empty()) return;
  std::string lower = tx::Lower(SiteAddress);
  if (!tx::StartsWith(lower, "http://") && !tx::StartsWith(lower, "https://")) return;
  vcl::ShellOpen(SiteAddress);
}

void TSpisok_ls::N44Click() {
  auto box = vcl::MakeForm<TAboutBox>();
  box->ShowModal();
}
