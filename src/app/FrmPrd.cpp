#include "app/FrmPrd.h"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

#include "app/Settings.h"
#include "app/Spisok_ls.h"
#include "core/enterprise_card.h"
#include "core/layouts.h"
#include "core/program_state.h"
#include "core/tables.h"
#include "core/upgrade.h"
#include "platform/os/files.h"
#include "platform/text/codepage.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "platform/vcl/menus.h"
#include "records/FormSprav.h"

TFrmPrd* FrmPrd = nullptr;

namespace {

namespace fs = std::filesystem;

std::string FirstChars(std::string_view text, int chars) {
  return std::string(tx::LeftChars(text, static_cast<std::size_t>(chars)));
}

// The card's folder and program paths, each in its own edit.
std::array<std::pair<vcl::Edit*, const char*>, 4> CardPaths(TFrmPrd& f) {
  return {{{f.DirImport, "IMPORT"}, {f.DirExport, "EXPORT"}, {f.FilePathPf, "PATH_PF"}, {f.FilePathNl, "PATH_NL"}}};
}

// A setting of the main window shown in an edit: kept cut to `width` characters, or, with
// width 0, shown and kept trimmed.
struct TextSetting {
  vcl::Edit* edit;
  std::string* value;
  int width;
};
std::vector<TextSetting> TextSettings(TFrmPrd& f, core::AccountList& s) {
  using namespace settings;
  return {{f.EditOgrn, &s.Ogrn, kOgrnWidth},
          {f.EditShortName, &s.ShortName, kShortNameWidth},
          {f.EditEmail, &s.Email, kEmailWidth},
          {f.EditRepDoc, &s.RepresentativeDocument, 0},
          {f.EditRepOrg, &s.RepresentativeOrganisation, 0},
          {f.EditReorgInn, &s.ReorgInn, 0},
          {f.EditReorgKpp, &s.ReorgKpp, 0},
          {f.MaskReorgReg, &s.ReorgRegNumber, 0},
          {f.EditReorgName, &s.ReorgName, 0},
          {f.EditOldInn, &s.OldInn, 0},
          {f.EditOldKpp, &s.OldKpp, 0},
          {f.MaskOldReg, &s.OldRegNumber, 0},
          {f.EditOldName, &s.OldName, 0},
          {f.EditOKFS, &s.Okfs, kCodeWidth},
          {f.EditOKGU, &s.Okogu, kCodeWidth},
          {f.EditOKPO, &s.Okpo, kCodeWidth},
          {f.EditOKVD, &s.Okved, kCodeWidth},
          // A picked code may be longer than the setting holds.
          {f.KodBud, &s.BudgetOrgType, kBudgetOrgTypeWidth},
          {f.KodIp, &s.InsuredCategoryCode, kInsuredCategoryWidth}};
}

// The switches of the main window shown as check boxes.
std::vector<std::pair<vcl::CheckBox*, std::uint8_t*>> FlagSettings(TFrmPrd& f, core::AccountList& s) {
  return {{f.CheckDismissed, &s.DismissedInSzv62}, {f.CheckMonthlyNdfl, &s.MonthlyNdfl},
          {f.CheckFullRsv, &s.FullRsv1Section6},   {f.CheckBold, &s.BoldSelectionOnly},
          {f.CheckWinHelp, &s.UseWinHelp},         {f.CheckAutoFonts, &s.AutoFonts},
          {f.CheckDividends, &s.SeparateDividends}};
}

}  // namespace

TFrmPrd::~TFrmPrd() {
  if (core::EnterpriseCard() == AdsTun) core::SetEnterpriseCard(nullptr);
}

TFrmPrd::TFrmPrd() : AppForm("FrmPrd", "Данные на предприятие") {
  SetHelpTopic(10);
  SetCentered(true);
  SetBounds(0, 0, 720, 600);
  AdsTun = AddTable("AdsTun");
  core::SetEnterpriseCard(AdsTun);
  DataSource1 = Add<vcl::DataSource>("DataSource1", AdsTun);

  PageControl1 = Add<vcl::PageControl>("PageControl1");
  TabOrg = Add<vcl::TabSheet>(PageControl1, "TabOrg", "Данные организации");
  TabSign = Add<vcl::TabSheet>(PageControl1, "TabSign", "Подписи");
  TabOptions = Add<vcl::TabSheet>(PageControl1, "TabOptions", "Настройки");
  TabPaths = Add<vcl::TabSheet>(PageControl1, "TabPaths", "Настройка путей");
  TabReorg = Add<vcl::TabSheet>(PageControl1, "TabReorg", "Реорг.организация");
  TabOld = Add<vcl::TabSheet>(PageControl1, "TabOld", "Данные организации для корректировок");
  TabCodes = Add<vcl::TabSheet>(PageControl1, "TabCodes", "Коды");
  PageControl1->SetActivePageIndex(0);

  auto label = [this](vcl::Container* parent, const std::string& name, const std::string& text) {
    Add<vcl::Label>(parent, name, text);
  };
  auto dbEdit = [this](vcl::Container* parent, const std::string& name, const char* field) {
    auto* e = Add<vcl::DBEdit>(parent, name);
    e->SetDataSource(DataSource1);
    e->SetDataField(field);
    return e;
  };
  // A row of a label and several boxes side by side (registration number, INN and KPP).
  auto row = [this](vcl::Container* parent, const std::string& name, const std::string& text) {
    auto* p = Add<vcl::Panel>(parent, name);
    p->SetAutoLayout(false);
    Add<vcl::Label>(p, "Label" + name.substr(5), text)->SetBounds(0, 4, 160, 20);
    return p;
  };
  auto edit = [this](vcl::Container* parent, const std::string& name, int maxLength) {
    auto* e = Add<vcl::Edit>(parent, name);
    e->SetMaxLength(maxLength);
    return e;
  };
  // A label "Label<stem>" with the edit "DB<stem>" of a card field or "Edit<stem>" of a
  // setting.
  auto labelledDb = [&](vcl::Container* parent, const std::string& stem, const std::string& text,
                        const char* field) {
    label(parent, "Label" + stem, text);
    return dbEdit(parent, "DB" + stem, field);
  };
  auto labelledEdit = [&](vcl::Container* parent, const std::string& stem, const std::string& text,
                          int maxLength) {
    label(parent, "Label" + stem, text);
    return edit(parent, "Edit" + stem, maxLength);
  };
  // INN and KPP of another organisation side by side: Edit<stem>Inn, Edit<stem>Kpp.
  auto innKppEdits = [&](vcl::Container* parent, const std::string& stem) {
    auto* p = row(parent, "Panel" + stem + "InnKpp", "ИНН/КПП");
    auto* inn = edit(p, "Edit" + stem + "Inn", settings::kInnWidth);
    inn->SetBounds(170, 0, 140, 24);
    auto* kpp = edit(p, "Edit" + stem + "Kpp", settings::kKppWidth);
    kpp->SetBounds(315, 0, 110, 24);
    return std::pair{inn, kpp};
  };

  // "Данные организации".
  DBName = labelledDb(TabOrg, "Name", "Название организации", "NAME");
  EditShortName = labelledEdit(TabOrg, "ShortName", "Краткое название", settings::kShortNameWidth);
  auto* reg = row(TabOrg, "PanelRegNumber", "Рег. номер в ПФР");
  DBRegion = dbEdit(reg, "DBRegion", "REGION");
  DBRegion->SetBounds(170, 0, 50, 24);
  DBRaion = dbEdit(reg, "DBRaion", "RAION");
  DBRaion->SetBounds(225, 0, 50, 24);
  DBNomer = dbEdit(reg, "DBNomer", "NOMER");
  DBNomer->SetBounds(280, 0, 90, 24);
  auto* innKpp = row(TabOrg, "PanelInnKpp", "ИНН/КПП");
  DBInn = dbEdit(innKpp, "DBInn", "INN");
  DBInn->SetBounds(170, 0, 140, 24);
  DBKpp = dbEdit(innKpp, "DBKpp", "KPP");
  DBKpp->SetBounds(315, 0, 110, 24);
  DBOkato = labelledDb(TabOrg, "Okato", "ОКАТО/ОКТМО", "OKATO");
  EditOgrn = labelledEdit(TabOrg, "Ogrn", "ОГРН", settings::kOgrnWidth);
  label(TabOrg, "LabelKbk", "КБК");
  ComboKbk = Add<vcl::ComboBox>(TabOrg, "ComboKbk");
  ComboKbk->SetItems({"18210102010011000110", "18210102020011000110"});
  ComboKbk->SetMaxLength(settings::kKbkWidth);
  EditEmail = labelledEdit(TabOrg, "Email", "Адрес эл. почты", settings::kEmailWidth);
  DBNamePf = labelledDb(TabOrg, "NamePf", "Наименование Территориального Органа ПФР", "NAME_PF");
  DBNameNl = labelledDb(TabOrg, "NameNl", "Наименование ИФНС", "NAME_NL");
  DBNNal = labelledDb(TabOrg, "NNal", "код ИФНС", "N_NAL");
  DBTel = labelledDb(TabOrg, "Tel", "Телефон", "TEL");
  GroupOwner = Add<vcl::GroupBox>(TabOrg, "GroupOwner", "Сведения о владельце физическом лице");
  DBFamf = labelledDb(GroupOwner, "Famf", "Фамилия", "FAMF");
  DBImaf = labelledDb(GroupOwner, "Imaf", "Имя", "IMAF");
  DBOtchf = labelledDb(GroupOwner, "Otchf", "Отчество", "OTCHF");

  // "Подписи".
  DBDolg = labelledDb(TabSign, "Dolg", "Должность руководителя", "DOLG");
  DBFio = labelledDb(TabSign, "Fio", "Ф.И.О. руководителя", "FIO");
  DBBuhg = labelledDb(TabSign, "Buhg", "Ф.И.О. гл.бухгалтера", "BUHG");
  DBDlOthet = labelledDb(TabSign, "DlOthet", "Должность отв.лица", "DL_OTHET");
  DBOthet = labelledDb(TabSign, "Othet", "Ф.И.О. отв.лица (полностью)", "OTHET");
  RadioSigner = Add<vcl::RadioGroup>(TabSign, "RadioSigner");
  RadioSigner->SetItems({"Налоговый агент", "Уполномоченный представитель"});
  EditRepDoc = labelledEdit(TabSign, "RepDoc", "Документ отв.лица\n(уполн.представителя)",
                            settings::kRepresentativeWidth);
  EditRepOrg = labelledEdit(TabSign, "RepOrg", "Наименование организации\n(уполн.представителя)",
                            settings::kRepresentativeWidth);

  // "Настройки".
  label(TabOptions, "LabelRk", "Районный коэффициент");
  DBRk = Add<vcl::DBCalcEdit>(TabOptions, "DBRk");
  DBRk->SetDataSource(DataSource1);
  DBRk->SetDataField("RK");
  DBPrTar = Add<vcl::DBCheckBox>(TabOptions, "DBPrTar", "Разрешено применение регрессивной шкалы");
  DBPrTar->SetDataSource(DataSource1);
  DBPrTar->SetDataField("PR_TAR");
  DBPrTar->ValueChecked = "True";
  DBNmPchk = labelledDb(TabOptions, "NmPchk", "Номер пачки документов (для Анкет)", "NM_PCHK");
  DBNmPchk->SetMaxLength(5);
  CheckDismissed = Add<vcl::CheckBox>(TabOptions, "CheckDismissed", "Поместить уволенных в СЗВ-6-2");
  CheckMonthlyNdfl = Add<vcl::CheckBox>(TabOptions, "CheckMonthlyNdfl", "Помесячный расчет НДФЛ");
  CheckFullRsv = Add<vcl::CheckBox>(TabOptions, "CheckFullRsv", "Печать РСВ-1 6 рзд. полностью");
  CheckBold = Add<vcl::CheckBox>(TabOptions, "CheckBold", "Выделять выбранных только жирным");
  CheckWinHelp = Add<vcl::CheckBox>(TabOptions, "CheckWinHelp", "Использовать hlp");
  CheckAutoFonts = Add<vcl::CheckBox>(TabOptions, "CheckAutoFonts", "Автоматическая настройка фонтов");
  CheckDividends = Add<vcl::CheckBox>(TabOptions, "CheckDividends", "Дивиденды сбрасывать отдельно");

  // "Настройка путей".
  const std::string exeFilter = "Испол.файлы (*.exe *.com *.bat)|*.exe;*.com;*.bat";
  label(TabPaths, "LabelImport", "Путь приема");
  DirImport = Add<vcl::DirectoryEdit>(TabPaths, "DirImport");
  label(TabPaths, "LabelExport", "Путь сброса");
  DirExport = Add<vcl::DirectoryEdit>(TabPaths, "DirExport");
  label(TabPaths, "LabelPathPf", "Проверка ПФ");
  FilePathPf = Add<vcl::FileEdit>(TabPaths, "FilePathPf");
  FilePathPf->SetFilter(exeFilter);
  label(TabPaths, "LabelPathNl", "Проверка НДФЛ");
  FilePathNl = Add<vcl::FileEdit>(TabPaths, "FilePathNl");
  FilePathNl->SetFilter(exeFilter);

  // "Реорг.организация".
  std::tie(EditReorgInn, EditReorgKpp) = innKppEdits(TabReorg, "Reorg");
  RadioReorg = Add<vcl::RadioGroup>(TabReorg, "RadioReorg", " Код формы реорганизации  ");
  RadioReorg->SetItems({"нет", "0 - ликвидация ", "1 - преобразование ", "2 - слияние ",
                        "3 - разделение ", "5 - присоединение ",
                        "6 - разделение с одновременным присоединением"});
  label(TabReorg, "LabelReorgReg", "Рег. номер в ПФР");
  MaskReorgReg = Add<vcl::MaskEdit>(TabReorg, "MaskReorgReg", "999-999-999999;1;_");
  EditReorgName = labelledEdit(TabReorg, "ReorgName", "Название организации", settings::kOrgNameWidth);

  // "Данные организации для корректировок".
  label(TabOld, "LabelOldNote", "Указывается если отличается от текущего");
  std::tie(EditOldInn, EditOldKpp) = innKppEdits(TabOld, "Old");
  label(TabOld, "LabelOldReg", "Рег. номер в ПФР");
  MaskOldReg = Add<vcl::MaskEdit>(TabOld, "MaskOldReg", "999-999-999999;1;_");
  EditOldName = labelledEdit(TabOld, "OldName", "Название организации", settings::kOrgNameWidth);

  // "Коды": the edits take no more than the settings hold.
  EditOKFS = labelledEdit(TabCodes, "OKFS", "ОКФС", settings::kCodeWidth);
  EditOKGU = labelledEdit(TabCodes, "OKGU", "ОКОГУ", settings::kCodeWidth);
  EditOKPO = labelledEdit(TabCodes, "OKPO", "ОКПО", settings::kCodeWidth);
  EditOKVD = labelledEdit(TabCodes, "OKVD", "ОКВЭД", settings::kCodeWidth);
  label(TabCodes, "LabelKodBud", "Тип отчитывающейся организации");
  KodBud = Add<vcl::ButtonEdit>(TabCodes, "KodBud");
  KodBud->SetMaxLength(settings::kBudgetOrgTypeWidth);
  label(TabCodes, "LabelKodIp", "Код категории страхователя - ФЛ");
  KodIp = Add<vcl::ButtonEdit>(TabCodes, "KodIp");
  KodIp->SetMaxLength(settings::kInsuredCategoryWidth);

  std::tie(Button1, Button2) = core::AddSaveCancel(*this, *this, "Button1", "Button2");
  // "Отказаться" and Esc drop the changes; closing the window with typed changes asks.
  SetSaveButton(Button1);
  Button3 = Add<vcl::Button>("Button3", "Данные из Тескарон");

  AdsTun->BeforeOpen = [this](dbf::Table&) { AdsTunBeforeOpen(); };
  Button3->OnClick = [this] { Button3Click(); };
  KodBud->OnButtonClick = [this] { KodBudButtonClick(); };
  KodIp->OnButtonClick = [this] { KodIpButtonClick(); };
  OnCreate = [this] { FormCreate(); };
  OnShow = [this] { FormShow(); };
  OnClose = [this](vcl::CloseAction& a) { FormClose(a); };
}

void TFrmPrd::AdsTunBeforeOpen() { core::PointAt(*AdsTun, core::State().SprDir, "TUNING.dbf"); }

void TFrmPrd::FormCreate() {
  UpgradeEnterpriseCard();
  AdsTun->Open();
  // The card is one row; an empty card gets its row now so that every reader and writer
  // works on the same one.
  if (AdsTun->IsEmpty()) {
    AdsTun->Append();
    AdsTun->Post();
  }
  // The card edits take the widths of the table.
  for (vcl::DBEdit* e : {DBName, DBRegion, DBRaion, DBNomer, DBInn, DBKpp, DBOkato, DBNamePf,
                         DBNameNl, DBNNal, DBTel, DBFamf, DBImaf, DBOtchf, DBDolg, DBFio, DBBuhg,
                         DBDlOthet, DBOthet}) {
    if (dbf::Field* f = AdsTun->FindField(e->DataField());
        f && f->Type() == dbf::FieldType::Character)
      e->SetMaxLength(f->Width());
  }
  LoadSettings();
}

void TFrmPrd::UpgradeEnterpriseCard() {
  const auto& st = core::State();
  // A missing card would stop every opening of a year: start from the empty template.
  if (!os::FileExists(os::ResolveName(st.SprDir, "tuning.dbf"))) {
    os::CreateFolder(st.SprDir);
    if (!core::CopyTemplateIfMissing("tuning.dbf", st.SprDir)) {
      const auto& l = core::LayoutOf("TUNING.DBF");
      dbf::Table::CreateFile(st.SprDir / "TUNING.DBF", l.fields, l.codePage);
    }
  }
  fs::path card = os::ResolveName(st.SprDir, "tuning.dbf");
  const auto defs = dbf::Table::ReadFieldDefs(card);
  if (!core::LooksOlder("tuning.dbf", defs)) return;
  // Only a layout the program once wrote is converted; a damaged card is refused as it is.
  core::CheckTableLayout(card, defs);
  const core::OlderLayout* older = core::FindOlderLayout("tuning.dbf", defs);
  if (!older) return;
  // The old card is kept in BAK of the year being opened, as every converted table.
  dbf::Table old("ConvTable"), fresh("ConvTable2");
  core::UpgradeTable(card, *older, st.ProgramDir, st.YearDir, old, fresh);
}

void TFrmPrd::LoadSettings() {
  auto& st = core::State();
  core::AccountList& s = *Spisok_ls;
  ShowCaptionLine();
  bool found = settings::ReadTuningFile(s, os::ResolveName(st.SprDir, "tuning.amb"));
  if (tx::Trim(s.ShortName).empty())
    s.ShortName = FirstChars(tx::Trim(AdsTun->FieldByName("NAME").AsString()), settings::kShortNameWidth);
  // Without the file the dividends item keeps the state the menu was built with.
  if (found) ApplyDividendsMenu();
  s.ShowAccountCount();
  if (MainWindow) MainWindow->ShowPayrollBanners();
  settings::ReadOldRequisitesFile(s, os::ResolveName(st.YearDir, "tunold.amb"));
  // Read before the takeover, which writes this file from the members.
  settings::ReadBudgetCodesFile(s, os::ResolveName(st.SprDir, "tunbud.amb"));
  LoadPayrollSettings(0);
}

void TFrmPrd::LoadPayrollSettings(int mode) {
  auto& st = core::State();
  auto requisites = settings::ReadPayrollRequisites(os::ResolveName(st.ProgramDir, "tn_zp.amb"));
  if (!requisites) {
    if (mode == 1)
      vcl::MessageBox(
          "Данные из программы Тескарон отсутствуют,запустите Tolmarix из программы Тескарон!",
          "Подтверждение", vcl::MB_OK);
    return;
  }
  std::string nomer = tx::Trim(AdsTun->FieldByName("NOMER").AsString());
  if (tx::CharCount(nomer) < 6 || mode == 1) {
    if (vcl::MessageBox(settings::TakeoverQuestion(*requisites), "Подтверждение",
                        vcl::MB_OKCANCEL) == vcl::IDOK) {
      auto putBack = KeepSettings();
      try {
        AdsTun->Edit();
        settings::ApplyPayrollRequisites(*requisites, *AdsTun, *Spisok_ls);
        AdsTun->Post();
        // Asked for by the user, the takeover fails whole when a file cannot be written; at
        // a year's opening it is said and the opening goes on.
        SaveSettingsFiles(mode == 1);
      } catch (...) {
        putBack();
        throw;
      }
      ShowCaptionLine();
    }
  }
  settings::ReadPayrollFlags(*Spisok_ls, os::ResolveName(st.ProgramDir, "tn_cr.amb"));
}

int TFrmPrd::SaveSettingsFiles(bool orFail) {
  auto& st = core::State();
  auto failed = settings::WriteSettingsFiles(*Spisok_ls, st.SprDir, st.YearDir);
  ApplyDividendsMenu();
  if (!failed) return 1;
  if (orFail) throw std::runtime_error(failed->reason);  // names the file and why
  vcl::MessageBox("Не удалось записать файл настроек " + failed->path.string() + "!", "Ошибка", vcl::MB_OK);
  return 0;
}

std::function<void()> TFrmPrd::KeepSettings() {
  core::AccountList& s = *Spisok_ls;
  std::vector<std::string> texts;
  for (const TextSetting& t : TextSettings(*this, s)) texts.push_back(*t.value);
  std::vector<std::uint8_t> flags;
  for (auto [box, flag] : FlagSettings(*this, s)) flags.push_back(*flag);
  return [this, texts, flags, kbk = s.Kbk, signer = s.SignerKind, reorg = s.ReorganisationCode] {
    core::AccountList& s = *Spisok_ls;
    std::size_t i = 0;
    for (const TextSetting& t : TextSettings(*this, s)) *t.value = texts[i++];
    i = 0;
    for (auto [box, flag] : FlagSettings(*this, s)) *flag = flags[i++];
    s.Kbk = kbk;
    s.SignerKind = signer;
    s.ReorganisationCode = reorg;
    ApplyDividendsMenu();
  };
}

std::string TFrmPrd::CaptionLine() {
  auto f = [this](const char* name) { return tx::Trim(AdsTun->FieldByName(name).AsString()); };
  return " " + f("NAME") + " " + f("INN") + " " + f("REGION") + "-" + f("RAION") + "-" +
         f("NOMER");
}

void TFrmPrd::ShowCaptionLine() {
  if (!Spisok_ls) return;
  Spisok_ls->Label4->SetCaption(CaptionLine());
}

void TFrmPrd::FormShow() {
  core::AccountList& s = *Spisok_ls;
  for (auto [edit, field] : CardPaths(*this)) edit->SetText(AdsTun->FieldByName(field).AsString());
  for (const TextSetting& t : TextSettings(*this, s))
    t.edit->SetText(t.width > 0 ? *t.value : tx::Trim(*t.value));
  ComboKbk->SetText(s.Kbk);
  for (auto [box, flag] : FlagSettings(*this, s)) box->SetChecked(*flag);
  RadioSigner->SetItemIndex(s.SignerKind - 1);
  RadioReorg->SetItemIndex(s.ReorganisationCode);
  Spisok_ls->ApplyModernFont(this);
}

void TFrmPrd::FormClose(vcl::CloseAction&) {
  if (GetModalResult() == vcl::mrCancel) return;
  core::AccountList& s = *Spisok_ls;
  auto putBack = KeepSettings();
  AdsTun->Edit();
  for (auto [edit, field] : CardPaths(*this)) AdsTun->FieldByName(field).SetAsString(tx::TrimRight(edit->Text()));

  for (const TextSetting& t : TextSettings(*this, s))
    *t.value = t.width > 0 ? FirstChars(t.edit->Text(), t.width) : tx::Trim(t.edit->Text());
  s.Kbk = FirstChars(ComboKbk->Text(), settings::kKbkWidth);
  for (auto [box, flag] : FlagSettings(*this, s)) *flag = box->Checked();
  if (RadioSigner->ItemIndex() >= 0) s.SignerKind = RadioSigner->ItemIndex() + 1;
  // A stored code the list does not show (7) is kept while nothing else is chosen.
  if (RadioReorg->ItemIndex() >= 0) s.ReorganisationCode = RadioReorg->ItemIndex();
  try {
    SaveSettingsFiles(true);
  } catch (...) {
    // Nothing of the save stays: the card's typed values, the members, the files.
    AdsTun->Cancel();
    putBack();
    throw;
  }
}

void TFrmPrd::Button3Click() {
  // The dialog closes with Cancel: what was typed into the card is dropped before the
  // takeover posts the card.
  if (AdsTun->State() != dbf::TableState::Browse) AdsTun->Cancel();
  LoadPayrollSettings(1);
  SetModalResult(vcl::mrCancel);
}

void TFrmPrd::KodBudButtonClick() { PickCode("Тип бюджетной организации", "tp_budg.dbf", KodBud); }

void TFrmPrd::KodIpButtonClick() {
  PickCode("Код категории страхователя - ФЛ", "tp_ip.dbf", KodIp);
}

void TFrmPrd::PickCode(const std::string& caption, const std::string& fileName,
                       vcl::ButtonEdit* target) {
  if (!FormSprav) return;
  if (auto code = FormSprav->PickCode(caption, fileName)) target->SetText(*code);
}

void ApplyDividendsMenu() {
  if (!Spisok_ls) return;
  if (auto* item = Spisok_ls->Find<vcl::MenuItem>("N221")) item->SetVisible(Spisok_ls->SeparateDividends != 0);
}

// "Карточка предприятия + настройки". The card may browse other folders; the year folder
// stays the current one.
void TSpisok_ls::N16Click() {
  if (!FrmPrd) return;
  os::CurrentFolderGuard keep;
  auto putBack = FrmPrd->KeepSettings();
  bool ok = false;
  try {
    ok = FrmPrd->ShowModal() == vcl::mrOk;
    dbf::Table& card = *FrmPrd->AdsTun;
    if (card.State() != dbf::TableState::Browse) {
      if (ok)
        card.Post();
      else
        card.Cancel();
    }
  } catch (...) {
    // The failed command puts the card and the settings files back; the members follow them.
    putBack();
    throw;
  }
  if (ok) FrmPrd->ShowCaptionLine();
}
