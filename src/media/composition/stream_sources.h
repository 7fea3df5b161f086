#pragma once
// Pictures for composing a built composition frame after frame in time order. Each lane keeps one stream that
// decodes forward; streams of clips starting soon are opened ahead on threads of their own, and stills of
// upcoming clips are decoded ahead into the still cache, so the composing thread rarely waits. A stream that
// can't serve falls back to decoding the single frame. With a wait limit (the export) nothing waits for ever:
// a source that doesn't open, or stops giving frames, within the limit records one failure sentence.
//
// Used by one composing thread at a time; the threads it starts share nothing with it but one handoff each.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "core/time/time.h"
#include "media/render/compose/frame_sources.h"
#include "media/render/decode/frame_stream.h"

namespace corvelin {
class StillImages;
}
namespace corvelin::av {
class Decoder;
}

namespace corvelin::render {

struct BuiltComposition;
struct PlacedSegment;

// The receiving end of a stream being opened on another thread: one message, a stream or nothing.
class StreamHandoff {
 public:
  struct State;

  // What waiting gave: a stream, or none when the opening failed, its thread went away or the wait ran out.
  struct Received {
    std::optional<av::FrameStream> stream;
    bool timed_out = false;
  };

  explicit StreamHandoff(std::shared_ptr<State> state) : state_(std::move(state)) {}
  StreamHandoff(StreamHandoff&&) noexcept = default;
  StreamHandoff& operator=(StreamHandoff&&) noexcept = default;
  ~StreamHandoff();

  // Waits without limit when `limit` is absent; a zero limit only looks.
  Received receive(std::optional<std::chrono::nanoseconds> limit);

 private:
  std::shared_ptr<State> state_;
};

// The stretch of a source file to stream.
struct StreamRange {
  Time start;
  Time duration;

  friend bool operator==(const StreamRange&, const StreamRange&) = default;
};

// A lane's stream: the segment it serves and, for a looping clip, the pass through the media.
struct StreamKey {
  Time start;
  std::int64_t pass = 0;
  std::string clip_id;

  friend bool operator==(const StreamKey&, const StreamKey&) = default;
};

class StreamSources final : public FrameSources {
 public:
  using Wait = std::optional<std::chrono::nanoseconds>;

  // Where pictures come from; tests give their own.
  struct Seams {
    std::shared_ptr<av::Decoder> decoder;  // none: the process-wide decoder
    std::shared_ptr<StillImages> stills;   // none: the process-wide still cache
  };

  // The phrases of the failure sentence.
  static constexpr std::string_view kDidNotOpen = "didn't open within";
  static constexpr std::string_view kStoppedGiving = "stopped giving frames for";
  // What `open_ahead` callers pass: two seconds.
  static constexpr Time kWindow{2 * Time::per_second};

  // Reads `composition` (which must outlive the sources) from `now`; nothing at or after `end` is opened ahead
  // and streams are not read past it. `wait` absent: no limit.
  StreamSources(const BuiltComposition& composition, Time now, Time end, Wait wait, Seams seams = {});
  StreamSources(const StreamSources&) = delete;
  StreamSources& operator=(const StreamSources&) = delete;
  ~StreamSources() override;

  // The time of the frame being composed; the owner sets it before every compose.
  void set_now(Time now) {
    now_ = now;
    ++times_;
  }
  Time now() const { return now_; }
  Time end() const { return end_; }
  Wait wait() const { return wait_; }

  // The first failure sentence since the last take; taking it clears it.
  std::optional<std::string> take_failure();
  const std::optional<std::string>& failure() const { return failure_; }

  // Opens what the `window` after `now` needs: the next stream of each lane, stills of clips starting in it.
  void open_ahead(Time now, Time window);

  // The stretch of the source to stream for a segment (start, duration) of `clip` from timeline time `t` on.
  StreamRange stream_range(Time start, Time duration, const SceneClip& clip, Time t) const;

  // Starts opening the segment's stream on a thread of its own; none when the thread can't be started.
  std::optional<StreamHandoff> open_on_thread(const PlacedSegment& segment, Time start, Time duration) const;

  // Records "{file} {phrase} {seconds} seconds. Check that …" unless a failure is recorded.
  void fail(const std::filesystem::path& path, std::string_view phrase) const;

  // Which stream a lane reads for `segment` at timeline time `t`: each pass of a looping clip has its own.
  static StreamKey stream_key(const PlacedSegment& segment, const SceneClip& clip, Time t);

  // Whether the lane's stream, open or being opened, is the one for `key`.
  bool has_stream(std::size_t lane, const StreamKey& key) const;
  // Hands a stream being opened to the lane (the viewer's seek opens the first frame's streams itself), its
  // frames starting at timeline time `from` (the sources' time when absent).
  void add_pending(std::size_t lane, StreamKey key, StreamHandoff handoff, std::optional<Time> from = std::nullopt);

  // How long a lane's stream may go unread and still be read forward to the time asked. One left longer (its
  // layer was left out under one that covered it) is opened again at the time asked, so that it starts from a
  // key frame near it rather than decoding everything it missed: an open stream once more than this many times
  // were set without a read of it, a stream opened ahead once the time is this far past its segment's start.
  static constexpr std::int64_t kMostTimesUnread = 60;
  static constexpr Time kMostBehind{2 * Time::per_second};

  std::optional<image::Image> frame(std::size_t lane) const override;
  bool is_streaming(std::size_t) const override { return true; }
  bool failed(std::size_t) const override { return failure_.has_value(); }
  // A graphic's frame from its cached movie. Without a wait limit a graphic whose new entry isn't made yet shows
  // its last rendering; with one, the frame waits for the entry (at least 900 s for whole-movie renderers).
  std::optional<image::Image> graphic(const SceneClip& clip, const graphics::SceneGraphic& graphic,
                                      Time time) const override;

  // The name a graphic's stream goes by: the clip id, or "{clip id}#{layer id}" for one layer of a graphic clip.
  static std::string graphic_name(const SceneClip& clip, const graphics::SceneGraphic& graphic);
  // Starts streaming a graphic's cached movie from frame `first` on a thread of its own; none when the thread
  // can't be started. Its first picture is decoded before the stream is handed over.
  std::optional<StreamHandoff> open_graphic(const graphics::SceneGraphic& graphic, std::int64_t first) const;
  // Whether the named graphic's stream, open or being opened, reads the entry `entry`.
  bool has_graphic(const std::string& name, const std::string& entry) const;
  // Hands a graphic stream being opened at frame `first` to the sources (the viewer's seek).
  void add_graphic(const std::string& name, std::string entry, StreamHandoff handoff, std::int64_t first);

  // How long an export frame waits at least for a graphic made as a whole movie.
  static constexpr std::chrono::seconds kWholeMovieWait{900};

 private:
  struct GraphicOpening {
    StreamHandoff handoff;
    std::int64_t first = 0;
  };
  struct GraphicOpen {
    av::FrameStream stream;
    std::int64_t frame = 0;
  };
  struct GraphicFailed {};
  struct GraphicStream {
    std::variant<GraphicOpening, GraphicOpen, GraphicFailed> state;
    std::string entry;  // the cache entry whose movie it reads
  };

  struct OpenStream {
    StreamKey key;
    av::FrameStream stream;
    std::int64_t asked;  // how many times had been set when the lane last read it
  };
  struct PendingStream {
    StreamKey key;
    StreamHandoff handoff;
    Time from;  // the timeline time its frames start at
  };

  // The stream for the lane's segment at `now_`: the one being opened when given, else opened now.
  StreamHandoff::Received take_stream(const PlacedSegment& segment, const SceneClip& clip,
                                      std::optional<StreamHandoff> handoff) const;

  const BuiltComposition& composition_;
  Time now_;
  std::int64_t times_ = 0;  // how many times were set
  Time end_;
  Wait wait_;
  std::shared_ptr<av::Decoder> decoder_;
  std::shared_ptr<StillImages> stills_;
  // The composer asks through const calls; what they change is the reading state, not the sources' answers.
  mutable std::map<std::size_t, OpenStream> opened_;
  mutable std::map<std::size_t, PendingStream> pending_;
  mutable std::optional<std::string> failure_;
  std::set<std::string> stills_started_;
  mutable std::map<std::string, GraphicStream> graphics_;
  mutable std::map<std::string, av::FrameStream> held_;
};

}  // namespace corvelin::render
