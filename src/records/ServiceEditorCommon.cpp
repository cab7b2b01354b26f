#include "records/ServiceEditorCommon.h"

#include <string_view>
#include <utility>

#include "core/account_list.h"
#include "records/FrmStg1.h"
#include "records/LgotStg.h"
#include "records/Otdel.h"

namespace records {

namespace {

// The parameter columns "Пр1".."Пр3" are narrow.
void AddColumns(vcl::DBGrid* grid, std::initializer_list<std::pair<const char*, const char*>> columns) {
  for (auto [field, title] : columns)
    grid->AddColumn(field, title, std::string_view(title).substr(0, 4) == "Пр" ? 45 : 0);
}

vcl::DBGrid* ReadOnlyGrid(vcl::Form& form, vcl::DataSource* source) {
  auto* grid = form.Add<vcl::DBGrid>("DBGridEh1");
  grid->SetAlign(vcl::Align::Client);
  grid->SetDataSource(source);
  grid->SetReadOnly(true);
  grid->SetRowSelect(true);
  return grid;
}

}  // namespace

bool OldServiceMode() { return Spisok_ls && Spisok_ls->OldServiceMode == 1; }

ServiceLists OtdelServiceLists() {
  if (!Otdel) return {};
  return {Otdel->TerSource, Otdel->WorkSource, Otdel->StgSource, Otdel->DpStgSource, Otdel->VslSource};
}

vcl::LookupComboBox* ServiceControls::Lookup(vcl::Container* parent, const char* name,
                                             vcl::DataSource* list, const char* field) {
  auto* c = form_.Add<vcl::LookupComboBox>(parent, name);
  c->SetDataSource(source_);
  c->SetDataField(field);
  c->SetListSource(list);
  c->SetKeyField("KOD");
  c->SetListField("NAME");
  return c;
}

vcl::DBEdit* ServiceControls::Edit(vcl::Container* parent, const char* name, const char* field,
                                   int maxLength) {
  auto* e = form_.Add<vcl::DBEdit>(parent, name);
  e->SetDataSource(source_);
  e->SetDataField(field);
  e->SetMaxLength(maxLength);
  return e;
}

vcl::DBDateEdit* ServiceControls::Date(vcl::Container* parent, const char* name, const char* field) {
  auto* d = form_.Add<vcl::DBDateEdit>(parent, name);
  d->SetDataSource(source_);
  d->SetDataField(field);
  return d;
}

vcl::DBComboBox* ServiceControls::AssessmentClass(vcl::Container* parent, const char* name) {
  auto* c = form_.Add<vcl::DBComboBox>(parent, name);
  c->SetDataSource(source_);
  c->SetDataField("KD_STV");
  c->SetStyle(vcl::ComboStyle::DropDownList);
  for (const char* k : kAssessmentClasses) c->AddItem(k);
  return c;
}

vcl::DBGrid* BuildPeriodGrid(vcl::Form& form, vcl::DataSource* source) {
  auto* grid = ReadOnlyGrid(form, source);
  grid->AddColumn("IDENT", "IDENT").visible = false;
  grid->AddColumn("POZ", "Поз").visible = false;
  AddColumns(grid, {{"DATA_N", "Дата нач"}, {"DATA_E", "Дата оконч"}, {"TERR_USL", "Тр.усл"},
                    {"OS_USL", "Усл.трд"}, {"OSN_STAG", "Осн.стажа"}, {"STAG1", "Пр1"}, {"STAG2", "Пр2"},
                    {"STAG3", "Пр3"}, {"OSN_VSL", "Осн.вслг"}, {"VSL1", "Пр1"}, {"VSL2", "Пр2"},
                    {"VSL3", "Пр3"}, {"POZ_SPS", "Код позиции списка"}, {"COUNT_LG", "Лг.стж"}});
  grid->AddColumn("IDENT_STG", "IDENT_STG").visible = false;
  return grid;
}

vcl::DBGrid* BuildItemGrid(vcl::Form& form, vcl::DataSource* source) {
  auto* grid = ReadOnlyGrid(form, source);
  AddColumns(grid, {{"POZ", "Позиция"}, {"USL_WORK", "Условия труда"}, {"STAG1", "Пр1"},
                    {"STAG2", "Пр2"}, {"STAG3", "Пр3"}, {"POZ_SPS", "Код позиции списка"},
                    {"OSN_VSL", "Основа выслуги"}, {"VSL1", "Пр1"}, {"VSL2", "Пр2"}, {"VSL3", "Пр3"}});
  return grid;
}

void ShowOldModeField(bool old, vcl::Label* label, vcl::DBEdit* edit, vcl::DataSource* source,
                      const char* field) {
  label->SetVisible(old);
  edit->SetVisible(old);
  if (!old) {
    ReleaseOldModeField(edit);
    return;
  }
  edit->SetDataSource(source);
  edit->SetDataField(field);
}

void ReleaseOldModeField(vcl::DBEdit* edit) {
  edit->SetDataField("");
  edit->SetDataSource(nullptr);
}

void PostIfModified(dbf::Table* t) {
  if (t && t->Active() && t->State() != dbf::TableState::Browse && t->Modified()) t->Post();
}

namespace {
// The first control in `c`, in declared order, that a person can type or choose in.
vcl::Control* FirstField(vcl::Container& c) {
  for (vcl::Control* k : c.Controls()) {
    if (!k->Visible() || !k->Enabled()) continue;
    if (auto* inner = dynamic_cast<vcl::Container*>(k)) {
      if (vcl::Control* f = FirstField(*inner)) return f;
    } else if (k->TakesFocus() && !dynamic_cast<vcl::Button*>(k)) {
      return k;
    }
  }
  return nullptr;
}
}  // namespace

void FocusNewPeriod(vcl::Form& window) {
  auto* panel = dynamic_cast<vcl::Container*>(window.FindComponent("Panel1"));
  if (vcl::Control* first = panel ? FirstField(*panel) : nullptr) first->SetFocus();
}

void ShowPreferentialItems(dbf::Table* periods, vcl::Form* items) {
  if (periods && periods->Active() && periods->State() != dbf::TableState::Browse) periods->Post();
  if (!items || !LgotStg) return;
  items->ShowModal();
  dbf::Table& lg = *LgotStg->LgotTable;
  if (lg.Active() && lg.State() != dbf::TableState::Browse) lg.Post();
}

}  // namespace records
