#pragma once
// The prompter tab's and the Script tab's state: the teleprompter's room, its settings and voice follow, and
// what the take being recorded follows of the prompter.

#include <cstdint>
#include <optional>

#include "app/prompter/prompter_room.h"
#include "app/prompter/prompter_settings.h"
#include "app/prompter/voice.h"

namespace corvelin::app {
struct Settings;
}

namespace corvelin::app::prompter {

struct PrompterUi {
  PrompterRoom room;
  PrompterSettings settings;
  VoiceUi voice;
  // The chapter the take being recorded follows, and the chapter and progress it last followed it at
  // while not paused (where a retake goes back to).
  std::optional<std::int64_t> take_chapter;
  std::optional<std::int64_t> take_start_chapter;
  double take_start_progress = 0;
  std::optional<PrompterScript> take_script;  // the prompter's script when it was last handed to the take
  bool keep_out_busy = false;                 // a keep-out request for the prompter's window runs

  // The prompter settings read from the application settings; no helper runs yet.
  static PrompterUi create(const Settings& settings);
};

struct ScriptUi {};

}  // namespace corvelin::app::prompter
