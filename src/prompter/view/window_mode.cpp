/*
 * Runs the prompter as a windowed program: it starts the app, builds the view, opens a hidden
 * window and joins the two through callbacks. The view never touches the window calls directly; it
 * asks through its `effects`, of which some are set before it exists and the window-bound ones
 * once the window is open. A repeating timer then drives the view's `tick` until the view is gone
 * or says stop. The remaining helpers convert frames, register fonts and write debugging output.
 */
#include "prompter/view/window_mode.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "core/files/atomic_write.h"
#include "prompter/video/video.h"
#include "prompter/view/prompter_view.h"
#include "prompter/window/placement_text.h"
#include "ui/core/app.h"
#include "ui/core/log.h"
#include "ui/desktop/window_calls.h"
#include "ui/image/png_bytes.h"
#include "ui/platform/displays.h"
#include "ui/text/app_font_table.h"
#include "ui/text/text_system.h"
#include "ui/window/render_image.h"
#include "ui/window/window_list.h"

namespace corvelin::prompter {
namespace {

// About 62 ticks a second at most: the wait starts anew after each tick, so a tick's own work adds
// to the period.
constexpr auto kTickPeriod = std::chrono::milliseconds(16);

// Gives 0 when there is no main display; the value is used only in the debug line.
double primary_height() {
  const auto display = ui::main_display();
  return display ? display->bounds.size.height : 0;
}

Frame frame_of(const ui::Bounds& b) { return Frame{b.origin.x, b.origin.y, b.size.width, b.size.height}; }

// Derives the window's traits from the placement's mode and applies them together with the frame.
// A shape without a minimum leaves the native minimum unset.
void place(ui::Window& window, const Placement& placement) {
  const WindowShape shape = shape_for(placement.mode);
  const Frame& f = placement.frame;
  ui::WindowPlacement native;
  native.frame = ui::Bounds{{static_cast<float>(f.x), static_cast<float>(f.y)},
                            {static_cast<float>(f.width), static_cast<float>(f.height)}};
  native.on_top = shape.on_top;
  native.frameless = shape.frameless;
  if (shape.minimum) {
    native.minimum =
        ui::Size<float>{static_cast<float>(shape.minimum->width), static_cast<float>(shape.minimum->height)};
  }
  ui::place_window(window, native);
  // The window's frame is read back after the call, so the line shows both what was asked for and
  // what the window system made of it.
  if (placement_debug_enabled()) {
    const std::string line =
        placement_line(placement, frame_of(native.frame), primary_height(), frame_of(ui::window_frame(window)));
    std::fputs(line.c_str(), stderr);
  }
}

// Test-only: CORVELIN_PROMPTER_FRAME_PNG names a file that gets the last frame as a PNG when the program ends.
void write_frame_png(const PrompterView& view) {
  const char* path = std::getenv("CORVELIN_PROMPTER_FRAME_PNG");
  // An empty value counts as unset, and without a drawn size there is no frame to repeat.
  if (path == nullptr || *path == '\0' || !view.drawn_size) return;
  // Draws the last frame again off screen at scale 1, so the picture doesn't depend on the
  // window's opacity or on what covers it.
  const ui::Bitmap frame = ui::render_to_image([&] { return view.redraw_last(); }, *view.drawn_size, 1);
  const auto bytes = ui::png_bytes(frame);
  if (!bytes || !write_atomically(*bytes, path)) {
    std::fputs(fmt::format("corvelin-prompter: the frame picture didn't write to {}\n", path).c_str(), stderr);
  }
}

// The application's own faces (Funnel Display, Sometype Mono), so the count-down button is drawn in its face
// rather than a fallback.
void register_app_fonts() {
  std::vector<ui::FontFile> files;
  for (const EmbeddedFile& file : app_font_table())
    if (file.path.ends_with(".ttf")) files.push_back(ui::FontFile::built_in(file.bytes));
  // A failure is only logged, as the text can still be drawn in fallback faces.
  if (auto added = ui::TextSystem::shared().add_fonts(files); !added)
    ui::log_line(ui::LogLevel::warn, fmt::format("the application's fonts weren't registered: {}", added.error()));
}

}  // namespace

int run_window_mode(Options options, InboundReceiver inbound) {
  // Static because Qt keeps referring to argc and argv for as long as its application object
  // lives.
  static int argc = 1;
  static char name[] = "corvelin-prompter";
  static char* argv[] = {name, nullptr};
  std::unique_ptr<ui::App> app = ui::App::on_qt(argc, argv);

  // Both live outside the start callback so that they outlast it, and are declared after `app` so
  // that it is destroyed last.
  ui::WindowHandle handle;
  std::optional<ui::Entity<PrompterView>> view;
  const int status = app->run([&](ui::App& a) {
    register_app_fonts();
    ui::WindowOptions window_options;
    // Named for the person's window list; a helper's utility window of its own, off the taskbar, and on
    // every virtual desktop so that switching desktops mid-take never leaves the script behind.
    window_options.title = "Devovoru";
    window_options.utility = true;
    window_options.every_desktop = true;
    window_options.on_top = true;
    // The window is shown at the very end of the callback, once its opacity is 0 and the view's
    // effects are connected.
    window_options.show = false;
    window_options.size = {720, 420};
    if (options.frame) {
      window_options.size = {options.frame->width, options.frame->height};
      window_options.origin = ui::Point{options.frame->x, options.frame->y};
    }

    ViewEffects effects;
    effects.quit = [&a] { a.quit(); };
    effects.last_picture = write_frame_png;
    // Bounds a shutdown that hangs: after one second `_Exit` ends the process with status 0,
    // running no destructors or exit handlers. If the program ends sooner, the detached thread
    // goes with it.
    effects.start_watchdog = [] {
      std::thread([] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        std::_Exit(0);
      }).detach();
    };
    std::optional<std::string> video_service = video::start(false, options.video_log);
    // The view comes before the window, which needs it as content, so it starts with an empty
    // `NativeWindow` that is filled in below.
    view = a.new_entity<PrompterView>([&](ui::Context<PrompterView>&) {
      return PrompterView(options, std::move(inbound), NativeWindow{}, std::move(video_service), effects);
    });

    auto opened = ui::open_window(a, window_options, *view);
    if (!opened) {
      std::fputs(fmt::format("corvelin-prompter: the window didn't open: {}\n", opened.error()).c_str(), stderr);
      a.quit();
      return;
    }
    handle = std::move(*opened);
    ui::Window& window = *handle.get();
    // Invisible until the application asks for it with "show".
    ui::set_window_opacity(window, 0);
    // Keeps the script out of screen recordings. The variable's presence alone turns this off,
    // even with an empty value, and a failed call doesn't stop the prompter.
    if (std::getenv("CORVELIN_RECORD_OWN_WINDOWS") == nullptr)
      (void)ui::set_sharing_type(window, ui::SharingType::none);

    (void)view->update([&](PrompterView& v, ui::Context<PrompterView>&) {
      v.native = NativeWindow{&window, ui::window_number(window), false};
      // These callbacks hold a reference to the window, so they may be called only while it lives.
      v.effects.place = [&window](const Placement& p) { place(window, p); };
      v.effects.reveal = [&window] { ui::set_window_opacity(window, 1); };
      v.effects.window_frame = [&window]() -> std::optional<Frame> { return frame_of(ui::window_frame(window)); };
    });

    // The close button never ends the program: the application hears of it and decides.
    window.on_should_close([](ui::Window&) {
      tell_app(FromPrompter{FromPrompter::Closed{}});
      return false;
    });

    // The weak handle keeps the timer from holding the view alive. The loop ends when the update
    // fails because the view is gone, or when `tick` returns false.
    a.spawn([weak = view->downgrade()](ui::App& app_) -> ui::Task<void> {
       for (;;) {
         co_await app_.background().timer(ui::Delay::from_milliseconds(kTickPeriod.count()));
         auto ticked = weak.update([](PrompterView& v, ui::Context<PrompterView>& cx) { return v.tick(cx); });
         if (!ticked || !*ticked) co_return;
       }
     }).detach();

    window.show();
    window.refresh();
  });
  // Lets go of the window, then the view, while `app` still exists.
  handle = {};
  view.reset();
  return status;
}

}  // namespace corvelin::prompter
