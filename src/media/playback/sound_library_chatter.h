#pragma once
// The sound libraries beneath PortAudio (ALSA, JACK, OSS) print what they try while PortAudio looks for
// devices: missing cards, unknown PCMs, a JACK server that isn't there. None of it is the program's to say,
// so it is kept out of the program's standard error; everything else written meanwhile goes through.

#include <functional>
#include <string_view>

namespace corvelin::playback {

// A JACK server is never started for this process, and ALSA's own error lines are dropped. Safe to call more
// than once; the program's entry calls it before its threads start, PortAudio's setup again.
void quiet_sound_libraries();

// Whether the line is the sound libraries' probing chatter rather than the program's.
bool is_sound_library_chatter(std::string_view line);

// Runs `work` with standard error led into a scratch file, then writes on every line of it that isn't sound
// library chatter. Lines other threads write meanwhile come out late, never lost. Without a scratch file the
// work runs unfiltered.
void filtering_sound_library_chatter(const std::function<void()>& work);

}  // namespace corvelin::playback
