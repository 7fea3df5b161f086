// Copying a command, apart from the rest of its value code (edit_command.cpp): made for all 76 commands, the
// two together were the slowest file of the build to compile.

#include <type_traits>
#include <utility>
#include <variant>

#include "core/commands/edit_command.h"

namespace corvelin {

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
// A copy, then a move: the variant's own copy assignment would make a second copy of every alternative's
// copying code (assigning within an alternative and constructing across alternatives) for no gain.
EditCommand& EditCommand::operator=(const EditCommand& other) { return *this = EditCommand(other); }

}  // namespace corvelin
