#pragma once
// The prompter tab's and the Script tab's state: the teleprompter's room, its settings and voice follow, the
// connected displays, the video behind the script, and what the take being recorded follows of the prompter.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/prompter/displays.h"
#include "app/prompter/prompter_room.h"
#include "app/prompter/prompter_settings.h"
#include "app/prompter/voice.h"

namespace corvelin::app {
struct Settings;
}

namespace corvelin::record::camera {
class SharedCameraFeed;
}

namespace corvelin::record::screen {
class SharedScreenFeed;
}

namespace corvelin::app::prompter {

class VideoTap;

struct PrompterUi {
  PrompterRoom room;
  PrompterSettings settings;
  VoiceUi voice;
  std::vector<Screen> screens;            // in the order the system lists them
  std::string video_status;               // the video sender's one line
  std::optional<std::string> video_note;  // why nothing is behind the script
  // The chapter the take being recorded follows, and the chapter and progress it last followed it at
  // while not paused (where a retake goes back to).
  std::optional<std::int64_t> take_chapter;
  std::optional<std::int64_t> take_start_chapter;
  double take_start_progress = 0;
  std::optional<PrompterScript> take_script;  // the prompter's script when it was last handed to the take
  // The room's feeds whose tap is the video sender, and the tap itself (made with the first feed it serves).
  std::shared_ptr<corvelin::record::camera::SharedCameraFeed> camera_tap;
  std::shared_ptr<corvelin::record::screen::SharedScreenFeed> screen_tap;
  std::shared_ptr<VideoTap> video_tap;
  bool keep_out_busy = false;  // a keep-out request for the prompter's window runs
  ScreenReader read_screens;   // how the displays are listed; none: the window system's

  // The prompter settings read from the application settings, voice follow tuned from their look and on when
  // it is armed on launch; no helper runs yet.
  static PrompterUi create(const Settings& settings);
};

}  // namespace corvelin::app::prompter
