/*
 * Ends the chain by which a form's parts answer to property names, and turns a person's actions
 * into focus moves and events. A name is tried by the most derived class first and handed down to
 * its base; Component, the last, answers nothing on reading and throws PropertyError on writing.
 * Setters store a value and call Changed, which passes the news to the peer. Clicks move the
 * form's active control before their event fires, while keys and characters go to the form's
 * dispatch. Control and Container have no list of their own beyond the parent links set at
 * construction, which Showing and Usable climb.
 */
#include "platform/vcl/component.h"

#include <algorithm>

#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "platform/vcl/form.h"

namespace vcl {

// ParseBool accepts both texts, so a value read by name can be written back by name.
std::string BoolText(bool b) { return b ? "True" : "False"; }

// Blanks around the word are ignored and the single letters T, Y, F and N count too: " yes " gives
// true, while "2" or an empty text gives nothing.
std::optional<bool> ParseBool(std::string_view s) {
  s = tx::TrimView(s);
  for (const char* t : {"True", "1", "Yes", "T", "Y"}) {
    if (tx::EqualsNoCase(s, t)) return true;
  }
  for (const char* f : {"False", "0", "No", "F", "N"}) {
    if (tx::EqualsNoCase(s, f)) return false;
  }
  return std::nullopt;
}

// --- Component ------------------------------------------------------------------------------

Component::Component(Form* owner, std::string name) : owner_(owner), name_(std::move(name)) {}

// The peer is destroyed here, when the derived parts of the component are already gone, so a Peer
// destructor must not reach for the control's own fields or overrides.
Component::~Component() = default;

// A form is its own owner and would otherwise be called "Main.Main"; its parts read "Main.Edit1".
std::string Component::Path() const {
  if (!owner_ || owner_ == this) return name_;
  return owner_->Name() + "." + name_;
}

void Component::SetPeer(std::unique_ptr<Peer> p) { peer_ = std::move(p); }

// Without a peer this does nothing, so state can be set before a backend attaches one.
void Component::Changed(Change what) {
  if (peer_) peer_->Changed(what);
}

// Nothing means "no such property" and differs from an empty text, which is a value;
// ThrowUnknownProperty depends on that difference.
std::optional<std::string> Component::GetProperty(std::string_view name) const {
  if (tx::EqualsNoCase(name, "Name")) return name_;
  if (tx::EqualsNoCase(name, "ClassName")) return std::string(ClassName());
  if (tx::EqualsNoCase(name, "Tag")) return std::to_string(tag_);
  return std::nullopt;
}

// Tag is the one name writable at this level. Name and ClassName fall through to
// ThrowUnknownProperty, which reports them as read-only because GetProperty knows them.
void Component::SetProperty(std::string_view name, std::string_view value) {
  if (tx::EqualsNoCase(name, "Tag")) {
    tag_ = IntValue(name, value);
    return;
  }
  ThrowUnknownProperty(name);
}

void Component::UserSetProperty(std::string_view name, std::string_view value) {
  SetProperty(name, value);
}

std::vector<std::string> Component::PropertyNames() const { return {"Name", "ClassName", "Tag"}; }

// GetProperty is virtual, so the whole class chain is asked: writing Showing of Edit1 on form Main
// says "Main.Edit1: property Showing is read-only", and a misspelt name gets the list of known
// ones.
void Component::ThrowUnknownProperty(std::string_view name) const {
  if (GetProperty(name)) {
    throw PropertyError(Path() + ": property " + std::string(name) + " is read-only");
  }
  std::string known;
  for (const auto& n : PropertyNames()) known += (known.empty() ? "" : ", ") + n;
  throw PropertyError(Path() + " (" + ClassName() + ") has no property " + std::string(name) +
                      " (it has " + known + ")");
}

void Component::ThrowBadValue(std::string_view name, std::string_view value) const {
  throw PropertyError(Path() + "." + std::string(name) + ": the value \"" + std::string(value) +
                      "\" does not fit");
}

// ThrowBadValue does not return, so the dereference below is reached only with a converted value.
int Component::IntValue(std::string_view name, std::string_view value) const {
  auto v = tx::ParseInt(value);
  if (!v) ThrowBadValue(name, value);
  return *v;
}

bool Component::BoolValue(std::string_view name, std::string_view value) const {
  auto b = ParseBool(value);
  if (!b) ThrowBadValue(name, value);
  return *b;
}

// --- Control --------------------------------------------------------------------------------

Control::Control(Container* parent, std::string name)
    : Component(parent ? parent->OwnerForm() : nullptr, std::move(name)), parent_(parent) {
  // The order of construction becomes the declared order of the children. At this point the object
  // is still only a Control: a dynamic_cast to its final class fails until that class's
  // constructor runs.
  if (parent_) parent_->children_.push_back(this);
}

Control::Control(Form* self, std::string name)
    : Component(self, std::move(name)), parent_(nullptr) {}

void Control::SetVisible(bool v) {
  if (visible_ == v) return;
  visible_ = v;
  Changed();
}

// The climb ends at the form, whose parent is null. An edit on a hidden panel has Visible true but
// Showing false.
bool Control::Showing() const {
  for (const Control* c = this; c; c = c->parent_) {
    if (!c->visible_) return false;
  }
  return true;
}

void Control::SetEnabled(bool v) {
  if (enabled_ == v) return;
  enabled_ = v;
  Changed();
}

bool Control::Usable() const {
  for (const Control* c = this; c; c = c->parent_) {
    if (!c->visible_ || !c->enabled_) return false;
  }
  return true;
}

// Assign tells the peer even when the value is the same, unlike SetVisible and SetEnabled, which
// return early.
void Control::SetHint(std::string h) { Assign(hint_, std::move(h)); }

void Control::SetFont(const Font& f) { Assign(font_, f); }

void Control::SetBold(bool b) { Assign(font_.bold, b); }

void Control::SetFontColor(Color c) { Assign(font_.color, c); }

void Control::SetColor(Color c) { Assign(color_, c); }

// Four values travel with one notice; the single properties such as Left pass the other three
// through unchanged.
void Control::SetBounds(int left, int top, int width, int height) {
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  Changed();
}

void Control::SetAlign(Align a) { Assign(align_, a); }

// The form holds the focus and the control keeps no flag, so two controls of one form cannot both
// claim it.
bool Control::Focused() const {
  Form* f = OwnerForm();
  return f && f->ActiveControl() == this;
}

// The program's way to move the focus: it enters no guard here and does not ask Usable, in
// contrast to UserClick.
void Control::SetFocus() {
  if (!TakesFocus()) return;
  if (Form* f = OwnerForm()) f->SetActiveControl(this);
}

void Control::DoClick() {
  Fire(OnClick);
}

// The focus moves before DoClick, so the control being left gets its OnExit before the click's own
// handler runs.
void Control::UserClick() {
  Guarded([this] {
    if (!Usable()) return;
    if (TakesFocus()) OwnerForm()->SetActiveControl(this);
    DoClick();
  });
}

// DoClick is not called: a double click by itself neither toggles a check box nor fires OnClick.
void Control::UserDblClick() {
  Guarded([this] {
    if (!Usable()) return;
    if (TakesFocus()) OwnerForm()->SetActiveControl(this);
    Fire(OnDblClick);
  });
}

void Control::UserMouseDown(MouseButton button, ShiftState shift) {
  Guarded([&] {
    if (!Usable()) return;
    if (TakesFocus()) OwnerForm()->SetActiveControl(this);
    Fire(OnMouseDown, button, shift);
  });
}

bool Control::UserKey(Word key, ShiftState shift) {
  // Stays false when the control is not usable, and also when an error ends the dispatch before it
  // returns.
  bool consumed = false;
  Guarded([&] {
    if (!Usable()) return;
    consumed = OwnerForm()->DispatchKey(this, key, shift);
  });
  return consumed;
}

void Control::UserChar(char32_t ch) {
  Guarded([&] {
    if (!Usable()) return;
    OwnerForm()->DispatchChar(this, ch);
  });
}

void Control::UserSet(std::string_view property, std::string_view value) {
  Form* f = OwnerForm();
  // Tested outside the guard and answered with an exception: a silent return, as in UserClick,
  // would let a script go on as if the value had been entered.
  if (!Usable() || (f && !f->Visible())) {
    throw ScriptFailure("cannot set " + Path() + "." + std::string(property) +
                        ": the control is hidden or disabled");
  }
  Guarded([&] {
    if (TakesFocus()) f->SetActiveControl(this);
    // "Key" presses a key in the control, so that scripts can reach key handlers of
    // controls inside modal dialogs (F3 pickers and the like).
    if (tx::EqualsNoCase(property, "Key")) {
      ShortCut sc = ParseShortCut(std::string(value));
      if (sc.empty()) throw ScriptFailure("unknown key " + std::string(value));
      // Whether anything consumed the key is not reported; an unused key is no error here.
      f->DispatchKey(this, sc.key, sc.shift);
    } else {
      UserSetProperty(property, value);
    }
    // Leaving the control is what fires its OnExit. If a handler has already moved the focus
    // elsewhere, that move is left alone.
    if (f->ActiveControl() == this) f->SetActiveControl(nullptr);
  });
}

std::optional<std::string> Control::GetProperty(std::string_view name) const {
  using tx::EqualsNoCase;
  if (EqualsNoCase(name, "Visible")) return BoolText(visible_);
  if (EqualsNoCase(name, "Showing")) return BoolText(Showing());
  if (EqualsNoCase(name, "Enabled")) return BoolText(enabled_);
  if (EqualsNoCase(name, "Hint")) return hint_;
  if (EqualsNoCase(name, "Left")) return std::to_string(left_);
  if (EqualsNoCase(name, "Top")) return std::to_string(top_);
  if (EqualsNoCase(name, "Width")) return std::to_string(width_);
  if (EqualsNoCase(name, "Height")) return std::to_string(height_);
  if (EqualsNoCase(name, "Bold")) return BoolText(font_.bold);
  if (EqualsNoCase(name, "FontColor")) return ColorText(font_.color);
  if (EqualsNoCase(name, "FontName")) return font_.name;
  if (EqualsNoCase(name, "FontSize")) return std::to_string(font_.size);
  if (EqualsNoCase(name, "Color")) return ColorText(color_);
  if (EqualsNoCase(name, "Focused")) return BoolText(Focused());
  return Component::GetProperty(name);
}

void Control::SetProperty(std::string_view name, std::string_view value) {
  using tx::EqualsNoCase;
  // Converts only when a numeric name has matched; converting up front would throw for texts such
  // as a Hint.
  auto intOr = [&] { return IntValue(name, value); };
  if (EqualsNoCase(name, "Visible")) return SetVisible(BoolValue(name, value));
  if (EqualsNoCase(name, "Enabled")) return SetEnabled(BoolValue(name, value));
  if (EqualsNoCase(name, "Bold")) return SetBold(BoolValue(name, value));
  if (EqualsNoCase(name, "Hint")) return SetHint(std::string(value));
  if (EqualsNoCase(name, "Left")) return SetBounds(intOr(), top_, width_, height_);
  if (EqualsNoCase(name, "Top")) return SetBounds(left_, intOr(), width_, height_);
  if (EqualsNoCase(name, "Width")) return SetBounds(left_, top_, intOr(), height_);
  if (EqualsNoCase(name, "Height")) return SetBounds(left_, top_, width_, intOr());
  if (EqualsNoCase(name, "FontColor")) return SetFontColor(ParseColor(std::string(value)));
  if (EqualsNoCase(name, "Color")) return SetColor(ParseColor(std::string(value)));
  if (EqualsNoCase(name, "FontName")) {
    // The font is changed in a copy and stored whole, so its other fields stay and the peer is
    // told once.
    Font f = font_;
    f.name = std::string(value);
    return SetFont(f);
  }
  if (EqualsNoCase(name, "FontSize")) {
    Font f = font_;
    f.size = intOr();
    return SetFont(f);
  }
  Component::SetProperty(name, value);
}

// Serves the error messages only. A new property has to be added here as well as to GetProperty
// and, if writable, to SetProperty.
std::vector<std::string> Control::PropertyNames() const {
  auto v = Component::PropertyNames();
  for (const char* n : {"Visible", "Showing", "Enabled", "Hint", "Left", "Top", "Width", "Height",
                        "Bold", "FontColor", "FontName", "FontSize", "Color", "Focused"}) {
    v.emplace_back(n);
  }
  return v;
}

// --- Container ------------------------------------------------------------------------------

Container::Container(Container* parent, std::string name) : Control(parent, std::move(name)) {}

Container::Container(Form* self, std::string name) : Control(self, std::move(name)) {}

}  // namespace vcl
