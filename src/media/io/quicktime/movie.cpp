/*
 * Builds a Movie from the `moov` box of a file or from a body in memory; both ways share
 * parse_movie(), which walks the child boxes and hands each `trak` to parse_track(). Reading a
 * file also checks the type of its first box and, when the movie declares fragment defaults,
 * merges the fragments as a last step, since that needs the finished tracks. A broken optional box
 * costs only its own data, while a missing `mvhd` means no movie. The gapless and duration queries
 * work from the stored fields at each call and keep no cache.
 */
#include "media/io/quicktime/movie.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <iterator>

#include "core/files/file_descriptor.h"
#include "core/json/utf8.h"

namespace corvelin::av::quicktime {
namespace {

// Samples taken off an AAC track's media duration when no gapless item gives the exact count.
constexpr std::uint64_t aac_priming_assumed = 2112;

bool accepted_first_type(std::uint32_t kind) {
  static constexpr std::array<std::uint32_t, 8> types{fourcc("ftyp"), fourcc("moov"), fourcc("mdat"), fourcc("wide"),
                                                      fourcc("free"), fourcc("skip"), fourcc("pnot"), fourcc("uuid")};
  return std::find(types.begin(), types.end(), kind) != types.end();
}

std::vector<Edit> parse_edits(Bytes elst) {
  std::vector<Edit> edits;
  if (elst.size() < 8) return edits;
  // Version 1 entries have 64-bit durations and media times, 8 + 8 + 4 = 20 bytes; otherwise both
  // are 32-bit and an entry takes 12.
  const bool wide = elst[0] == 1;
  const std::size_t entry_size = wide ? 20 : 12;
  const std::uint32_t count = be32(elst, 4);
  // The count comes from the file, so the reservation is limited to the entries the bytes can
  // hold.
  edits.reserve(std::min<std::size_t>(count, (elst.size() - 8) / entry_size));
  for (std::size_t i = 0, at = 8; i < count && at + entry_size <= elst.size(); ++i, at += entry_size) {
    if (wide) {
      edits.push_back({be64(elst, at), static_cast<std::int64_t>(be64(elst, at + 8)), fixed_16_16(elst, at + 16)});
    } else {
      // The 32-bit media time must be made signed before it is widened: 0xFFFFFFFF has to become
      // -1, the empty edit, and not 4294967295.
      edits.push_back({be32(elst, at), static_cast<std::int32_t>(be32(elst, at + 4)), fixed_16_16(elst, at + 8)});
    }
  }
  return edits;
}

// A track needs a readable `tkhd` and an `mdia` with a readable `mdhd`; without them it is
// dropped. Handler, edits, descriptions and samples are optional and keep their defaults when
// absent.
std::optional<Track> parse_track(Bytes trak_body, std::optional<std::uint64_t> file_length) {
  const auto children = atoms(trak_body);
  const Atom* tkhd = first_atom(children, "tkhd");
  if (!tkhd || tkhd->body.empty()) return std::nullopt;
  Track track;
  const Bytes head = tkhd->body;
  const bool wide_head = head[0] == 1;
  // The last field read is the height, which ends at byte 84. Version 1 widens two times and the
  // duration from 4 to 8 bytes each, which moves the later fields by 12 and makes it 96.
  if (head.size() < (wide_head ? 96u : 84u)) return std::nullopt;
  const std::size_t shift = wide_head ? 12 : 0;
  track.track_id = be32(head, wide_head ? 20 : 12);
  const std::size_t matrix = 40 + shift;
  // The stored matrix has three rows of three values. The last one of each row, at offsets 8, 20
  // and 32 from its start, is passed over, which leaves the six affine values.
  track.transform = {fixed_16_16(head, matrix),      fixed_16_16(head, matrix + 4),  fixed_16_16(head, matrix + 12),
                     fixed_16_16(head, matrix + 16), fixed_16_16(head, matrix + 24), fixed_16_16(head, matrix + 28)};
  track.width = fixed_16_16(head, 76 + shift);
  track.height = fixed_16_16(head, 80 + shift);
  // Byte 3 is the low byte of the flags, and its lowest bit marks the track as enabled.
  track.enabled = (head[3] & 1) != 0;

  const Atom* mdia = first_atom(children, "mdia");
  if (!mdia) return std::nullopt;
  const auto media = atoms(mdia->body);
  const Atom* mdhd = first_atom(media, "mdhd");
  if (!mdhd || mdhd->body.empty()) return std::nullopt;
  const Bytes media_head = mdhd->body;
  if (media_head[0] == 1) {
    if (media_head.size() < 32) return std::nullopt;
    track.media_timescale = be32(media_head, 20);
    track.media_duration = be64(media_head, 24);
  } else {
    if (media_head.size() < 20) return std::nullopt;
    track.media_timescale = be32(media_head, 12);
    track.media_duration = be32(media_head, 16);
  }
  if (const Atom* hdlr = first_atom(media, "hdlr"); hdlr && hdlr->body.size() >= 12)
    track.handler = be32(hdlr->body, 8);

  if (const Atom* edts = first_atom(children, "edts")) {
    const auto edit_boxes = atoms(edts->body);
    if (const Atom* elst = first_atom(edit_boxes, "elst")) track.edits = parse_edits(elst->body);
  }

  if (const Atom* minf = first_atom(media, "minf")) {
    const auto information = atoms(minf->body);
    if (const Atom* stbl = first_atom(information, "stbl")) {
      const auto tables = atoms(stbl->body);
      if (const Atom* stsd = first_atom(tables, "stsd")) track.descriptions = parse_descriptions(stsd->body);
      if (auto samples = parse_samples(tables, file_length)) track.samples = std::move(*samples);
    }
  }
  return track;
}

// Converts to flicks, rounded to the nearest, with halves going up: a scaled value of 10 over a
// timescale of 4 gives (10 + 2) / 4 = 3. The product can exceed 64 bits, hence the 128-bit
// arithmetic, and a result beyond int64 is held at its maximum. A timescale of 0 gives 0 instead
// of a division by zero.
std::int64_t flicks_of(std::uint64_t value, std::uint32_t timescale) {
  if (timescale == 0) return 0;
  const unsigned __int128 scaled = static_cast<unsigned __int128>(value) * Time::per_second;
  const unsigned __int128 rounded = (scaled + timescale / 2) / timescale;
  return rounded > static_cast<unsigned __int128>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(rounded);
}

// Only the first sample description decides, even when the track has several.
bool is_aac(const Track& track) {
  return !track.descriptions.empty() && track.descriptions.front().format == fourcc("mp4a");
}

}  // namespace

std::string debug_text(const ReadError& error) {
  switch (error.kind) {
    case ReadError::Kind::NotQuickTime: return "NotQuickTime";
    case ReadError::Kind::NoMovie: return "NoMovie";
    case ReadError::Kind::Io: break;
  }
  return "Io(" + std::string(std::strerror(error.system_error)) + ")";
}

namespace {

std::optional<Movie> parse_movie(Bytes moov_body, std::optional<std::uint64_t> file_length) {
  const auto children = atoms(moov_body);
  const Atom* mvhd = first_atom(children, "mvhd");
  if (!mvhd || mvhd->body.empty()) return std::nullopt;
  Movie movie;
  const Bytes head = mvhd->body;
  if (head[0] == 1) {
    if (head.size() < 32) return std::nullopt;
    movie.creation_time = be64(head, 4);
    movie.timescale = be32(head, 20);
    movie.duration = be64(head, 24);
  } else {
    if (head.size() < 20) return std::nullopt;
    movie.creation_time = be32(head, 4);
    movie.timescale = be32(head, 12);
    movie.duration = be32(head, 16);
  }
  // An unreadable `trak` is left out and the others close up, so an index into `tracks` need not
  // be the position in the file; `track_id` identifies a track.
  for (const Atom& child : children) {
    if (!child.is("trak")) continue;
    if (auto track = parse_track(child.body, file_length)) movie.tracks.push_back(std::move(*track));
  }
  if (const Atom* meta = first_atom(children, "meta"))
    movie.metadata = parse_meta(meta->body, KeySpace::QuickTimeMetadata);
  if (const Atom* udta = first_atom(children, "udta")) {
    for (const Atom& child : atoms(udta->body)) {
      if (child.is("meta")) {
        auto items = parse_meta(child.body, KeySpace::ITunes);
        movie.metadata.insert(movie.metadata.end(), std::make_move_iterator(items.begin()),
                              std::make_move_iterator(items.end()));
      } else if ((child.kind >> 24) == 0xA9 && child.body.size() >= 2) {
        // Classic text atoms hold a 16-bit length, two bytes that are skipped, and the text.
        const std::size_t length = be16(child.body, 0);
        // The first test keeps the subtraction from wrapping, and the second leaves room for the
        // 4-byte header. A 10-byte body with length 5 passes, as 10 - 5 = 5; a 5-byte body with
        // length 9 fails.
        if (length > child.body.size() || child.body.size() - length < 4) continue;
        std::uint8_t type[4];
        for (int i = 0; i < 4; ++i) type[i] = static_cast<std::uint8_t>(child.kind >> (24 - 8 * i));
        const Bytes text = child.body.subspan(4, length);
        movie.metadata.push_back({latin1(type),
                                  {utf8::lossy({reinterpret_cast<const char*>(text.data()), text.size()})},
                                  KeySpace::UserData});
      }
    }
  }
  if (const Atom* mvex = first_atom(children, "mvex")) {
    for (const Atom& trex : atoms(mvex->body)) {
      // Four bytes of version and flags and five 32-bit fields make 24.
      if (!trex.is("trex") || trex.body.size() < 24) continue;
      const Bytes b = trex.body;
      movie.extends.push_back({be32(b, 4), be32(b, 8), be32(b, 12), be32(b, 16), be32(b, 20)});
    }
  }
  return movie;
}

}  // namespace

std::optional<Movie> Movie::parse(Bytes moov_body) { return parse_movie(moov_body, std::nullopt); }

Result<Movie, ReadError> Movie::read(const std::filesystem::path& path) {
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  // errno is taken straight after the failed open, before another call can change it.
  if (file.get() < 0) return unexpected(ReadError{ReadError::Kind::Io, errno});
  std::array<std::uint8_t, 8> head{};
  const auto got = read_at(file.get(), head, 0);
  // Anything but a full eight bytes, such as a file that is too short, counts as NotQuickTime, the
  // default kind of ReadError. Bytes 4 to 7 hold the first box's type.
  if (got != head.size() || !accepted_first_type(be32(head, 4))) return unexpected(ReadError{});
  const auto moov = top_level_box("moov", file.get());
  if (!moov) return unexpected(ReadError{ReadError::Kind::NoMovie, 0});
  // A length that cannot be found is no error: the samples are then parsed without a file length,
  // and fragments are not merged.
  const off_t length = ::lseek(file.get(), 0, SEEK_END);
  auto movie = parse_movie(*moov, length < 0 ? std::nullopt : std::optional<std::uint64_t>(length));
  if (!movie) return unexpected(ReadError{ReadError::Kind::NoMovie, 0});
  // Fragments are looked for only when `trex` defaults were read, so a plain movie does not pay
  // for the scan.
  if (!movie->extends.empty() && length >= 0) movie->settle_fragments(file.get(), static_cast<std::uint64_t>(length));
  return std::move(*movie);
}

// Splits the text at white space into signed hexadecimal numbers and returns the second to the
// fourth. The first is parsed but not used, and further ones are allowed. Still, one malformed
// field anywhere, even past the fourth, makes the whole item unreadable. Only the first matching
// item is tried.
std::optional<Gapless> Movie::gapless() const {
  const auto item = std::find_if(metadata.begin(), metadata.end(), [](const MetadataItem& m) {
    return m.key_space == KeySpace::ITunes && m.key == "iTunSMPB";
  });
  if (item == metadata.end()) return std::nullopt;
  const auto text = item->value.string_value();
  if (!text) return std::nullopt;
  std::vector<std::int64_t> fields;
  std::size_t at = 0;
  const std::string_view all(*text);
  while (at < all.size()) {
    const std::size_t start = all.find_first_not_of(" \t\n\r\f\v", at);
    if (start == std::string_view::npos) break;
    // The search gives npos for a field that runs to the end of the text, and the minimum turns
    // that into the text's size.
    const std::size_t end = std::min(all.find_first_of(" \t\n\r\f\v", start), all.size());
    std::string_view field = all.substr(start, end - start);
    at = end;
    bool negative = false;
    if (field.front() == '+' || field.front() == '-') {
      negative = field.front() == '-';
      field.remove_prefix(1);
    }
    if (field.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : field) {
      const int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
      // The top four bits must be free before the shift, or a seventeenth significant digit would
      // push the first one out unnoticed.
      if (digit < 0 || (value >> 60) != 0) return std::nullopt;
      value = value << 4 | static_cast<std::uint64_t>(digit);
    }
    // A negative number may reach 2^63, one more than a positive one. It is negated below as
    // unsigned, where 0 - 1 wraps to all ones and converts to -1.
    const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : INT64_MAX;
    if (value > limit) return std::nullopt;
    fields.push_back(negative ? static_cast<std::int64_t>(0 - value) : static_cast<std::int64_t>(value));
  }
  if (fields.size() <= 3) return std::nullopt;
  return Gapless{fields[1], fields[2], fields[3]};
}

// A video track makes the movie's own duration count. Otherwise the first sound track decides if
// it is AAC with a timescale; other movies fall back to the movie duration, and there is none when
// the movie's timescale is 0.
std::optional<double> Movie::duration_seconds() const {
  const auto whole_movie = [&]() -> std::optional<double> {
    if (timescale == 0) return std::nullopt;
    return static_cast<double>(duration) / timescale;
  };
  const auto has = [&](std::uint32_t handler) {
    return std::any_of(tracks.begin(), tracks.end(), [&](const Track& t) { return t.handler == handler; });
  };
  if (has(fourcc("vide"))) return whole_movie();
  const auto sound =
      std::find_if(tracks.begin(), tracks.end(), [](const Track& t) { return t.handler == fourcc("soun"); });
  if (sound != tracks.end() && is_aac(*sound) && sound->media_timescale != 0) {
    if (const auto known = gapless()) return static_cast<double>(known->valid_samples) / sound->media_timescale;
    // A media duration of 50112 at 48000 leaves 48000 samples, or 1.0 second. Shorter tracks than
    // the priming give 0, as the unsigned subtraction would wrap.
    const std::uint64_t samples =
        sound->media_duration > aac_priming_assumed ? sound->media_duration - aac_priming_assumed : 0;
    return static_cast<double>(samples) / sound->media_timescale;
  }
  return whole_movie();
}

TimeRange Track::time_range_in(std::uint32_t movie_timescale, const std::optional<Gapless>& gapless) const {
  // Edits take precedence over gapless data, and empty edits add their duration too. Their sum is
  // in the movie's timescale, while both cases below use the track's own.
  if (!edits.empty()) {
    std::uint64_t sum = 0;
    for (const Edit& edit : edits) sum += edit.duration;
    return {Time{}, Time{flicks_of(sum, movie_timescale)}};
  }
  if (gapless && is_aac(*this)) {
    const std::int64_t valid = gapless->valid_samples;
    // flicks_of() takes an unsigned value, so the sign is removed here and put back on the result.
    const std::int64_t flicks = flicks_of(static_cast<std::uint64_t>(valid < 0 ? -valid : valid), media_timescale);
    return {Time{}, Time{valid < 0 ? -flicks : flicks}};
  }
  return {Time{}, Time{flicks_of(media_duration, media_timescale)}};
}

}  // namespace corvelin::av::quicktime
