#pragma once
// The viewer's words: the line shown on the stage while there is no picture, the picture's description in
// the transport row, and the label of the Before overlay.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/time/frame_rate.h"

namespace corvelin::app::editor {

// "Building the picture…", or the build error in its sentence. An error of several lines or thousands of
// characters is shown as it is: the stage's one line cuts it with an ellipsis.
std::string stage_message(const std::optional<std::string>& build_error);

// Whether the build found nothing to show because the timeline is empty: a project not begun yet, which the
// stage greets with its empty state rather than as a failure.
bool empty_timeline(const std::optional<std::string>& build_error);

// "30 fps", "29.97 fps": no decimals within 0.005 of a whole number, else two. A rate with a denominator of
// 0 counts as 0.
std::string rate_text(FrameRate rate);

// "1920×1080 · 30 fps".
std::string picture_description(double width, double height, FrameRate rate);

// The Before overlay's label, once it is known the overlay shows: the title when the frame for this change
// is there, the rendering line while it is not and there is no error, else why it isn't available.
std::string before_label(std::string_view title, bool frame_ready, const std::optional<std::string>& error);

// What the review bar asks of the viewer.
struct BeforeAsk {
  struct Change {
    std::string id;
    std::string title;
  };
  bool open = false;
  bool before_chosen = false;
  std::optional<std::string> selected;
  std::vector<Change> changes;
  std::optional<std::string> frame_for;  // the change the before frame was rendered for, when there is one
  std::optional<std::string> error;
};

struct BeforeOverlay {
  std::string label;
  bool frame_shown = false;

  friend bool operator==(const BeforeOverlay&, const BeforeOverlay&) = default;
};

// None unless the bar is open on Before with a selected change that is in its list; a frame rendered for
// another change is not shown.
std::optional<BeforeOverlay> before_overlay(const BeforeAsk& ask);

}  // namespace corvelin::app::editor
