#pragma once
// The Templates tab's words and rules that need no window: the search text as every list matches it, which
// items it keeps, the note of an empty saved group, the landing's log line, and the picture a tile shows.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/time/time.h"

namespace corvelin::app::library_view {

// What a template or overlay tile shows: its picture, whether that is the kit poster, and whether the kit
// poster is being drawn now (the "in the kit…" chip).
struct TilePoster {
  std::optional<std::filesystem::path> path;
  bool from_kit = false;
  bool drawing = false;

  friend bool operator==(const TilePoster&, const TilePoster&) = default;
};

// The search text trimmed of white space at both ends and lower-cased.
std::string template_query(std::string_view search);
// Kept when the query is empty, or the lower-cased name or detail holds it (plain substring tests).
bool template_kept(std::string_view query, std::string_view name, std::string_view detail);
// The note of a saved group with nothing to show.
std::string_view saved_group_note(std::string_view title, std::string_view query);
// "corvelin-app: library: added {template} as {clip} at {seconds, two decimals}{" (insert)"}".
std::string landed_line(std::string_view template_id, std::string_view clip, Time at, bool insert);

}  // namespace corvelin::app::library_view
