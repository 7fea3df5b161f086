#pragma once
// The pointer on the timeline: the left press on the surface, the window-wide move and release, the wheel
// and the touchpad pinch over the grid and the zoom slider. Window positions become surface positions
// here; a gesture goes to the transcript's word lane, to a render chip's button or to the timeline model,
// whose messages leave through `Editor::perform` (one edit per gesture). The zoom and scroll arithmetic of
// the view is here too, as pure functions over the viewport.
//
// On Linux the secondary modifier is Control, so Ctrl+wheel zooms; wheel lines are the toolkit's notches
// times the window's line height; a pinch is the toolkit's native zoom gesture where the touchpad sends one.

#include <cstddef>
#include <optional>

#include "app/timeline/geometry.h"
#include "core/time/time.h"
#include "ui/input/platform_input.h"
#include "ui/style/geometry.h"

namespace corvelin::ui {
template <class T>
class Context;
class Window;
}  // namespace corvelin::ui

namespace corvelin::app::transcript {
class TranscriptPane;
struct Words;
struct Download;
}  // namespace corvelin::app::transcript

namespace corvelin::app::editor {

class Editor;
struct OpenProject;

// A word selection turns into a drag once the pointer is this far from the press on either axis.
inline constexpr double kWordDragThreshold = 4;
// The words band under the ruler: y from 54 to the lanes' top.
bool in_word_lane(const timeline::Viewport& view, double y);
// Whether the time falls inside the transcript's kept ranges.
bool inside_kept(const transcript::Words& words, Time at);

// View arithmetic. Each returns false (and leaves the view alone) for an event it drops: deltas or
// magnifications that are not finite, a magnification at or below -1, a surface of no width.
bool scroll_view(timeline::Viewport& view, double dx, double dy, bool command, double x);
bool pinch_view(timeline::Viewport& view, double magnification, double x);
// The zoom at slider fraction t (0 the fit, 1 is 240 px/s), about the anchor time.
bool slider_view(timeline::Viewport& view, double t, double anchor);
// The slider fraction of a window x over the slider's bounds, 0..1.
double slider_fraction(const ui::Bounds& slider, double x);
// The knob's position for the view: ln(z / fit) / ln(240 / fit) within 0..1; 0 when the fit is 240.
double slider_position(const timeline::Viewport& view);

// The word of the lane whose drawn box holds surface x (boxes at least 4 wide when `drawn`); without
// `drawn`, a miss falls back to the last word starting at or before the time under x, or word 0.
std::optional<std::size_t> word_under(const transcript::TranscriptPane& pane, const timeline::Viewport& view, double x,
                                      bool drawn);
std::optional<std::size_t> lane_word(const Editor& e, double x);
std::optional<std::size_t> lane_word_drawn(const Editor& e, double x);

// The speech model's download as the word lane's note tells it: the bytes done over the total, as a
// percentage of at most 100; none while no download runs.
std::optional<transcript::Download> model_download(const Editor& e);

// The sizing step every handler and the panel start with: the viewport takes the surface's size and the
// lanes' duration, the vertical scroll stays within the content, and the sound rows follow a new height.
void size_to_surface(OpenProject& open, const ui::Bounds& surface);

void timeline_press(Editor& e, const ui::MouseDownEvent& event, ui::Window* window, ui::Context<Editor>& cx);
void timeline_mouse_move(Editor& e, const ui::MouseMoveEvent& event, ui::Context<Editor>& cx);
void timeline_mouse_up(Editor& e, const ui::MouseUpEvent& event, ui::Context<Editor>& cx);
void timeline_scroll(Editor& e, const ui::ScrollWheelEvent& event, float line_height, ui::Context<Editor>& cx);
void timeline_pinch(Editor& e, const ui::PinchEvent& event, ui::Context<Editor>& cx);
// The toolbar slider's press at window x; its drag continues in the move handler.
void set_zoom_slider(Editor& e, double x, ui::Context<Editor>& cx);

}  // namespace corvelin::app::editor
