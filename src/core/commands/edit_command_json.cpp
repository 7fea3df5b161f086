// The JSON form of an edit command (JsonCodec<EditCommand>, declared in edit_command.h): the envelope named
// after the command, around the arguments its family's codec reads and writes (command_codec.h).

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/commands/command_codec.h"
#include "core/commands/edit_command.h"
#include "core/program_stop.h"

namespace corvelin {
namespace {

using namespace command_codec;

// A run of consecutive command numbers handled by one codec. The run begins where the family
// before it ends, so only the end is stored.
struct CommandFamily {
  std::size_t end;  // one past the family's last command number
  Result<EditCommand, DecodeError> (*read)(std::size_t index, const Obj& arguments);
  Json (*write)(const EditCommand& command);
};

// Rows must stay in rising order of their ends. Each end is the number at which the next row's
// family begins: numbers below kTimelineCommands go to ProjectCommands, and that number itself
// goes to TimelineCommands. The last end is the command count, so every valid number finds a
// family.
constexpr std::array<CommandFamily, 4> kFamilies{{
    {kTimelineCommands, &ProjectCommands::read, &ProjectCommands::write},
    {kClipLookCommands, &TimelineCommands::read, &TimelineCommands::write},
    {kProjectLookCommands, &ClipLookCommands::read, &ClipLookCommands::write},
    {kEditCommandCount, &ProjectLookCommands::read, &ProjectLookCommands::write},
}};

// Takes the first family whose end lies above the index. A variant left without a value reports
// variant_npos as its index, which passes every row and stops the program.
const CommandFamily& family_of(std::size_t index) {
  for (const CommandFamily& family : kFamilies)
    if (index < family.end) return family;
  stop_program("edit command number beyond the last family");
}

}  // namespace

Result<EditCommand, DecodeError> JsonCodec<EditCommand>::read(const Json& j) {
  const Object* envelope = j.as_object();
  if (!envelope) return unexpected(DecodeError::create("expected an object"));
  if (envelope->size() != 1) return unexpected(DecodeError::create("Invalid number of keys found, expected one."));
  const Member& only = *envelope->begin();
  const std::optional<std::size_t> index = edit_command_index(only.key);
  if (!index) return unexpected(DecodeError::create(fmt::format("Unknown command \"{}\"", only.key)));
  // The command's name is put in front only here, giving "blade: expected an object"; errors from
  // the family's own reader are passed on without it.
  auto arguments = Obj::of(only.value);
  if (!arguments)
    return unexpected(DecodeError::create(fmt::format("{}: {}", only.key, arguments.error().to_string())));
  return family_of(*index).read(*index, *arguments);
}

Json JsonCodec<EditCommand>::write(const EditCommand& command) {
  Json arguments = family_of(command.index()).write(command);
  std::vector<Member> members;
  members.push_back(Member{std::string(command.name()), std::move(arguments)});
  return Json(Object::from_members(std::move(members)));
}

}  // namespace corvelin
