/*
 * Holds the move, destroy and compare code of EditCommand and the lookup from a JSON name to a
 * command number. Compile-time checks keep two rules the rest depends on: moves cannot throw, and
 * the name table runs in the order of the variant's alternatives.
 */
#include "core/commands/edit_command.h"

#include <type_traits>
#include <utility>

namespace corvelin {

// The moves below are declared noexcept, so an alternative whose move threw would end the program
// instead of reporting the exception.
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
EditCommand::EditCommand(EditCommand&& other) noexcept = default;
EditCommand& EditCommand::operator=(EditCommand&& other) noexcept = default;
EditCommand::~EditCommand() = default;

bool operator==(const EditCommand& a, const EditCommand& b) { return a.value == b.value; }

// The position found is also the variant index, which the static_assert above guarantees.
std::optional<std::size_t> edit_command_index(std::string_view name) {
  for (std::size_t i = 0; i < kEditCommandNames.size(); ++i)
    if (kEditCommandNames[i] == name) return i;
  return std::nullopt;
}

}  // namespace corvelin
