/*
 * Finds the spans of an HEVC movie in which frames are shown before the sync sample they follow in
 * decoding order. LeadingFrameMap::read fetches the `moov` body, or the flat view's index for a
 * fragmented file, and parse picks the first video track and hands its atoms to parse_video_track.
 * That function checks the tables against each other first, because its later walk indexes them
 * without testing bounds; it then takes the earliest presentation time in each sync sample's
 * stretch. LeadingFrameCache keeps results by path and file stamp under a mutex.
 */
#include "media/io/mux/leading_frames.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <iterator>
#include <limits>

#include "core/files/file_descriptor.h"
#include "core/files/project_folder.h"
#include "core/json/utf8.h"
#include "media/io/mux/flat_view.h"
#include "media/io/quicktime/atoms.h"
#include "media/io/quicktime/sample_table.h"

namespace corvelin::av::leading_frames {

namespace {

using quicktime::Atom;
using quicktime::be32;
using quicktime::Bytes;
using quicktime::first_atom;

// A timescale at offset 20 of a version 1 header and 12 of others, when the body holds it.
std::optional<std::uint32_t> header_timescale(Bytes body) {
  // Version 1 puts two 8-byte times ahead of the timescale, so it sits at 4 + 16 = 20; with 4-byte
  // times it sits at 4 + 8 = 12.
  const bool wide = !body.empty() && body[0] == 1;
  const std::size_t at = wide ? 20 : 12;
  if (body.size() < at + 4) return std::nullopt;
  return be32(body, at);
}

// Reads four bytes without a bounds check, so callers first test that `at + 4` lies inside the
// body.
std::string type_text(Bytes body, std::size_t at) {
  return std::string(reinterpret_cast<const char*>(body.data()) + at, 4);
}

// Whether a table's `count` entries of `size` bytes after its 8-byte head lie inside its body.
bool entries_fit(Bytes body, std::uint64_t count, std::uint64_t size) { return count <= (body.size() - 8) / size; }

// The number of samples the track's tables can back: the sizes `stsz` lists, or a fixed bound without a list.
std::uint64_t backed_samples(const std::vector<Atom>& stbl) {
  // A size field of 0 means that a list follows. Its count is capped by the bytes present: a table
  // claiming 1,000 samples with 52 bytes of list backs 13.
  const Atom* stsz = first_atom(stbl, "stsz");
  if (stsz && stsz->body.size() >= 12 && be32(stsz->body, 4) == 0)
    return std::min<std::uint64_t>(be32(stsz->body, 8), (stsz->body.size() - 12) / 4);
  return quicktime::unbacked_sample_limit;
}

// The smallest of a range of values, in logarithmic time: sync samples listed out of order must not make
// the scan quadratic.
class RangeMinimum {
 public:
  // Leaves sit at tree_[n_, 2n_), and inner node i holds the smaller of nodes 2i and 2i + 1.
  // Filling downwards from n_ - 1 means both children are ready.
  explicit RangeMinimum(const std::vector<double>& values) : n_(values.size()), tree_(2 * values.size()) {
    std::copy(values.begin(), values.end(), tree_.begin() + static_cast<std::ptrdiff_t>(n_));
    for (std::size_t i = n_; i-- > 1;) tree_[i] = std::min(tree_[2 * i], tree_[2 * i + 1]);
  }
  // The minimum of [from, to); infinity for an empty range.
  double of(std::size_t from, std::size_t to) const {
    double best = std::numeric_limits<double>::infinity();
    // Both ends climb one level a round. An odd `from` is a right child whose parent also covers a
    // node outside the range, so it is taken alone; an odd `to` does the same for the node to its
    // left. A `from` beyond `to` skips the loop and gives infinity.
    for (from += n_, to += n_; from < to; from /= 2, to /= 2) {
      if (from & 1) best = std::min(best, tree_[from++]);
      if (to & 1) best = std::min(best, tree_[--to]);
    }
    return best;
  }

 private:
  std::size_t n_;
  std::vector<double> tree_;
};

// To get a movie time, subtract media_start, which counts in the track's own timescale, divide by
// that timescale and add delay.
struct EditShift {
  double delay = 0;  // seconds of empty edits before the media
  std::int64_t media_start = 0;
};

// None when the edit list is cut short or has more than one edit that shows media.
std::optional<EditShift> edit_shift(const std::vector<Atom>& track, std::uint32_t movie_timescale) {
  EditShift shift;
  const Atom* edts = first_atom(track, "edts");
  if (!edts) return shift;
  const auto edits = quicktime::atoms(edts->body);
  const Atom* elst = first_atom(edits, "elst");
  if (!elst || elst->body.size() < 8) return shift;
  const Bytes body = elst->body;
  const std::uint32_t count = be32(body, 4);
  const bool wide = body[0] == 1;
  // An entry is a duration, a media time and a 4-byte rate: 8 + 8 + 4 bytes in version 1,
  // otherwise 4 + 4 + 4.
  const std::size_t size = wide ? 20 : 12;
  if (!entries_fit(body, count, size)) return std::nullopt;
  bool shown = false;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t at = 8 + size * i;
    const std::uint64_t duration = wide ? read_u64(body, at) : be32(body, at);
    const std::int64_t media_time =
        wide ? static_cast<std::int64_t>(read_u64(body, at + 8)) : static_cast<std::int32_t>(be32(body, at + 4));
    // -1 marks an empty edit, whose duration counts in the movie timescale: 600 units at 600 per
    // second delay the media by 1 s. The signed 32-bit cast above is what lets 0xFFFFFFFF compare
    // equal to -1.
    if (media_time == -1) {
      shift.delay += static_cast<double>(duration) / movie_timescale;
    } else {
      if (shown) return std::nullopt;
      shown = true;
      shift.media_start = media_time;
    }
  }
  return shift;
}

// A first pass totals the samples in `stts` and `ctts` and refuses tables that disagree; a second
// builds the times. A sync sample shown later than the earliest frame of its stretch then yields a
// range.
std::optional<LeadingFrameMap> parse_video_track(const std::vector<Atom>& track, const std::vector<Atom>& media,
                                                 std::uint32_t movie_timescale) {
  const Atom* mdhd = first_atom(media, "mdhd");
  const Atom* minf = first_atom(media, "minf");
  if (!mdhd || !minf) return std::nullopt;
  const auto info = quicktime::atoms(minf->body);
  const Atom* stbl_box = first_atom(info, "stbl");
  if (!stbl_box) return std::nullopt;
  const auto timescale = header_timescale(mdhd->body);
  if (!timescale || *timescale == 0) return std::nullopt;
  const auto stbl = quicktime::atoms(stbl_box->body);
  if (stbl.empty()) return std::nullopt;

  const Atom* stsd = first_atom(stbl, "stsd");
  // Version and flags, the entry count and the first entry's size take 4 bytes each, so the format
  // code sits at 12.
  if (!stsd || stsd->body.size() < 16) return std::nullopt;
  const std::string format = type_text(stsd->body, 12);
  if (format != "hvc1" && format != "hev1") return std::nullopt;
  // A "sync" sample group marks the open-GOP pictures itself; the sync table alone doesn't tell them.
  for (const Atom& box : stbl)
    if (box.is("sgpd") && box.body.size() >= 8 && type_text(box.body, 4) == "sync") return std::nullopt;

  const Atom* stts = first_atom(stbl, "stts");
  const Atom* ctts = first_atom(stbl, "ctts");
  const Atom* stss = first_atom(stbl, "stss");
  if (!stts || !ctts || !stss) return std::nullopt;
  const std::uint64_t backed = backed_samples(stbl);

  std::uint64_t n = 0;
  if (stts->body.size() >= 8) {
    const std::uint32_t entries = be32(stts->body, 4);
    if (!entries_fit(stts->body, entries, 8)) return std::nullopt;
    for (std::uint32_t i = 0; i < entries; ++i) {
      n += be32(stts->body, 8 + 8 * std::size_t{i});
      // Testing after each entry stops a false count before it sizes `shown`, and keeps the sum
      // far from overflow.
      if (n > backed) return std::nullopt;
    }
  }
  std::uint64_t offsets = 0;
  std::uint32_t offset_entries = 0;
  if (ctts->body.size() >= 8) {
    offset_entries = be32(ctts->body, 4);
    if (!entries_fit(ctts->body, offset_entries, 8)) return std::nullopt;
    for (std::uint32_t i = 0; i < offset_entries; ++i) offsets += be32(ctts->body, 8 + 8 * std::size_t{i});
  }
  // Equal totals let the walk below read both tables without an end test: while a sample remains,
  // so does a run covering it. A body too short for its count leaves a total of 0 and ends here
  // too.
  if (offsets != n || n == 0) return std::nullopt;

  std::vector<std::int64_t> sync;
  if (stss->body.size() >= 8) {
    const std::uint32_t entries = be32(stss->body, 4);
    if (!entries_fit(stss->body, entries, 4)) return std::nullopt;
    sync.reserve(entries);
    // Sample numbers count from 1. A stored 0 becomes -1, hence the signed type, and the range
    // loop skips it.
    for (std::uint32_t i = 0; i < entries; ++i)
      sync.push_back(static_cast<std::int64_t>(be32(stss->body, 8 + 4 * std::size_t{i})) - 1);
  }
  const auto shift = edit_shift(track, movie_timescale);
  if (!shift) return std::nullopt;

  // Presentation times in seconds, decode time plus composition offset, shifted by the edit list.
  std::vector<double> shown(n);
  {
    std::uint64_t sample = 0;
    std::int64_t decode = 0;
    std::uint32_t run = 0, left = 0;
    std::int32_t offset = 0;
    for (std::uint32_t i = 0; sample < n; ++i) {
      const std::uint32_t count = be32(stts->body, 8 + 8 * std::size_t{i});
      const std::uint32_t delta = be32(stts->body, 12 + 8 * std::size_t{i});
      for (std::uint32_t k = 0; k < count; ++k, ++sample) {
        // A loop rather than a single test, to step over runs with a count of 0.
        while (left == 0) {
          left = be32(ctts->body, 8 + 8 * std::size_t{run});
          offset = static_cast<std::int32_t>(be32(ctts->body, 12 + 8 * std::size_t{run}));
          ++run;
        }
        --left;
        // At 30 units per second, a sample decoded at 10 with offset 2 shows at 12 / 30 = 0.4 s;
        // the next, decoded at 11 with offset -1, shows at 10 / 30 = 0.333 s.
        shown[sample] = (static_cast<double>(decode + offset) - static_cast<double>(shift->media_start)) / *timescale +
                        shift->delay;
        decode += delta;
      }
    }
  }

  LeadingFrameMap map;
  const RangeMinimum earliest(shown);
  for (std::size_t k = 0; k < sync.size(); ++k) {
    const std::int64_t s = sync[k];
    if (s < 0 || static_cast<std::uint64_t>(s) >= n) continue;
    std::uint64_t end = n;
    // The stretch runs to the next listed sync sample, or to the last sample. In a list out of
    // order `end` can fall before `s`; the minimum is then infinity and no range results.
    if (k + 1 < sync.size())
      end = std::min<std::uint64_t>(static_cast<std::uint64_t>(std::max<std::int64_t>(sync[k + 1], 0)), n);
    const double first = earliest.of(static_cast<std::size_t>(s), static_cast<std::size_t>(end));
    const double at = shown[static_cast<std::size_t>(s)];
    // Equality means the sync sample is itself shown first, which adds nothing. Otherwise the
    // range runs from the earliest frame to the sync sample's own time, such as 0.333 s to 0.4 s.
    if (!(at > first)) continue;
    const Time start = Time::from_seconds(first);
    // Subtracting two converted times, rather than converting the difference, makes the range end
    // exactly on the sync sample's converted time.
    map.ranges.push_back({start, Time::from_seconds(at) - start});
  }
  // range_at bisects the list, so it needs this order even when the sync table has another.
  std::stable_sort(map.ranges.begin(), map.ranges.end(),
                   [](const TimeRange& a, const TimeRange& b) { return a.start < b.start; });
  return map;
}

}  // namespace

std::optional<LeadingFrameMap> LeadingFrameMap::parse(std::span<const std::uint8_t> moov_body) {
  const auto movie = quicktime::atoms(moov_body);
  std::uint32_t movie_timescale = 600;
  if (const Atom* mvhd = first_atom(movie, "mvhd")) movie_timescale = header_timescale(mvhd->body).value_or(0);
  for (const Atom& trak : movie) {
    if (!trak.is("trak")) continue;
    const auto track = quicktime::atoms(trak.body);
    const Atom* mdia = first_atom(track, "mdia");
    if (!mdia) continue;
    const auto media = quicktime::atoms(mdia->body);
    const Atom* hdlr = first_atom(media, "hdlr");
    if (!hdlr || hdlr->body.size() < 12 || type_text(hdlr->body, 8) != "vide") continue;
    // The first video track settles the answer, even when it gets no map and a later one would.
    return parse_video_track(track, media, movie_timescale);
  }
  return std::nullopt;
}

std::optional<LeadingFrameMap> LeadingFrameMap::read(const std::filesystem::path& path) {
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return std::nullopt;
  const auto moov = quicktime::top_level_box("moov", file.get());
  if (!moov) return std::nullopt;
  const auto children = quicktime::atoms(*moov);
  // `mvex` announces fragments, whose samples the `moov` doesn't list. The flat view's index is
  // parsed in its place; when no view can be made, the `moov` is parsed as it stands.
  const bool fragmented = std::any_of(children.begin(), children.end(), [](const Atom& a) { return a.is("mvex"); });
  if (fragmented) {
    if (const auto view = mux::flat_view(path)) return parse(view->index_payload);
  }
  return parse(*moov);
}

const TimeRange* LeadingFrameMap::range_at(Time time) const {
  // The last range starting at or before `time` is the only one that can hold it.
  const auto after = std::upper_bound(ranges.begin(), ranges.end(), time,
                                      [](Time t, const TimeRange& range) { return t < range.start; });
  // At the front, all ranges start after `time`. With ranges [10, 15) and [15, 20), time 15 lands
  // in the second and time 20 in neither.
  if (after == ranges.begin()) return nullptr;
  const TimeRange& range = *std::prev(after);
  return time < range.end() ? &range : nullptr;
}

std::vector<Box> LeadingFrameMap::boxes(std::span<const std::uint8_t> bytes) {
  std::vector<Box> out;
  for (const Atom& atom : quicktime::atoms(bytes)) {
    const char kind[4] = {static_cast<char>(atom.kind >> 24), static_cast<char>(atom.kind >> 16),
                          static_cast<char>(atom.kind >> 8), static_cast<char>(atom.kind)};
    out.push_back({utf8::lossy(std::string_view(kind, 4)), atom.body});
  }
  return out;
}

std::uint64_t read_u64(std::span<const std::uint8_t> bytes, std::size_t offset) {
  // Testing `offset` first keeps the subtraction from wrapping, where `offset + 8` could overflow.
  if (offset > bytes.size() || bytes.size() - offset < 8) return 0;
  return quicktime::be64(bytes, offset);
}

std::string file_stamp(const std::filesystem::path& path) { return existing_file_stamp(path).value_or("0|0"); }

std::optional<std::string> existing_file_stamp(const std::filesystem::path& path) {
  struct stat metadata {};
  if (::stat(path.c_str(), &metadata) != 0) return std::nullopt;
  const double modified =
      static_cast<double>(metadata.st_mtim.tv_sec) + static_cast<double>(metadata.st_mtim.tv_nsec) / 1e9;
  // Fixed notation writes out all digits; the largest double has 309 of them, so they fit.
  char text[400];
  const auto written = std::to_chars(text, text + sizeof text, modified, std::chars_format::fixed);
  std::string stamp = written.ec == std::errc() ? std::string(text, written.ptr) : std::string("0");
  return stamp + "|" + std::to_string(metadata.st_size);
}

LeadingFrameCache& LeadingFrameCache::shared() {
  static LeadingFrameCache cache;
  return cache;
}

std::optional<LeadingFrameMap> LeadingFrameCache::map(const std::filesystem::path& path) {
  // Taken before the read: if the file changes meanwhile, the entry carries the old stamp and the
  // next call reads again.
  std::string stamp = file_stamp(path);
  std::string key = project_folder::path_text(path);
  {
    const std::lock_guard lock(mutex_);
    if (auto found = entries_.find(key); found != entries_.end() && found->second.first == stamp)
      return found->second.second;
  }
  // A result of none is stored like a map, so a file without one isn't read again until its stamp
  // changes.
  auto map = reader_(path);
  const std::lock_guard lock(mutex_);
  entries_.insert_or_assign(std::move(key), std::pair(std::move(stamp), map));
  return map;
}

}  // namespace corvelin::av::leading_frames
