#pragma once
// The annotation overlay on X11: an override-redirect window with a 32-bit ARGB visual over one whole RandR
// monitor, kept above the others, with an empty input shape so that every click goes to what lies beneath. It
// shows the renderer's strokes drawn into a premultiplied BGRA picture, and redraws 60 times a second while a
// stroke fades out. Its "window number" is its X window id.
//
// The panel owns its X connection and one thread that does all of its X work; the operations may be called
// from any thread and wait for that thread (at most 10 s). Without a compositing manager the window is not
// see-through on the screen itself, but a composed capture of the display (windows kept out) shows it over
// what lies beneath.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "record/feedback/annotation_renderer.h"

namespace corvelin::record::feedback {

class X11OverlayPanel final : public OverlayPanel {
 public:
  // `display` is "" for $DISPLAY. Nothing connects until the first show.
  explicit X11OverlayPanel(std::string display);
  X11OverlayPanel(const X11OverlayPanel&) = delete;
  X11OverlayPanel& operator=(const X11OverlayPanel&) = delete;
  // Hides the panel and ends its thread.
  ~X11OverlayPanel() override;

  // The requested monitor, else the first one the server lists; none without a display or an ARGB visual.
  std::optional<Shown> show(std::optional<std::uint32_t> display) override;
  void hide() override;
  void update(const AnnotationSnapshot& snapshot) override;

  // For tests and the room's diagnostics.
  std::uint64_t redraws() const;
  bool fade_timer_running() const;
  bool visible() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace corvelin::record::feedback
