#include "media/analysis/waveform_job.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <span>

#include <fmt/format.h>

#include "core/files/atomic_write.h"
#include "core/files/media_io.h"
#include "core/files/read_whole_file.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/numeric/saturating.h"
#include "media/analysis/io_error.h"
#include "media/jobs/job_context.h"
#include "media/sound/decode/audio_reader.h"

namespace corvelin {

namespace {

constexpr const char* kHeaderName = "waveform.json";
constexpr int kBlocksPerCheck = 64;
// Room for buckets the sound has not reached yet, beyond twice what its delivered frames fill: a leading gap,
// or a promised duration longer than the sound, up to 2^20 buckets (about three hours at 100 a second). A time
// stamp or a duration that lies further cannot make the list, and so the memory, grow without sound behind it.
constexpr std::int64_t kBucketSlack = std::int64_t{1} << 20;

// The largest magnitude among the samples; not-a-number samples are passed over. Eight running maxima side by
// side, a shape the compiler turns into vector instructions at the default optimisation level (a single running
// maximum stays scalar there, and the waveform then costs a third more than reading the sound).
float loudest(std::span<const float> samples) {
  constexpr std::size_t kLanes = 8;
  float lanes[kLanes] = {};
  const std::size_t whole = samples.size() / kLanes * kLanes;
  for (std::size_t i = 0; i < whole; i += kLanes)
    for (std::size_t k = 0; k < kLanes; ++k) {
      const float a = std::fabs(samples[i + k]);
      lanes[k] = a > lanes[k] ? a : lanes[k];
    }
  float m = 0;
  for (std::size_t i = whole; i < samples.size(); ++i) {
    const float a = std::fabs(samples[i]);
    m = a > m ? a : m;
  }
  for (const float lane : lanes) m = lane > m ? lane : m;
  return m;
}

// A name the folder itself holds: not empty, not "." or "..", without "/" (or a NUL, which the system would
// cut the name at), so a header cannot send the read to another folder.
bool plain_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

std::string little_endian(const std::vector<float>& peaks) {
  std::string bytes(peaks.size() * 4, '\0');
  for (std::size_t i = 0; i < peaks.size(); ++i) {
    const auto bits = std::bit_cast<std::uint32_t>(peaks[i]);
    for (int b = 0; b < 4; ++b)
      bytes[4 * i + static_cast<std::size_t>(b)] = static_cast<char>((bits >> (8 * b)) & 0xFF);
  }
  return bytes;
}

std::vector<float> from_little_endian(std::string_view bytes, std::size_t count) {
  std::vector<float> peaks(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t bits = 0;
    for (int b = 0; b < 4; ++b)
      bits |= std::uint32_t{static_cast<unsigned char>(bytes[4 * i + static_cast<std::size_t>(b)])} << (8 * b);
    peaks[i] = std::bit_cast<float>(bits);
  }
  return peaks;
}

}  // namespace

WaveformJobHeader WaveformJobHeader::create(std::int64_t samples_per_second, std::int64_t count,
                                            std::int64_t source_channels, double source_sample_rate) {
  WaveformJobHeader header;
  header.samplesPerSecond = samples_per_second;
  header.count = count;
  header.sourceChannels = source_channels;
  header.sourceSampleRate = source_sample_rate;
  return header;
}

Result<WaveformJobHeader, DecodeError> JsonCodec<WaveformJobHeader>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  WaveformJobHeader h;
  h.version = TRY(o.req<std::int64_t>("version"));
  h.samplesPerSecond = TRY(o.req<std::int64_t>("samplesPerSecond"));
  h.count = TRY(o.req<std::int64_t>("count"));
  h.format = TRY(o.req<std::string>("format"));
  h.file = TRY(o.req<std::string>("file"));
  h.sourceSampleRate = TRY(o.req<double>("sourceSampleRate"));
  h.sourceChannels = TRY(o.req<std::int64_t>("sourceChannels"));
  return h;
}

Json JsonCodec<WaveformJobHeader>::write(const WaveformJobHeader& h) {
  return Json::from(ObjOut()
                        .put("version", h.version)
                        .put("samplesPerSecond", h.samplesPerSecond)
                        .put("count", h.count)
                        .put("format", h.format)
                        .put("file", h.file)
                        .put("sourceSampleRate", h.sourceSampleRate)
                        .put("sourceChannels", h.sourceChannels));
}

Result<void, MediaError> WaveformJob::run(const std::filesystem::path& source, std::int64_t samples_per_second,
                                          const std::filesystem::path& folder, JobContext& context,
                                          std::optional<TimeRange> range) {
  av::audio::AudioReader reader = TRY(av::audio::AudioReader::open(source, std::nullopt, std::nullopt, range));
  const double start = range ? range->start.seconds() : 0.0;
  std::vector<float> peaks = TRY(measure(reader, samples_per_second, context, start));
  auto written =
      write(WaveformPeaks{std::move(peaks), samples_per_second}, reader.channels(), folder, reader.sample_rate());
  if (!written) return unexpected(io_error(written.error()));
  return {};
}

Result<std::vector<float>, MediaError> WaveformJob::measure(av::audio::AudioReader& reader,
                                                            std::int64_t samples_per_second, JobContext& context,
                                                            double start_offset) {
  const double rate = reader.sample_rate();
  const std::size_t channels = reader.channels();
  if (!(rate > 0) || !std::isfinite(rate))
    return unexpected(MediaError::failed("The sound can't be drawn: it has no usable sample rate."));
  // More buckets a second than frames would leave most of them empty and the list out of all proportion.
  if (samples_per_second < 1 || static_cast<double>(samples_per_second) > rate)
    return unexpected(
        MediaError::failed(fmt::format("The sound can't be drawn at {} peaks a second; 1 to {} are possible.",
                                       samples_per_second, saturating_cast<std::int64_t>(rate))));
  const double per_second = static_cast<double>(samples_per_second);

  const double promised = reader.duration() * per_second;
  const std::int64_t count = promised > 0 ? saturating_cast<std::int64_t>(std::ceil(promised)) : 0;
  std::vector<float> peaks(static_cast<std::size_t>(std::min(count, kBucketSlack)), 0.0f);

  std::uint64_t delivered = 0;  // frames, for the bound on the list
  std::int64_t next_position = 0;
  std::int64_t furthest = 0;
  std::int64_t blocks = 0;
  auto bound = [&] {
    const std::int64_t filled =
        saturating_cast<std::int64_t>(std::ceil(static_cast<double>(delivered) * per_second / rate));
    return saturating_add(saturating_mul(filled, 2), kBucketSlack);
  };

  const auto consume = [&](std::span<const float> samples, std::uint64_t frames,
                           av::audio::MediaTime time) -> Result<void, MediaError> {
    frames = std::min<std::uint64_t>(frames, samples.size() / channels);
    delivered += frames;
    // A block without a time follows on from the one before it.
    std::int64_t position = next_position;
    if (time.valid && time.timescale != 0) {
      const double t = static_cast<double>(time.value) / static_cast<double>(time.timescale);
      position = round_half_away<std::int64_t>((t - start_offset) * rate);
    }
    std::uint64_t at = 0;  // frames of the block done
    if (position < 0) {
      // Frames before the start of the range are left out.
      const std::uint64_t before = static_cast<std::uint64_t>(-(position + 1)) + 1;  // no overflow at the minimum
      at = std::min(before, frames);
      position = 0;
    }
    const std::int64_t limit = bound();
    while (at < frames) {
      const std::int64_t index = saturating_floor<std::int64_t>(per_second * static_cast<double>(position) / rate);
      if (index >= limit) break;
      const std::int64_t end =
          saturating_cast<std::int64_t>(std::ceil(rate * static_cast<double>(index + 1) / per_second));
      const std::uint64_t n =
          std::clamp<std::uint64_t>(end > position ? static_cast<std::uint64_t>(end - position) : 1, 1, frames - at);
      const float peak = std::min(loudest(samples.subspan(at * channels, n * channels)), 1.0f);
      const auto slot = static_cast<std::size_t>(index);
      if (slot >= peaks.size()) peaks.resize(slot + 1, 0.0f);
      peaks[slot] = std::max(peaks[slot], peak);
      furthest = std::max(furthest, index + 1);
      position = saturating_add(position, static_cast<std::int64_t>(n));
      at += n;
    }
    next_position = position;
    if (++blocks % kBlocksPerCheck == 0) {
      TRY(context.check_cancellation());
      context.progress(static_cast<double>(furthest) / static_cast<double>(count > 0 ? count : 1));
    }
    return {};
  };
  while (TRY(reader.next(consume))) {
  }

  // The promised count, as far as the sound's own bound reaches.
  const std::int64_t promised_length = std::min(count, bound());
  if (static_cast<std::int64_t>(peaks.size()) < promised_length)
    peaks.resize(static_cast<std::size_t>(promised_length), 0.0f);
  return peaks;
}

Result<void, std::error_code> WaveformJob::write(const WaveformPeaks& peaks, std::int64_t source_channels,
                                                 const std::filesystem::path& folder, double source_sample_rate) {
  const WaveformJobHeader header = WaveformJobHeader::create(
      peaks.samples_per_second, static_cast<std::int64_t>(peaks.peaks.size()), source_channels, source_sample_rate);
  TRY(media_io::CacheJSON<WaveformJobHeader>::write(header, folder / kHeaderName));
  return write_atomically(little_endian(peaks.peaks), folder / header.file);
}

std::optional<WaveformPeaks> WaveformJob::read(const std::filesystem::path& folder) {
  const std::optional<WaveformJobHeader> header = media_io::CacheJSON<WaveformJobHeader>::read(folder / kHeaderName);
  if (!header || header->count < 0 || !plain_name(header->file)) return std::nullopt;
  const std::filesystem::path file = folder / header->file;
  // The count is weighed against the file's size before anything is read or made, so a count of any size costs
  // nothing; a link at the name is not followed out of the folder.
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  if (error || static_cast<std::uintmax_t>(header->count) > size / 4) return std::nullopt;
  const auto wanted = static_cast<std::size_t>(header->count) * 4;
  const Result<std::string, std::error_code> bytes = read_file_up_to(file, wanted, LinkAtName::refuse);
  if (!bytes || bytes->size() < wanted) return std::nullopt;
  return WaveformPeaks{from_little_endian(*bytes, static_cast<std::size_t>(header->count)), header->samplesPerSecond};
}

}  // namespace corvelin
