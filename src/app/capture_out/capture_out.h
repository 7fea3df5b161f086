#pragma once
// Which windows on screen belong to this application and its teleprompter helper, so that a screen recording
// can leave them out. `read_now` lists the X display's windows and picks ours; `our_pids` and `own_window_ids`
// are its two steps, kept apart so they can be checked without a display.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace corvelin::app::capture_out {

// One window as the display lists it.
struct Listed {
  std::optional<std::int32_t> owner;  // the owning process, when the window names one
  std::uint32_t window = 0;
  bool on_screen = false;

  friend bool operator==(const Listed&, const Listed&) = default;
};

// This process's id first, then the helper's when given and not negative.
std::vector<std::int32_t> our_pids(std::optional<std::int32_t> prompter_pid);

// The on-screen windows owned by one of `pids`, with each extra window that is not 0, less `left_out`;
// ascending, each once.
std::vector<std::uint32_t> own_window_ids(const std::vector<Listed>& listed, const std::vector<std::int32_t>& pids,
                                          const std::vector<std::uint32_t>& extra,
                                          std::optional<std::uint32_t> left_out);

// Lists the windows of the X display (`x_display`, "" for $DISPLAY; at most 10 s) and returns ours, as
// `own_window_ids` does. When they can't be listed, one line goes to standard error and only the extra window
// comes back. Blocks: run it off the main thread.
std::vector<std::uint32_t> read_now(std::optional<std::int32_t> prompter_pid, std::optional<std::uint32_t> extra,
                                    std::optional<std::uint32_t> left_out, std::string_view x_display = "");

}  // namespace corvelin::app::capture_out
