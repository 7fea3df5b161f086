/*
 * Keeps frame measurements on disk for each piece of the timeline, so that a scan renders only the
 * pieces without a usable record. scan cuts the ranges into pieces, key hashes the project content
 * around each one, and load looks for a record under that key. Missing pieces are rendered in one
 * call, split by frame time and saved, after which evict trims the folder. Records are written by
 * encode and compressed; one that does not decompress or decode counts as missing. A failed save
 * is ignored, but a render error ends the scan.
 */
#include "api/check/check_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <map>
#include <set>
#include <string_view>

#include "api/seams/analysis_source.h"
#include "api/session/file_copier.h"
#include "core/checks/frame_runs.h"
#include "core/compression/lzfse.h"
#include "core/files/atomic_write.h"
#include "core/files/package_modes.h"
#include "core/hash/sha256.h"
#include "core/json/containers.h"
#include "core/json/obj_out.h"
#include "core/json/writer.h"
#include "core/model/project.h"
#include "core/time/date.h"

namespace corvelin {
namespace {

// The stored part of a record without its two byte strings.
constexpr std::uint64_t kRecordFixedBytes = 52;
// Room the compressor gets beyond the encoded bytes.
constexpr std::size_t kCompressSlack = 4096;

// Low byte first on any machine: 258 becomes 2, 1, 0, 0. read_le reverses it.
void put_le32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}
void put_le64(std::vector<std::uint8_t>& out, std::uint64_t value) {
  for (int shift = 0; shift < 64; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}
void put_byte_string(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& bytes) {
  put_le32(out, static_cast<std::uint32_t>(bytes.size()));
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// Does no bounds check: callers make sure that size bytes, at most 8, are left from at. Each byte
// is widened to 64 bits before the shift, as shifts here go up to 56.
std::uint64_t read_le(std::span<const std::uint8_t> bytes, std::uint64_t at, int size) {
  std::uint64_t value = 0;
  for (int i = 0; i < size; ++i)
    value |= std::uint64_t{bytes[static_cast<std::size_t>(at) + static_cast<std::size_t>(i)]} << (8 * i);
  return value;
}

// The whole of a regular file (links followed); none for anything else or a failed read.
std::optional<std::vector<std::uint8_t>> read_cache_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<std::vector<std::uint8_t>> result;
  struct stat st {};
  // Checks the opened descriptor and not the path, so the file tested is the one that is read.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[65536];
    bool failed = false;
    for (;;) {
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got == 0) break;
      if (got < 0) {
        // An interrupted read is tried again; any other error drops the bytes gathered so far, so
        // a partial file is never returned.
        if (errno == EINTR) continue;
        failed = true;
        break;
      }
      bytes.insert(bytes.end(), buffer, buffer + got);
    }
    if (!failed) result = std::move(bytes);
  }
  ::close(fd);
  return result;
}

// How far key looks beyond a piece on both sides: the longest transition on any video track, but
// at least one second. Transitions of 0.5 s and 2 s give 2 s.
Time key_pad(const Project& project) {
  Time longest{Time::per_second};
  for (const Track& track : project.videoTracks) {
    for (const Transition& transition : track.transitions) longest = std::max(longest, transition.duration);
  }
  return longest;
}

}  // namespace

// Layout: a frame count, then for each frame its time, four doubles, the column count and two byte
// strings with their lengths in front. decode reads the fields in the same order, so both must
// change together, along with kVersion, which makes old records go unmatched.
std::vector<std::uint8_t> CheckCache::encode(const std::vector<FrameStats>& frames) {
  std::vector<std::uint8_t> out;
  put_le32(out, static_cast<std::uint32_t>(frames.size()));
  for (const FrameStats& frame : frames) {
    put_le64(out, static_cast<std::uint64_t>(frame.time.flicks));
    for (const double value : {frame.mean_luma, frame.peak_luma, frame.green_share, frame.white_share}) {
      // Stores the exact bits, so a value comes back without rounding.
      put_le64(out, std::bit_cast<std::uint64_t>(value));
    }
    put_le32(out, frame.columns);
    put_byte_string(out, frame.luma);
    put_byte_string(out, frame.scanlines);
  }
  return out;
}

// Accepts only input that the records fill exactly; on nullopt, load reports a miss and the piece
// is rendered again.
std::optional<std::vector<FrameStats>> CheckCache::decode(std::span<const std::uint8_t> bytes) {
  const std::uint64_t size = bytes.size();
  if (size < 4) return std::nullopt;
  const std::uint64_t count = read_le(bytes, 0, 4);
  if (count > size) return std::nullopt;
  if (count == 0) {
    // No frames is a valid record of exactly four bytes. It yields an empty list, which scan
    // treats as found, unlike nullopt.
    if (size != 4) return std::nullopt;
    return std::vector<FrameStats>{};
  }
  std::vector<FrameStats> frames;
  // Every record takes at least its fixed part, so a lying count reserves no more than the bytes can hold.
  frames.reserve(static_cast<std::size_t>(std::min(count, (size - 4) / kRecordFixedBytes)));
  std::uint64_t at = 4;
  const auto take_bytes = [&](std::vector<std::uint8_t>& into) {
    // at never passes size, so the subtraction cannot wrap. Comparing what is left with the length
    // also avoids a sum that could overflow.
    if (size - at < 4) return false;
    const std::uint64_t length = read_le(bytes, at, 4);
    at += 4;
    if (size - at < length) return false;
    into.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
    at += length;
    return true;
  };
  for (std::uint64_t i = 0; i < count; ++i) {
    // 8 bytes of time, 32 of doubles and 4 of columns; the other 8 of the 52 fixed bytes are the
    // two lengths, which take_bytes checks.
    if (size - at < 44) return std::nullopt;
    FrameStats frame;
    frame.time = Time{static_cast<std::int64_t>(read_le(bytes, at, 8))};
    frame.mean_luma = std::bit_cast<double>(read_le(bytes, at + 8, 8));
    frame.peak_luma = std::bit_cast<double>(read_le(bytes, at + 16, 8));
    frame.green_share = std::bit_cast<double>(read_le(bytes, at + 24, 8));
    frame.white_share = std::bit_cast<double>(read_le(bytes, at + 32, 8));
    // A stored 0 is raised to 1, so decoded frames have at least one column.
    frame.columns = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(read_le(bytes, at + 40, 4)));
    at += 44;
    if (!take_bytes(frame.luma) || !take_bytes(frame.scanlines)) return std::nullopt;
    frames.push_back(std::move(frame));
  }
  // Bytes left over after the last record make the whole input invalid.
  if (at != size) return std::nullopt;
  return frames;
}

// Hashes the piece, the scan options, the project settings and only those clips, transitions and
// media that lie near the piece. An edit further away keeps the key, and with it the stored
// record, unless it changes the padding.
std::string CheckCache::key(const TimeRange& piece, const Project& project, seams::AnalysisSource& analysis,
                            std::int64_t width, bool scanlines) const {
  const Time pad = key_pad(project);
  const Time window_start = piece.start - pad;
  // With a padding of 1 s, a piece from 10 s to 12 s takes in clips that overlap 9 s to 13 s.
  const Time window_end = piece.end() + pad;

  std::vector<Track> tracks;
  std::set<std::string, std::less<>> used;
  for (const Track& source : project.videoTracks) {
    Track track = source;
    // Only the clips and transitions are filtered. The track's other fields stay, and a track left
    // without clips is still hashed.
    track.clips.clear();
    track.transitions.clear();
    std::set<std::string_view> kept;
    for (const Clip& clip : source.clips) {
      // Both comparisons are strict, so a clip that ends exactly where the window starts is left
      // out.
      if (!(clip.start < window_end && window_start < clip.start + clip.duration)) continue;
      track.clips.push_back(clip);
      // The views point into the source track's clips, which stay put, and not into the copy,
      // whose vector may move as it grows.
      kept.insert(clip.id);
      if (const MediaContent* media = clip.content.as_media()) used.insert(media->mediaID);
    }
    for (const Transition& transition : source.transitions) {
      // One kept clip at either end is enough to keep the transition.
      if ((transition.fromClipID && kept.contains(*transition.fromClipID)) ||
          (transition.toClipID && kept.contains(*transition.toClipID))) {
        track.transitions.push_back(transition);
      }
    }
    tracks.push_back(std::move(track));
  }

  std::vector<const MediaItem*> media;
  for (const MediaItem& item : project.media) {
    if (used.contains(item.id)) media.push_back(&item);
  }
  // Sorting by id makes the key independent of the order of the project's media list.
  std::stable_sort(media.begin(), media.end(), [](const MediaItem* a, const MediaItem* b) { return a->id < b->id; });
  Array media_json;
  ObjOut ready;
  for (const MediaItem* item : media) {
    media_json.push_back(JsonCodec<MediaItem>::write(*item));
    // Readiness is not part of the project, so it is hashed separately: when a proxy, matte or
    // converted file becomes ready, the key changes and the piece is rendered anew.
    ready.put_json(item->id, Json(Array{Json(analysis.is_ready(AnalysisKind::proxy, *item)),
                                        Json(analysis.is_ready(AnalysisKind::matte, *item)),
                                        Json(analysis.is_ready(AnalysisKind::converted, *item))}));
  }

  const Json document = Json::from(ObjOut()
                                       .put("version", kVersion)
                                       .put("width", width)
                                       .put("scanlines", scanlines)
                                       .put("start", piece.start.flicks)
                                       .put("end", piece.end().flicks)
                                       .put("settings", project.settings)
                                       .put("tracks", tracks)
                                       .put_json("media", Json(std::move(media_json)))
                                       .put_json("ready", Json::from(std::move(ready))));
  return sha256_hex(to_string_escaping_slashes(document, false));
}

std::optional<std::vector<FrameStats>> CheckCache::load(const std::string& key) const {
  const std::filesystem::path path = file(key);
  const auto stored = read_cache_file(path);
  if (!stored) return std::nullopt;
  const auto bytes = lzfse::decompress(*stored);
  if (!bytes) return std::nullopt;
  auto frames = decode(*bytes);
  if (!frames) return std::nullopt;
  // Dates the record as just used. evict removes the oldest dates first, so records in recent use
  // last longer.
  file_copier::keep_date(path, Date::now());
  return frames;
}

void CheckCache::save(const std::vector<FrameStats>& frames, const std::string& key) const {
  const std::vector<std::uint8_t> encoded = encode(frames);
  const auto stream = lzfse::compress(encoded, encoded.size() + kCompressSlack);
  // Giving up here, or failing to write below, only means that the piece is rendered again next
  // time.
  if (!stream) return;
  std::error_code ignored;
  make_package_folders(folder, ignored);
  (void)write_atomically(std::string_view(reinterpret_cast<const char*>(stream->data()), stream->size()), file(key));
}

void CheckCache::evict() const {
  struct Entry {
    std::filesystem::path path;
    std::uint64_t size = 0;
    std::int64_t modified_ns = 0;
  };
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  if (error) return;
  std::vector<Entry> entries;
  std::uint64_t total = 0;
  for (const std::filesystem::directory_entry& entry : it) {
    // Links count by their own size and only the link goes: eviction never reaches outside the folder.
    struct stat st {};
    // An entry that can no longer be examined is skipped and adds nothing to the total.
    if (::lstat(entry.path().c_str(), &st) != 0) continue;
    const std::uint64_t size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    entries.push_back(Entry{entry.path(), size, std::int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec});
    total += size;
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.modified_ns < b.modified_ns; });
  for (const Entry& entry : entries) {
    // Stops as soon as the total fits. With sizes 5, 3 and 4 from oldest to newest and a budget of
    // 8, removing the 5 leaves 7 and the rest stays.
    if (total <= kBudget) break;
    std::filesystem::remove(entry.path, error);
    total -= std::min(total, entry.size);
  }
}

Result<std::vector<FrameStats>, ServiceError> CheckCache::scan(const Project& project, seams::AnalysisSource& analysis,
                                                               const std::vector<TimeRange>& ranges, std::int64_t width,
                                                               bool scanlines, const CheckRender& render) const {
  const std::vector<TimeRange> pieces = quality_check::pieces(ranges, quality_check::kScanPiece);
  std::vector<std::string> keys;
  keys.reserve(pieces.size());
  // All keys are taken before anything is rendered, so new records are saved under the same keys
  // that were looked up.
  for (const TimeRange& piece : pieces) keys.push_back(key(piece, project, analysis, width, scanlines));
  std::vector<std::optional<std::vector<FrameStats>>> found;
  found.reserve(pieces.size());
  for (const std::string& k : keys) found.push_back(load(k));

  std::vector<std::size_t> missing;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (!found[i]) missing.push_back(i);
  }
  if (!missing.empty()) {
    std::vector<TimeRange> wanted;
    for (const std::size_t i : missing) wanted.push_back(pieces[i]);
    auto rendered = render(quality_check::merge(wanted));
    // Nothing has been saved at this point, and pieces already found are not returned either.
    if (!rendered) return unexpected(std::move(rendered.error()));
    for (const std::size_t i : missing) {
      std::vector<FrameStats> frames;
      for (const FrameStats& frame : *rendered) {
        // The end is exclusive: with pieces 0 to 2 s and 2 to 4 s, a frame at 2 s goes only to the
        // second.
        if (pieces[i].start <= frame.time && frame.time < pieces[i].end()) frames.push_back(frame);
      }
      // A piece that got no frames is saved too, so the next scan finds it.
      save(frames, keys[i]);
      found[i] = std::move(frames);
    }
    // Runs only after new records were saved; a scan answered wholly from the cache does not go
    // through the folder.
    evict();
  }

  std::vector<FrameStats> all;
  for (auto& piece : found) {
    // Each entry is filled by now, either loaded or rendered, so it can be dereferenced. Joining
    // in piece order keeps loaded and rendered frames in their places.
    all.insert(all.end(), std::make_move_iterator(piece->begin()), std::make_move_iterator(piece->end()));
  }
  return all;
}

}  // namespace corvelin
