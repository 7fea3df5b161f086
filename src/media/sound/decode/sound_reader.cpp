/*
 * Opens a file's sound through libavformat and libavcodec and hands it out as chunks of
 * interleaved float samples, at the rate and channel count asked for. When the QuickTime reader
 * also understands the file, its timeline decides which media frames play; otherwise the sound
 * runs from the first decoded frame to the last. ReaderStream walks that timeline, decodes on
 * demand, trims to the requested range in source frames and only then resamples. native() reports
 * the rate, channels and durations without building a stream.
 */
#include "media/sound/decode/sound_reader.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libswresample/swresample.h>
}

#include "media/io/libav/format_context.h"
#include "media/io/quicktime/atoms.h"
#include "media/io/quicktime/movie.h"
#include "media/sound/decode/sound_file.h"

namespace corvelin::av::audio::platform {
namespace {

using portable::Piece;
// Serves as the range end when no range is asked for and as the length of the one piece of a file
// without its own timeline; such a read stops when the decoder runs out.
constexpr std::int64_t unbounded = std::numeric_limits<std::int64_t>::max();
// The most frames one step along the timeline takes, which bounds memory on long silences: 20,000
// silent frames come out as 8,192, 8,192 and 3,616.
constexpr std::int64_t block_frames = 8192;

struct ResamplerCloser {
  void operator()(SwrContext* context) const { swr_free(&context); }
};
using Resampler = std::unique_ptr<SwrContext, ResamplerCloser>;

// Rounds to the nearest frame, so a product that lands just under a whole number in floating point
// doesn't lose a frame.
std::int64_t frames_of_time(Time t, double rate) { return static_cast<std::int64_t>(std::llround(t.seconds() * rate)); }

std::int64_t flicks_of_seconds(double seconds) {
  // An unknown duration arrives as NaN, for which llround has no defined result; it becomes 0.
  if (!std::isfinite(seconds)) return 0;
  return static_cast<std::int64_t>(std::llround(seconds * static_cast<double>(Time::per_second)));
}

// `track` points into `movie.tracks`, so the two must stay together; a copy's pointer would still
// refer to the tracks of the original.
struct QuickTimeSound {
  quicktime::Movie movie;
  const quicktime::Track* track = nullptr;
};

// Our own reader's view of a QuickTime-family file, when it is one with a sound track.
std::optional<QuickTimeSound> quicktime_sound(const std::filesystem::path& path) {
  auto movie = quicktime::Movie::read(path);
  if (!movie) return std::nullopt;
  QuickTimeSound sound{std::move(*movie), nullptr};
  for (const quicktime::Track& track : sound.movie.tracks)
    if (track.handler == quicktime::fourcc("soun")) {
      sound.track = &track;
      break;
    }
  if (!sound.track) return std::nullopt;
  return sound;
}

// Returns -1 when there is none. open() plays this stream on the timeline of the first "soun"
// track, so both searches have to settle on the same track.
int first_sound_stream(const AVFormatContext& context) {
  for (unsigned i = 0; i < context.nb_streams; ++i)
    if (context.streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) return static_cast<int>(i);
  return -1;
}

Result<libav::FormatContext, AudioError> open_file(const std::filesystem::path& path, bool own_timeline) {
  libav::quiet_logging();
  AVDictionary* options = nullptr;
  // Our own timeline replaces libavformat's edit-list handling, which differs on such files.
  if (own_timeline) av_dict_set(&options, "ignore_editlist", "1", 0);
  AVFormatContext* raw = nullptr;
  const int status = avformat_open_input(&raw, path.c_str(), nullptr, &options);
  // avformat_open_input leaves the options it didn't use in the dictionary, which stays the
  // caller's to free on success and failure alike.
  av_dict_free(&options);
  if (status < 0) return unexpected(AudioError{AudioError::Failed{libav::error_text(status)}});
  // Owned from here on, so the early return below closes the file. A failed open has already freed
  // the context itself.
  libav::FormatContext context(raw);
  if (const int found = avformat_find_stream_info(context.get(), nullptr); found < 0)
    return unexpected(AudioError{AudioError::Failed{libav::error_text(found)}});
  return context;
}

// The caller must release the result with av_channel_layout_uninit.
AVChannelLayout layout_for(std::uint32_t channels) {
  AVChannelLayout layout{};
  av_channel_layout_default(&layout, static_cast<int>(channels));
  return layout;
}

// Holds the demuxer, decoder and converters for one pass through the sound. `piece_` and `offset_`
// say where in the timeline the reader is, `position_` gives the same place in timeline frames,
// and the decoded block is a window over the media that moves forward or is rewound. All of these
// count source frames; only `output_position_` counts frames at the output rate.
class ReaderStream final : public AudioStream {
 public:
  // The pieces and both range ends are in source frames, while `output_start` is in output frames.
  // `to_rate` is null when the rate doesn't change.
  ReaderStream(libav::FormatContext format, libav::CodecContext codec, int stream, std::vector<Piece> pieces,
               bool from_pts, Resampler to_float, Resampler to_rate, std::uint32_t channels, double source_rate,
               double rate, std::int64_t range_start, std::int64_t range_end, std::int64_t output_start)
      : format_(std::move(format)),
        codec_(std::move(codec)),
        stream_(stream),
        pieces_(std::move(pieces)),
        from_pts_(from_pts),
        to_float_(std::move(to_float)),
        to_rate_(std::move(to_rate)),
        channels_(channels),
        source_rate_(source_rate),
        rate_(rate),
        range_start_(range_start),
        range_end_(range_end),
        output_position_(output_start),
        packet_(libav::make_packet()),
        frame_(libav::make_frame()) {}

  // Pulls timeline blocks until one yields output. The resampler may hold back its first input and
  // return nothing, in which case the loop feeds it more.
  StreamItem next() override {
    while (!done_) {
      std::vector<float> block;
      if (auto failure = timeline_block(block)) return *failure;
      if (ended_ && block.empty()) {
        // Set before the tail is drained, so the samples still inside the resampler come out once
        // and the following call reports the end.
        done_ = true;
        if (to_rate_) return chunk(resample(nullptr, 0));
        break;
      }
      if (block.empty()) continue;
      const auto frames = static_cast<int>(block.size() / channels_);
      std::vector<float> out = to_rate_ ? resample(block.data(), frames) : std::move(block);
      if (!out.empty()) return chunk(std::move(out));
    }
    return EndOfStream{};
  }

  // The next call to next() then reports the end, without draining the resampler's tail.
  void cancel() override { done_ = true; }

 private:
  StreamItem chunk(std::vector<float> samples) {
    // A drain that yields nothing turns into the end of the stream, not an empty chunk.
    if (samples.empty()) return EndOfStream{};
    AudioChunk result;
    result.frames = samples.size() / channels_;
    // Times come from counting the frames handed out, so chunks join without gaps: after 1,024
    // frames from 0 the next chunk starts at 1,024.
    result.time = MediaTime{output_position_, static_cast<std::int32_t>(std::lround(rate_)), true};
    output_position_ += static_cast<std::int64_t>(result.frames);
    result.samples = std::move(samples);
    return result;
  }

  // A null `in` drains what the resampler still holds. The output is sized from the library's
  // upper bound and then cut to the frames really made.
  std::vector<float> resample(const float* in, int frames) {
    const int capacity = swr_get_out_samples(to_rate_.get(), frames) + 16;
    std::vector<float> out(static_cast<std::size_t>(capacity) * channels_);
    auto* out_data = reinterpret_cast<std::uint8_t*>(out.data());
    const auto* in_data = reinterpret_cast<const std::uint8_t*>(in);
    const int made = swr_convert(to_rate_.get(), &out_data, capacity, in ? &in_data : nullptr, frames);
    out.resize(static_cast<std::size_t>(std::max(made, 0)) * channels_);
    return out;
  }

  // Up to one block of the timeline, trimmed to the range, at the source rate; sets `ended_` at the end.
  std::optional<StreamItem> timeline_block(std::vector<float>& block) {
    while (block.empty() && !ended_) {
      // Checking the range end here stops the decoding there too, and not only the output.
      if (piece_ >= pieces_.size() || position_ >= range_end_) {
        ended_ = true;
        break;
      }
      const Piece& piece = pieces_[piece_];
      const std::int64_t left = piece.frames - offset_;
      // The piece is used up. A piece of zero length is passed over the same way.
      if (left <= 0) {
        ++piece_;
        offset_ = 0;
        continue;
      }
      std::int64_t take = std::min(left, block_frames);
      const float* source = nullptr;
      if (piece.media) {
        // The media frame that plays now: 100 frames into a piece whose media starts at 2,400, it
        // is 2,500.
        const std::int64_t need = piece.media_start + offset_;
        const std::int64_t have_end = decoded_start_ + decoded_frames();
        // The wanted frame lies beyond the decoded window, so the next window replaces it.
        // Repeating this discards skipped media: with priming of 1,024, a first window of frames 0
        // to 1,023 is dropped whole. At the start the window is empty, which brings in the first
        // frame.
        if (need >= have_end) {
          if (auto failure = decode_more()) return failure;
          if (source_ended_) {
            ended_ = true;
            break;
          }
          continue;
        }
        if (need >= decoded_start_) {
          // A step can't go past the window; the rest of the piece comes from the next decoded
          // frame.
          take = std::min(take, have_end - need);
          source = decoded_.data() + static_cast<std::size_t>(need - decoded_start_) * channels_;
        } else if (need >= first_decoded_ && rewind()) {
          continue;  // an edit going back to media already passed
        } else {
          take = std::min(take, decoded_start_ - need);  // a gap in the media reads as silence
        }
      }
      emit(block, source, take);
      // Advances by the frames taken, even if the range cut them all away; otherwise the loop
      // would never get past the part before the range.
      offset_ += take;
    }
    return std::nullopt;
  }

  // Keeps the part of the step that lies inside the range and moves `position_` over all of it. At
  // position 0 with 8,192 frames and a range of 5,000 to 6,000, it skips 5,000 frames and keeps
  // 1,000, which for two channels is 10,000 and 2,000 samples. A null source stands for silence.
  void emit(std::vector<float>& block, const float* source, std::int64_t frames) {
    const std::int64_t from = std::max(position_, range_start_);
    const std::int64_t to = std::min(position_ + frames, range_end_);
    if (to > from) {
      const auto skip = static_cast<std::size_t>(from - position_) * channels_;
      const auto count = static_cast<std::size_t>(to - from) * channels_;
      if (source)
        block.insert(block.end(), source + skip, source + skip + count);
      else
        block.resize(block.size() + count, 0.0f);
    }
    position_ += frames;
  }

  // Goes back to the stream's first packet; false when the file can't seek.
  bool rewind() {
    const AVStream& stream = *format_->streams[stream_];
    const std::int64_t start = stream.start_time == AV_NOPTS_VALUE ? 0 : stream.start_time;
    if (av_seek_frame(format_.get(), stream_, start, AVSEEK_FLAG_BACKWARD) < 0) return false;
    // The decoder still holds state from the old place, and after a drain it accepts no packets
    // until it is flushed.
    avcodec_flush_buffers(codec_.get());
    decoded_.clear();
    decoded_start_ = 0;
    // The next frame is placed by its timestamp again, not counted on from the old window. The end
    // flags are cleared as well, because a rewind may come after the file was read to its end.
    first_frame_ = true;
    flushed_ = false;
    source_ended_ = false;
    return true;
  }

  std::int64_t decoded_frames() const { return static_cast<std::int64_t>(decoded_.size() / channels_); }

  // Replaces the decoded block with the next decoded frame; sets `source_ended_` at the end.
  std::optional<StreamItem> decode_more() {
    while (true) {
      // Asks for a frame before feeding a packet, since one packet may yield several frames.
      // AVERROR(EAGAIN) means the decoder needs more input.
      const int received = avcodec_receive_frame(codec_.get(), frame_.get());
      if (received == 0) {
        take_frame();
        return std::nullopt;
      }
      if (received == AVERROR_EOF) {
        source_ended_ = true;
        return std::nullopt;
      }
      if (received != AVERROR(EAGAIN)) return StreamItem{libav::error_text(received)};
      // After the drain began there is no input left to give, so a decoder that still asks for
      // some counts as finished.
      if (flushed_) {
        source_ended_ = true;
        return std::nullopt;
      }
      const int read = av_read_frame(format_.get(), packet_.get());
      if (read == AVERROR_EOF) {
        // A null packet starts the drain: the decoder then hands out the frames it held back and
        // ends with AVERROR_EOF.
        avcodec_send_packet(codec_.get(), nullptr);
        flushed_ = true;
        continue;
      }
      if (read < 0) return StreamItem{libav::error_text(read)};
      if (packet_->stream_index == stream_) {
        const int sent = avcodec_send_packet(codec_.get(), packet_.get());
        // A damaged packet is skipped, as players do; the decoder resynchronises on the next one.
        if (sent < 0 && sent != AVERROR_INVALIDDATA && sent != AVERROR(EAGAIN)) {
          av_packet_unref(packet_.get());
          return StreamItem{libav::error_text(sent)};
        }
      }
      // Releases packets of other streams too; `packet_` is reused for the next read and would
      // otherwise keep its old data.
      av_packet_unref(packet_.get());
    }
  }

  // Converts the decoded frame to floats and places it in the media. Only the first frame after
  // opening or a rewind uses its timestamp; later ones follow by count, so rounded timestamps
  // can't open small gaps or overlaps.
  void take_frame() {
    // Computed before `decoded_` is resized, because it needs the length of the old window.
    const std::int64_t next_start = decoded_start_ + decoded_frames();
    if (first_frame_ && from_pts_ && frame_->pts != AV_NOPTS_VALUE) {
      const AVRational base = format_->streams[stream_]->time_base;
      // Rescales from the stream's time base to frames: 1,920 ticks of 1/90,000 s are 1,024 frames
      // at 48,000 Hz.
      decoded_start_ = av_rescale_q(frame_->pts, base, AVRational{1, static_cast<int>(std::lround(source_rate_))});
    } else {
      // Without a timeline of its own the file plays from media frame 0, so its first frame is put
      // there whatever its timestamp.
      decoded_start_ = first_frame_ ? 0 : next_start;
    }
    if (first_frame_) first_decoded_ = decoded_start_;
    first_frame_ = false;
    decoded_.resize(static_cast<std::size_t>(frame_->nb_samples) * channels_);
    auto* out = reinterpret_cast<std::uint8_t*>(decoded_.data());
    // Input and output share one rate here, so room for as many frames as came in is enough.
    const int made = swr_convert(to_float_.get(), &out, frame_->nb_samples,
                                 const_cast<const std::uint8_t**>(frame_->extended_data), frame_->nb_samples);
    decoded_.resize(static_cast<std::size_t>(std::max(made, 0)) * channels_);
    av_frame_unref(frame_.get());
  }

  libav::FormatContext format_;
  libav::CodecContext codec_;
  int stream_;
  std::vector<Piece> pieces_;
  // True when the pieces come from the QuickTime reader, whose media positions are those of the
  // timestamps.
  bool from_pts_;
  // Also maps the source's channels to the output's, so `decoded_` already has `channels_` samples
  // per frame.
  Resampler to_float_;
  Resampler to_rate_;  // none when the rate stays
  std::uint32_t channels_;
  double source_rate_;
  double rate_;
  std::int64_t range_start_;
  std::int64_t range_end_;
  std::int64_t output_position_;
  libav::Packet packet_;
  libav::Frame frame_;

  std::size_t piece_ = 0;
  std::int64_t offset_ = 0;    // into the piece
  std::int64_t position_ = 0;  // on the timeline, source frames
  std::vector<float> decoded_;
  std::int64_t decoded_start_ = 0;                                         // media frame of decoded_[0]
  // Media wanted from before this frame reads as silence. Rewinding for it would land on the same
  // first frame again and never move on.
  std::int64_t first_decoded_ = std::numeric_limits<std::int64_t>::max();  // of the first frame decoded
  bool first_frame_ = true;
  bool flushed_ = false;
  // The three end flags follow one another: the decoder has no more frames, the timeline is
  // finished, and lastly the stream has nothing more to return, the resampler's tail included.
  bool source_ended_ = false;
  bool ended_ = false;
  bool done_ = false;
};

}  // namespace

// Takes the rate and channels from libavformat, and the durations from the QuickTime reader when
// it understands the file. A file that can't be opened is reported as having no audio, whereas
// open() passes on the library's error.
Result<SoundFacts, AudioError> native(const std::filesystem::path& path, bool precise) {
  (void)precise;  // libavformat's timing is the same either way
  const auto own = quicktime_sound(path);
  auto opened = open_file(path, own.has_value());
  if (!opened) return unexpected(AudioError{AudioError::NoAudio{}});
  const AVFormatContext& context = *opened.value();
  const int index = first_sound_stream(context);
  if (index < 0) return unexpected(AudioError{AudioError::NoAudio{}});
  const AVStream& stream = *context.streams[index];
  SoundFacts facts;
  // A rate of 0 means libavformat found none, and the default of SoundFacts stays.
  if (stream.codecpar->sample_rate > 0) facts.sample_rate = stream.codecpar->sample_rate;
  if (stream.codecpar->ch_layout.nb_channels > 0)
    facts.channels = static_cast<std::uint32_t>(stream.codecpar->ch_layout.nb_channels);
  if (own) {
    // An edit list says how long the movie plays; without one the own reader's rule leaves out the priming.
    if (!own->track->edits.empty() && own->movie.timescale != 0)
      facts.duration = static_cast<double>(own->movie.duration) / own->movie.timescale;
    else
      facts.duration = own->movie.duration_seconds().value_or(std::nan(""));
    const TimeRange span = own->track->time_range_in(own->movie.timescale, own->movie.gapless());
    facts.track_start = span.start.flicks;
    facts.track_duration = span.duration.flicks;
    return facts;
  }
  // libavformat gives this in units of 1/AV_TIME_BASE, which is microseconds: 50,000 becomes 0.05
  // s.
  facts.duration =
      context.duration == AV_NOPTS_VALUE ? std::nan("") : static_cast<double>(context.duration) / AV_TIME_BASE;
  // The stream's own duration counts in its time base: 2,400 ticks of 1/48,000 s are 0.05 s.
  // Without one the container's duration serves, and if that is unknown too the result is 0.
  if (stream.duration != AV_NOPTS_VALUE)
    facts.track_duration = flicks_of_seconds(static_cast<double>(stream.duration) * av_q2d(stream.time_base));
  else
    facts.track_duration = flicks_of_seconds(facts.duration);
  return facts;
}

// Sets up the decoder, then the converters, then the timeline and range, and moves all of it into
// a ReaderStream. The local owners release what was built so far on an early return.
Result<std::unique_ptr<AudioStream>, AudioError> open(const std::filesystem::path& path, const ReadRequest& request) {
  const auto own = quicktime_sound(path);
  auto opened = open_file(path, own.has_value());
  if (!opened) return unexpected(std::move(opened.error()));
  libav::FormatContext format = std::move(opened.value());
  const int index = first_sound_stream(*format);
  if (index < 0) return unexpected(AudioError{AudioError::NoAudio{}});
  const AVCodecParameters& parameters = *format->streams[index]->codecpar;
  const AVCodec* decoder = avcodec_find_decoder(parameters.codec_id);
  if (!decoder || parameters.sample_rate <= 0 || parameters.ch_layout.nb_channels <= 0)
    return unexpected(AudioError{AudioError::NotReadable{}});
  libav::CodecContext codec(avcodec_alloc_context3(decoder));
  if (!codec) return unexpected(AudioError{AudioError::Failed{"out of memory"}});
  if (const int status = avcodec_parameters_to_context(codec.get(), &parameters); status < 0)
    return unexpected(AudioError{AudioError::Undecodable{libav::error_text(status)}});
  // Priming is cut by our own timeline, so the decoder must hand over every frame it makes.
  if (own) codec->flags2 |= AV_CODEC_FLAG2_SKIP_MANUAL;
  if (const int status = avcodec_open2(codec.get(), decoder, nullptr); status < 0)
    return unexpected(AudioError{AudioError::Undecodable{libav::error_text(status)}});

  const int source_rate = codec->sample_rate;
  // A missing rate, or one that isn't above 0, falls back to the source's; a NaN fails the
  // comparison and does the same.
  const double rate = request.sample_rate && *request.sample_rate > 0 ? *request.sample_rate : source_rate;
  const std::uint32_t channels = request.channels && *request.channels > 0
                                     ? *request.channels
                                     : static_cast<std::uint32_t>(codec->ch_layout.nb_channels);
  // Infinity passes the test above and is refused here. The limit of 1e7 also keeps the rounded
  // rate within an int for the resampler.
  if (channels > 256 || !std::isfinite(rate) || rate > 1e7) return unexpected(AudioError{AudioError::NotReadable{}});
  // Some streams give a channel count but no arrangement; they get the default layout for that
  // count, so the converter knows which channel is which.
  AVChannelLayout in_layout{};
  if (codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
    in_layout = layout_for(static_cast<std::uint32_t>(codec->ch_layout.nb_channels));
  else
    av_channel_layout_copy(&in_layout, &codec->ch_layout);
  AVChannelLayout out_layout{};
  // The source's layout is kept only if the caller asked for neither a channel count nor an exact
  // layout.
  if (!request.channels && !request.exact_layout)
    av_channel_layout_copy(&out_layout, &in_layout);
  else
    out_layout = layout_for(channels);  // mono and stereo for 1 and 2, the default layout for other counts

  SwrContext* raw = nullptr;
  // Both rates are the source's, so this converter changes only the sample format and the
  // channels, and trimming can still count source frames.
  int status = swr_alloc_set_opts2(&raw, &out_layout, AV_SAMPLE_FMT_FLT, source_rate, &in_layout, codec->sample_fmt,
                                   source_rate, 0, nullptr);
  // Takes ownership before `status` is looked at, so the failing paths free it as well.
  Resampler to_float(raw);
  // Mono plays on every channel at its own level, as the portable reader's channel mapping gives it; the
  // library would lower it by 3 dB on each of two channels.
  if (status >= 0 && in_layout.nb_channels == 1 && out_layout.nb_channels > 1) {
    // One row per output channel and one column for the single input, hence the stride of 1. The
    // matrix has to be set before swr_init, which otherwise works out its own.
    const std::vector<double> everywhere(static_cast<std::size_t>(out_layout.nb_channels), 1.0);
    status = swr_set_matrix(to_float.get(), everywhere.data(), 1);
  }
  if (status >= 0) status = swr_init(to_float.get());
  Resampler to_rate;
  // The resampler takes whole rates: 44,099.7 becomes 44,100, and if the source has that rate too
  // no resampler is made.
  const auto whole_rate = static_cast<int>(std::lround(rate));
  if (status >= 0 && whole_rate != source_rate) {
    raw = nullptr;
    status = swr_alloc_set_opts2(&raw, &out_layout, AV_SAMPLE_FMT_FLT, whole_rate, &out_layout, AV_SAMPLE_FMT_FLT,
                                 source_rate, 0, nullptr);
    to_rate.reset(raw);
    if (status >= 0) status = swr_init(to_rate.get());
  }
  // Released before the status check, so that success and failure both pass here; the converters
  // keep their own copies.
  av_channel_layout_uninit(&in_layout);
  av_channel_layout_uninit(&out_layout);
  if (status < 0) return unexpected(AudioError{AudioError::NotReadable{}});

  std::vector<Piece> pieces =
      own ? portable::movie_timeline(own->movie, *own->track, source_rate) : std::vector<Piece>{{true, 0, unbounded}};
  std::int64_t range_start = 0, range_end = unbounded, output_start = 0;
  if (request.range) {
    // The start is raised to 0 and the end to at least the start, so a reversed range plays
    // nothing.
    range_start = std::max<std::int64_t>(frames_of_time(request.range->start, source_rate), 0);
    range_end = std::max(frames_of_time(request.range->end(), source_rate), range_start);
    // The same start in output frames, so chunk times stay on the file's timeline: 0.5 s is frame
    // 22,050 at 44,100 Hz but 24,000 at 48,000 Hz.
    output_start = frames_of_time(request.range->start, whole_rate);
  }
  return std::unique_ptr<AudioStream>(std::make_unique<ReaderStream>(
      std::move(format), std::move(codec), index, std::move(pieces), own.has_value(), std::move(to_float),
      std::move(to_rate), channels, source_rate, whole_rate, range_start, range_end, output_start));
}

}  // namespace corvelin::av::audio::platform
