#include "platform/vcl/menus.h"

#include "platform/dbf/sharing.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "platform/vcl/backend.h"
#include "platform/vcl/form.h"

namespace vcl {

using tx::EqualsNoCase;

std::string MenuCaptionKey(std::string_view caption) {
  std::string out;
  bool blank = false;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    char c = caption[i];
    if (c == '&') {
      if (i + 1 < caption.size() && caption[i + 1] == '&') {
        out += '&';
        ++i;
      }
      continue;
    }
    if (c == ' ' || c == '\t') {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += c;
  }
  return tx::Upper(out);
}

MenuItem::MenuItem(Form* owner, std::string name, MenuItem* parent, std::string caption,
                   std::string shortcut)
    : Component(owner, std::move(name)),
      parent_(parent),
      caption_(std::move(caption)),
      shortcut_(ParseShortCut(shortcut)) {}

MenuItem* MenuItem::Add(std::string name, std::string caption, std::string shortcut) {
  Form* f = OwnerForm();
  auto item = std::make_unique<MenuItem>(f, std::move(name), this, std::move(caption),
                                         std::move(shortcut));
  MenuItem* raw = item.get();
  items_.push_back(raw);
  f->Adopt(std::move(item));
  Changed(Change::Items);
  return raw;
}

MenuItem* MenuItem::AddSeparator() { return Add("", "-"); }

namespace {
// The item reached from `from` by the caption keys, or null.
const MenuItem* Walk(const MenuItem* from, const std::vector<std::string>& keys) {
  const MenuItem* cur = from;
  for (const std::string& key : keys) {
    const MenuItem* next = nullptr;
    for (MenuItem* it : cur->Items()) {
      if (MenuCaptionKey(it->Caption()) == key) {
        next = it;
        break;
      }
    }
    if (!next) return nullptr;
    cur = next;
  }
  return cur == from ? nullptr : cur;
}

void WalkBelow(const MenuItem* from, const std::vector<std::string>& keys,
               std::vector<const MenuItem*>& hits) {
  for (MenuItem* it : from->Items()) {
    if (const MenuItem* hit = Walk(it, keys)) hits.push_back(hit);
    WalkBelow(it, keys, hits);
  }
}
}  // namespace

MenuItem* MenuItem::FindItem(std::string_view path) const {
  std::vector<std::string> keys;
  for (const std::string& step : tx::Split(path, '/')) keys.push_back(MenuCaptionKey(step));
  if (const MenuItem* hit = Walk(this, keys)) return const_cast<MenuItem*>(hit);
  // A path that begins lower down counts when it names one item only.
  std::vector<const MenuItem*> hits;
  WalkBelow(this, keys, hits);
  return hits.size() == 1 ? const_cast<MenuItem*>(hits[0]) : nullptr;
}

void MenuItem::SetCaption(std::string c) { Assign(caption_, std::move(c)); }

void MenuItem::SetShortCut(std::string_view text) {
  Assign(shortcut_, ParseShortCut(std::string(text)));
}

void MenuItem::SetVisible(bool v) { Assign(visible_, v); }

void MenuItem::SetEnabled(bool e) { Assign(enabled_, e); }

void MenuItem::SetChecked(bool c) { Assign(checked_, c); }

bool MenuItem::Showing() const {
  for (const MenuItem* m = this; m; m = m->parent_) {
    if (!m->visible_) return false;
  }
  return true;
}

bool MenuItem::Usable() const {
  for (const MenuItem* m = this; m; m = m->parent_) {
    if (!m->enabled_) return false;
  }
  return true;
}

bool MenuItem::UserClick() {
  if (!Usable() || !items_.empty()) return false;
  Guarded([this] {
    Fire(OnClick);
  });
  return true;
}

MenuItem* MenuItem::FindShortCut(ShortCut sc) {
  if (sc.empty() || !enabled_) return nullptr;
  if (shortcut_ == sc && items_.empty()) return this;
  for (MenuItem* it : items_) {
    if (MenuItem* hit = it->FindShortCut(sc)) return hit;
  }
  return nullptr;
}

std::optional<std::string> MenuItem::GetProperty(std::string_view name) const {
  if (EqualsNoCase(name, "Caption")) return caption_;
  if (EqualsNoCase(name, "ShortCut")) return ShortCutText(shortcut_);
  if (EqualsNoCase(name, "Visible")) return BoolText(visible_);
  if (EqualsNoCase(name, "Showing")) return BoolText(Showing());
  if (EqualsNoCase(name, "Enabled")) return BoolText(enabled_);
  if (EqualsNoCase(name, "Checked")) return BoolText(checked_);
  if (EqualsNoCase(name, "Hint")) return hint_;
  if (EqualsNoCase(name, "Count")) return std::to_string(items_.size());
  return Component::GetProperty(name);
}

void MenuItem::SetProperty(std::string_view name, std::string_view value) {
  if (EqualsNoCase(name, "Caption")) return SetCaption(std::string(value));
  if (EqualsNoCase(name, "ShortCut")) return SetShortCut(value);
  if (EqualsNoCase(name, "Visible")) return SetVisible(BoolValue(name, value));
  if (EqualsNoCase(name, "Enabled")) return SetEnabled(BoolValue(name, value));
  if (EqualsNoCase(name, "Checked")) return SetChecked(BoolValue(name, value));
  if (EqualsNoCase(name, "Hint")) return SetHint(std::string(value));
  Component::SetProperty(name, value);
}

void MenuItem::UserSetProperty(std::string_view name, std::string_view value) {
  SetProperty(name, value);
}

std::vector<std::string> MenuItem::PropertyNames() const {
  auto v = Component::PropertyNames();
  v.insert(v.end(),
           {"Caption", "ShortCut", "Visible", "Showing", "Enabled", "Checked", "Hint", "Count"});
  return v;
}

// --- menus -----------------------------------------------------------------------------------------

Menu::Menu(Form* owner, std::string name) : Component(owner, std::move(name)) {
  // The root holds the top-level items; it has no name of its own and is kept by the form.
  auto root = std::make_unique<MenuItem>(owner, "", nullptr, "", "");
  root_ = owner->Adopt(std::move(root));
}

MenuItem* Menu::Add(std::string name, std::string caption, std::string shortcut) {
  MenuItem* it = root_->Add(std::move(name), std::move(caption), std::move(shortcut));
  Changed(Change::Items);
  return it;
}

MenuItem* Menu::AddSeparator() { return Add("", "-"); }

MainMenu::MainMenu(Form* owner, std::string name) : Menu(owner, std::move(name)) {}

PopupMenu::PopupMenu(Form* owner, std::string name) : Menu(owner, std::move(name)) {}

ToolBar::ToolBar(Container* parent, std::string name) : Container(parent, std::move(name)) {
  SetAlign(Align::Top);
}

// --- common dialogs --------------------------------------------------------------------------------

CommonDialog::CommonDialog(Form* owner, std::string name, Kind kind)
    : Component(owner, std::move(name)), kind_(kind) {}

bool CommonDialog::Execute() {
  dbf::LetWalkLocksGo();
  return App().GetBackend().ExecuteDialog(*this);
}

std::optional<std::string> CommonDialog::GetProperty(std::string_view name) const {
  if (EqualsNoCase(name, "FileName")) return FileName;
  if (EqualsNoCase(name, "Filter")) return Filter;
  if (EqualsNoCase(name, "Title")) return Title;
  if (EqualsNoCase(name, "InitialDir")) return InitialDir;
  if (EqualsNoCase(name, "DefaultExt")) return DefaultExt;
  return Component::GetProperty(name);
}

void CommonDialog::SetProperty(std::string_view name, std::string_view value) {
  if (EqualsNoCase(name, "FileName")) {
    FileName = std::string(value);
  } else if (EqualsNoCase(name, "Filter")) {
    Filter = std::string(value);
  } else if (EqualsNoCase(name, "Title")) {
    Title = std::string(value);
  } else if (EqualsNoCase(name, "InitialDir")) {
    InitialDir = std::string(value);
  } else if (EqualsNoCase(name, "DefaultExt")) {
    DefaultExt = std::string(value);
  } else {
    Component::SetProperty(name, value);
  }
}

std::vector<std::string> CommonDialog::PropertyNames() const {
  auto v = Component::PropertyNames();
  v.insert(v.end(), {"FileName", "Filter", "Title", "InitialDir", "DefaultExt"});
  return v;
}

}  // namespace vcl
