#pragma once
// The root view of the teleprompter window. Two paths drive it on the main thread: `tick`, every 16 ms, takes
// the application's messages, places and reveals the window and sends the reports; `render`, whenever the
// toolkit draws, does the frame's work (layout, one model step, the frame-log row, asking for the next frame
// while the text moves) and returns the stage.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "prompter/model/scroll_model.h"
#include "prompter/run/app_io.h"
#include "prompter/run/command_line.h"
#include "prompter/view/text_layout.h"
#include "prompter/window/frame_log.h"
#include "ui/core/context.h"
#include "ui/element_tree/element.h"
#include "ui/image/surface.h"
#include "ui/input/platform_input.h"
#include "ui/style/colour.h"

namespace corvelin::ui {
class Window;
class TextSystem;
}  // namespace corvelin::ui

namespace corvelin::prompter {

class PrompterView;
struct StageInput;

// The window the view lives in, as the platform knows it.
struct NativeWindow {
  ui::Window* window = nullptr;
  std::optional<std::uint32_t> number;  // the X11 window id
  bool excluded_by_self = false;        // nothing here keeps a window out of captures
};

// What the view does to the world beyond its model: reports, placing and revealing the window, ending the
// program. The program's seams write to standard output and call the toolkit; tests record.
struct ViewEffects {
  std::function<void(const FromPrompter&)> tell = tell_app;
  std::function<void(const Placement&)> place;
  std::function<void()> reveal;
  std::function<std::optional<Frame>()> window_frame;  // the window's frame now, top-left origin; none: no window
  std::function<void()> quit;
  std::function<void(const PrompterView&)> last_picture;  // before the end: the frame picture for tests
  std::function<void()> start_watchdog;                   // ends the process a second later whatever the toolkit does
};

class PrompterView {
 public:
  using Clock = std::chrono::steady_clock;

  PrompterView(Options options, InboundReceiver inbound, NativeWindow native, std::optional<std::string> video,
               ViewEffects effects);

  // The toolkit's render of the root view.
  ui::AnyElement render(ui::Window& window, ui::Context<PrompterView>& cx);
  // One pass of the periodic task; false when the program is ending.
  bool tick(ui::Context<PrompterView>& cx);

  ui::Hsla stage_colour() const;
  double seconds_since_start(Clock::time_point at) const;

  // Wheel and cancel-button input, as the stage's listeners call them.
  void wheel(const ui::ScrollWheelEvent& event);
  void cancel_countdown(double now);

  // The view's fields, open for the tests that drive it.
  PrompterModel model = PrompterModel::defaults();
  NativeWindow native;
  std::optional<Frame> reported_frame;
  std::optional<double> pace;
  std::optional<std::uint64_t> measured_generation;
  InboundReceiver inbound;
  FrameLog frame_log;
  std::optional<std::filesystem::path> measure;
  std::optional<std::string> video_service;
  std::optional<OverlaySettings> pushed_overlay;
  std::optional<std::uint32_t> fill;
  Clock::time_point start;
  Clock::time_point last_report;
  std::optional<std::pair<Frame, Clock::time_point>> seen_frame;
  std::optional<Placement> placement_applied;
  std::set<std::string> loaded_font_files;
  std::shared_ptr<const TextLayout> text_layout;
  double stepped_at = 0;
  std::uint32_t background = 0;
  bool app_gone = false;
  bool revealed = false;
  bool hello_sent = false;
  std::optional<bool> transparent_applied;
  // The video picture behind the script and the receiver's change count it was taken at.
  ui::SharedPixelBuffer video_picture;
  std::uint64_t video_changes = 0;
  ViewEffects effects;
  // Where time comes from; tests move it by hand.
  std::function<Clock::time_point()> now = [] { return Clock::now(); };
  // The text system that lays the script out.
  ui::TextSystem* text = nullptr;

  // Whether the text is at rest, so that no further frame need follow this one.
  bool at_rest() const;

  // The window's content size at the last frame drawn, and that frame's tree rebuilt from the state it left
  // (without listeners and without stepping): what the frame picture for tests shows.
  std::optional<ui::Size<float>> drawn_size;
  ui::AnyElement redraw_last() const;

 private:
  void load_kit_fonts();
  void end_program();
  ui::AnyElement staged(const StageInput& in) const;
};

// Reads CORVELIN_PROMPTER_STALL: the stall period in seconds, or none when it is unset or no number.
std::optional<double> stall_period();

}  // namespace corvelin::prompter
