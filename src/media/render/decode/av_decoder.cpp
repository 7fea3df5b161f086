/*
 * Opens media files and gives out their facts, single frames, running streams and sample times. A
 * load reads a file's facts once and keeps them until the file's stamp changes; the SourceTrack it
 * yields is what the frame, stream and timing calls take. Single frames go through the shared
 * recovery sessions, while each stream gets a detached thread of its own that decodes into a
 * bounded channel. Sample times come from the QuickTime sample table, or from the packets of other
 * containers, without decoding a picture.
 */
#include "media/render/decode/av_decoder.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "core/files/project_folder.h"
#include "core/text/path_parts.h"
#include "core/thread_name.h"
#include "media/io/decode/av_reader.h"
#include "media/io/facts/four_character_code.h"
#include "media/io/libav/format_context.h"
#include "media/io/libav/time_base.h"
#include "media/io/probe/file_facts.h"
#include "media/io/quicktime/movie.h"
#include "media/io/stills/image_cache.h"
#include "media/render/decode/frame_stream.h"

namespace corvelin::av::platform {
namespace {

constexpr Time kRecoveryTolerance{Time::per_millisecond};
// Reported for an undecodable track that has no format description to take a code from.
constexpr std::string_view kUnknownCodec = "????";

std::string file_name(const std::filesystem::path& path) {
  return last_path_component(project_folder::path_string(path));
}

// What a decode thread owns.
struct DecodeJob {
  // Set once, before the first frame is sent: an error, or none when the reader has started. If
  // the job is destroyed with it unset, the waiting side gets a future_error.
  std::promise<std::optional<MediaError>> started;
  FrameSender sender;
  AssetTrack handle;
  std::filesystem::path path;
  PixelLayout layout = PixelLayout::video_range_420;
  TimeRange window;
  // The start that was asked for. The window may begin earlier, so this is what separates the
  // frames to deliver from those only decoded on the way.
  double start_seconds = 0;
  std::optional<FrameSize> size;
  // Shared with the FrameStream that the caller holds, and checked before each sample.
  std::shared_ptr<std::atomic<bool>> stop;
};

// Runs on its own thread and owns all it uses through the job. It ends when the samples run out,
// the stop flag is set or a send reports false.
void decode(DecodeJob job) {
  name_this_thread("corvelin-decode");
  const std::unique_ptr<AvReader> reader =
      AvReader::open(job.handle, job.layout, job.window.start, job.window.duration, job.size);
  if (!reader) {
    job.started.set_value(MediaError::failed(fmt::format("the video reader didn't start on {}", file_name(job.path))));
    return;
  }
  // This has to come before any frame: the caller gets the receiver only after this answer, so a
  // full channel would have nobody to empty it.
  job.started.set_value(std::nullopt);

  // Pictures are converted only when sent: of those at or before the start only the latest is.
  std::optional<frame_recovery::Sample> held;
  const auto send = [&](const frame_recovery::Sample& sample) {
    std::optional<DecodedFrame> frame = reader->decoded_frame(sample);
    if (!frame) {
      // The error goes through the channel, since the start was already reported as good, and the
      // false result then ends the thread.
      job.sender.send(unexpected(MediaError::failed(
          fmt::format("{}: a frame came out in a layout the compositor doesn't take", file_name(job.path)))));
      return false;
    }
    return job.sender.send(std::move(*frame));
  };
  while (!job.stop->load()) {
    std::optional<frame_recovery::Sample> sample = reader->next_decoded();
    if (!sample) break;
    if (!sample->buffer) continue;
    // With a start of 1.0 and samples at 0.96, 1.0 and 1.04, the first is held and then replaced
    // by the second. The third lies past the start, so 1.0 is sent and 1.04 after it.
    if (sample->seconds <= job.start_seconds) {
      held = std::move(sample);
      continue;
    }
    // The exchange empties the held sample before it is sent, so it can't go out a second time
    // after the loop.
    if (held && !send(*std::exchange(held, std::nullopt))) return;
    if (!send(*sample)) return;
  }
  // A window whose pictures all lie at or before the start still gives its last one.
  if (held) send(*held);
  reader->cancel();
}

// A sample's presentation time and length in the file's own units.
struct Tick {
  std::int64_t presentation = 0;
  std::int64_t duration = 0;
};

// The sample showing at `time` of ticks in presentation order: the last one starting at or before it, else the
// first.
std::optional<Tick> tick_at(const std::vector<Tick>& ticks, std::int64_t time) {
  if (ticks.empty()) return std::nullopt;
  // Needs ticks sorted by presentation. With ticks at 0, 40 and 80, time 79 gives 40, time 80
  // gives 80, and a time before 0 gives the first.
  const auto after = std::upper_bound(ticks.begin(), ticks.end(), time,
                                      [](std::int64_t t, const Tick& tick) { return t < tick.presentation; });
  return after == ticks.begin() ? ticks.front() : *std::prev(after);
}

// The cap keeps a timescale above the int range from turning negative in the cast.
int clamped_scale(std::uint32_t timescale) { return static_cast<int>(std::min<std::uint32_t>(timescale, INT32_MAX)); }

// From the own reader's sample table, on the timeline frames are read on: after the leading empty edits, the
// media from the first edit that shows it.
std::optional<SampleTiming> quicktime_sample_at(const quicktime::Movie& movie, int stream_index, Time time) {
  if (stream_index < 0 || static_cast<std::size_t>(stream_index) >= movie.tracks.size()) return std::nullopt;
  const quicktime::Track& track = movie.tracks[static_cast<std::size_t>(stream_index)];
  const quicktime::SampleTable& table = track.samples;
  const int scale = clamped_scale(track.media_timescale);
  if (scale <= 0) return std::nullopt;
  // The leading empty edits delay the media by this much. It is taken off the time before the
  // search and added again to the result.
  const Time lead = presentation_range(track, movie.timescale, std::nullopt).start;
  std::int64_t media_start = 0;
  for (const quicktime::Edit& edit : track.edits) {
    // A media time of -1 marks an empty edit, which shows no media.
    if (edit.media_time == -1) continue;
    media_start = edit.media_time;
    break;
  }
  // Presentation is decode time plus composition offset, counted from the first media shown. With
  // media starting at 1024, a sample at time 0 with offset 1024 presents at 0; samples before the
  // edit come out negative.
  std::vector<Tick> ticks(table.times.size());
  for (std::size_t i = 0; i < ticks.size(); ++i)
    ticks[i] = {table.times[i] + table.composition_offsets[i] - media_start,
                static_cast<std::int64_t>(std::min<std::uint64_t>(table.durations[i], INT64_MAX))};
  // The table is in decode order, which differs from presentation order when frames are reordered,
  // and the search needs the latter.
  std::sort(ticks.begin(), ticks.end(), [](const Tick& a, const Tick& b) { return a.presentation < b.presentation; });
  // Rounding down keeps a sample from being chosen before it starts: at a scale of 600, a time
  // worth 59.94 ticks counts as 59, not 60.
  const std::int64_t target = av_rescale_rnd((time - lead).flicks, scale, Time::per_second, AV_ROUND_DOWN);
  const auto tick = tick_at(ticks, target);
  if (!tick) return std::nullopt;
  return SampleTiming{lead + libav::flicks_of(tick->presentation, 1, scale),
                      libav::flicks_of(tick->duration, 1, scale)};
}

// Other containers have no table to read: the stream's packets are.
std::optional<SampleTiming> demuxed_sample_at(const AssetTrack& handle, Time time) {
  auto opened = libav::open_input(handle.path);
  if (!opened) return std::nullopt;
  AVFormatContext* context = opened->get();
  if (handle.stream_index < 0 || static_cast<unsigned>(handle.stream_index) >= context->nb_streams) return std::nullopt;
  // Only the wanted stream's packets matter, so the demuxer may drop the others.
  for (unsigned i = 0; i < context->nb_streams; ++i)
    if (static_cast<int>(i) != handle.stream_index) context->streams[i]->discard = AVDISCARD_ALL;
  const AVRational base = context->streams[handle.stream_index]->time_base;
  std::vector<Tick> ticks;
  const libav::Packet packet = libav::make_packet();
  // Packets come in decode order, so a later one can still present earlier; that is why the stream
  // is read to its end before the search.
  while (av_read_frame(context, packet.get()) >= 0) {
    // A packet without a presentation time has no place in the order and is left out.
    if (packet->stream_index == handle.stream_index && packet->pts != AV_NOPTS_VALUE)
      ticks.push_back({packet->pts, packet->duration});
    // The one packet is reused, so its data is released before the next read.
    av_packet_unref(packet.get());
  }
  std::sort(ticks.begin(), ticks.end(), [](const Tick& a, const Tick& b) { return a.presentation < b.presentation; });
  // Flicks become stream ticks: with a time base of 1/90000, half a second is 45000.
  const auto tick = tick_at(ticks, av_rescale_rnd(time.flicks, base.den, Time::per_second * base.num, AV_ROUND_DOWN));
  if (!tick) return std::nullopt;
  return SampleTiming{libav::flicks_of(tick->presentation, base.num, base.den),
                      libav::flicks_of(tick->duration, base.num, base.den)};
}

}  // namespace

std::unique_ptr<frame_recovery::TrackReader> Recoverable::open(Time from, Time to) const {
  // The reader takes a duration, so the end is turned into a length.
  return AvReader::open(track_.handle, track_.layout, from, to - from, std::nullopt);
}

std::string Recoverable::key() const { return project_folder::path_string(track_.path); }

// Only the first video track is used. Its times and size are filled in even when it can't be
// decoded; then the video stays empty and the codec is named instead. A file without video still
// loads, with whatever audio it has.
Result<LoadedSource, MediaError> read_source(const std::filesystem::path& path) {
  auto read = read_asset(path);
  if (!read) return unexpected(MediaError::failed(std::move(read.error())));
  const AssetFacts& facts = *read;
  LoadedSource source;
  source.path = path;
  if (!facts.video.empty()) {
    const VideoTrackFacts& video = facts.video.front();
    source.video_start = video.time_range.start;
    source.video_duration = video.time_range.duration;
    source.width = video.width;
    source.height = video.height;
    source.transform = video.transform;
    const FormatFacts format = video.descriptions.empty() ? FormatFacts{} : video.descriptions.front();
    if (video.decodable) {
      source.video = SourceTrack{format,
                                 AssetTrack{path, video.stream_index},
                                 path,
                                 leading_frames::LeadingFrameCache::shared().map(path),
                                 video.time_range.start,
                                 video.time_range.duration,
                                 video.width,
                                 video.height,
                                 layout_for(format)};
    } else {
      source.undecodable_codec =
          video.descriptions.empty() ? std::string(kUnknownCodec) : media_probe::four_character_code(format.codec);
    }
  }
  if (facts.audio_range) {
    source.has_audio = true;
    source.audio_start = facts.audio_range->start;
    source.audio_duration = facts.audio_range->duration;
    source.audio_format = facts.audio_format;
  }
  return source;
}

// Moves the window back when the start lies in a stretch of leading frames, so that decoding
// begins before the stretch. For a stretch from 4 s, a start at 4.5 and a duration of 2, the
// window becomes 3 to 6.5.
TimeRange stream_window(const SourceTrack& track, Time start, Time duration) {
  TimeRange window{start, duration};
  if (!track.leading_frames) return window;
  if (const TimeRange* range = track.leading_frames->range_at(std::max(start, Time{}))) {
    // Goes back one second from the stretch but not past the track's start. The outer minimum
    // keeps a start that is already earlier from moving forward.
    window.start = std::min(start, std::max(range->start - Time{Time::per_second}, track.start));
    // The duration grows by what the start moved, so the end stays in place.
    window.duration = duration + (start - window.start);
  }
  return window;
}

// An empty reader falls back to read_source.
AvDecoder::AvDecoder(Reader reader, std::size_t load_bound)
    : reader_(reader ? std::move(reader) : Reader(&read_source)),
      loads_(load_bound),
      recovery_(frame_recovery::RecoverySettings{.max_sessions = 3, .enabled = true, .exact_first = true}) {}

AvDecoder& AvDecoder::shared() {
  // Created on first use and not deleted, so no destructor runs at exit while another thread may
  // still be using it.
  static AvDecoder* const decoder = new AvDecoder();
  return *decoder;
}

Result<LoadedSource, MediaError> AvDecoder::load(const std::filesystem::path& path) {
  std::string key = project_folder::path_string(path);
  // Taken before the file is read. If the file changes during the read, the entry carries the old
  // stamp and the next load reads it again.
  std::optional<std::string> stamp = leading_frames::existing_file_stamp(path);
  if (!stamp) return unexpected(MediaError::failed(fmt::format("Missing media file {}.", key)));
  {
    // The lock covers the lookup but not the read below, so a slow file doesn't hold up other
    // loads. Two threads may therefore read the same path at once, and the later result replaces
    // the earlier.
    const std::lock_guard lock(loads_mutex_);
    if (const Entry* found = loads_.find(key); found && found->stamp == *stamp) return found->source;
  }
  auto loaded = reader_(path);
  // Failures are not kept, so the next call tries again.
  if (!loaded) return loaded;
  const std::lock_guard lock(loads_mutex_);
  loads_.set(key, Entry{std::move(*stamp), *loaded});
  return loaded;
}

std::optional<DecodedFrame> AvDecoder::frame_within(const SourceTrack& track, Time time, Time tolerance) {
  const auto found = recovery_.frame_within(Recoverable(track), time, tolerance);
  // A result without a buffer has no picture to convert and counts as not found.
  if (!found || !found->buffer) return std::nullopt;
  return found->buffer->decoded();
}

std::optional<DecodedFrame> AvDecoder::frame(const SourceTrack& track, Time time) {
  return frame_within(track, time, Time{});
}

std::optional<DecodedFrame> AvDecoder::recovered(const SourceTrack& track, Time time) {
  return frame_within(track, time, kRecoveryTolerance);
}

// Returns once the decode thread has opened its reader, so a reader that fails to start is
// reported here and not through the stream.
Result<FrameStream, MediaError> AvDecoder::stream(const SourceTrack& track, Time start, Time duration,
                                                  StreamOptions options) {
  // A look-ahead of 0 is raised to 1, so the channel has room for a frame.
  FrameChannel channel = make_frame_channel(std::max<std::size_t>(options.look_ahead, 1));
  auto stop = std::make_shared<std::atomic<bool>>(false);
  DecodeJob job{{},
                std::move(channel.sender),
                track.handle,
                track.path,
                track.layout,
                stream_window(track, start, duration),
                start.seconds(),
                options.size,
                stop};
  // The future must be taken before the job, and the promise in it, is moved into the thread.
  std::future<std::optional<MediaError>> started = job.started.get_future();
  try {
    std::thread(decode, std::move(job)).detach();
  } catch (const std::system_error& error) {
    return unexpected(MediaError::failed(error.what()));
  }
  std::optional<MediaError> failure;
  try {
    failure = started.get();
  } catch (const std::future_error&) {
    return unexpected(MediaError::failed("the decode thread stopped"));
  }
  if (failure) return unexpected(std::move(*failure));
  return FrameStream(std::move(channel.receiver), std::move(stop));
}

std::optional<SampleTiming> AvDecoder::sample_at(const SourceTrack& track, Time time) {
  auto movie = quicktime::Movie::read(track.handle.path);
  if (movie) return quicktime_sample_at(*movie, track.handle.stream_index, time);
  // Only a file that isn't QuickTime is handed to the demuxer; one that is but can't be read gives
  // none.
  if (movie.error().kind != quicktime::ReadError::Kind::NotQuickTime) return std::nullopt;
  return demuxed_sample_at(track.handle, time);
}

std::shared_ptr<const stills::StillImage> AvDecoder::still(const std::string& path) {
  return stills::ImageCache::shared().image(path);
}

// Closes the recovery sessions and forgets the loaded facts. Streams already running keep their
// own reader, and the shared image cache is left alone.
void AvDecoder::reset() {
  recovery_.close_all();
  const std::lock_guard lock(loads_mutex_);
  loads_.clear();
}

std::size_t AvDecoder::close_idle(std::chrono::steady_clock::duration idle) { return recovery_.close_idle(idle); }

std::size_t AvDecoder::open_readers() const { return recovery_.open_readers(); }

}  // namespace corvelin::av::platform
