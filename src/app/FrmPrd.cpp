#include "app/FrmPrd.h"

#include "app/Settings.h"
#include "app/Spisok_ls.h"
#include "app/core/layouts.h"
#include "app/core/program_state.h"
#include "app/core/tables.h"
#include "platform/os/files.h"
#include "platform/text/codepage.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "platform/vcl/menus.h"
#include "records/FormSprav.h"

TFrmPrd* FrmPrd = nullptr;

namespace {

namespace fs = std::filesystem;

// A card of this many fields or fewer is of an older layout.
constexpr int kOldCardFieldCount = 27;

std::string FirstChars(std::string_view text, int chars) {
  return std::string(tx::LeftChars(text, static_cast<std::size_t>(chars)));
}

// Copies one field of the old card into the new one by its type; fields of other types,
// and values the new field cannot take, keep the template's value.
void CopyCardField(dbf::Field& from, dbf::Table& to) {
  dbf::Field* target = to.FindField(from.Name());
  if (!target) return;
  try {
    switch (from.Type()) {
      case dbf::FieldType::Character: target->SetAsString(from.AsString()); break;
      case dbf::FieldType::Integer:
      case dbf::FieldType::ShortInt: target->SetAsInteger(from.AsInteger()); break;
      case dbf::FieldType::Numeric:
      case dbf::FieldType::Float:
      case dbf::FieldType::Double: target->SetAsFloat(from.AsFloat()); break;
      case dbf::FieldType::Date:
      case dbf::FieldType::DateTime: target->SetAsDateTime(from.AsDateTime()); break;
      case dbf::FieldType::Logical: target->SetAsBoolean(from.AsBoolean()); break;
      default: break;
    }
  } catch (const dbf::Error&) {
    // A value too wide for the new layout: the template's value stays.
  }
}

}  // namespace

TFrmPrd::TFrmPrd() : AppForm("FrmPrd", "Данные на предприятие") {
  SetCentered(true);
  SetBounds(0, 0, 720, 600);
  AdsTun = AddTable("AdsTun");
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

  // "Данные организации".
  label(TabOrg, "LabelName", "Название организации");
  DBName = dbEdit(TabOrg, "DBName", "NAME");
  label(TabOrg, "LabelShortName", "Краткое название");
  EditShortName = edit(TabOrg, "EditShortName", settings::kShortNameWidth);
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
  label(TabOrg, "LabelOkato", "ОКАТО/ОКТМО");
  DBOkato = dbEdit(TabOrg, "DBOkato", "OKATO");
  label(TabOrg, "LabelOgrn", "ОГРН");
  EditOgrn = edit(TabOrg, "EditOgrn", settings::kOgrnWidth);
  label(TabOrg, "LabelKbk", "КБК");
  ComboKbk = Add<vcl::ComboBox>(TabOrg, "ComboKbk");
  ComboKbk->SetItems({"18210102010011000110", "18210102020011000110"});
  ComboKbk->SetMaxLength(settings::kKbkWidth);
  label(TabOrg, "LabelEmail", "E_mail");
  EditEmail = edit(TabOrg, "EditEmail", settings::kEmailWidth);
  label(TabOrg, "LabelNamePf", "Наименование Территориального Органа ПФР");
  DBNamePf = dbEdit(TabOrg, "DBNamePf", "NAME_PF");
  label(TabOrg, "LabelNameNl", "Наименование ИФНС");
  DBNameNl = dbEdit(TabOrg, "DBNameNl", "NAME_NL");
  label(TabOrg, "LabelNNal", "код ИФНС");
  DBNNal = dbEdit(TabOrg, "DBNNal", "N_NAL");
  label(TabOrg, "LabelTel", "Телефон");
  DBTel = dbEdit(TabOrg, "DBTel", "TEL");
  GroupOwner = Add<vcl::GroupBox>(TabOrg, "GroupOwner", "Сведения о владельце физическом лице");
  label(GroupOwner, "LabelFamf", "Фамилия");
  DBFamf = dbEdit(GroupOwner, "DBFamf", "FAMF");
  label(GroupOwner, "LabelImaf", "Имя");
  DBImaf = dbEdit(GroupOwner, "DBImaf", "IMAF");
  label(GroupOwner, "LabelOtchf", "Отчество");
  DBOtchf = dbEdit(GroupOwner, "DBOtchf", "OTCHF");

  // "Подписи".
  label(TabSign, "LabelDolg", "Должность руководителя");
  DBDolg = dbEdit(TabSign, "DBDolg", "DOLG");
  label(TabSign, "LabelFio", "Ф.И.О. руководителя");
  DBFio = dbEdit(TabSign, "DBFio", "FIO");
  label(TabSign, "LabelBuhg", "Ф.И.О. гл.бухгалтера");
  DBBuhg = dbEdit(TabSign, "DBBuhg", "BUHG");
  label(TabSign, "LabelDlOthet", "Должность отв.лица");
  DBDlOthet = dbEdit(TabSign, "DBDlOthet", "DL_OTHET");
  label(TabSign, "LabelOthet", "Ф.И.О. отв.лица (полностью)");
  DBOthet = dbEdit(TabSign, "DBOthet", "OTHET");
  RadioSigner = Add<vcl::RadioGroup>(TabSign, "RadioSigner");
  RadioSigner->SetItems({"Налоговый агент", "Уполномоченный представитель"});
  label(TabSign, "LabelRepDoc", "Документ отв.лица\n(уполн.представителя)");
  EditRepDoc = edit(TabSign, "EditRepDoc", settings::kRepresentativeWidth);
  label(TabSign, "LabelRepOrg", "Наименование организации\n(уполн.представителя)");
  EditRepOrg = edit(TabSign, "EditRepOrg", settings::kRepresentativeWidth);

  // "Настройки".
  label(TabOptions, "LabelRk", "Районный коэффициент");
  DBRk = Add<vcl::DBCalcEdit>(TabOptions, "DBRk");
  DBRk->SetDataSource(DataSource1);
  DBRk->SetDataField("RK");
  DBPrTar = Add<vcl::DBCheckBox>(TabOptions, "DBPrTar", "Разрешено применение регрессивной шкалы");
  DBPrTar->SetDataSource(DataSource1);
  DBPrTar->SetDataField("PR_TAR");
  DBPrTar->ValueChecked = "True";
  label(TabOptions, "LabelNmPchk", "Номер пачки документов (для Анкет)");
  DBNmPchk = dbEdit(TabOptions, "DBNmPchk", "NM_PCHK");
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
  auto* reorgInnKpp = row(TabReorg, "PanelReorgInnKpp", "ИНН/КПП");
  EditReorgInn = edit(reorgInnKpp, "EditReorgInn", settings::kInnWidth);
  EditReorgInn->SetBounds(170, 0, 140, 24);
  EditReorgKpp = edit(reorgInnKpp, "EditReorgKpp", settings::kKppWidth);
  EditReorgKpp->SetBounds(315, 0, 110, 24);
  RadioReorg = Add<vcl::RadioGroup>(TabReorg, "RadioReorg", " Код формы реорганизации  ");
  RadioReorg->SetItems({"нет", "0 - ликвидация ", "1 - преобразование ", "2 - слияние ",
                        "3 - разделение ", "5 - присоединение ",
                        "6 - разделение с одновременным присоединением"});
  label(TabReorg, "LabelReorgReg", "Рег. номер в ПФР");
  MaskReorgReg = Add<vcl::MaskEdit>(TabReorg, "MaskReorgReg", "999-999-999999;1;_");
  label(TabReorg, "LabelReorgName", "Название организации");
  EditReorgName = edit(TabReorg, "EditReorgName", settings::kOrgNameWidth);

  // "Данные организации для корректировок".
  label(TabOld, "LabelOldNote", "Указывается если отличается от текущего");
  auto* oldInnKpp = row(TabOld, "PanelOldInnKpp", "ИНН/КПП");
  EditOldInn = edit(oldInnKpp, "EditOldInn", settings::kInnWidth);
  EditOldInn->SetBounds(170, 0, 140, 24);
  EditOldKpp = edit(oldInnKpp, "EditOldKpp", settings::kKppWidth);
  EditOldKpp->SetBounds(315, 0, 110, 24);
  label(TabOld, "LabelOldReg", "Рег. номер в ПФР");
  MaskOldReg = Add<vcl::MaskEdit>(TabOld, "MaskOldReg", "999-999-999999;1;_");
  label(TabOld, "LabelOldName", "Название организации");
  EditOldName = edit(TabOld, "EditOldName", settings::kOrgNameWidth);

  // "Коды": the edits take no more than the settings hold.
  label(TabCodes, "LabelOKFS", "ОКФС");
  EditOKFS = edit(TabCodes, "EditOKFS", settings::kCodeWidth);
  label(TabCodes, "LabelOKGU", "ОКОГУ");
  EditOKGU = edit(TabCodes, "EditOKGU", settings::kCodeWidth);
  label(TabCodes, "LabelOKPO", "ОКПО");
  EditOKPO = edit(TabCodes, "EditOKPO", settings::kCodeWidth);
  label(TabCodes, "LabelOKVD", "ОКВЭД");
  EditOKVD = edit(TabCodes, "EditOKVD", settings::kCodeWidth);
  label(TabCodes, "LabelKodBud", "Тип отчитывающейся организации");
  KodBud = Add<vcl::ButtonEdit>(TabCodes, "KodBud");
  KodBud->SetMaxLength(settings::kBudgetOrgTypeWidth);
  label(TabCodes, "LabelKodIp", "Код категории страхователя - ФЛ");
  KodIp = Add<vcl::ButtonEdit>(TabCodes, "KodIp");
  KodIp->SetMaxLength(settings::kInsuredCategoryWidth);

  Button1 = Add<vcl::Button>("Button1", "Сохранить");
  Button1->SetDefault(true);
  Button1->SetModalResult(vcl::mrOk);
  Button2 = Add<vcl::Button>("Button2", "Отказаться");
  Button2->SetCancel(true);
  Button2->SetModalResult(vcl::mrCancel);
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
  if (static_cast<int>(dbf::Table::ReadFieldDefs(card).size()) > kOldCardFieldCount) return;

  fs::path bak = os::ResolveName(st.SprDir, "bak.dbf");
  fs::path tmpl = os::ResolveName(st.ProgramDir, "tuning.dbf");
  if (os::FileExists(tmpl)) {
    os::CopyFile(tmpl, bak);
  } else {
    const auto& l = core::LayoutOf("tuning.dbf");
    dbf::Table::CreateFile(bak, l.fields, l.codePage);
  }
  {
    dbf::Table old("ConvTable");
    old.SetDatabaseName(st.SprDir);
    old.SetTableName(card.filename().string());
    dbf::Table fresh("ConvTable2");
    fresh.SetDatabaseName(st.SprDir);
    fresh.SetTableName(bak.filename().string());
    old.Open();
    fresh.Open();
    old.First();
    if (fresh.IsEmpty())
      fresh.Append();
    else
      fresh.Edit();
    if (!old.IsEmpty())
      for (int i = 0; i < old.DataFieldCount(); ++i) CopyCardField(old.FieldAt(i), fresh);
    fresh.Post();
    fresh.Close();
    old.Close();
  }
  // The new card takes the old one's place in one step, so a card is always there.
  os::RenameFile(bak, card);
}

void TFrmPrd::LoadSettings() {
  auto& st = core::State();
  TSpisok_ls& s = *Spisok_ls;
  ShowCaptionLine();
  bool found = settings::ReadTuningFile(s, os::ResolveName(st.SprDir, "tuning.amb"));
  (void)found;
  if (tx::Trim(s.ShortName).empty())
    s.ShortName = FirstChars(tx::Trim(AdsTun->FieldByName("NAME").AsString()), settings::kShortNameWidth);
  ApplyDividendsMenu();
  s.ShowAccountCount();
  s.ShowPayrollBanners();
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
      AdsTun->Edit();
      settings::ApplyPayrollRequisites(*requisites, *AdsTun, *Spisok_ls);
      AdsTun->Post();
      SaveSettingsFiles();
      ShowCaptionLine();
    }
  }
  settings::ReadPayrollFlags(*Spisok_ls, os::ResolveName(st.ProgramDir, "tn_cr.amb"));
}

int TFrmPrd::SaveSettingsFiles() {
  auto& st = core::State();
  auto failed = settings::WriteSettingsFiles(*Spisok_ls, st.SprDir, st.YearDir);
  ApplyDividendsMenu();
  if (failed) {
    vcl::MessageBox("Не удалось записать файл настроек " + failed->string() + "!", "Ошибка",
                    vcl::MB_OK);
    return 0;
  }
  return 1;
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
  const TSpisok_ls& s = *Spisok_ls;
  auto field = [this](const char* name) { return AdsTun->FieldByName(name).AsString(); };
  DirImport->SetText(field("IMPORT"));
  DirExport->SetText(field("EXPORT"));
  FilePathPf->SetText(field("PATH_PF"));
  FilePathNl->SetText(field("PATH_NL"));
  EditOgrn->SetText(s.Ogrn);
  ComboKbk->SetText(s.Kbk);
  EditEmail->SetText(s.Email);
  EditShortName->SetText(s.ShortName);
  CheckDismissed->SetChecked(s.DismissedInSzv62);
  CheckMonthlyNdfl->SetChecked(s.MonthlyNdfl);
  CheckFullRsv->SetChecked(s.FullRsv1Section6);
  CheckBold->SetChecked(s.BoldSelectionOnly);
  CheckWinHelp->SetChecked(s.UseWinHelp);
  CheckAutoFonts->SetChecked(s.AutoFonts);
  CheckDividends->SetChecked(s.SeparateDividends);
  RadioSigner->SetItemIndex(s.SignerKind - 1);
  EditRepDoc->SetText(tx::Trim(s.RepresentativeDocument));
  EditRepOrg->SetText(tx::Trim(s.RepresentativeOrganisation));
  EditReorgInn->SetText(tx::Trim(s.ReorgInn));
  EditReorgKpp->SetText(tx::Trim(s.ReorgKpp));
  MaskReorgReg->SetText(tx::Trim(s.ReorgRegNumber));
  EditReorgName->SetText(tx::Trim(s.ReorgName));
  EditOldInn->SetText(tx::Trim(s.OldInn));
  EditOldKpp->SetText(tx::Trim(s.OldKpp));
  MaskOldReg->SetText(tx::Trim(s.OldRegNumber));
  EditOldName->SetText(tx::Trim(s.OldName));
  RadioReorg->SetItemIndex(s.ReorganisationCode);
  EditOKFS->SetText(s.Okfs);
  EditOKGU->SetText(s.Okogu);
  EditOKPO->SetText(s.Okpo);
  EditOKVD->SetText(s.Okved);
  KodBud->SetText(s.BudgetOrgType);
  KodIp->SetText(s.InsuredCategoryCode);
  Spisok_ls->ApplyModernFont(this);
}

void TFrmPrd::FormClose(vcl::CloseAction&) {
  if (GetModalResult() == vcl::mrCancel) return;
  TSpisok_ls& s = *Spisok_ls;
  AdsTun->Edit();
  AdsTun->FieldByName("IMPORT").SetAsString(tx::TrimRight(DirImport->Text()));
  AdsTun->FieldByName("EXPORT").SetAsString(tx::TrimRight(DirExport->Text()));
  AdsTun->FieldByName("PATH_PF").SetAsString(tx::TrimRight(FilePathPf->Text()));
  AdsTun->FieldByName("PATH_NL").SetAsString(tx::TrimRight(FilePathNl->Text()));

  using namespace settings;
  s.Ogrn = FirstChars(EditOgrn->Text(), kOgrnWidth);
  s.ShortName = FirstChars(EditShortName->Text(), kShortNameWidth);
  s.Kbk = FirstChars(ComboKbk->Text(), kKbkWidth);
  s.Email = FirstChars(EditEmail->Text(), kEmailWidth);
  s.DismissedInSzv62 = CheckDismissed->Checked();
  s.MonthlyNdfl = CheckMonthlyNdfl->Checked();
  s.FullRsv1Section6 = CheckFullRsv->Checked();
  s.BoldSelectionOnly = CheckBold->Checked();
  s.UseWinHelp = CheckWinHelp->Checked();
  s.AutoFonts = CheckAutoFonts->Checked();
  s.SeparateDividends = CheckDividends->Checked();
  if (RadioSigner->ItemIndex() >= 0) s.SignerKind = RadioSigner->ItemIndex() + 1;
  s.RepresentativeDocument = tx::Trim(EditRepDoc->Text());
  s.RepresentativeOrganisation = tx::Trim(EditRepOrg->Text());
  // A stored code the list does not show (7) is kept while nothing else is chosen.
  if (RadioReorg->ItemIndex() >= 0) s.ReorganisationCode = RadioReorg->ItemIndex();
  s.ReorgInn = tx::Trim(EditReorgInn->Text());
  s.ReorgKpp = tx::Trim(EditReorgKpp->Text());
  s.ReorgRegNumber = tx::Trim(MaskReorgReg->Text());
  s.ReorgName = tx::Trim(EditReorgName->Text());
  s.OldInn = tx::Trim(EditOldInn->Text());
  s.OldKpp = tx::Trim(EditOldKpp->Text());
  s.OldRegNumber = tx::Trim(MaskOldReg->Text());
  s.OldName = tx::Trim(EditOldName->Text());
  s.Okfs = FirstChars(EditOKFS->Text(), kCodeWidth);
  s.Okogu = FirstChars(EditOKGU->Text(), kCodeWidth);
  s.Okpo = FirstChars(EditOKPO->Text(), kCodeWidth);
  s.Okved = FirstChars(EditOKVD->Text(), kCodeWidth);
  // A picked code may be longer than the setting holds.
  s.BudgetOrgType = FirstChars(KodBud->Text(), kBudgetOrgTypeWidth);
  s.InsuredCategoryCode = FirstChars(KodIp->Text(), kInsuredCategoryWidth);
  SaveSettingsFiles();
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
  bool ok = FrmPrd->ShowModal() == vcl::mrOk;
  dbf::Table& card = *FrmPrd->AdsTun;
  if (card.State() != dbf::TableState::Browse) {
    if (ok)
      card.Post();
    else
      card.Cancel();
  }
  if (ok) FrmPrd->ShowCaptionLine();
}
