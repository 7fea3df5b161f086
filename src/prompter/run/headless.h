#pragma once
// The helper without a window: the same scroll model and reports as the window, with the measured layout and
// word positions replaced by fixed approximations, so the application can drive the helper where nothing is
// drawn (tests, machines without a display).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/prompter/prompter_look.h"
#include "prompter/model/scroll_model.h"
#include "prompter/model/word_map.h"
#include "prompter/run/app_io.h"

namespace corvelin::prompter {

// The approximations: a 600-point view, rows of 34 characters 44 points high, 32 points between chapters.
inline constexpr double kHeadlessViewport = 600;
inline constexpr double kHeadlessRowCharacters = 34;
inline constexpr double kHeadlessRowHeight = 44;
inline constexpr double kHeadlessChapterGap = 32;

// The chapters laid out by the approximations, the first line at the look's cue position.
ScrollLayout headless_layout(const std::vector<std::string>& chapters, const PrompterLook& look);
// Each word of the chapters (joined by line feeds, split by voice follow's word splitter) at the row it falls in.
std::vector<WordMapEntry> headless_word_map(const std::vector<std::string>& chapters);

// How often the state goes out: every 33 ms while the text plays, counts down, scrolls by hand or follows the
// voice, else every 100 ms.
double report_interval(const PrompterModel& model);

struct HeadlessRun {
  std::optional<double> exit_after;                 // seconds after the start at which the loop stops by itself
  std::optional<std::string> video;                 // the video service the hello names
  std::uint32_t pid = 0;                            // this process's id, for the hello
  std::function<double()> clock;                    // monotonic seconds; the host's clock when empty
  std::function<void(const FromPrompter&)> report;  // tell_app when empty
};

// Greets the application, then applies every message that arrives, steps the model and reports, until "quit",
// the end of the input, a closed channel or the exit-after time.
void run_headless(InboundReceiver& inbound, HeadlessRun run);

}  // namespace corvelin::prompter
