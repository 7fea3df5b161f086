/*
 * Compares a draft with a kit version and collects the differences as text lines in a fixed order:
 * name, tokens, settings, files, direction, main logo. Without a version there is nothing to
 * compare, so the draft's contents are listed as they are. Settings are compared through their
 * described lines and files through their places, so two things that read the same count as
 * unchanged. The version's files come from its folders on disk, which must be readable when
 * changes runs.
 */
#include "api/kits/kit_change_lines.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <string_view>

#include "api/kits/kit_description.h"
#include "api/kits/kits.h"
#include "core/kit/kit_tokens.h"

namespace corvelin::kits {

namespace {

// A line with no colon is its own key: find returns npos, and substr then takes the whole line.
std::string key_of(const std::string& line) { return line.substr(0, line.find(':')); }

bool contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

bool same_value(const ParamValue& a, const ParamValue& b) { return a == b; }

// Places are spelled "folder/name", such as "logos/mark.png". changes matches them as plain text
// against the draft's places, so a different spelling would show up as one file added and another
// taken out.
std::vector<std::string> version_places(const KitVersion& version) {
  std::vector<std::string> places;
  for (const std::string_view folder : {"fonts", "logos", "images", "sounds", "references"})
    for (const auto& file : files_in(version.folder / folder))
      places.push_back(fmt::format("{}/{}", folder, file_name(file)));
  for (const auto& [source, place] : version.template_files()) places.push_back(place);
  return places;
}

}  // namespace

std::vector<std::string> lines_of(const std::map<std::string, ParamValue>& tokens) {
  std::vector<std::string> lines;
  for (const auto& [name, value] : tokens)
    lines.push_back(fmt::format("{} {}", reference(name), describe_value(value)));
  return lines;
}

std::vector<std::string> changes(const KitVersion* version, const KitDraft& draft) {
  std::vector<std::string> lines;
  // No arrows and no name line here: a new kit has no old value to set against the new one.
  if (!version) {
    lines = lines_of(draft.tokens);
    for (std::string& line : describe_settings(draft.settings)) lines.push_back(std::move(line));
    for (const auto& [source, place] : draft.files) lines.push_back(fmt::format("file {}", place));
    if (draft.logo) lines.push_back(fmt::format("main logo {}", *draft.logo));
    return lines;
  }

  if (version->manifest.name != draft.name)
    lines.push_back(fmt::format("name {} \u2192 {}", version->manifest.name, draft.name));

  // New and changed tokens share this loop and so come out mixed in the draft's order; tokens
  // taken out need the second loop, which walks the old set.
  for (const auto& [name, value] : draft.tokens) {
    const auto old = version->tokens.find(name);
    if (old == version->tokens.end()) {
      lines.push_back(fmt::format("{} {} (new)", reference(name), describe_value(value)));
    } else if (!same_value(old->second, value)) {
      lines.push_back(
          fmt::format("{} {} \u2192 {}", reference(name), describe_value(old->second), describe_value(value)));
    }
  }
  for (const auto& [name, value] : version->tokens)
    if (!draft.tokens.contains(name)) lines.push_back(fmt::format("{} taken out", reference(name)));

  const std::vector<std::string> old_lines = describe_settings(version->settings);
  const std::vector<std::string> new_lines = describe_settings(draft.settings);
  std::vector<std::string> new_keys;
  // A changed setting shows just its new line. Going from "a: 1" to "a: 2" lists "a: 2", and since
  // the key "a" is in new_keys the next loop doesn't also report it as no longer set.
  for (const std::string& line : new_lines) {
    new_keys.push_back(key_of(line));
    if (!contains(old_lines, line)) lines.push_back(line);
  }
  for (const std::string& line : old_lines)
    if (!contains(new_keys, key_of(line))) lines.push_back(fmt::format("{}: no longer set by the kit", key_of(line)));

  const std::vector<std::string> before = version_places(*version);
  std::vector<std::string> after;
  // Files are told apart by place alone, so other content under the same place gives no line.
  for (const auto& [source, place] : draft.files) after.push_back(place);
  for (const std::string& place : after)
    if (!contains(before, place)) lines.push_back(fmt::format("added {}", place));
  for (const std::string& place : before)
    if (!contains(after, place)) lines.push_back(fmt::format("took out {}", place));

  // A missing direction is compared as an empty default one, so adding or dropping a direction
  // lists the headings that differ from the default.
  const KitDirection old_direction = version->direction().value_or(KitDirection{});
  const KitDirection new_direction = draft.direction.value_or(KitDirection{});
  const std::vector<std::string> headings = old_direction.changed_headings(new_direction);
  if (!headings.empty()) lines.push_back(fmt::format("direction: {}", fmt::join(headings, ", ")));

  // Without a logo in the manifest, the first file in the logos folder stands in for it. A draft
  // that names that same file therefore gives no line.
  std::optional<std::string> old_logo = version->manifest.logo;
  if (!old_logo) {
    const auto logos = files_in(version->folder / "logos");
    if (!logos.empty()) old_logo = file_name(logos.front());
  }
  if (draft.logo && draft.logo != old_logo) lines.push_back(fmt::format("main logo {}", *draft.logo));
  return lines;
}

}  // namespace corvelin::kits
