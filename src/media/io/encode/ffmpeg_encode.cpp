/*
 * Encodes by piping raw pictures through an ffmpeg child process and cutting its output back into
 * samples. The first frame starts the child, since its pixel layout shapes the command line. From
 * then on the caller's thread writes pictures to the input pipe while a reader thread splits the
 * output and calls the output callback. Times don't cross the pipes: a stamp is queued for each
 * picture sent, and the oldest is taken for each picture read. That works only while the encoder
 * keeps the order, hence no B-frames.
 */
#include "media/io/encode/ffmpeg_encode.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <fmt/format.h>

#include "core/json/number_text.h"
#include "media/io/codecs/bitstream.h"
#include "media/io/ffmpeg/child_process.h"
#include "media/io/ffmpeg/child_threads.h"
#include "media/io/ffmpeg/locate.h"
#include "media/io/quicktime/atoms.h"

namespace corvelin::av::ffmpeg_encode {

namespace {

constexpr std::size_t read_block = 65536;

using quicktime::fourcc;

// Debian's x265 has no alpha layer: both alpha codecs come out as ProRes 4444 with alpha.
bool is_pro_res(VideoCodec codec) { return !(codec == VideoCodec::h264 || codec == VideoCodec::hevc); }

void diagnose(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

// Gives the name ffmpeg knows a colour code by. For a code without one the result is null, and
// colour_arguments then leaves out every colour option.
const char* primaries_name(std::uint16_t code) {
  switch (code) {
    case 1: return "bt709";
    case 5: return "bt470bg";
    case 6: return "smpte170m";
    case 9: return "bt2020";
    case 11: return "smpte431";
    case 12: return "smpte432";
    default: return nullptr;
  }
}

const char* transfer_name(std::uint16_t code) {
  switch (code) {
    case 1: return "bt709";
    case 8: return "linear";
    case 13: return "iec61966-2-1";
    case 14: return "bt2020-10";
    case 16: return "smpte2084";
    case 18: return "arib-std-b67";
    default: return nullptr;
  }
}

const char* matrix_name(std::uint16_t code) {
  switch (code) {
    case 1: return "bt709";
    case 6: return "smpte170m";
    case 9: return "bt2020nc";
    default: return nullptr;
  }
}

}  // namespace

// Describes the stream for its samples; the two alpha codecs share an entry because both are
// encoded as ProRes 4444. `record` is the decoder configuration built from the parameter sets:
// ProRes passes none and gets no such atom.
std::shared_ptr<const PortableFormat> portable_format(const StreamFacts& facts,
                                                      const std::optional<bitstream::Bytes>& record) {
  auto format = std::make_shared<PortableFormat>();
  const std::vector<std::uint8_t> field = {1, 0}, chroma = {0, 0};
  switch (facts.codec) {
    case VideoCodec::h264:
      format->name = "H.264";
      format->subtype = fourcc("avc1");
      break;
    case VideoCodec::hevc:
      format->name = "HEVC";
      format->subtype = fourcc("hvc1");
      break;
    case VideoCodec::pro_res422:
      format->name = "Apple ProRes 422";
      format->subtype = fourcc("apcn");
      break;
    case VideoCodec::pro_res422_hq:
      format->name = "Apple ProRes 422 HQ";
      format->subtype = fourcc("apch");
      break;
    case VideoCodec::hevc_with_alpha:
    case VideoCodec::pro_res4444:
      format->name = "Apple ProRes 4444";
      format->subtype = fourcc("ap4h");
      break;
  }
  if (is_pro_res(facts.codec)) {
    format->temporal_quality = 0;
    format->spatial_quality = 1023;
    format->extensions = {{fourcc("fiel"), field}};
  } else {
    format->temporal_quality = format->spatial_quality = 512;
    format->extensions = {{fourcc("fiel"), field}, {fourcc("chrm"), chroma}};
  }
  if (record) format->atoms.emplace_back(facts.codec == VideoCodec::h264 ? fourcc("avcC") : fourcc("hvcC"), *record);
  format->colour = facts.colour;
  format->width = facts.width;
  format->height = facts.height;
  format->depth = facts.bgra ? 32 : 24;
  return format;
}

// Parameter sets are collected over all calls, so a picture that brings none can still get a
// record from earlier ones; the earliest set of each type is used. A unit without picture data
// yields an empty sample, but its sets are kept.
AnnexBSamples::Sample AnnexBSamples::convert(std::span<const std::uint8_t> bytes) {
  auto unit = bitstream::access_unit(hevc_, bytes);
  for (auto& set : unit.parameter_sets) parameter_sets_.push_back(std::move(set));
  const auto first_of = [&](int type) -> const bitstream::Bytes* {
    for (const auto& set : parameter_sets_) {
      if (set.empty() || (hevc_ && set.size() < 2)) continue;
      // The type sits in different bits: an HEVC first byte of 0x40 gives (0x40 >> 1) & 63 = 32, a
      // VPS, and an H.264 first byte of 0x67 gives 0x67 & 31 = 7, an SPS.
      if ((hevc_ ? (set[0] >> 1) & 63 : set[0] & 31) == type) return &set;
    }
    return nullptr;
  };
  Sample sample{std::move(unit.sample), unit.sync, std::nullopt};
  if (sample.data.empty()) return sample;
  if (hevc_) {
    if (const auto *vps = first_of(32), *sps = first_of(33), *pps = first_of(34); vps && sps && pps)
      sample.record = bitstream::hvcc(*vps, *sps, *pps);
  } else if (const auto* sps = first_of(7), *pps = first_of(8); sps && pps) {
    sample.record = bitstream::avcc(*sps, *pps);
  }
  return sample;
}

namespace {

// Hands pictures to the callback with the oldest stamps; the first picture decides the shared format.
class Delivery {
 public:
  Delivery(const StreamFacts& facts, Stamps& stamps, const OutputCallback& output)
      : facts_(facts), stamps_(stamps), output_(output) {}

  // The oldest stamp is this picture's own because pictures leave the encoder in the order they
  // went in. For the same reason the presentation time is passed twice. With no stamp left the
  // picture is dropped.
  void deliver(std::vector<std::uint8_t> picture, bool key, const std::optional<bitstream::Bytes>& record) {
    std::pair<Time, Time> stamp;
    {
      const std::lock_guard lock(stamps_.mutex);
      if (stamps_.pending.empty()) return;
      stamp = stamps_.pending.front();
      stamps_.pending.pop_front();
    }
    if (!format_) format_ = portable_format(facts_, record);
    (*output_)(EncodedSample(SampleParts{std::move(picture), stamp.first, stamp.first, stamp.second, key}, format_));
  }

 private:
  const StreamFacts& facts_;
  Stamps& stamps_;
  const OutputCallback& output_;
  std::shared_ptr<const PortableFormat> format_;
};

// Reads up to `count` bytes, fewer only at the end or on an error.
std::size_t read_fully(int fd, std::uint8_t* into, std::size_t count) {
  std::size_t got = 0;
  while (got < count) {
    const ssize_t n = ::read(fd, into + got, count - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

// Splits the stream by the frames' own headers: four bytes of big-endian size, which counts the
// header too, then 'icpf'. A bad tag or a short read ends the reading, because without a size the
// next frame can't be found.
void read_pro_res(int fd, Delivery& delivery) {
  for (;;) {
    std::vector<std::uint8_t> frame(8);
    if (read_fully(fd, frame.data(), 8) < 8) return;
    const std::uint32_t size = static_cast<std::uint32_t>(frame[0]) << 24 | static_cast<std::uint32_t>(frame[1]) << 16 |
                               static_cast<std::uint32_t>(frame[2]) << 8 | frame[3];
    const bool tagged = frame[4] == 'i' && frame[5] == 'c' && frame[6] == 'p' && frame[7] == 'f';
    if (!tagged || size <= 7) return;
    // Grown as the bytes arrive, so a size that lies costs no more memory than the stream really holds.
    while (frame.size() < size) {
      const std::size_t had = frame.size();
      // With a size of 100,000 the buffer goes from 8 bytes to 65,544 and then to 100,000.
      frame.resize(std::min<std::size_t>(size, had + read_block));
      const std::size_t got = read_fully(fd, frame.data() + had, frame.size() - had);
      if (got < frame.size() - had) return;
    }
    delivery.deliver(std::move(frame), true, std::nullopt);
  }
}

// Where the next access-unit delimiter's start code begins at or after `from`, or npos.
std::size_t next_delimiter(const std::vector<std::uint8_t>& buffer, std::size_t from, bool hevc) {
  // Four bytes are needed: the start code 00 00 01 and the byte with the unit type, where 0x09 &
  // 31 = 9 in H.264 and (0x46 >> 1) & 63 = 35 in HEVC.
  for (std::size_t p = from; p + 4 <= buffer.size(); ++p) {
    if (buffer[p] != 0 || buffer[p + 1] != 0 || buffer[p + 2] != 1) continue;
    const int type = hevc ? (buffer[p + 3] >> 1) & 63 : buffer[p + 3] & 31;
    if (type == (hevc ? 35 : 9)) return p;
  }
  return std::string::npos;
}

// Cuts the stream at the access-unit delimiters that encoder_arguments has ffmpeg insert. A
// picture is known to be complete only when the next delimiter arrives, so each is delivered that
// much later, and the last one at the end of the stream.
void read_annex_b(int fd, const StreamFacts& facts, Delivery& delivery) {
  const bool hevc = facts.codec != VideoCodec::h264;
  std::vector<std::uint8_t> buffer;
  AnnexBSamples samples(hevc);
  const auto convert = [&](std::span<const std::uint8_t> bytes) {
    auto sample = samples.convert(bytes);
    if (!sample.data.empty()) delivery.deliver(std::move(sample.data), sample.sync, sample.record);
  };

  std::size_t first = std::string::npos;  // the first delimiter's start code
  std::size_t scanned = 0;                // where the search for the next one goes on
  for (;;) {
    const std::size_t had = buffer.size();
    buffer.resize(had + read_block);
    // A single read instead of read_fully, which would hold back finished pictures until a whole
    // block had come in. An error counts as the end.
    const std::size_t got = [&] {
      for (;;) {
        const ssize_t n = ::read(fd, buffer.data() + had, read_block);
        if (n < 0 && errno == EINTR) continue;
        return n > 0 ? static_cast<std::size_t>(n) : std::size_t{0};
      }
    }();
    buffer.resize(had + got);
    if (got == 0) break;
    for (;;) {
      if (first == std::string::npos) {
        first = next_delimiter(buffer, scanned, hevc);
        if (first == std::string::npos) {
          // A delimiter can straddle two reads, so the last three bytes are searched again: after
          // 65,536 bytes without one the search goes on at 65,533.
          scanned = buffer.size() >= 3 ? buffer.size() - 3 : 0;
          break;
        }
        scanned = first + 3;
      }
      const std::size_t second = next_delimiter(buffer, scanned, hevc);
      if (second == std::string::npos) {
        scanned = std::max(scanned, buffer.size() >= 3 ? buffer.size() - 3 : 0);
        break;
      }
      // Starts at the front of the buffer rather than at `first`, so bytes ahead of the first
      // delimiter go with the first picture.
      convert(std::span(buffer).first(second));
      buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(second));
      // The erase moved the second delimiter to the front; searching from 3 avoids finding it
      // again.
      first = 0;
      scanned = 3;
    }
  }
  if (!buffer.empty()) convert(buffer);
}

}  // namespace

// The output half of the command line. It must match what the reader expects: delimiters in raw
// Annex B for read_annex_b, bare frames without a container for read_pro_res, and no B-frames, so
// that stamps stay in order.
std::optional<std::vector<std::string>> encoder_arguments(const EncoderSettings& settings) {
  const std::int64_t group =
      settings.max_key_frame_interval ? std::max<std::int64_t>(*settings.max_key_frame_interval, 1) : 60;
  std::vector<std::string> arguments;
  // Appends, so it has to run after `arguments` is assigned, which would wipe its work.
  const auto bit_rate = [&] {
    if (settings.average_bit_rate)
      arguments.insert(arguments.end(), {"-b:v", std::to_string(*settings.average_bit_rate)});
  };
  switch (settings.codec) {
    case VideoCodec::h264:
      arguments = {"-c:v",     "libx264", "-preset", "veryfast", "-profile:v",
                   "high",     "-bf",     "0",       "-g",       std::to_string(group),
                   "-pix_fmt", "nv12"};
      bit_rate();
      arguments.insert(arguments.end(), {"-bsf:v", "h264_metadata=aud=insert", "-f", "h264"});
      return arguments;
    case VideoCodec::hevc:
      arguments = {"-c:v",         "libx265",
                   "-preset",      "fast",
                   "-profile:v",   "main",
                   "-pix_fmt",     "yuv420p",
                   "-x265-params", fmt::format("bframes=0:keyint={}:repeat-headers=1:log-level=error", group)};
      bit_rate();
      arguments.insert(arguments.end(), {"-bsf:v", "hevc_metadata=aud=insert", "-f", "hevc"});
      return arguments;
    case VideoCodec::pro_res422:
    case VideoCodec::pro_res422_hq:
      return std::vector<std::string>{
          "-c:v",    "prores_ks", "-profile:v", settings.codec == VideoCodec::pro_res422 ? "2" : "3",
          "-vendor", "apl0",      "-pix_fmt",   "yuv422p10le",
          "-f",      "rawvideo"};
    case VideoCodec::hevc_with_alpha:
    case VideoCodec::pro_res4444:
      return std::vector<std::string>{"-c:v", "prores_ks", "-profile:v",   "4",  "-vendor",
                                      "apl0", "-pix_fmt",  "yuva444p10le", "-f", "rawvideo"};
  }
  return std::nullopt;
}

// All or nothing: if one of the three codes has no name, no colour option is given. The output is
// always video range.
std::vector<std::string> colour_arguments(const std::optional<ColourCodes>& colour, PixelLayout layout) {
  if (!colour) return {};
  const char* primaries = primaries_name(colour->primaries);
  const char* transfer = transfer_name(colour->transfer);
  const char* matrix = matrix_name(colour->matrix);
  if (!primaries || !transfer || !matrix) return {};
  const std::string range = "tv";
  const std::string in_range = layout == PixelLayout::full_range_420 ? "pc" : "tv";
  // BGRA gets its matrix in the conversion to YUV. A 4:2:0 picture is first labelled with its
  // range, since raw bytes carry none: for full range the chain begins
  // setparams=range=pc,scale=in_range=pc:out_range=tv.
  const std::string scale =
      layout == PixelLayout::bgra
          ? fmt::format("scale=out_color_matrix={}:out_range={},", matrix, range)
          : fmt::format("setparams=range={},scale=in_range={}:out_range={},", in_range, in_range, range);
  return {"-vf",
          fmt::format("{}setparams=colorspace={}:color_primaries={}:color_trc={}:range={}", scale, matrix, primaries,
                      transfer, range),
          "-color_primaries",
          primaries,
          "-color_trc",
          transfer,
          "-colorspace",
          matrix,
          "-color_range",
          range};
}

void read_output(int fd, const StreamFacts& facts, Stamps& stamps, const OutputCallback& output) {
  Delivery delivery(facts, stamps, output);
  if (is_pro_res(facts.codec))
    read_pro_res(fd, delivery);
  else
    read_annex_b(fd, facts, delivery);
}

Result<std::unique_ptr<FfmpegSession>, EncodeStatus> FfmpegSession::create(const EncoderSettings& settings,
                                                                           OutputCallback output) {
  return create(settings, std::move(output), ffmpeg::ffmpeg());
}

Result<std::unique_ptr<FfmpegSession>, EncodeStatus> FfmpegSession::create(
    const EncoderSettings& settings, OutputCallback output, const std::optional<std::filesystem::path>& executable) {
  if (!executable) {
    diagnose(fmt::format("corvelin: no encoder for {} here: it needs ffmpeg, which this machine hasn't got",
                         word_of(settings.codec)));
    return unexpected(kNoEncoder);
  }
  if (!encoder_arguments(settings)) {
    diagnose(fmt::format("corvelin: no encoder for {} here: video with alpha needs the Mac", word_of(settings.codec)));
    return unexpected(kNoEncoder);
  }
  return std::unique_ptr<FfmpegSession>(new FfmpegSession(settings, std::move(output), *executable));
}

FfmpegSession::FfmpegSession(const EncoderSettings& settings, OutputCallback output, std::filesystem::path executable)
    : settings_(settings),
      executable_(std::move(executable)),
      output_(std::move(output)),
      errors_(std::make_shared<ffmpeg::ErrorLog>()),
      stamps_(std::make_shared<Stamps>()) {}

FfmpegSession::~FfmpegSession() { invalidate(); }

// Runs with started_mutex_ held by encode_frame. The input descriptor is published after both
// reading threads have started, so no picture is written before somebody drains the output.
Result<void, EncodeStatus> FfmpegSession::start(const DecodedFrame& frame) {
  auto encoder = encoder_arguments(settings_);
  if (!encoder) return unexpected(kNoEncoder);
  const auto colour = ColourCodes::from_names(settings_.colour, false);
  // Only ffmpeg's input option needs this rate, 30 when unknown; the samples' times come from the
  // stamps.
  const std::string rate = shortest_double_text(settings_.expected_frame_rate.value_or(30));
  std::vector<std::string> arguments = {"-hide_banner", "-nostdin",
                                        "-loglevel",    "error",
                                        "-f",           "rawvideo",
                                        "-pix_fmt",     frame.layout == PixelLayout::bgra ? "bgra" : "nv12",
                                        "-s",           fmt::format("{}x{}", settings_.width, settings_.height),
                                        "-r",           rate,
                                        "-i",           "pipe:0"};
  for (auto& argument : colour_arguments(colour, frame.layout)) arguments.push_back(std::move(argument));
  for (auto& argument : *encoder) arguments.push_back(std::move(argument));
  arguments.emplace_back("pipe:1");

  auto spawned = ChildProcess::spawn(executable_, arguments);
  if (!spawned) {
    diagnose(fmt::format("corvelin: ffmpeg didn't start: {}", spawned.error()));
    return unexpected(kNoEncoder);
  }
  child_ = std::make_unique<ChildProcess>(std::move(*spawned));
  if (child_->output().get() < 0 || child_->error().get() < 0) return unexpected(kNoEncoder);
  // Reads stderr from the start, as a child that fills an unread pipe would block.
  error_reader_ = ffmpeg::start_error_thread(std::move(child_->error()), errors_);
  const StreamFacts facts{settings_.codec, colour, settings_.width, settings_.height,
                          frame.layout == PixelLayout::bgra};
  reader_ = ffmpeg::start_output_thread(
      std::move(child_->output()),
      [facts, stamps = stamps_, output = output_](int fd) { read_output(fd, facts, *stamps, output); });
  {
    const std::lock_guard lock(input_mutex_);
    input_ = child_->input().get();
  }
  // 255 means not started yet. The layout stays here after stop clears child_, so a stopped
  // session doesn't spawn a second child.
  started_ = static_cast<std::uint8_t>(frame.layout);
  return {};
}

Result<void, EncodeStatus> FfmpegSession::encode_frame(const DecodedFrame& frame, Time presentation, Time duration) {
  {
    const std::lock_guard lock(started_mutex_);
    if (started_ == 255 && !child_)
      if (auto started = start(frame); !started) return started;
  }
  if (frame.width != settings_.width || frame.height != settings_.height) return unexpected(kInvalidParameter);

  // One contiguous picture without row padding: BGRA rows, or NV12's luma rows and then its chroma rows. A plane
  // without padding goes to the pipe as it is; only a padded one is copied, row by row.
  const std::size_t width = frame.width, height = frame.height;
  if (!planes_complete(frame)) return unexpected(kInvalidParameter);
  const auto send = [&](const Plane& plane, std::size_t rows, std::size_t row_bytes) {
    const auto* bytes = reinterpret_cast<const char*>(plane.data.data());
    // For rows of 1920 bytes, a stride of 1920 goes out in one write, while a stride of 2048 first
    // has 128 bytes of padding cut from each row.
    if (plane.bytes_per_row == row_bytes) return static_cast<bool>(write_all(input_, {bytes, rows * row_bytes}));
    std::string packed;
    packed.reserve(rows * row_bytes);
    for (std::size_t row = 0; row < rows; ++row) packed.append(bytes + row * plane.bytes_per_row, row_bytes);
    return static_cast<bool>(write_all(input_, packed));
  };
  const auto send_picture = [&] {
    if (frame.layout == PixelLayout::bgra) return send(frame.planes[0], height, width * 4);
    return send(frame.planes[0], height, width) && send(frame.planes[1], (height + 1) / 2, 2 * ((width + 1) / 2));
  };

  {
    // Queued before the write, because the reader may deliver this picture before the write
    // returns, and without a stamp it would drop it.
    const std::lock_guard lock(stamps_->mutex);
    stamps_->pending.emplace_back(presentation, duration);
  }
  const std::lock_guard lock(input_mutex_);
  if (input_ < 0 || !send_picture()) {
    const std::lock_guard stamps_lock(stamps_->mutex);
    // The return value already reports this failure; a stamp left behind would make
    // complete_frames report it again.
    if (!stamps_->pending.empty()) stamps_->pending.pop_back();
    return unexpected(kEncoderNotAvailableNow);
  }
  return {};
}

// The order matters. Closing the input lets ffmpeg finish and close its output, which ends the
// reader. The child is waited for only after that, or a full output pipe could keep it from
// exiting. Each step checks its state, so a second call does no harm. It joins the reader thread,
// so it must not be called from an output callback running there.
void FfmpegSession::stop(bool kill) {
  const std::lock_guard lock(started_mutex_);
  {
    const std::lock_guard input_lock(input_mutex_);
    if (child_ && child_->input().get() >= 0) child_->input().close();
    input_ = -1;
  }
  if (kill && child_) child_->kill();
  if (reader_.joinable()) reader_.join();
  if (child_) (void)child_->wait();
  child_.reset();
  if (error_reader_.joinable()) error_reader_.join();
}

// Lets ffmpeg finish, then makes one failure callback, on the calling thread, for each stamp that
// no picture claimed. The input is closed by then, so the session takes no more frames.
void FfmpegSession::complete_frames() {
  stop(false);
  std::deque<std::pair<Time, Time>> left;
  {
    const std::lock_guard lock(stamps_->mutex);
    left.swap(stamps_->pending);
  }
  if (left.empty()) return;
  std::string last_lines;
  {
    const std::lock_guard lock(errors_->mutex);
    const auto& lines = errors_->lines;
    // Newest first: of the lines a, b, c, d it reports "d; c; b".
    for (std::size_t i = 0; i < 3 && i < lines.size(); ++i) {
      if (i > 0) last_lines += "; ";
      last_lines += lines[lines.size() - 1 - i];
    }
  }
  diagnose(fmt::format("corvelin: ffmpeg encoded {} pictures too few: {}", left.size(), last_lines));
  for (std::size_t i = 0; i < left.size(); ++i) (*output_)(EncoderFailed{kEncoderNotAvailableNow});
}

// Kills instead of flushing, and makes no failure callbacks for pictures still pending.
void FfmpegSession::invalidate() { stop(true); }

}  // namespace corvelin::av::ffmpeg_encode
