#pragma once
// The prompter in a few words, as the Recording room's rack shows it: where its output goes, the one-line
// summary of each settings section under its header, which sections start open, the line over the output
// preview and the live line of a running prompter.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/prompter/displays.h"
#include "app/prompter/prompter_settings.h"
#include "core/prompter/prompter_messages.h"

namespace corvelin::app::prompter {

// "Floating", the external display's label, or "Off" when there is no output.
std::string output_label(const PrompterSettings& settings, const std::vector<Screen>& screens);

// The summary of the settings section with that title ("Output", "Text", "Guides", "Effects", "Behind the
// script", "Follow my voice"); empty for any other title.
std::string section_summary(std::string_view title, const PrompterSettings& settings,
                            const std::vector<Screen>& screens, bool voice_on);

// "Text" and "Output" start open; every other section starts folded.
bool section_open_by_default(std::string_view title);

// "off" while no prompter runs, else "{output} · {size} pt · {speed}x".
std::string output_summary(bool running, const PrompterSettings& settings, const std::vector<Screen>& screens);

// "01:05 · −02:10 · 148 WPM · 33%": elapsed, remaining, the pace in whole words a minute, the progress.
std::string live_line(const corvelin::prompter::PrompterState& state);

}  // namespace corvelin::app::prompter
