/*
 * Streams a sound file's timeline as chunks of interleaved float. `open` checks the request and
 * turns its range and rate into a plan, from which the stream is built. Each `next` then has
 * `fill` walk the timeline's pieces, decoding media or making silence, while `append` maps the
 * channels and puts the frames in one buffer. At the file's own rate the buffer is copied out;
 * otherwise `resampled` interpolates from it. `position_` and `end_` count output frames, while
 * `cursor_` and `buffer_start_` count source frames, and the two agree only when nothing is
 * resampled.
 */
#include "media/sound/decode/track_output.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/numeric/saturating.h"
#include "media/io/codecs/ffmpeg_aac.h"
#include "media/io/ffmpeg/locate.h"
#include "media/sound/decode/aac_reader.h"
#include "media/sound/decode/frame_conversion.h"

namespace corvelin::av::audio::portable {
namespace {

// Caps a chunk and also one block of silence, so a long gap isn't allocated at once.
constexpr std::int64_t kMostFrames = 8'192;
// Dropping frames moves the rest of the buffer down, so the resampler does it once in this many
// output frames.
constexpr std::int64_t kFramesBetweenTrims = 1'024;
// Multiplied by the output rate and rounded up: 16,000 Hz gives 5.6, so 6 frames.
constexpr double kResamplerDelaySeconds = 0.00035;
constexpr double kHighestRate = 1e7;

// Running sums with one entry more than there are pieces, the last being the total. Lengths 100, 0
// and 50 give 0, 100, 100, 150; a negative length counts as 0.
std::vector<std::int64_t> starts_of(const std::vector<Piece>& pieces) {
  std::vector<std::int64_t> starts{0};
  starts.reserve(pieces.size() + 1);
  for (const Piece& piece : pieces)
    starts.push_back(saturating_add(starts.back(), std::max<std::int64_t>(piece.frames, 0)));
  return starts;
}

}  // namespace

// `piece_starts_` is computed from `file_`, so `file_` must be initialised first. Raising the
// channel counts to 1 keeps later divisions valid, and an end before the start becomes an empty
// stream.
TrackOutput::TrackOutput(std::shared_ptr<const SoundFile> file, Plan plan)
    : file_(std::move(file)),
      piece_starts_(starts_of(file_->timeline)),
      cursor_(plan.cursor),
      buffer_start_(plan.cursor),
      resampler_(std::move(plan.resampler)),
      src_start_(plan.src_start),
      out_start_(plan.out_start),
      file_channels_(std::max<std::uint32_t>(file_->channels, 1)),
      channels_(std::max<std::uint32_t>(plan.channels, 1)),
      sample_rate_(plan.sample_rate),
      position_(plan.position),
      end_(std::max(plan.position, plan.end)) {}

StreamItem TrackOutput::next() {
  if (cancelled_ || position_ >= end_) return EndOfStream{};
  const std::int64_t n = std::min(saturating_sub(end_, position_), kMostFrames);
  std::vector<float> samples(static_cast<std::size_t>(n) * channels_, 0.0f);
  std::int64_t made = 0;
  if (resampler_) {
    auto resampled_frames = resampled(samples, n);
    // An error leaves `position_` where it was, as no chunk went out.
    if (!resampled_frames) return std::move(resampled_frames).error();
    made = *resampled_frames;
  } else {
    // A range that starts before the file plays silence until its first frame.
    const std::int64_t silent = std::clamp<std::int64_t>(saturating_sub(0, position_), 0, n);
    // With `position_` at -100 and 8,192 frames asked for, the first 100 stay zero and 8,092 come
    // from the file.
    made = silent;
    if (silent < n) {
      // Without a resampler, output and source frames share their numbers, so `position_` can be
      // used as a source position.
      if (auto filled = fill(position_ + n); !filled) return std::move(filled).error();
      drop_before(position_ + silent);
      const std::int64_t skip = std::max<std::int64_t>(position_ + silent - buffer_start_, 0);
      const std::int64_t copied = std::clamp<std::int64_t>(buffered() - skip, 0, n - silent);
      std::copy_n(buffer_.begin() + skip * channels_, copied * channels_, samples.begin() + silent * channels_);
      made += copied;
    }
  }
  if (made <= 0) {
    position_ = end_;
    return EndOfStream{};
  }
  AudioChunk chunk;
  chunk.time = MediaTime{position_, round_half_away<std::int32_t>(sample_rate_), true};
  position_ += made;
  // A short chunk means the source ran out. Pulling `end_` back makes the following call end
  // without asking the reader again.
  if (made < n) {
    end_ = position_;
    samples.resize(static_cast<std::size_t>(made) * channels_);
  }
  chunk.frames = static_cast<std::uint64_t>(made);
  chunk.samples = std::move(samples);
  return chunk;
}

// Each output frame is mapped straight to a source position rather than by adding steps, so
// rounding errors don't build up. From 48,000 to 16,000 Hz the ratio is 3, and 100 frames past the
// start lies 300 source frames on, plus the phase. Returns how many frames were made, fewer than
// `n` at the end of the source.
Result<std::int64_t, std::string> TrackOutput::resampled(std::vector<float>& samples, std::int64_t n) {
  const Resampler& resampler = *resampler_;
  const int half_width = resampler.half_width();
  std::int64_t k = 0;
  for (; k < n; ++k) {
    const double source = resampler.phase() + resampler.ratio() * static_cast<double>(position_ + k - out_start_) +
                          static_cast<double>(src_start_);
    const std::int64_t below = saturating_floor<std::int64_t>(source);
    // The target is exclusive, so this makes frame `below + half_width` available, the last one
    // needed to the right.
    if (auto filled = fill(saturating_add(below, 1 + half_width)); !filled)
      return unexpected(std::move(filled).error());
    // Near the end the window may reach past the buffer; output goes on until the position itself
    // does.
    if (exhausted_ && source >= static_cast<double>(buffer_end())) break;
    resampler.frame(position_ + k, buffer_, buffer_start_, static_cast<int>(channels_),
                    std::span<float>(samples).subspan(static_cast<std::size_t>(k) * channels_));
    // Later positions only move forward, so nothing before the left edge of this window is needed
    // again.
    if ((k + 1) % kFramesBetweenTrims == 0) drop_before(saturating_add(below, 1 - half_width));
  }
  return k;
}

// Buffers source frames up to, but not including, `target`, or until the timeline or its media
// ends. Each pass takes one small step, such as fetching a block or appending part of it, then
// looks at `cursor_` afresh.
Result<void, std::string> TrackOutput::fill(std::int64_t target) {
  const std::vector<Piece>& pieces = file_->timeline;
  while (buffer_end() < target && !exhausted_) {
    // The piece is the one before the first start beyond the cursor. With starts 0, 100, 100, 150
    // and the cursor at 100, that is index 2, so the empty piece is passed over.
    const auto after = std::upper_bound(piece_starts_.begin(), piece_starts_.end(), cursor_);
    const auto index = after - piece_starts_.begin() - 1;
    if (cursor_ < 0 || after == piece_starts_.end() || index >= static_cast<std::ptrdiff_t>(pieces.size())) {
      exhausted_ = true;
      break;
    }
    const Piece& piece = pieces[static_cast<std::size_t>(index)];
    const std::int64_t piece_start = piece_starts_[static_cast<std::size_t>(index)];
    // A new piece may play from elsewhere in the media, so the old reader and its leftover samples
    // can't be used. The offset turns media frames into timeline frames: a piece at 4,800 with
    // media start 2,112 has offset 2,688.
    if (index != piece_) {
      reader_.reset();
      has_pending_ = false;
      piece_ = index;
      piece_offset_ = saturating_sub(piece_start, piece.media_start);
    }
    const std::int64_t left = *after - cursor_;
    if (!piece.media) {
      append(std::vector<float>(static_cast<std::size_t>(std::min(left, kMostFrames)) * file_channels_, 0.0f));
      continue;
    }
    if (!reader_) {
      if (auto made = make_reader(piece, piece_start); !made) return made;
    }
    if (!has_pending_) {
      MediaItem item = reader_->next();
      if (auto* failure = std::get_if<std::string>(&item)) return unexpected(std::move(*failure));
      if (std::holds_alternative<EndOfStream>(item)) {
        exhausted_ = true;
        break;
      }
      MediaBlock& block = std::get<MediaBlock>(item);
      pending_ = std::move(block.samples);
      pending_used_ = 0;
      pending_start_ = saturating_add(piece_offset_, block.first);
      // A block without one whole frame is ignored, and the next pass asks for another.
      has_pending_ = pending_.size() >= file_channels_;
      continue;
    }
    const auto pending_frames = static_cast<std::int64_t>((pending_.size() - pending_used_) / file_channels_);
    // The reader may hand over frames from before the cursor; a block that ends there or earlier
    // is dropped whole.
    if (saturating_add(pending_start_, pending_frames) <= cursor_) {
      has_pending_ = false;
    } else if (pending_start_ > cursor_) {
      // The media leaves a gap here: silence until it resumes.
      const std::int64_t gap = std::min({left, pending_start_ - cursor_, kMostFrames});
      append(std::vector<float>(static_cast<std::size_t>(gap) * file_channels_, 0.0f));
    } else {
      // With a block of 1,024 frames at 4,700, the cursor at 4,800 and 500 left in the piece, 100
      // are skipped and 500 taken. The limit keeps media beyond the piece's end from being heard.
      const std::int64_t skip = cursor_ - pending_start_;
      const std::int64_t take = std::min(pending_frames - skip, left);
      const auto from = pending_.begin() + static_cast<std::ptrdiff_t>(pending_used_ + skip * file_channels_);
      std::vector<float> frames(from, from + take * file_channels_);
      pending_used_ += static_cast<std::size_t>(skip + take) * file_channels_;
      pending_start_ += skip + take;
      if (pending_used_ + file_channels_ > pending_.size()) has_pending_ = false;
      append(std::move(frames));
    }
  }
  return {};
}

Result<void, std::string> TrackOutput::make_reader(const Piece& piece, std::int64_t piece_start) {
  // Starts at the cursor, not at the piece's beginning, so a range can begin midway. Cursor 5,000
  // in a piece at 4,800 with media start 2,112 gives media frame 2,312.
  const std::int64_t media = saturating_add(saturating_sub(cursor_, piece_start), piece.media_start);
  if (const auto* aac = std::get_if<Body::Aac>(&file_->body.value)) {
    auto decoder = FfmpegAac::create(aac->config, round_half_away<std::uint32_t>(file_->sample_rate), file_channels_);
    if (!decoder) return unexpected(std::move(decoder).error());
    auto reader = AacReader::open(file_, std::move(decoder).value(), media);
    if (!reader) return unexpected(std::move(reader).error());
    reader_ = std::move(reader).value();
    return {};
  }
  const auto& pcm = std::get<Body::Pcm>(file_->body.value);
  auto reader = PcmReader::open(file_->path, pcm.runs, file_->layout, file_channels_, media);
  if (!reader) return unexpected(std::move(reader).error());
  reader_ = std::move(reader).value();
  return {};
}

void TrackOutput::append(std::vector<float> frames) {
  // Counted before the channels are mapped, since that changes the number of samples per frame.
  const auto count = static_cast<std::int64_t>(frames.size() / file_channels_);
  if (file_channels_ != channels_) frames = map_channels(frames, file_channels_, channels_);
  if (buffer_.empty()) {
    buffer_start_ = cursor_;
  } else if (buffer_end() < cursor_) {
    // Zeros fill any hole, so a frame's place in the buffer stays its number less `buffer_start_`.
    buffer_.resize(buffer_.size() + static_cast<std::size_t>(cursor_ - buffer_end()) * channels_, 0.0f);
  }
  buffer_.insert(buffer_.end(), frames.begin(), frames.end());
  cursor_ = saturating_add(cursor_, count);
}

void TrackOutput::drop_before(std::int64_t frame) {
  // The clamp makes a frame before the buffer drop nothing and one beyond it drop only what is
  // held.
  const std::int64_t dropped = std::clamp<std::int64_t>(saturating_sub(frame, buffer_start_), 0, buffered());
  if (dropped == 0) return;
  buffer_.erase(buffer_.begin(), buffer_.begin() + dropped * channels_);
  buffer_start_ += dropped;
}

Result<std::unique_ptr<AudioStream>, AudioError> open(const std::filesystem::path& path, const ReadRequest& request) {
  auto opened = SoundFile::open(path);
  if (!opened) return unexpected(std::move(opened).error());
  std::shared_ptr<const SoundFile> file = std::move(opened).value();

  const double r = file->sample_rate;
  // A rate of zero, a negative one or NaN fails the comparison and falls back to the file's own.
  const double rate = request.sample_rate && *request.sample_rate > 0 ? *request.sample_rate : r;
  const std::uint32_t channels = std::max<std::uint32_t>(request.channels.value_or(file->channels), 1);
  // Rates and channel counts no sound has would only make absurd buffers.
  if (!std::isfinite(rate) || rate > kHighestRate || channels > kMostChannels)
    return unexpected(AudioError{AudioError::NotReadable{}});

  // Checked here so that a missing decoder fails the open instead of the first `next`.
  if (const auto* aac = std::get_if<Body::Aac>(&file->body.value)) {
    if (auto fields = adts_fields(aac->config); !fields)
      return unexpected(AudioError{AudioError::Undecodable{std::move(fields).error()}});
    if (!ffmpeg::ffmpeg())
      return unexpected(AudioError{AudioError::Undecodable{"there's no AAC decoder here (no ffmpeg)"}});
  }

  std::int64_t total_frames = 0;
  for (const Piece& piece : file->timeline)
    total_frames = saturating_add(total_frames, std::max<std::int64_t>(piece.frames, 0));
  const std::int64_t whole_rate = round_half_away<std::int64_t>(rate);
  // Dereferences the optional range, so it may only be called once `request.range` is known to be
  // set.
  const auto range_end = [&] { return saturating_add(request.range->start.flicks, request.range->duration.flicks); };

  TrackOutput::Plan plan;
  plan.sample_rate = rate;
  plan.channels = channels;
  if (std::abs(rate - r) <= 1e-9) {
    plan.end = total_frames;
    if (request.range) {
      plan.position = first_frame_at(whole_rate, request.range->start.flicks);
      plan.end = std::min(total_frames, end_frame_at(whole_rate, range_end()));
    }
    // A range may start before the file, and `next` fills that part with silence, but reading
    // never starts below frame 0.
    plan.cursor = std::max<std::int64_t>(plan.position, 0);
  } else {
    Resampler resampler = Resampler::create(r, rate);
    const double step = resampler.ratio();
    const auto delay = saturating_cast<std::int64_t>(std::ceil(rate * kResamplerDelaySeconds));
    // The delay comes off the length: 2,400 frames from 48,000 to 16,000 Hz give 800 - 6 = 794. A
    // very short sound stops at 0.
    const std::int64_t total = std::max<std::int64_t>(
        saturating_sub(round_half_away<std::int64_t>(static_cast<double>(total_frames) / step), delay), 0);
    plan.end = total;
    if (request.range) {
      const std::int64_t source_rate = round_half_away<std::int64_t>(r);
      // The range start is kept in both numberings. At 0.01 s, going from 48,000 to 16,000 Hz,
      // that is source frame 480 and output frame 160.
      plan.src_start = first_frame_at(source_rate, request.range->start.flicks);
      const std::int64_t src_end = end_frame_at(source_rate, range_end());
      plan.out_start = first_frame_at(whole_rate, request.range->start.flicks);
      std::int64_t span =
          round_half_away<std::int64_t>(static_cast<double>(saturating_sub(src_end, plan.src_start)) / step);
      // The span of a ranged AAC read is whole; PCM gives up the resampler's delay as the whole file does.
      if (std::holds_alternative<Body::Pcm>(file->body.value)) span = std::max<std::int64_t>(span - delay, 0);
      plan.end = std::min(total, saturating_add(plan.out_start, span));
    }
    plan.position = plan.out_start;
    // Reading begins half a window early, so the first output frame has its left neighbours; at
    // the start of the file there are none to fetch.
    plan.cursor = std::max<std::int64_t>(
        saturating_sub(saturating_floor<std::int64_t>(static_cast<double>(plan.src_start) + resampler.phase()),
                       resampler.half_width() - 1),
        0);
    // The resampler numbers output frames from the range's first and source frames from its source start;
    // every buffered frame counts (the buffer never holds frames before the file's start).
    resampler.output_base = plan.out_start;
    resampler.input_base = plan.src_start;
    // Given relative to `input_base`: with the source start at 480, the file's first frame is
    // -480.
    resampler.set_first_input(saturating_sub(0, plan.src_start));
    plan.resampler = std::move(resampler);
  }
  return std::unique_ptr<AudioStream>(new TrackOutput(std::move(file), std::move(plan)));
}

}  // namespace corvelin::av::audio::portable
