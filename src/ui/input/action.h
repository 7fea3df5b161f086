#pragma once
// Actions: the named commands that keys, menus and buttons send. A key binding names one; the window
// routes it along the focus path to the listeners elements registered for its type, then to the
// application's own handlers (ui/window/app_actions.h).
//
// Every action type is registered once, by an explicit call at start-up (`register_action<Undo>()`),
// so that key maps and menus can make one by its name. A type that only registered itself from a
// static object's constructor would be dropped by the linker from a static library nothing else
// refers to, and its name would be missing.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "core/result.h"

namespace corvelin::ui {

class Action {
 public:
  virtual ~Action() = default;

  // The registered name, the same text every time: "corvelin::Undo".
  virtual std::string_view name() const = 0;
  virtual std::type_index type() const = 0;
  virtual std::unique_ptr<Action> boxed_clone() const = 0;
  virtual bool equals(const Action& other) const = 0;
};

// An action that carries nothing, so all values of one type are equal. `Self` gives its registered
// name as `static constexpr std::string_view kName`.
template <class Self>
class UnitAction : public Action {
 public:
  std::string_view name() const override { return Self::kName; }
  std::type_index type() const override { return typeid(Self); }
  std::unique_ptr<Action> boxed_clone() const override { return std::make_unique<Self>(); }
  bool equals(const Action& other) const override { return other.type() == type(); }
};

// Makes an action from the arguments a key map or menu gives it, as JSON text.
using BuildAction = std::function<Result<std::unique_ptr<Action>, std::string>(std::string_view arguments)>;

// What the registry knows of an action type.
struct ActionInfo {
  std::string name{};
  std::type_index type = typeid(void);
  BuildAction build{};
  // The JSON schema of its arguments, as text; none when it takes none.
  std::optional<std::string> argument_schema{};
  // Older names that still make it.
  std::vector<std::string> deprecated_aliases{};
  std::optional<std::string> deprecation_message{};
  std::optional<std::string> documentation{};
};

// Registers an action type under its name and aliases. Registering the same type again changes
// nothing; a name or alias that another type holds is refused.
Result<void, std::string> register_action(ActionInfo info);

// Registers a unit action: it is made from any arguments, which it ignores, and publishes no schema,
// aliases, deprecation or documentation.
template <class A>
Result<void, std::string> register_action() {
  return register_action(ActionInfo{
      .name = std::string(A::kName),
      .type = typeid(A),
      .build = [](std::string_view) -> Result<std::unique_ptr<Action>, std::string> { return std::make_unique<A>(); },
  });
}

// The registered action of that name (or deprecated alias).
std::optional<ActionInfo> find_action(std::string_view name);

// Makes the action registered under the name from the arguments (JSON text).
Result<std::unique_ptr<Action>, std::string> build_action(std::string_view name, std::string_view arguments = "null");

// Every registered name, in the order registered.
std::vector<std::string> action_names();

}  // namespace corvelin::ui
