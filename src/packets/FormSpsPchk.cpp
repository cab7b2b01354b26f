#include "packets/FormSpsPchk.h"

#include "core/account_list.h"
#include "core/program_state.h"
#include "core/tables.h"
#include "packets/PacketRegister.h"
#include "platform/vcl/application.h"

TFormSpsPchk* FormSpsPchk = nullptr;

namespace {

// Columns shared by both grids, then the grid's own; a title "A|B" has the upper band A.
void AddColumns(vcl::DBGrid* g, bool from2014) {
  auto col = [&](const char* field, const char* title, bool editable, int width) {
    g->AddColumn(field, title, width).readOnly = !editable;
  };
  col("PRZ", "PRZ", false, 36);
  col("TP_FORM", "Форма", false, 50);
  col("TYPE", "Катег.", false, 50);
  col("DATA_CR", "Дата создания", false, 100);
  col("KVART", "Период|Квартал", false, 60);
  col("YEAR", "Период|Год", false, 50);
  if (from2014) {
    col("KV_KR", "Период корр.|Месяц", true, 60);
    col("YEAR_KR", "Период корр.|Год", true, 50);
    col("PCHK", "N пачки", false, 60);
    col("BASE", "База", true, 110);
    col("STR", "Страховая часть", true, 110);
    col("NKP", "Накопительная часть", true, 110);
  } else {
    col("PCHK", "N пачки", false, 60);
    col("STR", "Взносы:Страховая часть|Начислено", true, 110);
    col("U_STR", "Взносы:Страховая часть|Уплачено", true, 110);
    col("NKP", "Взносы:Накопительная часть|Начислено", true, 110);
    col("U_NKP", "Взносы:Накопительная часть|Уплачено", true, 110);
  }
  col("CNT", "Количество застрахованных ЛС", true, 100);
  col("IMA", "Имя файла", false, 480);
  // Rows are changed in place only: packs enter the register through their writers.
  g->SetAllowInsert(false);
  g->SetAllowDelete(false);
  g->SetFrozenCols(7);
  g->SetAlign(vcl::Align::Client);
}

}  // namespace

TFormSpsPchk::TFormSpsPchk() : AppForm("FormSpsPchk", "Список пачек для АДВ-6-2") {
  SetCentered(true);
  SetKeepPlacement(true);
  TableSpsPchk = AddTable("TableSpsPchk");
  DataSource1 = Add<vcl::DataSource>("DataSource1", TableSpsPchk);

  ToolBar1 = Add<vcl::ToolBar>("ToolBar1");
  ToolBar1->SetAlign(vcl::Align::Top);
  Button1 = Add<vcl::Button>(ToolBar1, "Button1", "Сброс в файл");
  Button3 = Add<vcl::Button>(ToolBar1, "Button3", "Удалить");
  Button4 = Add<vcl::Button>(ToolBar1, "Button4", "Импорт");
  Button5 = Add<vcl::Button>(ToolBar1, "Button5", "Помощь");
  Button2 = Add<vcl::Button>(ToolBar1, "Button2", "Выход");
  Button2->SetModalResult(vcl::mrCancel);
  Label1 = Add<vcl::Label>(ToolBar1, "Label1", "Номер пачки");
  Label1->SetBold(true);
  CSpinEdit1 = Add<vcl::SpinEdit>(ToolBar1, "CSpinEdit1");
  CSpinEdit1->SetRange(1, 60000);
  CSpinEdit1->SetValue(1);

  DBGridEh1 = Add<vcl::DBGrid>("DBGridEh1");
  DBGridEh2 = Add<vcl::DBGrid>("DBGridEh2");
  for (auto [grid, from2014] : {std::pair{DBGridEh1, false}, std::pair{DBGridEh2, true}}) {
    grid->SetDataSource(DataSource1);
    AddColumns(grid, from2014);
    grid->OnDblClick = [this] { DBGridEh1DblClick(); };
    grid->OnKeyDown = [this](vcl::Word& key, vcl::ShiftState shift) { DBGridEh1KeyDown(key, shift); };
    grid->OnGetCellParams = [this](const vcl::GridRow& row, const vcl::GridColumn& column, vcl::CellParams& p) {
      DBGridEh1GetCellParams(row, column, p);
    };
  }
  OpenDialog1 = Add<vcl::OpenDialog>("OpenDialog1");
  OpenDialog1->Filter = "Файлы пачек (*.xml)|*.xml|Все файлы|*.*";
  SetBounds(0, 0, 1000, 520);

  TableSpsPchk->BeforeOpen = [this](dbf::Table&) { TableSpsPchkBeforeOpen(); };
  Button1->OnClick = [this] { Button1Click(); };
  Button3->OnClick = [this] { Button3Click(); };
  Button4->OnClick = [this] { Button4Click(); };
  Button5->OnClick = [this] { Button5Click(); };
  SetHelpTopic(90);  // F1 anywhere in the window, as the help button
  OnCreate = [this] { FormCreate(); };
  OnShow = [this] { FormShow(); };
}

TFormSpsPchk::~TFormSpsPchk() {
  if (FormSpsPchk == this) {
    FormSpsPchk = nullptr;
  }
}

void TFormSpsPchk::FormCreate() {
  const auto& folder = core::State().YearDir;
  // No register and no template to make one from: the year still opens; whatever needs the
  // register later says which file is missing. A register that cannot be made (a full disk,
  // a damaged template) or is damaged is refused by its name, as the year's other tables.
  if (!core::CopyTemplateIfMissing(packets::RegisterFileName(folder), folder)) return;
  packets::OpenRegister(*TableSpsPchk, folder);
}

void TFormSpsPchk::TableSpsPchkBeforeOpen() {
  const auto& folder = core::State().YearDir;
  core::PointAt(*TableSpsPchk, folder, packets::RegisterFileName(folder));
}

void TFormSpsPchk::FormShow() {
  if (Spisok_ls) Spisok_ls->ApplyModernFont(this);
  if (!TableSpsPchk->Active()) TableSpsPchk->Open();
  TableSpsPchk->First();
  const bool from2014 = core::State().ReportYear >= 2014;
  DBGridEh1->SetVisible(!from2014);
  DBGridEh2->SetVisible(from2014);
  Button1->SetCaption(from2014 ? "Печать пачки" : "Сброс в файл");
  Label1->SetVisible(!from2014);
  CSpinEdit1->SetVisible(!from2014);
}

void TFormSpsPchk::TogglePackMark() {
  dbf::Table& t = *TableSpsPchk;
  if (!t.Active() || t.IsEmpty()) return;
  if (t.State() == dbf::TableState::Browse) t.Edit();
  t.FieldByName("PRZ").SetAsBoolean(!t.FieldByName("PRZ").AsBoolean());
}

void TFormSpsPchk::DBGridEh1DblClick() { TogglePackMark(); }

void TFormSpsPchk::DBGridEh1KeyDown(vcl::Word& key, vcl::ShiftState) {
  if (key != vcl::VK_INSERT) return;
  TogglePackMark();
  if (TableSpsPchk->Active()) TableSpsPchk->Next();
  key = 0;
}

void TFormSpsPchk::DBGridEh1GetCellParams(const vcl::GridRow& row, const vcl::GridColumn&, vcl::CellParams& params) {
  if (row.AsBoolean("PRZ")) params.background = 0x808080;
}

void TFormSpsPchk::Button3Click() {
  dbf::Table& t = *TableSpsPchk;
  if (!t.Active() || t.IsEmpty()) return;
  if (vcl::MessageBox("Вы действительно хотите удалить запись о пачке?", "Подтверждение", vcl::MB_OKCANCEL) !=
      vcl::IDOK)
    return;
  if (t.State() != dbf::TableState::Browse) t.Post();
  t.Delete();
}

void TFormSpsPchk::Button5Click() {
  if (Spisok_ls) Spisok_ls->ShowHelpTopic(90);
}

bool TFormSpsPchk::ConfirmPackNumberReuse(int packNumber, const std::string& formName, int periodCode) {
  dbf::Table* reg = packets::OpenYearRegister();
  return reg ? packets::ConfirmPackNumberReuse(*reg, packNumber, formName, periodCode) : true;
}

int TFormSpsPchk::SuggestPackNumber(int quarter) {
  dbf::Table* reg = packets::OpenYearRegister();
  return reg ? packets::SuggestPackNumber(*reg, quarter) : 2;
}
