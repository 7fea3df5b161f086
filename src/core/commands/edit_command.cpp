#include "core/commands/edit_command.h"

#include <type_traits>
#include <utility>
#include <variant>

namespace corvelin {

static_assert(std::is_nothrow_move_constructible_v<EditCommandValue> &&
              std::is_nothrow_move_assignable_v<EditCommandValue>);

namespace {

template <std::size_t... I>
constexpr bool names_match(std::index_sequence<I...>) {
  return ((std::variant_alternative_t<I, EditCommandValue>::command_name == kEditCommandNames[I]) && ...);
}
static_assert(names_match(std::make_index_sequence<kEditCommandCount>()),
              "every command's own name stands at its number in the name table");

}  // namespace

EditCommand::EditCommand() = default;
EditCommand::EditCommand(EditCommandValue command) : value(std::move(command)) {}
// Each alternative copied, then moved in: the variant's own copy constructor builds an alternative through a
// chain of nested-union constructors as long as its number, thousands of functions over 76 commands.
EditCommand::EditCommand(const EditCommand& other) {
  std::visit(
      [this](const auto& args) {
        using Args = std::decay_t<decltype(args)>;
        value.emplace<Args>(Args(args));
      },
      other.value);
}
EditCommand::EditCommand(EditCommand&& other) noexcept = default;
// A copy, then a move: the variant's own copy assignment would make a second copy of every alternative's
// copying code (assigning within an alternative and constructing across alternatives) for no gain.
EditCommand& EditCommand::operator=(const EditCommand& other) { return *this = EditCommand(other); }
EditCommand& EditCommand::operator=(EditCommand&& other) noexcept = default;
EditCommand::~EditCommand() = default;

bool operator==(const EditCommand& a, const EditCommand& b) { return a.value == b.value; }

std::optional<std::size_t> edit_command_index(std::string_view name) {
  for (std::size_t i = 0; i < kEditCommandNames.size(); ++i)
    if (kEditCommandNames[i] == name) return i;
  return std::nullopt;
}

}  // namespace corvelin
