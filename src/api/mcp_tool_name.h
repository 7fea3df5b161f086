#pragma once
// The tools the command-line tool offers coding agents as its MCP server. The application's agent code keeps
// per-tool tables indexed by a tool's position, so the order never changes.

#include <cstddef>
#include <optional>
#include <string_view>

namespace corvelin {

// clang-format off
enum class MCPToolName {
  open, status, review, timeline, media, media_import, transcript, transcribe, search, pauses, tighten, join, script,
  takes, cues, off_script, keep_best_takes, cut_off_script, captions, short_, cards, apply, undo, redo, history, diff,
  restore, clips, keyframes, validate, check, sync, comments, frame, frames, screenshot, clip, export_, bake_look,
  archive, relink, loudness, watch, wait, assets_search, assets_use, assets_show, assets_credits, assets_generate,
  segments_list, segments_save, segments_insert, assets_providers, assets_quote, assets_place, effects, visuals,
  visuals_add, visuals_update, graphics_list, graphic_add, graphic_update, set_depth, set_transcript_words,
  camera_move, page_capture, template_save, template_list, template_rename, template_delete, alternates_swap,
  alternates_accept, assets_propose, auto_zoom, voice_chain, kit_list, kit_show, kit_save, kit_apply, kit_update,
  kit_edit, kit_new, kit_delete, kit_draft, kit_export, kit_import, script_list, script_read, script_create,
  script_update,
};
// clang-format on

inline constexpr std::size_t kMCPToolNameCount = 90;

// The tool's wire name, such as "kit_apply".
std::string_view raw(MCPToolName tool);
// The tool whose wire name is exactly `name`, byte for byte.
std::optional<MCPToolName> mcp_tool_name_from_raw(std::string_view name);

}  // namespace corvelin
