/*
 * Mixes tracks into stereo blocks, made one at a time as the caller asks for them. `open` rebuilds
 * each track, checks its files and turns the segments into frame ranges called readings; `next`
 * then finds the readings that overlap its block, opens each when first heard, applies the track's
 * gain and adds the result in. Unscaled readings are read straight from the file at a fixed
 * offset. Scaled ones pass through a stretcher whose cursors and leftover samples carry over
 * between calls, so blocks are made in ascending order.
 */
#include "media/sound/mix/mix_stream.h"

#include <algorithm>
#include <array>
#include <filesystem>

#include <fmt/format.h>

#include "core/files/project_folder.h"
#include "core/numeric/saturating.h"
#include "media/sound/decode/audio_reader.h"

namespace corvelin::av::audio::mix {
namespace {

// Limits both an output block and each batch of source fed to a stretcher.
constexpr std::int64_t kMostFrames = 8'192;
constexpr std::array<std::size_t, 2> kStereo{0, 1};
constexpr double kRate = static_cast<double>(kMixRate);

std::filesystem::path file_path(const Segment& segment) { return project_folder::path_of_text(*segment.path); }

Time frames_time(std::int64_t frames) { return Time{saturating_mul(frames, kFlicksPerFrame)}; }

// `a` is the first composition frame to be heard, which lies inside the reading when the stream
// starts partway through it. `reading.state` is set only on success.
Result<void, std::string> open_reading(Reading& reading, std::int64_t a) {
  const Segment& segment = reading.segment;
  ReadRequest request;
  request.sample_rate = kRate;
  request.channels = 2;
  request.precise = true;
  Time range_start = segment.source_start;
  Time range_duration = segment.source_duration;
  // An unscaled reading skips what won't be heard: source frame 1,000 placed at frame 100 and
  // first heard at 9,000 opens 8,900 frames in, at source frame 9,900. A scaled one keeps its
  // whole range, as the stretcher needs it from the beginning.
  if (!segment.scaled) {
    const Time into = frames_time(a - reading.start_frame);
    range_start = Time{saturating_add(segment.source_start.flicks, into.flicks)};
    range_duration = Time{saturating_sub(segment.source_duration.flicks, into.flicks)};
  }
  request.range = TimeRange{range_start, range_duration};
  const std::filesystem::path path = file_path(segment);
  auto stream = current_sound_backend().open(path, request);
  if (!stream) return unexpected(open_error(stream.error()));
  Source source(std::move(stream).value());
  if (!segment.scaled) {
    // In that example the offset is 9,900 - 9,000 = 900, and it holds for every later block.
    reading.state = SegmentState{SegmentState::Direct{std::move(source), saturating_sub(mix_frame(range_start), a)}};
    return {};
  }
  const std::int64_t s0 = mix_frame(segment.source_start);
  const std::int64_t s1 = mix_frame(Time{saturating_add(segment.source_start.flicks, segment.source_duration.flicks)});
  // The stretcher is given its total input and output lengths up front; the output length is the
  // reading's own frame count.
  auto stretcher = std::make_unique<stretch::Stretch>(
      2, static_cast<std::uint64_t>(std::max<std::int64_t>(s1 - s0, 0)),
      static_cast<std::uint64_t>(std::max<std::int64_t>(reading.end_frame - reading.start_frame, 0)));
  // The gain clock and output cursor start at the segment's beginning, not at `a`, to match the
  // stretcher's first output.
  reading.state = SegmentState{
      SegmentState::Stretched{std::move(source),
                              std::move(stretcher),
                              {},
                              s0,
                              s1,
                              static_cast<double>(segment.start.flicks) / static_cast<double>(Time::per_second),
                              reading.start_frame}};
  return {};
}

Result<void, std::string> fill_direct(SegmentState::Direct& direct, const render::TrackGain& gain,
                                      std::vector<float>& scratch, std::int64_t a) {
  // The size of `scratch` sets how much is read, so no end frame is passed in.
  if (auto read = direct.source.read(scratch, saturating_add(a, direct.offset)); !read) return read;
  gain.apply(scratch, kStereo, 2, scratch.size() / 2, static_cast<double>(a) / kRate, kRate);
  return {};
}

// Stretched output from the reading's own beginning, whatever block first hears it: frames before `a` are
// made and skipped.
Result<void, std::string> fill_stretched(SegmentState::Stretched& state, const render::TrackGain& gain,
                                         std::vector<float>& scratch, std::int64_t a, std::int64_t b) {
  const auto pending_frames = [&] { return static_cast<std::int64_t>(state.pending.size() / 2); };
  // `output_cursor` plus the pending frames is the composition frame the stretcher will produce
  // next.
  while (state.output_cursor + pending_frames() < b) {
    // Output is drained before more source is read, so input is fed only when the stretcher has
    // nothing ready.
    std::vector<float> made = state.stretch->pull();
    if (!made.empty()) {
      state.pending.insert(state.pending.end(), made.begin(), made.end());
      continue;
    }
    // When the output is complete or the source runs out, the rest of `scratch` keeps its zeros
    // and is heard as silence.
    if (state.stretch->emitted() >= state.stretch->output_frames() || state.source_cursor >= state.source_end) break;
    const std::int64_t m = std::min(state.source_end - state.source_cursor, kMostFrames);
    std::vector<float> input(static_cast<std::size_t>(2 * m), 0.0f);
    if (auto read = state.source.read(input, state.source_cursor); !read) return read;
    // Gain goes on before stretching, so its clock has to follow source samples; the returned
    // value carries it into the next batch.
    state.gain_clock = gain.apply(input, kStereo, 2, static_cast<std::size_t>(m), state.gain_clock, kRate);
    // Moves only after a successful read, so a later call retries the same source frames.
    state.source_cursor += m;
    state.stretch->append(input);
  }
  // A segment starting at 12,000 and first heard at 30,000 skips 18,000 frames. For a block of
  // 1,000, 19,000 frames are then used up and the cursor lands on 31,000; any surplus stays
  // pending for the next block.
  const std::int64_t skip = std::max<std::int64_t>(0, a - state.output_cursor);
  const std::int64_t count = std::min(b - a, std::max<std::int64_t>(0, pending_frames() - skip));
  std::copy_n(state.pending.begin() + 2 * skip, 2 * count, scratch.begin());
  const std::int64_t used = std::min(pending_frames(), skip + count);
  state.pending.erase(state.pending.begin(), state.pending.begin() + 2 * used);
  state.output_cursor += used;
  return {};
}

}  // namespace

std::string open_error(const AudioError& error) {
  if (std::holds_alternative<AudioError::NoAudio>(error.value)) return "the file has no sound";
  if (std::holds_alternative<AudioError::NotReadable>(error.value)) return "Can't read the sound";
  if (const auto* undecodable = std::get_if<AudioError::Undecodable>(&error.value)) return undecodable->message;
  // `std::get` throws on any other kind, so a new kind of error needs its own branch above.
  return std::get<AudioError::Failed>(error.value).message;
}

Result<std::unique_ptr<AudioStream>, std::string> open(const std::vector<MixTrack>& tracks, Time start, Time duration) {
  std::vector<CompositionTrack> built;
  built.reserve(tracks.size());
  for (const MixTrack& track : tracks) built.push_back(CompositionTrack::from_edits(track.edits));

  std::vector<std::string> probed;
  for (const CompositionTrack& track : built) {
    for (const Segment& segment : track.segments) {
      // Each path is checked once however many segments use it, and gaps have none. This covers
      // even segments too short to be heard.
      if (!segment.path || std::find(probed.begin(), probed.end(), *segment.path) != probed.end()) continue;
      probed.push_back(*segment.path);
      auto found = current_sound_backend().facts(file_path(segment));
      if (found) continue;
      if (std::holds_alternative<AudioError::NoAudio>(found.error().value))
        return unexpected(fmt::format("No sound in {}", project_folder::path_string(file_path(segment))));
      return unexpected(open_error(found.error()));
    }
  }

  std::vector<TrackState> states;
  states.reserve(tracks.size());
  Time composition_end{0};
  for (std::size_t t = 0; t < built.size(); ++t) {
    TrackState state;
    state.gain = tracks[t].gain;
    for (const Segment& segment : built[t].segments) {
      // Both edges are rounded as absolute times, so segments that share an edge get the same
      // frame there, with no overlap or hole.
      const std::int64_t start_frame = mix_frame(segment.start);
      const std::int64_t end_frame = mix_frame(Time{saturating_add(segment.start.flicks, segment.duration.flicks)});
      // A segment whose edges round to the same frame gets no reading: 7,349 flicks from time 0
      // gives 0 and 0.
      if (segment.path && start_frame < end_frame)
        state.readings.push_back(Reading{segment, start_frame, end_frame, std::nullopt});
    }
    // Uses the last segment even if it is a gap, so a trailing gap plays as silence.
    if (!built[t].segments.empty()) {
      const Segment& last = built[t].segments.back();
      composition_end = std::max(composition_end, Time{saturating_add(last.start.flicks, last.duration.flicks)});
    }
    states.push_back(std::move(state));
  }
  const std::int64_t position = mix_frame(start);
  // The end is held at or after `position`: starting at frame 200 of a 100-frame composition gives
  // an empty stream, not a negative length.
  const std::int64_t end =
      std::max(position, mix_frame(std::min(composition_end, Time{saturating_add(start.flicks, duration.flicks)})));
  return std::unique_ptr<AudioStream>(new MixStream(std::move(states), position, end));
}

// An error returns before `position_` moves, so the next call starts again at the same frame.
StreamItem MixStream::next() {
  if (cancelled_ || position_ >= end_) return EndOfStream{};
  const std::int64_t n = std::min(end_ - position_, kMostFrames);
  const std::int64_t block_end = position_ + n;
  // Starts as silence, which is why gaps need no reading.
  std::vector<float> block(static_cast<std::size_t>(2 * n), 0.0f);
  for (TrackState& track : tracks_) {
    for (Reading& reading : track.readings) {
      // Ranges are half-open: a reading that ends at `position_` is already over.
      if (reading.start_frame >= block_end || reading.end_frame <= position_) continue;
      // A reading of 100 to 10,100 gives 100 to 8,192 in the first block and 8,192 to 10,100 in
      // the second.
      const std::int64_t a = std::max(reading.start_frame, position_);
      const std::int64_t b = std::min(reading.end_frame, block_end);
      std::vector<float> scratch(static_cast<std::size_t>(2 * (b - a)), 0.0f);
      // A failed open leaves the state empty, so the next call tries to open the file again.
      if (!reading.state) {
        if (auto opened = open_reading(reading, a); !opened) return std::move(opened).error();
      }
      auto filled = std::visit(
          [&](auto& state) -> Result<void, std::string> {
            if constexpr (std::is_same_v<std::decay_t<decltype(state)>, SegmentState::Direct>)
              return fill_direct(state, track.gain, scratch, a);
            else
              return fill_stretched(state, track.gain, scratch, a, b);
          },
          reading.state->value);
      if (!filled) return std::move(filled).error();
      // Two floats a frame: a reading that begins 100 frames into the block is added from index
      // 200.
      float* into = block.data() + 2 * (a - position_);
      for (std::size_t i = 0; i < scratch.size(); ++i) into[i] += scratch[i];
    }
    // Done after the loop, since erasing would invalidate its iteration. Dropping a reading also
    // destroys its source.
    std::erase_if(track.readings, [&](const Reading& reading) { return reading.end_frame <= block_end; });
  }
  AudioChunk chunk;
  chunk.samples = std::move(block);
  // The time is a frame count at 48,000 a second, so block times carry no rounding.
  chunk.time = MediaTime{position_, static_cast<std::int32_t>(kMixRate), true};
  chunk.frames = static_cast<std::uint64_t>(n);
  position_ = block_end;
  return chunk;
}

}  // namespace corvelin::av::audio::mix
