#pragma once
// Key bindings: a keystroke that sends an action, everywhere or only under a key context predicate.
// The application keeps one keymap. When a keystroke matches several bindings that hold on the focus
// path, the one whose named context lies deepest on the path goes first, global bindings last, and of
// two at the same depth the one added later: so "tab" bound in "LibraryRail" wins over "tab" bound in
// "Editor" while the rail, inside the editor, has the keyboard. A binding whose action nobody handles
// lets the keystroke go on to the next.

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "ui/input/action.h"
#include "ui/input/key_context.h"
#include "ui/input/keystroke.h"

namespace corvelin::ui {

class App;

struct KeyBinding {
  Keystroke keystroke;
  std::shared_ptr<const Action> action;
  // None: the binding holds everywhere.
  std::optional<KeyContextPredicate> predicate;

  // Binds the keystroke, in the notation, to the action under the predicate (empty: everywhere).
  static Result<KeyBinding, std::string> make(std::string_view keystroke, std::unique_ptr<Action> action,
                                              std::string_view predicate = {});
  template <class A>
  static Result<KeyBinding, std::string> make(std::string_view keystroke, std::string_view predicate = {}) {
    return make(keystroke, std::make_unique<A>(), predicate);
  }
};

class Keymap {
 public:
  // Adds the bindings after those the keymap has.
  void add(std::vector<KeyBinding> bindings);
  std::span<const KeyBinding> bindings() const { return bindings_; }

  // The bindings that take the keystroke and hold for the contexts on the focus path (root first, one
  // entry per element that declares a context), in the order they are tried.
  std::vector<const KeyBinding*> matching(const Keystroke& keystroke, std::span<const std::string_view> contexts) const;

 private:
  std::vector<KeyBinding> bindings_;
};

// The application's keymap.
Keymap& keymap(App& app);
// Adds the bindings to the application's keymap in one call, as the application does at start-up.
void bind_keys(App& app, std::vector<KeyBinding> bindings);

}  // namespace corvelin::ui
