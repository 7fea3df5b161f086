/*
 * Builds one string by appending in a fixed order: opening tag, instruction, kit sections,
 * reference frames when there are any, closing tag.
 */
#include "app/agent_model/direction.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

#include "api/kits/kit_description.h"

namespace corvelin::app::agent::direction {

namespace {
constexpr const char* kTag = "kit-direction";
}

std::string block(const ProjectDirection& direction) {
  // Works on a copy, so the kit's own id stays unchanged. An id of a"b becomes a'b, because a raw
  // double quote would end the kit attribute early.
  std::string id = direction.id;
  // The id sits inside the tag's quotes; the name, in running text, stays as the kit has it.
  std::replace(id.begin(), id.end(), '"', '\'');
  std::string out = fmt::format("<{} kit=\"{}\" version=\"{}\">\n", kTag, id, direction.version);
  out += fmt::format(
      "This project is on the brand kit {} v{}. This is its direction: read it before you edit or generate "
      "anything, follow it, and if the person asks for something that goes against it, say so (and which line) "
      "before you do it. Lines starting \"Measured:\" are facts measured from a video, not wishes.",
      direction.name, direction.version);
  for (const KitDirectionSection& section : direction.direction.sections()) {
    out += fmt::format("\n\n## {}\n{}", section.heading, section.text);
  }
  // Without references the whole paragraph is left out, as its lead-in would otherwise introduce
  // an empty list.
  if (!direction.references.empty()) {
    out += fmt::format(
        "\n\nReference frames (look at them with your file tools or the frame tools for the feel they show): {}",
        fmt::join(direction.references, ", "));
  }
  out += fmt::format("\n</{}>", kTag);
  return out;
}

}  // namespace corvelin::app::agent::direction
