/*
 * Turns a media file into a SoundFile: a timeline of pieces, a body of PCM runs or AAC packets,
 * and the facts needed to decode them. SoundFile::open looks up the path and its stamp in a
 * process-wide cache and parses on a miss. Parsing tries the QuickTime reader first and turns to
 * the WAV and CAF container reader only when the file isn't QuickTime. Both branches fill the same
 * struct, with positions counted in frames at the file's sample rate. Errors go straight back to
 * the caller and are not cached.
 */
#include "media/sound/decode/sound_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "core/files/project_folder.h"
#include "core/json/utf8.h"
#include "core/numeric/saturating.h"
#include "media/io/facts/four_character_code.h"
#include "media/io/mux/leading_frames.h"
#include "media/io/quicktime/movie.h"
#include "media/io/sound/container_key.h"
#include "media/sound/decode/frame_conversion.h"
#include "media/sound/decode/track_pcm_layout.h"

namespace corvelin::av::audio::portable {
namespace {

using quicktime::fourcc;
using Shared = std::shared_ptr<const SoundFile>;

// Taken off the front of AAC media when neither edits nor gapless facts say more and there is no
// video: of 5,824 frames, 3,712 stay.
constexpr std::int64_t kAacPriming = 2'112;
// Compared with > before an insert, so the map can reach 257 entries before it is emptied.
constexpr std::size_t kMostCachedFiles = 256;

struct Cache {
  std::mutex mutex;
  // Path text to the file's stamp and its parsed form. An entry with a differing stamp is stale,
  // and the next successful parse overwrites it.
  std::map<std::string, std::pair<std::string, Shared>> entries;
};

Cache& cache() {
  static Cache* made = new Cache;  // never destroyed: streams may outlive static destruction order
  return *made;
}

AudioError failed(std::string message) { return AudioError{AudioError::Failed{std::move(message)}}; }
AudioError undecodable(std::string message) { return AudioError{AudioError::Undecodable{std::move(message)}}; }
AudioError unreadable_format() { return undecodable("the audio track's format can't be read"); }

// Caps values above the signed maximum, which a plain cast would turn negative.
std::int64_t clamp_to_i64(std::uint64_t value) {
  return static_cast<std::int64_t>(std::min<std::uint64_t>(value, std::numeric_limits<std::int64_t>::max()));
}

// Rates reach divisions and frame counts: anything but a positive finite number is refused.
bool usable_rate(double rate) { return std::isfinite(rate) && rate > 0; }

bool has_video(const quicktime::Movie& movie) {
  return std::any_of(movie.tracks.begin(), movie.tracks.end(),
                     [](const quicktime::Track& t) { return t.handler == fourcc("vide"); });
}

// Lines up the parallel sample lists by index. The shorter of offsets and times sets the packet
// count, so neither is read past its end.
std::vector<Packet> aac_packets(const quicktime::SampleTable& table, std::uint32_t timescale, double rate) {
  const std::vector<std::uint64_t> offsets = table.sample_offsets();
  const std::size_t count = std::min(offsets.size(), table.times.size());
  std::vector<Packet> packets;
  packets.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    Packet packet;
    packet.offset = offsets[i];
    packet.start = frames_at_rate(table.times[i], timescale, rate);
    // The list of durations may be shorter still; a packet without one counts as 0 frames.
    const std::uint64_t duration = i < table.durations.size() ? table.durations[i] : 0;
    packet.frames = frames_at_rate(clamp_to_i64(duration), timescale, rate);
    // A non-zero constant size holds for the whole table; the per-sample list is read only when it
    // is 0.
    packet.size = table.constant_size != 0 ? table.constant_size : i < table.sizes.size() ? table.sizes[i] : 0;
    packets.push_back(packet);
  }
  return packets;
}

// Makes one run per chunk, as the samples of a chunk lie back to back in the file. A chunk of 10
// samples at 4 frames per packet becomes a run of 40 frames, and the product saturates instead of
// overflowing.
std::vector<Run> pcm_runs(const quicktime::SampleTable& table, std::uint32_t timescale, double rate,
                          std::int64_t frames_per_packet) {
  std::vector<Run> runs;
  for (const quicktime::Chunk& chunk : table.chunks) {
    // Without a time for its first sample a chunk has no place in the media, and the lookup below
    // would run past the list.
    if (chunk.first_sample >= table.times.size()) continue;
    runs.push_back(Run{chunk.offset, frames_at_rate(table.times[chunk.first_sample], timescale, rate),
                       saturating_mul(chunk.sample_count, frames_per_packet)});
  }
  return runs;
}

// Reads the first sound track and the first of its sample descriptions. The rate has to be settled
// before the packets, runs and timeline are built, since they are all converted to frames at that
// rate.
Result<SoundFile, AudioError> from_movie(const std::filesystem::path& path, const quicktime::Movie& movie) {
  const auto track = std::find_if(movie.tracks.begin(), movie.tracks.end(),
                                  [](const quicktime::Track& t) { return t.handler == fourcc("soun"); });
  if (track == movie.tracks.end()) return unexpected(AudioError{AudioError::NoAudio{}});
  if (track->descriptions.empty()) return unexpected(undecodable("the audio track has no format"));
  const quicktime::SampleDescription& description = track->descriptions.front();
  const auto format = description.audio_format();
  if (!format) return unexpected(unreadable_format());

  SoundFile file;
  file.path = path;
  // The media timescale stands in when the description gives no rate.
  file.sample_rate = format->rate > 0 ? format->rate : static_cast<double>(track->media_timescale);
  file.channels = std::max<std::uint32_t>(format->channels, 1);
  // More channels than any container holds would make one read of a block allocate gigabytes.
  if (!usable_rate(file.sample_rate) || file.channels > kMostChannels) return unexpected(unreadable_format());

  // AAC decoding needs the config held inside the esds box. An mp4a track without it goes on to
  // the PCM branch, where an error from track_pcm_layout becomes the result.
  const std::optional<quicktime::Bytes> esds =
      description.format == fourcc("mp4a") ? quicktime::esds_of(description.body) : std::nullopt;
  const std::optional<quicktime::Bytes> config = esds ? quicktime::audio_specific_config(*esds) : std::nullopt;
  if (config) {
    file.body.value = Body::Aac{std::vector<std::uint8_t>(config->begin(), config->end()),
                                aac_packets(track->samples, track->media_timescale, file.sample_rate)};
  } else {
    auto layout = track_pcm_layout(description, *format);
    if (!layout) return unexpected(std::move(layout).error());
    file.layout = *layout;
    // A table sample counts as one frame, except under a version 2 description that packs several
    // into each.
    const std::int64_t frames_per_packet = format->version == 2 && format->frames_per_packet > 1
                                               ? static_cast<std::int64_t>(format->frames_per_packet)
                                               : 1;
    file.body.value = Body::Pcm{pcm_runs(track->samples, track->media_timescale, file.sample_rate, frames_per_packet)};
  }
  file.timeline = movie_timeline(movie, *track, file.sample_rate);
  file.duration = movie.duration_seconds().value_or(std::nan(""));
  file.span = track->time_range_in(movie.timescale, movie.gapless());
  file.key = quicktime::audio_format_key(track->descriptions);
  return file;
}

Result<SoundFile, AudioError> from_container(const std::filesystem::path& path) {
  auto container = read_container(path);
  if (!container) return unexpected(failed(container.error().message()));
  if (std::holds_alternative<NotReadable>(*container))
    return unexpected(
        failed(fmt::format("{}: only QuickTime, MP4, WAV and CAF sound is decoded on this platform", name(path))));
  if (const auto* other = std::get_if<OtherFormat>(&*container))
    return unexpected(undecodable(fmt::format("{} holds {} in a CAF, which isn't decoded on this platform yet",
                                              name(path), media_probe::four_character_code(other->code))));
  if (std::holds_alternative<BadRate>(*container)) return unexpected(unreadable_format());
  // std::get throws on any other alternative, so each of those has to return above this line.
  const PcmFacts& facts = std::get<PcmFacts>(*container);

  SoundFile file;
  file.path = path;
  file.key = container_key(facts);
  const std::int64_t frames = clamp_to_i64(facts.frames);
  // There are no edits here, so one piece and one run of equal length cover the file, and timeline
  // frame n is frame n of the data.
  file.timeline = {Piece{true, 0, frames}};
  file.body.value = Body::Pcm{{Run{facts.data_offset, 0, frames}}};
  file.layout = facts.layout;
  file.sample_rate = facts.sample_rate;
  file.channels = std::max<std::uint32_t>(facts.channels, 1);
  file.duration = static_cast<double>(facts.frames) / facts.sample_rate;
  // The span divides by the rate without its fraction, while `duration` keeps it. A rate below 1
  // truncates to 0, so the span becomes 0 instead of a division by zero. For 2,400 frames at
  // 48,000 Hz it is a twentieth of Time::per_second.
  const double whole_rate = std::trunc(facts.sample_rate);
  const std::int64_t flicks = whole_rate < 1
                                  ? 0
                                  : round_half_away<std::int64_t>(static_cast<double>(facts.frames) *
                                                                  static_cast<double>(Time::per_second) / whole_rate);
  file.span = TimeRange{Time{0}, Time{flicks}};
  return file;
}

Result<SoundFile, AudioError> parse(const std::filesystem::path& path) {
  struct stat metadata {};
  // Checked before the readers run, so that an absent file gets this message and not a reader's
  // I/O error.
  if (::stat(path.c_str(), &metadata) != 0)
    return unexpected(failed(fmt::format("Missing media file {}.", project_folder::path_text(path))));
  auto movie = quicktime::Movie::read(path);
  if (movie) return from_movie(path, *movie);
  switch (movie.error().kind) {
    case quicktime::ReadError::Kind::NotQuickTime: return from_container(path);
    case quicktime::ReadError::Kind::NoMovie:
      return unexpected(failed(fmt::format("{} has no movie box yet (is it still being written?)", name(path))));
    case quicktime::ReadError::Kind::Io: break;
  }
  return unexpected(failed(std::generic_category().message(movie.error().system_error)));
}

}  // namespace

std::vector<Piece> movie_timeline(const quicktime::Movie& movie, const quicktime::Track& track, double rate) {
  std::vector<Piece> pieces;
  if (!track.edits.empty()) {
    pieces.reserve(track.edits.size());
    // An edit's media time counts in the track's timescale but its duration in the movie's: at a
    // movie timescale of 600 and a rate of 48,000, a duration of 30 is 2,400 frames. A media time
    // of -1 marks silence.
    for (const quicktime::Edit& edit : track.edits)
      pieces.push_back(Piece{edit.media_time != -1, frames_at_rate(edit.media_time, track.media_timescale, rate),
                             frames_at_rate(clamp_to_i64(edit.duration), movie.timescale, rate)});
    return pieces;
  }
  const std::int64_t all = frames_at_rate(clamp_to_i64(track.media_duration), track.media_timescale, rate);
  const bool aac = !track.descriptions.empty() && track.descriptions.front().format == fourcc("mp4a");
  if (aac) {
    // Gapless facts win over the assumed priming, and negative values are raised to 0. With a
    // video track and no such facts, the media plays whole from frame 0.
    if (const auto gapless = movie.gapless())
      return {
          Piece{true, std::max<std::int64_t>(gapless->priming, 0), std::max<std::int64_t>(gapless->valid_samples, 0)}};
    if (!has_video(movie)) return {Piece{true, kAacPriming, std::max<std::int64_t>(all - kAacPriming, 0)}};
  }
  return {Piece{true, 0, all}};
}

std::string name(const std::filesystem::path& path) {
  std::filesystem::path last = path.filename();
  // A trailing slash leaves no filename, so "/a/b/" takes "b" from its parent; "/" has no relative
  // part and stays empty.
  if (last.empty() && path.has_parent_path() && path.has_relative_path()) last = path.parent_path().filename();
  if (last == "." || last == "..") return {};
  return utf8::lossy(last.native());
}

Result<std::shared_ptr<const SoundFile>, AudioError> SoundFile::open(const std::filesystem::path& path) {
  std::string key = project_folder::path_string(path);
  // Taken before the parse: if the file changes meanwhile, the result is kept under the old stamp,
  // and an open that sees a new stamp parses again.
  std::string stamp = leading_frames::file_stamp(path);
  Cache& shared = cache();
  {
    // The lock covers the lookup but not the parse, so a slow file doesn't hold up other opens.
    // Two threads that miss together both parse, and the later insert stays in the cache.
    const std::lock_guard lock(shared.mutex);
    if (auto found = shared.entries.find(key); found != shared.entries.end() && found->second.first == stamp)
      return found->second.second;
  }
  auto parsed = parse(path);
  if (!parsed) return unexpected(std::move(parsed).error());
  auto file = std::make_shared<const SoundFile>(std::move(parsed).value());
  const std::lock_guard lock(shared.mutex);
  // Emptying drops only the cache's own references; a SoundFile still held by a caller lives on.
  if (shared.entries.size() > kMostCachedFiles) shared.entries.clear();
  shared.entries.insert_or_assign(std::move(key), std::pair(std::move(stamp), file));
  return Shared(file);
}

std::size_t SoundFile::cached_files() {
  Cache& shared = cache();
  const std::lock_guard lock(shared.mutex);
  return shared.entries.size();
}

}  // namespace corvelin::av::audio::portable
