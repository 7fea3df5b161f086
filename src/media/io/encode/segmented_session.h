#pragma once
// One H.264 stream from several compression sessions at once, for a movie encoded ahead of time on a machine with
// more cores than one x264 keeps busy (its frame threads scale poorly past about ten at 1080p). The pictures are
// cut into runs of one key-frame interval, dealt to the sessions in turn, and every run begins with an IDR
// picture, so each decodes on its own and the key frames fall where one session would put them. A session sees
// its runs back to back on a clock of its own, as one stream without gaps for its rate control and without a
// flush between runs; its samples are moved back to the pictures' times and handed on as one stream, run after
// run, by whichever session's thread completes the run before it. Told how many pictures will come, it cuts the
// first interval in two, so that the second session starts at once instead of a run later, and the last
// pictures in two shares that leave both sessions with as much still to do, so that neither ends alone: each cut
// adds a key frame (the interval between key frames stays at most a run). The sessions must describe the stream alike
// (the same parameter sets, as x264 gives for the same settings), and the joined decode times must rise: a
// sample that breaks either fails the stream rather than writing a movie that doesn't play.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/time/time.h"
#include "media/io/encode/encoder_session.h"

namespace corvelin::av {

// How an encode is split.
struct SegmentPlan {
  std::size_t sessions = 1;  // encoding at once
  int threads = 0;           // each session's encoder threads
  std::uint64_t run = 1;     // pictures a run: the key-frame interval
  std::size_t waiting = 4;   // pictures that may wait for each session

  friend bool operator==(const SegmentPlan&, const SegmentPlan&) = default;
};

// The split of an H.264 encode made ahead of time on a machine of `cores`: two sessions, each with half the
// cores for threads but at most six (memory), runs of one key-frame interval, and room for the pictures the
// caller hands in while the other session works (96 MB of them in all, and the pictures of the threads a session
// is short of seven, up to half a run each). None where one session serves as well or better: another codec,
// real time, no key-frame interval, fewer than 8 cores, or pictures larger than 1920 by 1080 (a second x264 and
// the waiting pictures would cost too much memory there).
std::optional<SegmentPlan> segment_plan(const EncoderSettings& settings, unsigned cores);

class SegmentedSession final : public EncoderSession {
 public:
  // Makes one of the sessions, with the plan's threads and waiting room.
  using SessionFactory = std::function<Result<std::unique_ptr<EncoderSession>, EncodeStatus>(
      const EncoderSettings&, OutputCallback, const SegmentPlan&)>;

  // The first session is made at once (its failure is the answer); the others when their first run begins. By
  // default the sessions are in-process ones.
  static Result<std::unique_ptr<SegmentedSession>, EncodeStatus> create(const EncoderSettings& settings,
                                                                        OutputCallback output, const SegmentPlan& plan,
                                                                        SessionFactory sessions = nullptr);
  ~SegmentedSession() override;

  Result<void, EncodeStatus> encode_frame(const DecodedFrame& frame, Time presentation, Time duration) override;
  // Waits for every session's encoder together, then for the last runs to be handed on. Pictures handed in
  // afterwards begin a new run.
  void complete_frames() override;
  void invalidate() override;
  // The next picture handed in is made a key frame by the session it goes to (a run's first is one anyway).
  void force_key_frame() override;
  // Where the first and the last runs are cut; told before the first picture.
  void expect_frames(std::uint64_t frames) override;
  std::optional<bool> uses_hardware() override { return false; }
  std::optional<std::string> encoder_name() override { return name_; }
  Result<void, EncodeStatus> encode_pixel_buffer(const platform::PixelBuffer& buffer, Time presentation,
                                                 Time duration) override;

 private:
  struct Joint;
  using Hand = std::function<Result<void, EncodeStatus>(EncoderSession&, Time)>;

  SegmentedSession(const EncoderSettings& settings, const SegmentPlan& plan, SessionFactory sessions,
                   std::shared_ptr<Joint> joint);
  // Routes one picture to its run's session on that session's clock.
  Result<void, EncodeStatus> hand(const Hand& hand, Time presentation, Time duration);
  // The session of lane `index`, made when first needed; its refusal, or -12915 after invalidate.
  Result<EncoderSession*, EncodeStatus> lane(std::size_t index);

  EncoderSettings settings_;
  SegmentPlan plan_;
  SessionFactory factory_;
  std::optional<std::string> name_;
  std::shared_ptr<Joint> joint_;
  std::mutex lanes_mutex_;  // guards the sessions' list; never held while a session works
  std::vector<std::unique_ptr<EncoderSession>> lanes_;
  bool stopped_ = false;
};

}  // namespace corvelin::av
