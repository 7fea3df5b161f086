// Any text as a message from a remote: the admission request, the message type and the command decode or give
// nothing, and every decoded command is classified, never a crash. Chapter jumps stay below a billion.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/controllers/wire_commands.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvelin::app::controllers::wire;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)AuthMessage::decode(text);
  (void)message_type(text);
  const auto command = Command::decode(text);
  if (!command) return 0;
  const CommandResult result = handle_command(*command);
  if (const auto* prompter = std::get_if<CommandResult::Devovoru>(&result.value)) {
    if (const auto* jump = std::get_if<PrompterAction::JumpChapter>(&prompter->action.value)) {
      if (jump->index >= 1'000'000'000) __builtin_trap();
    }
  }
  if (const auto* load = std::get_if<CommandResult::LoadScript>(&result.value)) {
    if (load->id.size() != 36) __builtin_trap();
  }
  return 0;
}
