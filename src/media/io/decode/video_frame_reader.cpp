/*
 * Opens a file's first video track for in-order decoding and works out the facts a matching movie
 * needs. VideoFrameReader::open takes size, rate, colours and time range through libavformat, and
 * the transform, alpha and sample times from the movie's own tables where these can be read. The
 * opened file then passes to the AvReader that decodes the frames. next and cancel share one mutex
 * and a cancelled flag, so a cancel falls between two frames and later calls to next give nothing.
 */
#include "media/io/decode/video_frame_reader.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
}

#include "core/files/project_folder.h"
#include "core/text/path_parts.h"
#include "media/io/decode/av_reader.h"
#include "media/io/libav/format_context.h"
#include "media/io/libav/time_base.h"
#include "media/io/probe/file_facts.h"
#include "media/io/probe/probe.h"

namespace corvelin::video_io {
namespace {

std::string file_name(const std::filesystem::path& path) {
  return last_path_component(project_folder::path_string(path));
}

// Skips attached pictures, which libavformat also lists as video streams though they are cover
// art.
const AVStream* first_video(const AVFormatContext& context) {
  for (unsigned i = 0; i < context.nb_streams; ++i) {
    const AVStream* stream = context.streams[i];
    if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
      return stream;
  }
  return nullptr;
}

// Ranges that don't meet give an empty range at the later start: on a 12-frame track, one frame
// asked from frame 20 gives 20 to 20.
TimeRange intersection(TimeRange a, TimeRange b) {
  const Time start = std::max(a.start, b.start);
  const Time end = std::max(start, std::min(a.end(), b.end()));
  return {start, end - start};
}

// The first video track's facts as the movie's own tables give them; none when the file reads otherwise.
std::optional<av::platform::VideoTrackFacts> first_video_facts(const std::filesystem::path& path) {
  auto facts = av::platform::read_asset(path);
  if (!facts || facts->video.empty()) return std::nullopt;
  return std::move(facts->video.front());
}

// The sample table's times are the media's own; a movie whose edit starts its track later (as B-frame
// encoders write) has them shifted by that much, so they are counted from the first one.
std::uint64_t frame_count(const std::optional<av::platform::VideoTrackFacts>& video, TimeRange track, TimeRange range,
                          float nominal_rate) {
  if (video && video->natural_time_scale > 0 && video->presentation_times && !video->presentation_times->empty()) {
    const std::vector<std::int64_t>& times = *video->presentation_times;
    const std::int64_t scale = video->natural_time_scale;
    // If the table starts at 0 but the track at 1024 ticks, shift is -1024, and a range from the
    // track's start maps back to 0.
    const std::int64_t shift =
        times.front() - av_rescale_rnd(track.start.flicks, scale, Time::per_second, AV_ROUND_DOWN);
    // Rounding the start down and the end up widens the range to whole ticks. At 15360 ticks a
    // second and 512 a frame, with no shift, a range from frame 3 up to frame 6 becomes 1536 to
    // 3072 and counts three.
    const std::int64_t first = av_rescale_rnd(range.start.flicks, scale, Time::per_second, AV_ROUND_DOWN) + shift;
    const std::int64_t last = av_rescale_rnd(range.end().flicks, scale, Time::per_second, AV_ROUND_UP) + shift;
    return static_cast<std::uint64_t>(
        std::count_if(times.begin(), times.end(), [&](std::int64_t t) { return first <= t && t < last; }));
  }
  // Without a usable table the count is duration times rate, with a rate of at least 1: 2.5 s at
  // 30 gives 75, and at an unknown rate of 0 gives 2.
  const double frames = range.duration.seconds() * std::max(static_cast<double>(nominal_rate), 1.0);
  return frames > 0 ? static_cast<std::uint64_t>(frames) : 0;
}

}  // namespace

VideoFrameReader::VideoFrameReader(VideoTrackShape shape, std::unique_ptr<av::platform::AvReader> reader)
    : shape_(std::move(shape)), reader_(std::move(reader)) {}

// Defined here, where AvReader is a complete type; the header just declares it, and unique_ptr
// needs the full type to delete it.
VideoFrameReader::~VideoFrameReader() = default;

Result<std::unique_ptr<VideoFrameReader>, MediaError> VideoFrameReader::open(const std::filesystem::path& path,
                                                                             std::optional<TimeRange> range,
                                                                             bool alpha) {
  const std::string name = file_name(path);
  auto opened = av::libav::open_input(path);
  if (!opened) return unexpected(MediaError::unreadable(name, opened.error()));
  const AVFormatContext& context = **opened;
  const AVStream* stream = first_video(context);
  if (stream == nullptr) return unexpected(MediaError::not_applicable(fmt::format("{} has no video", name)));

  const AVCodecParameters& codec = *stream->codecpar;
  VideoTrackShape shape;
  shape.width = codec.width;
  shape.height = codec.height;
  // An average rate left at zero gives way to r_frame_rate; if that is unset too, the rate stays
  // 0.
  const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
  shape.frame_rate = rate.den > 0 && rate.num > 0 ? static_cast<float>(av_q2d(rate)) : 0.0F;
  // A time base of 1/15360 gives 15360, while one such as 1001/30000 has no whole tick rate and
  // gives 0.
  shape.time_scale = stream->time_base.num == 1 ? stream->time_base.den : 0;
  shape.color_tags = {av::ColourTagNames::from_codes(codec.color_primaries, codec.color_trc, codec.color_space),
                      codec.color_range == AVCOL_RANGE_JPEG};
  // Read once: the own tables give the frame count, the transform and whether the pictures carry alpha.
  const std::optional<av::platform::VideoTrackFacts> video = first_video_facts(path);
  if (video) shape.transform = video->transform;
  shape.has_alpha =
      alpha && video && !video->descriptions.empty() && av::platform::decodes_with_alpha(video->descriptions.front());
  shape.pixel_format = shape.has_alpha               ? PixelLayout::bgra
                       : shape.color_tags.full_range ? PixelLayout::full_range_420
                                                     : PixelLayout::video_range_420;

  const TimeRange track = av::libav::stream_time_range(context, *stream);
  const TimeRange read = range ? intersection(*range, track) : track;
  shape.end = read.end();
  shape.frame_count = frame_count(video, track, read, shape.frame_rate);

  // The decoder gets the range as asked; only the facts above keep to the track. It reads through the file as
  // opened for those facts.
  const TimeRange asked = range.value_or(track);
  // `stream` points into the context that the next statement gives away, so the index is copied
  // first.
  const int index = stream->index;
  auto reader = av::platform::AvReader::open(std::move(opened).value(), index, shape.pixel_format, asked.start,
                                             asked.duration, std::nullopt);
  if (!reader) return unexpected(MediaError::unreadable(name, "the video can't be decoded"));
  return std::unique_ptr<VideoFrameReader>(new VideoFrameReader(std::move(shape), std::move(reader)));
}

// Holds the lock through the decode, so cancel can't reach the reader halfway through a frame. The
// end of the track and a cancel look alike to the caller: a success with an empty optional.
Result<std::optional<VideoFrame>, MediaError> VideoFrameReader::next() {
  const std::lock_guard lock(mutex_);
  if (cancelled_) return std::optional<VideoFrame>();
  std::optional<av::frame_recovery::Sample> sample = reader_->next();
  if (!sample) return std::optional<VideoFrame>();
  return std::optional(VideoFrame{std::move(sample->buffer), sample->presentation});
}

void VideoFrameReader::cancel() {
  const std::lock_guard lock(mutex_);
  if (cancelled_) return;
  cancelled_ = true;
  reader_->cancel();
}

}  // namespace corvelin::video_io
