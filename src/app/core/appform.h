#pragma once
// Base of the program's windows: a vcl::Form that also owns table components.
//
//   class TFrmStg : public core::AppForm {
//    public:
//     TFrmStg() : AppForm("FrmStg", "Стаж") { AdsStag = AddTable("AdsStag"); }
//     dbf::Table* AdsStag;
//   };
//
// The tables are destroyed after the form's controls, so data-aware controls never outlive
// the table they show.
#include <string>

#include "app/core/tables.h"
#include "platform/vcl/form.h"

namespace core {

class AppForm : public TableOwner, public vcl::Form {
 public:
  AppForm(std::string name, std::string caption) : vcl::Form(std::move(name), std::move(caption)) {}
};

// The keys of a grid a dialog chooses from: F10, and Enter when it chooses, close the
// dialog with OK; Esc closes it with Cancel. Such a key is consumed.
inline void ChooseByKey(vcl::Form& form, vcl::Word& key, bool enterChooses = true) {
  if ((key == vcl::VK_RETURN && enterChooses) || key == vcl::VK_F10) {
    form.SetModalResult(vcl::mrOk);
    key = 0;
  } else if (key == vcl::VK_ESCAPE) {
    form.SetModalResult(vcl::mrCancel);
    key = 0;
  }
}

}  // namespace core
