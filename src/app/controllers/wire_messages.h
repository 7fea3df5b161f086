#pragma once
// The messages the controllers server writes: {"data": ..., "type": ...} in the JSON layer's compact form with
// keys in sorted order and every "/" written as "\/". Counts and indexes are written as integers, every other
// number as a double.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/controllers/wire_commands.h"

namespace corvelin::format {
struct Script;
}

namespace corvelin::record::feedback {
struct AnnotationPreviewFrame;
}

namespace corvelin::app::controllers::wire {

// The prompter and recording state as the editor fills it in; absent members are left out of the message.
struct StateData {
  bool is_playing = false;
  double scroll_speed = 0;
  double scroll_progress = 0;
  std::int64_t current_chapter = 0;
  std::optional<std::int64_t> countdown_value;
  std::optional<double> scroll_offset;
  std::optional<double> total_content_height;
  std::optional<double> viewport_height;
  std::optional<double> elapsed_time;
  std::optional<double> estimated_remaining;
  std::optional<std::string> script_id;
  std::optional<std::string> script_name;
  std::optional<bool> is_recording;
  std::optional<bool> is_recording_paused;
  std::optional<std::int64_t> current_take;
  std::optional<double> recording_elapsed;
  std::optional<std::vector<std::string>> armed_modes;  // AppMode slugs
  friend bool operator==(const StateData&, const StateData&) = default;
};

// The script the prompter shows.
struct ScriptData {
  std::string id;
  std::string name;
  std::vector<std::string> chapters;
  std::uint64_t total_words = 0;

  static ScriptData of(const format::Script& script);
  friend bool operator==(const ScriptData&, const ScriptData&) = default;
};

// One entry of the script list.
struct ScriptSummary {
  std::string id;
  std::string name;
  std::uint64_t total_words = 0;
  std::uint64_t chapter_count = 0;

  static ScriptSummary of(const format::Script& script);
  friend bool operator==(const ScriptSummary&, const ScriptSummary&) = default;
};

// The slugs of the armed modes in the fixed order home, writer, teleprompter, recorder, editor, whatever the
// order given.
std::vector<std::string> armed_slugs(const std::vector<AppMode>& armed);

// "state"; none when the scroll speed or progress, or a present double, is not finite: remotes then keep the last
// state they had.
std::optional<std::string> state_message(const StateData& state);
// "paired" with the connection token the tablet connects with from now on.
std::string paired_message(std::string_view token);
// "auth_failed" with the refusal's word.
std::string auth_failed_message(std::string_view reason);
std::string script_list_message(const std::vector<ScriptSummary>& scripts);
std::string script_loaded_message(const ScriptData& script);
// "annotation_preview": the JPEG in Base64 with its running number, size and capture time.
std::string annotation_preview_message(const ::corvelin::record::feedback::AnnotationPreviewFrame& frame);

}  // namespace corvelin::app::controllers::wire
