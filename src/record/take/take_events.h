#pragma once
// What a take reports to the recording room, how it ended, why each segment began and what it remembers of every
// segment it opened.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "core/time/time.h"
#include "record/take/inputs.h"

namespace corvelin::record {

enum class TakeEnding : std::uint8_t {
  stopped = 0,           // asked to stop, or a segment could not be begun
  all_sources_died = 1,  // no live input left
  disk_low = 2,          // the space check found less than the floor
  disk_full = 3,         // the disk ran out while something was written
};

enum class SegmentWhy : std::uint8_t {
  start = 0,
  chapter = 1,
  retake = 2,
  resume = 3,
  source_died = 4,
  source_back = 5,
  writer_restart = 6,
  new_sitting = 7,
};

// One record per segment the engine opened, in opening order over the whole take (all sittings).
struct SegmentFacts {
  std::optional<Time> boundary;    // the starting boundary, once published
  std::optional<double> duration;  // seconds, as the segment's closing reported it; stays empty after a retake
  std::string recording;           // the recording folder (the sitting) it belongs to
  std::uint64_t index = 0;         // its number in that recording
  SegmentWhy why = SegmentWhy::start;

  friend bool operator==(const SegmentFacts&, const SegmentFacts&) = default;
};

namespace take_event {
struct Rolling {
  Time at;  // the first boundary, where recording time starts
  friend bool operator==(const Rolling&, const Rolling&) = default;
};
struct SegmentOpened {
  std::string recording;
  std::uint64_t index = 0;
  SegmentWhy why = SegmentWhy::start;
  Time at;
  friend bool operator==(const SegmentOpened&, const SegmentOpened&) = default;
};
struct SegmentClosed {
  std::string recording;
  std::uint64_t index = 0;
  double duration = 0;  // seconds
  friend bool operator==(const SegmentClosed&, const SegmentClosed&) = default;
};
struct InputQuiet {
  Input input = Input::camera_picture;
  friend bool operator==(const InputQuiet&, const InputQuiet&) = default;
};
struct InputDied {
  Input input = Input::camera_picture;
  std::string reason;
  std::optional<Time> last;
  friend bool operator==(const InputDied&, const InputDied&) = default;
};
struct InputBack {
  Input input = Input::camera_picture;
  Time at;
  friend bool operator==(const InputBack&, const InputBack&) = default;
};
// A dead input was taken back into the take.
struct InputBackIn {
  Input input = Input::camera_picture;
  friend bool operator==(const InputBackIn&, const InputBackIn&) = default;
};
struct InputStaysOut {
  Input input = Input::camera_picture;
  friend bool operator==(const InputStaysOut&, const InputStaysOut&) = default;
};
struct Dropped {
  Input input = Input::camera_picture;
  std::uint64_t count = 0;
  Time at;
  friend bool operator==(const Dropped&, const Dropped&) = default;
};
struct SoundCorrected {
  Input input = Input::camera_picture;
  std::int64_t frames = 0;
  Time at;
  friend bool operator==(const SoundCorrected&, const SoundCorrected&) = default;
};
struct SoundLate {
  Input input = Input::camera_picture;
  std::uint64_t frames = 0;
  Time at;
  friend bool operator==(const SoundLate&, const SoundLate&) = default;
};
struct OutputDelay {
  Input input = Input::camera_picture;
  Time delay;
  Time at;
  friend bool operator==(const OutputDelay&, const OutputDelay&) = default;
};
struct InputLatency {
  Input input = Input::camera_picture;
  Time latency;
  Time at;
  friend bool operator==(const InputLatency&, const InputLatency&) = default;
};
struct PointerDrawnAfter {
  Time delay;
  Time at;
  friend bool operator==(const PointerDrawnAfter&, const PointerDrawnAfter&) = default;
};
struct ClockDrift {
  Input input = Input::camera_picture;
  double ppm = 0;
  friend bool operator==(const ClockDrift&, const ClockDrift&) = default;
};
struct WriterFailed {
  std::string source;
  std::string reason;
  friend bool operator==(const WriterFailed&, const WriterFailed&) = default;
};
struct WriterStuck {
  std::string source;
  friend bool operator==(const WriterStuck&, const WriterStuck&) = default;
};
struct NewSitting {
  std::string recording;
  friend bool operator==(const NewSitting&, const NewSitting&) = default;
};
struct DiskLow {
  std::uint64_t available = 0;  // bytes
  friend bool operator==(const DiskLow&, const DiskLow&) = default;
};
struct Paused {
  friend bool operator==(const Paused&, const Paused&) = default;
};
struct Resumed {
  friend bool operator==(const Resumed&, const Resumed&) = default;
};
struct Refused {
  std::string what;
  friend bool operator==(const Refused&, const Refused&) = default;
};
struct Warning {
  std::string sentence;
  friend bool operator==(const Warning&, const Warning&) = default;
};
// Always the last event of a take.
struct Ended {
  TakeEnding ending = TakeEnding::stopped;
  friend bool operator==(const Ended&, const Ended&) = default;
};
}  // namespace take_event

using TakeEvent =
    std::variant<take_event::Rolling, take_event::SegmentOpened, take_event::SegmentClosed, take_event::InputQuiet,
                 take_event::InputDied, take_event::InputBack, take_event::InputBackIn, take_event::InputStaysOut,
                 take_event::Dropped, take_event::SoundCorrected, take_event::SoundLate, take_event::OutputDelay,
                 take_event::InputLatency, take_event::PointerDrawnAfter, take_event::ClockDrift,
                 take_event::WriterFailed, take_event::WriterStuck, take_event::NewSitting, take_event::DiskLow,
                 take_event::Paused, take_event::Resumed, take_event::Refused, take_event::Warning, take_event::Ended>;

}  // namespace corvelin::record
