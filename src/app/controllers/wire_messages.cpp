/*
 * Turns controller state, scripts, pairing answers and preview pictures into the text sent to
 * remotes. Each builder collects its fields in an ObjOut, converts that to Json and hands it to
 * one shared helper, which adds the type name and does the writing, so the outer shape and the
 * escaping are decided in one place. The two `of` functions first copy what is needed out of a
 * format::Script, so the script messages depend only on those plain structs. Nothing is shared
 * between calls, so no order of calls is needed.
 */
#include "app/controllers/wire_messages.h"

#include <algorithm>
#include <cmath>

#include "core/json/containers.h"
#include "core/json/obj_out.h"
#include "core/json/writer.h"
#include "core/text/base64.h"
#include "format/script/script.h"
#include "record/feedback/annotation_messages.h"

namespace corvelin::app::controllers::wire {

namespace {

// Takes `data` by value so a builder's finished tree is moved into the outer object. `data` may be
// an object or, for the script list, an array.
std::string message(std::string_view type, Json data) {
  return to_string_escaping_slashes(Json::from(ObjOut().put("type", type).put_json("data", std::move(data))), false);
}

// An absent value passes, because it will not be written; a present NaN or infinity fails.
bool finite_when_present(const std::optional<double>& value) { return !value || std::isfinite(*value); }

}  // namespace

// The braces fill the members by position. Id and name are both strings, so swapping them here or
// in the struct would still compile.
ScriptData ScriptData::of(const format::Script& script) {
  return {script.id.text(), script.friendly_name, script.chapters, script.total_words()};
}

ScriptSummary ScriptSummary::of(const format::Script& script) {
  return {script.id.text(), script.friendly_name, script.total_words(), script.chapters.size()};
}

// Walks the table of words rather than `armed`, which fixes the order and drops duplicates:
// recorder, teleprompter, recorder gives teleprompter, recorder. An empty input gives an empty
// list.
std::vector<std::string> armed_slugs(const std::vector<AppMode>& armed) {
  std::vector<std::string> slugs;
  for (const auto& [mode, word] : EnumWords<AppMode>::words)
    if (std::find(armed.begin(), armed.end(), mode) != armed.end()) slugs.emplace_back(word);
  return slugs;
}

std::optional<std::string> state_message(const StateData& s) {
  // JSON has no way to write NaN or infinity, so each double is tested before anything is built. A
  // double added to StateData has to be added here as well as to the object below.
  const bool finite = std::isfinite(s.scroll_speed) && std::isfinite(s.scroll_progress) &&
                      finite_when_present(s.scroll_offset) && finite_when_present(s.total_content_height) &&
                      finite_when_present(s.viewport_height) && finite_when_present(s.elapsed_time) &&
                      finite_when_present(s.estimated_remaining) && finite_when_present(s.recording_elapsed);
  if (!finite) return std::nullopt;
  return message("state", Json::from(ObjOut()
                                         .put("isPlaying", s.is_playing)
                                         .put("scrollSpeed", s.scroll_speed)
                                         .put("scrollProgress", s.scroll_progress)
                                         .put("currentChapter", s.current_chapter)
                                         .put_opt("countdownValue", s.countdown_value)
                                         .put_opt("scrollOffset", s.scroll_offset)
                                         .put_opt("totalContentHeight", s.total_content_height)
                                         .put_opt("viewportHeight", s.viewport_height)
                                         .put_opt("elapsedTime", s.elapsed_time)
                                         .put_opt("estimatedRemaining", s.estimated_remaining)
                                         .put_opt("scriptId", s.script_id)
                                         .put_opt("scriptName", s.script_name)
                                         .put_opt("isRecording", s.is_recording)
                                         .put_opt("isRecordingPaused", s.is_recording_paused)
                                         .put_opt("currentTake", s.current_take)
                                         .put_opt("recordingElapsed", s.recording_elapsed)
                                         .put_opt("armedModes", s.armed_modes)));
}

std::string paired_message(std::string_view token) {
  return message("paired", Json::from(ObjOut().put("token", token)));
}

std::string auth_failed_message(std::string_view reason) {
  return message("auth_failed", Json::from(ObjOut().put("reason", reason)));
}

// Keeps the order of `scripts`. With no scripts the data is an empty array, not a missing key.
std::string script_list_message(const std::vector<ScriptSummary>& scripts) {
  Array list;
  list.reserve(scripts.size());
  for (const ScriptSummary& script : scripts)
    list.push_back(Json::from(ObjOut()
                                  .put("id", script.id)
                                  .put("name", script.name)
                                  .put("totalWords", script.total_words)
                                  .put("chapterCount", script.chapter_count)));
  return message("script_list", Json(std::move(list)));
}

// Carries the chapters themselves, where a script list entry has only their count.
std::string script_loaded_message(const ScriptData& script) {
  return message("script_loaded", Json::from(ObjOut()
                                                 .put("id", script.id)
                                                 .put("name", script.name)
                                                 .put("chapters", script.chapters)
                                                 .put("totalWords", script.total_words)));
}

std::string annotation_preview_message(const record::feedback::AnnotationPreviewFrame& frame) {
  // Views the picture's bytes in place, without a copy. The explicit size matters because JPEG
  // data may contain zero bytes, which would end a C string early.
  const std::string_view jpeg(reinterpret_cast<const char*>(frame.jpeg_data.data()), frame.jpeg_data.size());
  // The Base64 text goes through the same slash escaping as other strings: bytes ff d8 ff encode
  // to /9j/ and are written as \/9j\/.
  return message("annotation_preview", Json::from(ObjOut()
                                                      .put("revision", frame.revision)
                                                      .put("width", frame.width)
                                                      .put("height", frame.height)
                                                      .put("capturedAt", frame.captured_at)
                                                      .put("jpegData", base64(jpeg))));
}

}  // namespace corvelin::app::controllers::wire
