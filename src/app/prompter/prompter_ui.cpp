/*
 * Builds the prompter's starting state from the application settings; the prompter settings are
 * read first because voice follow is tuned from their look.
 */
#include "app/prompter/prompter_ui.h"

#include "app/library/settings.h"
#include "app/prompter/video_behind.h"

namespace corvelin::app::prompter {

PrompterUi PrompterUi::create(const Settings& settings) {
  PrompterUi ui;
  ui.settings = PrompterSettings::from_settings(settings);
  const corvelin::prompter::PrompterLook& look = ui.settings.look;
  ui.voice.config.strictness = look.voiceSyncStrictness;
  ui.voice.config.lookahead_seconds = look.voiceSyncLookaheadSeconds;
  ui.voice.config.backtracking = look.voiceSyncBacktrackingEnabled;
  ui.voice.highlight = look.voiceKaraokeEnabled;
  // An unset choice counts as not armed, and voice follow starts on exactly when armed.
  ui.voice.arm_on_launch = settings.voiceSyncArmOnLaunch.value_or(false);
  ui.voice.on = ui.voice.arm_on_launch;
  return ui;
}

}  // namespace corvelin::app::prompter
