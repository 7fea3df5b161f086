#pragma once
// The viewer's presenter. Each viewer frame it aims at the moment the next window frame is expected on screen,
// asks the player's transport for the picture of that moment, draws it (split before and after when asked) into
// a pooled pixel buffer the UI shows as a surface, and remembers what it drew under the number the renderer will
// give that window frame. The renderer's presented hook reports when each window frame was handed over; matching
// those reports with what was drawn teaches the aim the latency and refresh, measures how far the picture is
// behind the sound and records the pacing, which the two summaries turn into one-line statistics.
//
// On Linux the hook reports the hand-over of a window frame to the compositor, not the display's scan-out, so
// the learned latency is near 0 and the offsets measure our own pipeline up to the compositor.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/time/time.h"
#include "media/io/libav/format_context.h"
#include "media/playback/aim.h"
#include "media/playback/clock.h"
#include "media/playback/frame_output.h"
#include "media/playback/transport.h"

namespace corvelin::render {
struct BuiltComposition;
}

namespace corvelin::app::player {

// A drawn window frame whose presentation is not reported yet.
struct Painted {
  double drawn_at = 0;  // host seconds, when the picture was chosen
  Time frame_time;
  std::uint64_t generation = 0;  // of the sound feed when the picture was chosen
  bool playing = false;          // the sound clock chose the picture
};

// (window-frame number, host seconds it was presented; 0 when it never reached the screen), appended by the
// renderer's hook on its thread and taken whole by `Screen::present`. Only the newest `kKept` pairs are kept, so
// a hidden viewer cannot grow it: older ones are too old to match anything drawn.
struct PresentedList {
  static constexpr std::size_t kKept = 512;

  void append(std::uint64_t frame, double presented);
  std::vector<std::pair<std::uint64_t, double>> take();

 private:
  std::mutex mutex_;
  std::deque<std::pair<std::uint64_t, double>> pairs_;
};

// The renderer's process-wide presented hook, as the screen needs it: installing a handler replaces the one before.
using PresentedHandler = std::function<void(std::uint64_t frame, double presented_seconds)>;
using InstallPresented = std::function<void(PresentedHandler)>;
// The number of the window frame the renderer drew last.
using FramesDrawn = std::function<std::uint64_t()>;

namespace presenter {
// Installs the one handler, holding a share of the list, that appends each report.
void listen(const std::shared_ptr<PresentedList>& presented, const InstallPresented& install);
}  // namespace presenter

// A live preview's redraw of the frame on show, as work for a background thread: everything it reads is
// shared or copied, so the transport may go on showing, composing and seeking meanwhile.
struct PreviewDraw {
  std::shared_ptr<const render::BuiltComposition> composition;
  playback::Held held;
  std::optional<std::string> source_view;
  playback::Shown over;  // the frame it is drawn over
  // The preview's own surface drawer, used by one draw at a time; made or remade for the size drawn.
  std::shared_ptr<std::optional<playback::SurfaceFrames>> surfaces;

  // The frame drawn again from the held pictures, with the live values as they are when it runs.
  playback::Shown run() const;
  // What `run` gave as the screen's BGRA picture of its own size, so that showing a new value costs the UI
  // thread no copy of the picture; null when it can't be drawn (the screen then draws it itself).
  std::shared_ptr<AVFrame> picture(const playback::Shown& drawn) const;
};

// Live previews drawn off the UI thread, so that a drag costs the window frame no compose. One is drawn at a
// time; one asked for while another is being drawn starts once that one is back, so the last value set is
// always drawn. What came back is shown in place of the transport's frame for as long as the transport still
// shows the frame it was drawn over; a compose, a seek or a redraw drawn at once replaces it.
class Preview {
 public:
  // A live value moved: the frame on show is to be drawn again.
  void want() { wanted_ = true; }
  // The work to hand to the background: when a redraw is wanted and none is out, over the paused transport's
  // frame with its pictures held; else none (a wish made while playing is dropped, as playing composes anyway).
  std::optional<PreviewDraw> start(const playback::Transport& transport,
                                   std::shared_ptr<const render::BuiltComposition> composition);
  // What a started draw gave, drawn over `over`, with its picture when one was made.
  void finish(playback::FrameTexture over, playback::Shown shown, std::shared_ptr<AVFrame> picture = nullptr);
  // The preview to show instead of the transport's `shown`, or null.
  const playback::Shown* over(const playback::Shown& shown) const;
  // The frame on show: the preview over the transport's frame, else that frame; null before anything was shown.
  const playback::Shown* on_show(const playback::Transport& transport) const;
  // A new reference to the picture made with the preview `shown` is, when it is width x height; else null.
  av::libav::Frame picture_of(const playback::Shown& shown, std::uint32_t width, std::uint32_t height) const;
  // A redraw is wanted or out.
  bool pending() const { return wanted_ || drawing_; }
  // Forgets everything; a draw still out comes back over a frame no longer shown.
  void clear() { *this = Preview{}; }

 private:
  bool wanted_ = false;
  bool drawing_ = false;
  playback::FrameTexture base_;
  std::optional<playback::Shown> shown_;
  std::shared_ptr<AVFrame> picture_;
  std::shared_ptr<std::optional<playback::SurfaceFrames>> surfaces_ =
      std::make_shared<std::optional<playback::SurfaceFrames>>();
};

// What the screen asks of the player's transport.
class FrameSource {
 public:
  virtual ~FrameSource() = default;
  virtual playback::Transport::Frame frame_for(double display_time) = 0;
  virtual const playback::Clock& clock() const = 0;
};

class Screen {
 public:
  static constexpr std::size_t kTimingLimit = 200'000;
  static constexpr std::uint64_t kPaintedReach = 240;
  static constexpr std::uint32_t kSettleFrames = 90;

  struct Picture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
  };

  // `now` reads the host clock in seconds.
  Screen(FramesDrawn frames_drawn, const InstallPresented& install, std::function<double()> now = playback::host_now);

  // The buffer on screen, an extra reference the caller releases once its surface no longer needs it; null when
  // nothing could be drawn yet.
  av::libav::Frame present(FrameSource& source);
  av::libav::Frame present(playback::Transport& transport);

  // The picture last drawn, red first; none before anything was drawn or when it can't be read back.
  std::optional<Picture> read_picture() const;
  // Picture-to-sound offsets, with how often the sound server ran out of the sound; changes nothing.
  std::optional<std::string> av_summary(double frame_seconds, std::uint64_t sound_underruns = 0) const;
  // Pacing; empties the three timing lists.
  std::optional<std::string> frame_summary(double frame_seconds);

  // After a new or rebuilt player and when a project closes: everything is drawn anew and nothing is measured
  // across the change.
  void start_over();

  // The live previews `present(transport)` shows over the transport's frame.
  Preview preview;
  // Set by the viewer before each present.
  bool split = false;
  double split_at = 0.5;
  // Viewer frames still to settle; the viewer lowers it by one per frame.
  std::uint32_t settle = kSettleFrames;

  const playback::Aim& aim() const { return aim_; }
  const std::map<std::uint64_t, Painted>& painted() const { return painted_; }
  const std::vector<double>& av_offsets() const { return av_offsets_; }
  const std::vector<double>& first_offsets() const { return first_offsets_; }
  const std::vector<float>& present_intervals() const { return present_intervals_; }
  const std::vector<float>& frame_intervals() const { return frame_intervals_; }
  const std::vector<float>& draw_times() const { return draw_times_; }
  std::size_t retired() const { return retired_.size(); }

 private:
  struct LastFrame {
    playback::FrameTexture image;
    bool split = false;
    double split_at = 0;
  };

  void take_presented(const playback::Clock& clock);
  double aim_at();
  void draw(const playback::Shown& shown);
  void pace(const playback::Shown& shown, double started);

  FramesDrawn frames_drawn_;
  std::function<double()> now_;
  std::shared_ptr<PresentedList> presented_;
  std::map<std::uint64_t, Painted> painted_;
  playback::Aim aim_;
  std::optional<playback::SurfaceFrames> surfaces_;
  av::libav::Frame current_;
  std::vector<av::libav::Frame> retired_;
  std::optional<LastFrame> last_frame_;
  playback::FrameTexture last_drawn_;
  playback::BeforeAfter before_after_;
  std::optional<Time> last_aim_frame_;
  std::optional<Time> last_offset_frame_;
  std::vector<double> av_offsets_;
  std::vector<double> first_offsets_;
  std::vector<float> present_intervals_;
  std::vector<float> frame_intervals_;
  std::vector<float> draw_times_;
  bool playing_seen_ = false;
  double last_present_end_ = 0;
  bool frame_seen_ = false;
  Time last_frame_time_;
  double last_frame_end_ = 0;
};

}  // namespace corvelin::app::player
