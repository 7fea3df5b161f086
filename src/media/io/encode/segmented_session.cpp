#include "media/io/encode/segmented_session.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>

#include "media/io/encode/avcodec_session.h"

namespace corvelin::av {

namespace {

constexpr unsigned kFewestCores = 8;
constexpr std::uint64_t kLargestPicture = 1920 * 1080;
constexpr unsigned kMostThreads = 6;
// The room the waiting pictures had beside two sessions of seven threads; a session of fewer threads keeps the
// pictures its missing threads would have held waiting instead.
constexpr unsigned kThreadsWithin = 7;
constexpr unsigned kThreadPictures = 8;
constexpr double kWaitingBytes = 96.0 * 1024 * 1024;

bool same_format(const std::shared_ptr<const PortableFormat>& a, const std::shared_ptr<const PortableFormat>& b) {
  return a == b || (a && b && *a == *b);
}

}  // namespace

std::optional<SegmentPlan> segment_plan(const EncoderSettings& settings, unsigned cores) {
  const std::int64_t interval = settings.max_key_frame_interval.value_or(0);
  const std::uint64_t pixels = std::uint64_t{settings.width} * settings.height;
  if (settings.codec != VideoCodec::h264 || settings.real_time || interval <= 0 || cores < kFewestCores ||
      pixels == 0 || pixels > kLargestPicture)
    return std::nullopt;
  SegmentPlan plan;
  plan.sessions = 2;
  // Each x264 thread holds pictures of its own (25-33 MB at 1080p, more than eight waiting ones): two sessions of
  // seven with 16 pictures waiting for each passed 1 GB in 3 of 5 picture-in-picture exports on 15 cores, two of
  // six with 24 stayed 40-80 MB lower and ran 8 % faster. Fewer lose what the split gains: on 15 cores two
  // sessions of five were slower than one x264 with all the cores (0.80-0.99x), two of seven faster (1.14-1.36x).
  plan.threads = static_cast<int>(std::min(cores / 2, kMostThreads));
  plan.run = static_cast<std::uint64_t>(interval);
  // While the caller fills one session's run the other works through what waits for it: up to the share of a run
  // the other sessions take, within the memory the waiting pictures (4:2:0, 1.5 bytes a pixel) may have, and the
  // pictures of the threads a session doesn't have. The room is what lets both sessions work at once when the
  // pictures come faster than one session takes them: with 64 MB (10 pictures a session at 1080p) a plain clip
  // exported at 1.05-1.14x ffmpeg's speed on 15 cores, with 128 MB (21) at 1.36x; on 8 cores, two sessions of four
  // threads with 16 waiting took pictures at 0.63-0.78x one x264's pace, with 30 at 0.88-0.97x.
  const double fits = kWaitingBytes / (static_cast<double>(plan.sessions) * 1.5 * static_cast<double>(pixels)) +
                      static_cast<double>((kThreadsWithin - static_cast<unsigned>(plan.threads)) * kThreadPictures);
  const std::uint64_t share = plan.run * (plan.sessions - 1) / plan.sessions;
  const std::size_t most = std::max<std::size_t>(AvcodecSession::kMostWaiting, static_cast<std::size_t>(share));
  plan.waiting = std::clamp(static_cast<std::size_t>(fits), AvcodecSession::kMostWaiting, most);
  return plan;
}

// What the sessions' callbacks and the caller share: the runs not yet handed on, each session's clock, and the
// stream's checks.
struct SegmentedSession::Joint {
  struct Run {
    std::uint64_t number = 0;
    std::size_t lane = 0;
    Time offset;      // a picture's time less its time on the lane's clock
    Time lane_start;  // the first picture's time on the lane's clock
    std::uint64_t frames = 0;
    std::uint64_t answered = 0;
    bool closed = false;             // no picture joins it any more
    std::deque<EncoderOutput> held;  // answers waiting for the runs before it

    bool complete() const { return closed && answered >= frames; }
  };

  Joint(OutputCallback output, std::size_t lanes) : output(std::move(output)), clocks(lanes) {}

  std::mutex mutex;
  OutputCallback output;
  std::deque<Run> runs;  // from the oldest run not yet handed on entirely
  std::vector<Time> clocks;
  std::uint64_t next_number = 0;
  std::size_t next_lane = 0;
  std::uint64_t in_run = 0;                      // pictures in the newest run
  std::uint64_t run_length = 0;                  // pictures the newest run takes
  std::uint64_t handed = 0;                      // pictures dealt to runs so far
  std::optional<std::uint64_t> expected;         // pictures the caller means to hand in, when told
  bool last_cut = false;                         // the last pictures were shared out
  bool open = false;                             // the newest run takes more pictures
  std::shared_ptr<const PortableFormat> format;  // the first sample's, which every sample shares
  std::optional<Time> last_decode;
  bool key_asked = false;  // the next picture is to be a key frame

  // Pictures handed to the lane's runs and not yet answered: what it still has to do.
  std::uint64_t backlog(std::size_t lane) const {
    std::uint64_t waiting = 0;
    for (const Run& run : runs)
      if (run.lane == lane && run.frames > run.answered) waiting += run.frames - run.answered;
    return waiting;
  }

  // How many pictures a run starting now on `lane` takes, `next` being the lane after it. Without a count of
  // the pictures to come, one interval. With one, the first interval is halved, so that the second session
  // starts at once instead of after a run, and the next run ends on the interval again. The last pictures (at
  // most one and a half intervals) are shared out between this lane and the next so that both have as much
  // still to do, backlogs included, neither share longer than an interval. A share smaller than an eighth of
  // an interval is not worth its key frame.
  std::uint64_t next_run_length(std::size_t lane, std::size_t next, std::uint64_t interval, std::size_t sessions) {
    if (!expected || sessions < 2 || last_cut || *expected <= handed) return interval;
    const std::uint64_t fewest = std::max<std::uint64_t>(interval / 8, 2);
    const std::uint64_t left = *expected - handed;
    if (left <= interval + interval / 2) {
      last_cut = true;
      const std::uint64_t ours = backlog(lane), theirs = backlog(next);
      const std::uint64_t lowest = std::max(fewest, left > interval ? left - interval : 0);
      const std::uint64_t highest = std::min(interval, left > fewest ? left - fewest : 0);
      if (lowest > highest) return interval;
      // Half of what both have to do less what this one has, rounded up; a lane far ahead gets the least.
      const std::int64_t even = (static_cast<std::int64_t>(left + theirs) - static_cast<std::int64_t>(ours) + 1) / 2;
      return std::clamp(static_cast<std::uint64_t>(std::max<std::int64_t>(even, 0)), lowest, highest);
    }
    if (handed == 0 && interval / 2 >= fewest) return interval / 2;
    if (handed % interval != 0) return interval - handed % interval;
    return interval;
  }

  Run* find(std::uint64_t number) {
    for (Run& run : runs)
      if (run.number == number) return &run;
    return nullptr;
  }

  // Hands one answer on, a sample in the stream's format after its checks.
  void deliver(EncoderOutput answer) {
    if (auto* sample = std::get_if<EncodedSample>(&answer)) {
      const std::shared_ptr<const PortableFormat> own = sample->portable_format();
      if (!format) format = own;
      if (!same_format(own, format) || (last_decode && sample->decode_time() <= *last_decode)) {
        answer = EncoderFailed{kInvalidParameter};
      } else {
        last_decode = sample->decode_time();
        answer = EncodedSample(std::move(*sample).into_parts(), format);
      }
    }
    (*output)(std::move(answer));
  }

  // Hands on the runs that are complete at the front, and what the next run's session already answered.
  void advance() {
    while (!runs.empty() && runs.front().complete()) {
      runs.pop_front();
      if (runs.empty()) break;
      std::deque<EncoderOutput> held = std::exchange(runs.front().held, {});
      for (EncoderOutput& answer : held) deliver(std::move(answer));
    }
  }

  // A session's answer: a sample belongs to the lane's run whose clock span holds its time, anything else to the
  // lane's oldest run still waiting for answers. Answers that belong to no run (after invalidate) are dropped.
  void answer(std::size_t lane, EncoderOutput answer) {
    const std::lock_guard lock(mutex);
    Run* run = nullptr;
    if (auto* sample = std::get_if<EncodedSample>(&answer)) {
      for (Run& candidate : runs)
        if (candidate.lane == lane && candidate.lane_start <= sample->presentation_time()) run = &candidate;
      if (run == nullptr) return;
      const std::shared_ptr<const PortableFormat> own = sample->portable_format();
      SampleParts parts = std::move(*sample).into_parts();
      parts.presentation += run->offset;
      parts.decode += run->offset;
      answer = EncodedSample(std::move(parts), own);
    } else {
      for (Run& candidate : runs) {
        if (candidate.lane == lane && candidate.answered < candidate.frames) {
          run = &candidate;
          break;
        }
      }
      if (run == nullptr) return;
    }
    ++run->answered;
    if (run == &runs.front()) {
      deliver(std::move(answer));
    } else {
      run->held.push_back(std::move(answer));
    }
    advance();
  }
};

Result<std::unique_ptr<SegmentedSession>, EncodeStatus> SegmentedSession::create(const EncoderSettings& settings,
                                                                                 OutputCallback output,
                                                                                 const SegmentPlan& plan,
                                                                                 SessionFactory sessions) {
  if (plan.sessions == 0 || plan.run == 0) return unexpected(kInvalidParameter);
  if (!sessions) {
    sessions = [](const EncoderSettings& wanted, OutputCallback answers,
                  const SegmentPlan& split) -> Result<std::unique_ptr<EncoderSession>, EncodeStatus> {
      auto session = AvcodecSession::create(wanted, std::move(answers), split.threads, nullptr, split.waiting);
      if (!session) return unexpected(session.error());
      return std::unique_ptr<EncoderSession>(std::move(*session));
    };
  }
  auto joint = std::make_shared<Joint>(std::move(output), plan.sessions);
  std::unique_ptr<SegmentedSession> session(new SegmentedSession(settings, plan, std::move(sessions), joint));
  auto first = session->lane(0);
  if (!first) return unexpected(first.error());
  session->name_ = (*first)->encoder_name();
  return session;
}

SegmentedSession::SegmentedSession(const EncoderSettings& settings, const SegmentPlan& plan, SessionFactory sessions,
                                   std::shared_ptr<Joint> joint)
    : settings_(settings),
      plan_(plan),
      factory_(std::move(sessions)),
      joint_(std::move(joint)),
      lanes_(plan.sessions) {}

SegmentedSession::~SegmentedSession() { invalidate(); }

Result<EncoderSession*, EncodeStatus> SegmentedSession::lane(std::size_t index) {
  const std::lock_guard lock(lanes_mutex_);
  if (stopped_) return unexpected(kEncoderNotAvailableNow);
  std::unique_ptr<EncoderSession>& lane = lanes_[index];
  if (!lane) {
    auto answers = std::make_shared<const std::function<void(EncoderOutput)>>(
        [joint = joint_, index](EncoderOutput answer) { joint->answer(index, std::move(answer)); });
    auto made = factory_(settings_, std::move(answers), plan_);
    if (!made) return unexpected(made.error());
    lane = std::move(*made);
  }
  return lane.get();
}

Result<void, EncodeStatus> SegmentedSession::hand(const Hand& hand, Time presentation, Time duration) {
  std::uint64_t number = 0;
  std::size_t index = 0;
  Time at;
  bool first = false;
  {
    const std::lock_guard lock(joint_->mutex);
    Joint& j = *joint_;
    if (!j.open || j.runs.empty() || j.in_run >= j.run_length) {
      if (!j.runs.empty()) j.runs.back().closed = true;
      const std::size_t lane = j.next_lane;
      j.next_lane = (lane + 1) % plan_.sessions;
      j.run_length = j.next_run_length(lane, j.next_lane, plan_.run, plan_.sessions);
      Joint::Run& run = j.runs.emplace_back();
      run.number = j.next_number++;
      run.lane = lane;
      run.offset = presentation - j.clocks[lane];
      run.lane_start = j.clocks[lane];
      j.in_run = 0;
      j.open = true;
      first = true;
      // Closing the run before may have completed it.
      j.advance();
    }
    // A run's first picture is a key frame anyway; an asked one is made by whichever session takes the next.
    if (std::exchange(j.key_asked, false)) first = true;
    Joint::Run& run = j.runs.back();
    number = run.number;
    index = run.lane;
    at = presentation - run.offset;
    j.clocks[index] = at + duration;
    ++run.frames;
    ++j.in_run;
    ++j.handed;
  }
  auto session = lane(index);
  Result<void, EncodeStatus> handed = unexpected(session ? kEncoderNotAvailableNow : session.error());
  if (session) {
    if (first) (*session)->force_key_frame();
    handed = hand(**session, at);
  }
  if (!handed) {
    // A refused picture gets no answer: its run no longer waits for one.
    const std::lock_guard lock(joint_->mutex);
    if (Joint::Run* run = joint_->find(number)) {
      --run->frames;
      joint_->advance();
    }
  }
  return handed;
}

Result<void, EncodeStatus> SegmentedSession::encode_frame(const DecodedFrame& frame, Time presentation, Time duration) {
  return hand([&](EncoderSession& session, Time at) { return session.encode_frame(frame, at, duration); }, presentation,
              duration);
}

Result<void, EncodeStatus> SegmentedSession::encode_pixel_buffer(const platform::PixelBuffer& buffer, Time presentation,
                                                                 Time duration) {
  return hand([&](EncoderSession& session, Time at) { return session.encode_pixel_buffer(buffer, at, duration); },
              presentation, duration);
}

void SegmentedSession::force_key_frame() {
  const std::lock_guard lock(joint_->mutex);
  joint_->key_asked = true;
}

void SegmentedSession::expect_frames(std::uint64_t frames) {
  const std::lock_guard lock(joint_->mutex);
  joint_->expected = frames;
}

void SegmentedSession::complete_frames() {
  {
    const std::lock_guard lock(joint_->mutex);
    if (!joint_->runs.empty()) joint_->runs.back().closed = true;
    joint_->open = false;
    joint_->advance();
  }
  std::vector<EncoderSession*> sessions;
  {
    const std::lock_guard lock(lanes_mutex_);
    if (stopped_) return;
    for (const auto& lane : lanes_)
      if (lane) sessions.push_back(lane.get());
  }
  // Every encoder drains at once; the last runs are handed on from their callbacks as they complete.
  std::vector<std::thread> others;
  for (std::size_t i = 1; i < sessions.size(); ++i) {
    try {
      others.emplace_back([session = sessions[i]] { session->complete_frames(); });
    } catch (const std::system_error&) {
      sessions[i]->complete_frames();
    }
  }
  if (!sessions.empty()) sessions.front()->complete_frames();
  for (std::thread& other : others) other.join();
}

void SegmentedSession::invalidate() {
  std::vector<EncoderSession*> sessions;
  {
    const std::lock_guard lock(lanes_mutex_);
    stopped_ = true;
    for (const auto& lane : lanes_)
      if (lane) sessions.push_back(lane.get());
  }
  for (EncoderSession* session : sessions) session->invalidate();
  const std::lock_guard lock(joint_->mutex);
  joint_->runs.clear();
  joint_->open = false;
}

}  // namespace corvelin::av
