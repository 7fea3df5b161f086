#include "core/commands/edit_command.h"

#include <utility>

namespace corvelin {

namespace {

template <std::size_t... I>
constexpr bool names_match(std::index_sequence<I...>) {
  return ((std::variant_alternative_t<I, EditCommandValue>::command_name == kEditCommandNames[I]) && ...);
}
static_assert(names_match(std::make_index_sequence<kEditCommandCount>()),
              "every command's own name stands at its number in the name table");

}  // namespace

std::optional<std::size_t> edit_command_index(std::string_view name) {
  for (std::size_t i = 0; i < kEditCommandNames.size(); ++i)
    if (kEditCommandNames[i] == name) return i;
  return std::nullopt;
}

Result<EditCommand, DecodeError> JsonCodec<EditCommand>::read(const Json&) {
  return unexpected(DecodeError::create("not built yet"));
}

Json JsonCodec<EditCommand>::write(const EditCommand&) { return Json(); }

}  // namespace corvelin
