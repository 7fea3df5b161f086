#include "api/schema/edit_command_case.h"

#include <string>

#include "core/program_stop.h"

namespace corvelin {

CommandCase command_case(const EditCommand& command) {
  const std::string_view name = command.name();
  if (const std::optional<CommandCase> c = command_case_from_raw(name)) return *c;
  // Both lists name the same 76 commands; the tests hold them together.
  stop_program("The edit command \"" + std::string(name) + "\" has no API name.");
}

}  // namespace corvelin
