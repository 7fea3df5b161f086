/*
 * Turns a tool into its wire name and back. A single table in the enum's order serves both
 * directions: raw uses the enum's numeric value as the index, and mcp_tool_name_from_raw searches
 * the table and casts the index it finds back to the enum. The table and the enum therefore have
 * to change together, entry for entry.
 */
#include "api/mcp_tool_name.h"

#include <array>

namespace corvelin {

namespace {

// Too many entries fail to compile, but too few leave empty names at the end. "short" and "export"
// are C++ keywords, hence the enumerators short_ and export_.
constexpr std::array<std::string_view, kMCPToolNameCount> kNames = {
    "open",
    "status",
    "review",
    "timeline",
    "media",
    "media_import",
    "transcript",
    "transcribe",
    "search",
    "pauses",
    "tighten",
    "join",
    "script",
    "takes",
    "cues",
    "off_script",
    "keep_best_takes",
    "cut_off_script",
    "captions",
    "short",
    "cards",
    "apply",
    "undo",
    "redo",
    "history",
    "diff",
    "restore",
    "clips",
    "keyframes",
    "validate",
    "check",
    "sync",
    "comments",
    "frame",
    "frames",
    "screenshot",
    "clip",
    "export",
    "bake_look",
    "archive",
    "relink",
    "loudness",
    "watch",
    "wait",
    "assets_search",
    "assets_use",
    "assets_show",
    "assets_credits",
    "assets_generate",
    "segments_list",
    "segments_save",
    "segments_insert",
    "assets_providers",
    "assets_quote",
    "assets_place",
    "effects",
    "visuals",
    "visuals_add",
    "visuals_update",
    "graphics_list",
    "graphic_add",
    "graphic_update",
    "set_depth",
    "set_transcript_words",
    "camera_move",
    "page_capture",
    "template_save",
    "template_list",
    "template_rename",
    "template_delete",
    "alternates_swap",
    "alternates_accept",
    "assets_propose",
    "auto_zoom",
    "voice_chain",
    "kit_list",
    "kit_show",
    "kit_save",
    "kit_apply",
    "kit_update",
    "kit_edit",
    "kit_new",
    "kit_delete",
    "kit_draft",
    "kit_export",
    "kit_import",
    "script_list",
    "script_read",
    "script_create",
    "script_update",
};

}  // namespace

std::string_view raw(MCPToolName tool) {
  const auto i = static_cast<std::size_t>(tool);
  // A value cast from outside the enum gives an empty name; a negative one becomes a huge index
  // and fails the same check.
  return i < kNames.size() ? kNames[i] : std::string_view();
}

std::optional<MCPToolName> mcp_tool_name_from_raw(std::string_view name) {
  for (std::size_t i = 0; i < kNames.size(); ++i)
    if (kNames[i] == name) return static_cast<MCPToolName>(i);
  return std::nullopt;
}

}  // namespace corvelin
