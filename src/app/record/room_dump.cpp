/*
 * Writes the recording room's state as a single line of text in a fixed order of named fields.
 * room_dump does the formatting, taking view state from the room and the rest from the gathered
 * facts, while the small functions turn flags, tones, lists and the meter level into words or
 * numbers. Nothing is stored between calls.
 */
#include "app/record/room_dump.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/params/debug_text.h"

namespace corvelin::app::record {
namespace {

std::string_view flag(bool on) { return on ? "true" : "false"; }

std::string in_quotes(std::string_view text) { return fmt::format("\"{}\"", text); }

double ring_of(std::optional<double> db) {
  // No reading shows as an empty ring. NaN has to be caught here because clamp would let it
  // through.
  if (!db || std::isnan(*db)) return 0;
  // Maps -60 dB to 0 and 0 dB to 1, so -30 dB gives 0.5; levels outside that range stop at the
  // ends.
  return std::clamp((*db + 60.0) / 60.0, 0.0, 1.0);
}

}  // namespace

std::string_view ready_kind(Tone tone) {
  switch (tone) {
    case Tone::ready: return "ready";
    case Tone::caution: return "warn";
    case Tone::blocked: return "error";
    case Tone::live: return "rolling";
    case Tone::busy: return "busy";
  }
  return "ready";
}

std::string rec_chip_text(bool paused, std::optional<double> elapsed) {
  return fmt::format("{} {}", paused ? "PAUSED" : "REC", take_clock(elapsed.value_or(0.0)));
}

std::string quoted_list(const std::vector<std::string>& texts) {
  std::string out = "[";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out += ", ";
    out += debug_quoted(texts[i]);
  }
  return out + "]";
}

std::string room_dump(const RecRoomUi& room, const RoomDumpFacts& facts) {
  // Without a rolling take this is a bare none, which can't be confused with a quoted chip text.
  const std::string chip = facts.rolling ? in_quotes(rec_chip_text(facts.paused, facts.elapsed)) : "none";
  // Placeholders are filled by position, so a new field must be added at the same place in the
  // text and in the arguments.
  return fmt::format(
      "recroom level {} locked {} tab {} panels {:.0f}/{:.0f} slides {} slide frames {} late {} worst {:.1f} ms "
      "menu {} items {} windows {} folded {} knobs screen={} camera={} mic={} script={} prompter={} ring {:.2f} "
      "stage {:.0f}x{:.0f} {} guides {} take {} ready {} {} {} toast {} sitting {} count321 {} rolling ring={} "
      "chip={} band={} tools {} dest {}",
      level_name(room.level), flag(facts.locked), rack_tab_name(room.rack_tab), inputs_rack_width(room.level),
      script_rack_width(room.level), room.slides, room.slide_frames, room.slide_late_frames, room.slide_worst_ms,
      room.menu ? rec_menu_name(*room.menu) : "none", quoted_list(facts.items), flag(room.windows_open),
      flag(room.bar_folded), in_quotes(facts.screen_knob), in_quotes(facts.camera_knob), in_quotes(facts.mic_knob),
      in_quotes(facts.script), in_quotes(facts.prompter), ring_of(facts.mic_db), room.stage_size.width,
      room.stage_size.height, facts.arrangement, flag(room.guides), facts.take, ready_kind(facts.ready.tone),
      in_quotes(facts.ready.title), in_quotes(facts.ready.detail), in_quotes(facts.toast.value_or("")), facts.sitting,
      flag(facts.count321), flag(facts.rolling), chip, flag(facts.rolling && facts.band), quoted_list(facts.tools),
      facts.into ? "into" : "new");
}

}  // namespace corvelin::app::record
