#pragma once
// What the service editors of both eras share: the period windows FrmStg and FrmStg1 over
// FrmStg's AdsStag, the item windows LgotStg and LgotStg1 over LgotStg's LgotTable. Each
// window keeps its own control names and layout; these build and bind the controls and
// run the steps the two eras do alike.
#include "platform/vcl/controls.h"
#include "platform/vcl/data.h"
#include "platform/vcl/form.h"
#include "platform/vcl/grid.h"
#include "platform/vcl/menus.h"

namespace records {

// Whether the main window's old service mode (the employer's service before 2002) is on.
bool OldServiceMode();

// The reference lists of Otdel the lookups offer; all null while Otdel does not exist.
struct ServiceLists {
  vcl::DataSource* ter = nullptr;    // territorial conditions
  vcl::DataSource* work = nullptr;   // special working conditions
  vcl::DataSource* stg = nullptr;    // grounds of service
  vcl::DataSource* dpstg = nullptr;  // additional service data
  vcl::DataSource* vsl = nullptr;    // grounds of long service
};
ServiceLists OtdelServiceLists();

// Adds controls of `form` bound to fields of `source`.
class ServiceControls {
 public:
  ServiceControls(vcl::Form& form, vcl::DataSource* source) : form_(form), source_(source) {}
  // A lookup of `field` over a reference list: KOD stored, NAME shown.
  vcl::LookupComboBox* Lookup(vcl::Container* parent, const char* name, vcl::DataSource* list,
                              const char* field);
  // An edit of `field` taking at most `maxLength` characters (0: no limit of its own).
  vcl::DBEdit* Edit(vcl::Container* parent, const char* name, const char* field, int maxLength);
  vcl::DBDateEdit* Date(vcl::Container* parent, const char* name, const char* field);
  // The class of the special assessment (KD_STV): one of kAssessmentClasses.
  vcl::DBComboBox* AssessmentClass(vcl::Container* parent, const char* name);

 private:
  vcl::Form& form_;
  vcl::DataSource* source_;
};

// The read-only grids of the periods and of the items, filling the form.
vcl::DBGrid* BuildPeriodGrid(vcl::Form& form, vcl::DataSource* source);
vcl::DBGrid* BuildItemGrid(vcl::Form& form, vcl::DataSource* source);

// Shows the label and the edit of a field of the old service mode (DOLGN, STAG0) and binds
// the edit to `field` while that mode is on; hides and unbinds them otherwise.
void ShowOldModeField(bool old, vcl::Label* label, vcl::DBEdit* edit, vcl::DataSource* source,
                      const char* field);
// Unbinds such an edit when its window closes.
void ReleaseOldModeField(vcl::DBEdit* edit);

// A row being edited in `t` is posted once it holds a change (the editors post on every
// change of their parameter edits). Nothing for a null or closed table.
void PostIfModified(dbf::Table* t);

// A period (or an item) just added: the cursor goes to the first field of the window's
// detail panel Panel1 ("Дата начала" of a period), so that what is typed next goes into it.
void FocusNewPeriod(vcl::Form& window);

// "Льготный стаж" of a period window: the period being edited in `periods` is posted, the
// item window `items` is shown over LgotStg's table, and an item left in edit is posted.
void ShowPreferentialItems(dbf::Table* periods, vcl::Form* items);

// The main menu (N1 "Добавить", N2 "Удалить", N4 "Льготный стаж", N5 "Копирование", N3
// "Выход") and the panel StPan with Button5 "Сохранить" and Button6 "Отказаться" of a period
// window (TFrmStg, TFrmStg1), wired to its handlers.
template <class F>
void BuildPeriodCommands(F& f) {
  f.MainMenu1 = f.template Add<vcl::MainMenu>("MainMenu1");
  f.N1 = f.MainMenu1->Add("N1", "Добавить");
  f.N2 = f.MainMenu1->Add("N2", "Удалить");
  f.N4 = f.MainMenu1->Add("N4", "Льготный стаж");
  f.N5 = f.MainMenu1->Add("N5", "Копирование");
  f.N3 = f.MainMenu1->Add("N3", "Выход");
  f.N1->OnClick = [&f] { f.N1Click(); };
  f.N2->OnClick = [&f] { f.N2Click(); };
  f.N4->OnClick = [&f] { f.Button1Click(); };
  f.N5->OnClick = [&f] { f.N5Click(); };
  f.N3->OnClick = [&f] { f.N3Click(); };

  f.StPan = f.template Add<vcl::Panel>("StPan");
  f.StPan->SetAlign(vcl::Align::Bottom);
  f.Button5 = f.template Add<vcl::Button>(f.StPan, "Button5", "Сохранить");
  f.Button5->SetModalResult(vcl::mrOk);
  f.Button5->OnClick = [&f] { f.N3Click(); };
  f.Button6 = f.template Add<vcl::Button>(f.StPan, "Button6", "Отказаться");
  f.Button6->SetModalResult(vcl::mrCancel);
  f.Button6->SetCancel(true);
}

// The head of a period window's detail panel Panel1, alike in both eras: the dates of the
// period (Label1, Label2) and its territorial and special conditions (Label3, Label4).
template <class F>
void BuildPeriodHead(F& f, ServiceControls& c, const ServiceLists& lists) {
  f.template Add<vcl::Label>(f.Panel1, "Label1", "Дата начала");
  f.DBDateEdit1 = c.Date(f.Panel1, "DBDateEdit1", "DATA_N");
  f.template Add<vcl::Label>(f.Panel1, "Label2", "Дата окончания");
  f.DBDateEdit2 = c.Date(f.Panel1, "DBDateEdit2", "DATA_E");
  f.template Add<vcl::Label>(f.Panel1, "Label3", "Территориальные  условия");
  f.DBLookupComboBox1 = c.Lookup(f.Panel1, "DBLookupComboBox1", lists.ter, "TERR_USL");
  f.template Add<vcl::Label>(f.Panel1, "Label4", "Особые условия труда");
  f.DBLookupComboBox2 = c.Lookup(f.Panel1, "DBLookupComboBox2", lists.work, "OS_USL");
}

// Hands the parameter edits of a period window (DBEdit1 STAG1, Edit22 STAG2, DBEdit3 VSL1,
// DBEdit4 VSL2, DBEdit5 POZ_SPS) to its change handlers.
template <class F>
void WirePeriodParameterEdits(F& f) {
  f.DBEdit1->OnChange = [&f] { f.DBEdit1Change(); };
  f.Edit22->OnChange = [&f] { f.Edit22Change(); };
  f.DBEdit3->OnChange = [&f] { f.DBEdit3Change(); };
  f.DBEdit4->OnChange = [&f] { f.DBEdit4Change(); };
  f.DBEdit5->OnChange = [&f] { f.DBEdit5Change(); };
}

// The main menu LgStgMenu (N1 "Добавить", N2 "Удалить", N3 "Выход") of an item window
// (TLgotStg, TLgotStg1), wired to its handlers.
template <class F>
void BuildItemCommands(F& f) {
  f.LgStgMenu = f.template Add<vcl::MainMenu>("LgStgMenu");
  f.N1 = f.LgStgMenu->Add("N1", "Добавить");
  f.N2 = f.LgStgMenu->Add("N2", "Удалить");
  f.N3 = f.LgStgMenu->Add("N3", "Выход");
  f.N1->OnClick = [&f] { f.N1Click(); };
  f.N2->OnClick = [&f] { f.N2Click(); };
  f.N3->OnClick = [&f] { f.N3Click(); };
}

}  // namespace records
