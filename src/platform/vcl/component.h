#pragma once
// The base classes of everything a form holds.
//
//   Component   named part of a form (controls, menus, data sources, dialogs); owned by its
//               form and destroyed with it; properties readable and writable by name.
//   Control     a visible component inside a container: visibility, enabling, font, focus,
//               keyboard and mouse events.
//   Container   a control that holds other controls in declared order (forms, panels, group
//               boxes, pages).
//
// Components are created through Form::Add<T>(...), never with new: the form keeps them and
// hands out plain pointers that stay valid while the form lives.
//
// Two ways to change a control:
//  - Programmatic setters (SetText, SetChecked, SetItemIndex ...) change the state and fire
//    no event: the program's own changes never run its change handlers.
//  - User actions (the User* calls) do what a person at the keyboard does: they run inside
//    the guard (see application.h), move the focus (OnExit of the previous control, OnEnter
//    of this one), make the change and fire the events a person's change fires (OnChange,
//    OnClick ...). Backends, the scenario runner and tests use them.
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/vcl/types.h"

namespace vcl {

class Form;
class Container;
class PopupMenu;

// A property that does not exist or a value that does not convert. The message names the
// component and the property. Being a ScriptFailure, it is never turned into an error box.
class PropertyError : public ScriptFailure {
 public:
  using ScriptFailure::ScriptFailure;
};

// What changed in a component, for its backend peer.
enum class Change {
  Properties,  // any plain property (text, caption, visibility, font ...)
  Items,       // list items, columns, pages, menu items
  Children,    // a child was added to a container
  Data,        // data-aware: rows, order or filter of the data changed
  Row,         // data-aware: the current row changed
  Focus,       // the control became the active control of its form
};

// The backend's counterpart of a component (a widget in the Qt backend). Owned by the
// component; created by the backend, never by the program.
class Peer {
 public:
  virtual ~Peer() = default;
  virtual void Changed(Change what) = 0;
};

class Component {
 public:
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component();

  const std::string& Name() const { return name_; }
  // The classic class name ("TEdit", "TDBGridEh" ...), for diagnostics and font rules.
  virtual const char* ClassName() const = 0;
  Form* OwnerForm() const { return owner_; }
  // "Form.Name", for messages.
  std::string Path() const;

  // A free number for the program's use.
  int Tag() const { return tag_; }
  void SetTag(int t) { tag_ = t; }

  // --- properties by name (scenario runner, tests) -------------------------------------
  // Value of a property as text; nothing when the component has no such property. Names
  // are compared without regard to case. Booleans read "True"/"False", dates "DD.MM.YYYY".
  virtual std::optional<std::string> GetProperty(std::string_view name) const;
  // Sets a property as the program would (no events). Throws PropertyError for an unknown
  // property, a read-only one or a value that does not convert.
  virtual void SetProperty(std::string_view name, std::string_view value);
  // Sets a property as a user would, firing the events of such a change. Defaults to
  // SetProperty for properties a user cannot change.
  virtual void UserSetProperty(std::string_view name, std::string_view value);
  // Names of the properties this component answers to, for diagnostics.
  virtual std::vector<std::string> PropertyNames() const;

  // --- backend ---------------------------------------------------------------------------
  Peer* GetPeer() const { return peer_.get(); }
  void SetPeer(std::unique_ptr<Peer> p);
  // Tells the peer (if any) that something changed.
  void Changed(Change what = Change::Properties);

 protected:
  Component(Form* owner, std::string name);
  [[noreturn]] void ThrowUnknownProperty(std::string_view name) const;
  [[noreturn]] void ThrowBadValue(std::string_view name, std::string_view value) const;
  // A property's text as a whole number / a logical (see ParseBool); ThrowBadValue when it
  // does not convert.
  int IntValue(std::string_view name, std::string_view value) const;
  bool BoolValue(std::string_view name, std::string_view value) const;
  // The body of a plain setter: stores the value and tells the peer.
  template <class T, class V>
  void Assign(T& member, V&& value, Change what = Change::Properties) {
    member = std::forward<V>(value);
    Changed(what);
  }

 private:
  Form* owner_;
  std::string name_;
  int tag_ = 0;
  std::unique_ptr<Peer> peer_;
};

class Control : public Component {
 public:
  Container* Parent() const { return parent_; }

  // Visible is the control's own flag; Showing is true when it and every container above
  // it are visible (and the form is shown).
  bool Visible() const { return visible_; }
  virtual void SetVisible(bool v);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  bool Showing() const;
  // Enabled is the own flag; a control inside a disabled container is not usable either.
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v);
  bool Usable() const;  // showing and enabled, with every container above

  const std::string& Hint() const { return hint_; }
  void SetHint(std::string h);

  const Font& GetFont() const { return font_; }
  void SetFont(const Font& f);
  void SetBold(bool b);
  void SetFontColor(Color c);
  Color GetColor() const { return color_; }  // background
  void SetColor(Color c);

  // Position and size in pixels. The Qt backend uses them only inside a container whose
  // automatic layout is off; otherwise they are hints (Width/Height as minimum size).
  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetBounds(int left, int top, int width, int height);
  void SetWidth(int w) { SetBounds(left_, top_, w, height_); }
  void SetHeight(int h) { SetBounds(left_, top_, width_, h); }
  Align GetAlign() const { return align_; }
  void SetAlign(Align a);

  PopupMenu* GetPopupMenu() const { return popup_; }
  void SetPopupMenu(PopupMenu* m) { popup_ = m; }

  // --- focus -----------------------------------------------------------------------------
  // Whether the control can hold the keyboard focus at all (edits, buttons, grids; not
  // labels or panels).
  virtual bool TakesFocus() const { return false; }
  bool Focused() const;
  // Makes the control the active control of its form: OnExit of the previous one, then
  // OnEnter of this one. Does nothing for a control that takes no focus.
  void SetFocus();

  // --- events ------------------------------------------------------------------------------
  std::function<void()> OnClick;
  std::function<void()> OnDblClick;
  std::function<void()> OnEnter;
  std::function<void()> OnExit;
  // A handler may set key to 0 to stop the key's default action.
  std::function<void(Word& key, ShiftState shift)> OnKeyDown;
  // Characters typed; a handler may set key to 0 (drop it) or change it.
  std::function<void(char32_t& key)> OnKeyPress;
  std::function<void(MouseButton button, ShiftState shift)> OnMouseDown;

  // --- user actions (run inside the guard) -----------------------------------------------
  // A click: focus moves here (when the control takes focus), then the control's click
  // behaviour (a check box toggles, a button fires OnClick and sets the form's modal result).
  // Nothing happens on a control that is not usable.
  void UserClick();
  void UserDblClick();
  // Mouse button pressed on the control with these modifiers; fires OnMouseDown only.
  void UserMouseDown(MouseButton button, ShiftState shift);
  // A key pressed while this control has the focus; runs the form's key chain (see
  // Form::DispatchKey). Returns true when something consumed the key.
  bool UserKey(Word key, ShiftState shift);
  bool UserKey(ShortCut sc) { return UserKey(sc.key, sc.shift); }
  // A character typed into this control (OnKeyPress chain, then the control's typing).
  void UserChar(char32_t ch);
  // Focus here, set the property as a user, then leave the control (OnExit). A control that
  // is hidden or disabled (itself or a container above it, or its form not shown) cannot be
  // set by a user: ScriptFailure.
  void UserSet(std::string_view property, std::string_view value);

  // Default behaviour behind the user actions, for subclasses and the form's key chain.
  virtual void DoClick();
  virtual bool DoKeyDefault(Word key, ShiftState shift) { return false; }
  virtual void DoCharDefault(char32_t ch) {}

  std::optional<std::string> GetProperty(std::string_view name) const override;
  void SetProperty(std::string_view name, std::string_view value) override;
  std::vector<std::string> PropertyNames() const override;

 protected:
  Control(Container* parent, std::string name);
  // Forms only: no parent, the form owns itself.
  Control(Form* self, std::string name);

 private:
  friend class Container;
  Container* parent_;
  bool visible_ = true;
  bool enabled_ = true;
  std::string hint_;
  Font font_;
  Color color_ = clDefault;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  Align align_ = Align::None;
  PopupMenu* popup_ = nullptr;
};

class Container : public Control {
 public:
  // Children in declared order.
  const std::vector<Control*>& Controls() const { return children_; }
  // Automatic layout (default on): the Qt backend places children in declared order.
  // Off: children stand at their Left/Top with their Width/Height.
  bool AutoLayout() const { return autoLayout_; }
  void SetAutoLayout(bool on) { autoLayout_ = on; Changed(); }

 protected:
  Container(Container* parent, std::string name);
  // Forms only: no parent, owner is the form itself.
  Container(Form* self, std::string name);

 private:
  friend class Control;
  friend class Form;
  std::vector<Control*> children_;
  bool autoLayout_ = true;
};

// Runs an event handler through a copy, so that a handler may replace or clear its own
// event while it runs (a handler that runs once and then removes itself).
template <class F, class... A>
void Fire(const F& handler, A&&... args) {
  if (!handler) return;
  F copy = handler;
  copy(std::forward<A>(args)...);
}

// Helpers for property values.
std::string BoolText(bool b);
// "True"/"False", "1"/"0", "Yes"/"No" (case-insensitive); nothing otherwise.
std::optional<bool> ParseBool(std::string_view s);

}  // namespace vcl
