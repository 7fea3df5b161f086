/*
 * Turns a fragmented recording into a plain movie within the same file, by appending an index and
 * changing a few box headers. `seal` drives it: `Sealing::begin` builds and checks the new index
 * and notes the offsets, then four steps write in a fixed order. `open_tail` and `append_index`
 * put the index inside an open `mdat` at the end, `stretch_first_mdat` uses the place noted in
 * `index_at_` to bring it to the top level, and `hide_old_index` renames the old `moov` last.
 */
#include "media/io/seal/seal.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <vector>

#include <fmt/format.h>

#include "media/io/quicktime/atoms.h"
#include "media/io/quicktime/movie.h"
#include "media/io/seal/check_index.h"
#include "media/io/seal/header_size.h"
#include "media/io/seal/plain_index.h"

namespace corvelin::av::seal {
namespace {

using quicktime::fourcc;

// `offset` is where the header starts and `size` counts the header too, so their sum is where the
// next box begins.
struct TopBox {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::uint32_t type = 0;
};

std::uint64_t be(const std::uint8_t* bytes, int count) {
  std::uint64_t value = 0;
  for (int i = 0; i < count; ++i) value = value << 8 | bytes[i];
  return value;
}

// Walks from header to header without reading bodies. A header that is cut short or has an
// impossible size ends the walk, and the boxes before it are still returned; only a failed read is
// an error.
Result<std::vector<TopBox>, std::error_code> top_level_boxes(int fd, std::uint64_t length) {
  std::vector<TopBox> boxes;
  std::uint64_t at = 0;
  // The test for 8 comes first because `length - 8` would wrap around on a shorter file.
  while (length >= 8 && at <= length - 8) {
    std::uint8_t head[16];
    const std::size_t got =
        TRY(read_fully_at(fd, std::span(head, static_cast<std::size_t>(std::min<std::uint64_t>(16, length - at))), at));
    if (got < 8) break;
    std::uint64_t size = be(head, 4);
    std::uint64_t header = 8;
    if (size == 1) {
      if (got < 16) break;
      size = be(head + 8, 8);
      header = 16;
    } else if (size == 0) {
      size = length - at;
    }
    // A size below its own header can't lead to the next box, and one past the end belongs to a
    // box that was cut off.
    if (size < header || size > length - at) break;
    boxes.push_back({at, size, static_cast<std::uint32_t>(be(head + 4, 4))});
    at += size;
    if (length - at < 8) break;
  }
  return boxes;
}

}  // namespace

Sealing::Sealing(std::filesystem::path path, mux::Bytes index, std::uint64_t first_mdat_at,
                 std::uint64_t first_mdat_header, std::uint64_t old_index_at, std::uint64_t tail_at,
                 FileDescriptor file)
    : path_(std::move(path)),
      index_(std::move(index)),
      first_mdat_at_(first_mdat_at),
      first_mdat_header_(first_mdat_header),
      old_index_at_(old_index_at),
      tail_at_(tail_at),
      file_(std::move(file)) {}

Result<std::optional<Sealing>, std::string> Sealing::begin(const std::filesystem::path& path) {
  const std::string name = path.string();
  auto movie = quicktime::Movie::read(path);
  if (!movie) {
    switch (movie.error().kind) {
      case quicktime::ReadError::Kind::NotQuickTime: return unexpected(fmt::format("{} isn't a QuickTime movie", name));
      case quicktime::ReadError::Kind::NoMovie:
        return unexpected(fmt::format("{} has no index yet, so nothing in it can be read", name));
      case quicktime::ReadError::Kind::Io:
        return unexpected(fmt::format("{} couldn't be read: {}", name, std::strerror(movie.error().system_error)));
    }
  }
  // Decided before the open for writing, so a finished movie is recognised even when it is
  // read-only.
  if (movie->extends.empty()) return std::optional<Sealing>();
  // A link at the movie's name is not followed: only the file that stands there is ever rewritten.
  const int raw = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (raw < 0) return unexpected(fmt::format("{} couldn't be opened to seal it: {}", name, last_os_error().message()));
  FileDescriptor file(raw);
  const off_t end = ::lseek(raw, 0, SEEK_END);
  if (end < 0) return unexpected(last_os_error().message());
  const auto length = static_cast<std::uint64_t>(end);
  auto listed = top_level_boxes(raw, length);
  if (!listed) return unexpected(listed.error().message());
  const std::vector<TopBox>& boxes = *listed;
  if (boxes.empty() || boxes.front().type != fourcc("ftyp"))
    return unexpected(fmt::format("{} doesn't start with an ftyp", name));
  const auto old_index =
      std::find_if(boxes.begin(), boxes.end(), [](const TopBox& b) { return b.type == fourcc("moov"); });
  if (old_index == boxes.end())
    return unexpected(fmt::format("{}: the index the reader found isn't at the top level", name));
  const auto first_mdat = std::find_if(boxes.begin(), boxes.end(), [&](const TopBox& b) {
    return b.type == fourcc("mdat") && b.offset < old_index->offset;
  });
  if (first_mdat == boxes.end())
    return unexpected(fmt::format("{} has no mdat before its index, so there's nothing to stretch", name));
  // The tail starts behind the last fragment the reader accepted, or behind the old index when it
  // accepted none.
  std::uint64_t tail_at = old_index->offset + old_index->size;
  std::uint32_t found = 0;
  for (auto it = old_index + 1; it != boxes.end() && found < movie->fragments; ++it)
    if (it->type == fourcc("moof")) {
      ++found;
      tail_at = it->offset + it->size;
    }
  if (found < movie->fragments)
    return unexpected(
        fmt::format("{}: the reader kept {} fragments but the file shows {}", name, movie->fragments, found));
  auto header = read_header_size(raw, first_mdat->offset);
  if (!header) return unexpected(header.error().message());
  // An 8-byte header can't state a size past 32 bits. Growing it to 16 bytes without moving
  // samples takes the 8 bytes in front of it, and a `wide` box is there to be overwritten.
  if (length > std::numeric_limits<std::uint32_t>::max() && *header == 8) {
    const bool wide = std::any_of(boxes.begin(), boxes.end(), [&](const TopBox& b) {
      return b.type == fourcc("wide") && b.size == 8 && b.offset + 8 == first_mdat->offset;
    });
    if (!wide)
      return unexpected(
          fmt::format("{} is over 4 GiB with no wide in front of its first mdat, so that can't be stretched", name));
  }
  mux::Bytes old(static_cast<std::size_t>(old_index->size));
  auto got = read_fully_at(raw, old, old_index->offset);
  if (!got) return unexpected(got.error().message());
  if (*got < old.size()) return unexpected(std::make_error_code(std::errc::io_error).message());
  // `plain_moov` takes the payload alone. A 32-bit size of 1 means a 64-bit size follows the type,
  // which makes the header 16 bytes.
  const std::size_t old_header = be(old.data(), 4) == 1 ? 16 : 8;
  auto index = plain_moov(std::span(old).subspan(std::min(old_header, old.size())), *movie);
  if (!index) return unexpected(fmt::format("{}: {}", name, index.error()));
  // Checked while the file is still untouched, so an index that fails here costs nothing.
  if (auto checked = check_index(*index, movie->tracks); !checked)
    return unexpected(fmt::format("{}: {}", name, checked.error()));
  return std::optional(
      Sealing(path, std::move(*index), first_mdat->offset, *header, old_index->offset, tail_at, std::move(file)));
}

std::string Sealing::failed(const std::error_code& error) const {
  return fmt::format("{}: {}", path_.string(), error.message());
}

Result<void, std::string> Sealing::write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  if (auto written = write_all_at(file_.get(), bytes, offset); !written) return unexpected(failed(written.error()));
  return {};
}

Result<void, std::string> Sealing::sync() {
  while (::fsync(file_.get()) != 0)
    if (errno != EINTR) return unexpected(failed(last_os_error()));
  return {};
}

// Steps over 8-byte `wide` boxes from `tail_at_` on. Unless an `mdat` of size 0 already stands
// there, its header is written over whatever is found, such as an `mdat` with a size but no
// `moof`. Size 0 reaches to the end of the file, so the index appended next lies inside this box
// and the movie still reads as fragmented.
Result<void, std::string> Sealing::open_tail() {
  const off_t end = ::lseek(file_.get(), 0, SEEK_END);
  if (end < 0) return unexpected(failed(last_os_error()));
  const auto length = static_cast<std::uint64_t>(end);
  std::uint64_t at = tail_at_;
  for (;;) {
    std::uint8_t head[8];
    if (at > length || length - at < 8) break;
    auto got = read_fully_at(file_.get(), head, at);
    if (!got) return unexpected(failed(got.error()));
    if (*got < 8) break;
    const std::uint64_t size = be(head, 4);
    const std::uint32_t type = static_cast<std::uint32_t>(be(head + 4, 4));
    if (type == fourcc("wide") && size == 8) {
      at += 8;
      continue;
    }
    if (type == fourcc("mdat") && size == 0) return {};  // already open to the end
    break;
  }
  const mux::Bytes open_mdat = {0, 0, 0, 0, 'm', 'd', 'a', 't'};
  TRY(write_at(at, open_mdat));
  return sync();
}

Result<void, std::string> Sealing::append_index() {
  const off_t end = ::lseek(file_.get(), 0, SEEK_END);
  if (end < 0) return unexpected(failed(last_os_error()));
  index_at_ = static_cast<std::uint64_t>(end);
  TRY(write_at(index_at_, index_));
  return sync();
}

Result<void, std::string> Sealing::stretch_first_mdat() {
  // The box has to end exactly where the new index starts, which takes the old index and the
  // fragments into its payload.
  const std::uint64_t size = index_at_ - first_mdat_at_;
  mux::Bytes bytes;
  if (first_mdat_header_ == 16) {
    mux::put64(bytes, size);
    TRY(write_at(first_mdat_at_ + 8, bytes));
  } else if (size > std::numeric_limits<std::uint32_t>::max()) {
    // Size 1 announces the 64-bit size after the type. The header moves 8 bytes back, over `wide`,
    // so the size grows by 8 and the payload stays put: with the `mdat` at 28 and the index at
    // 5000000028, the box at 20 gets 5000000008.
    mux::put32(bytes, 1);
    mux::put32(bytes, fourcc("mdat"));
    mux::put64(bytes, size + 8);
    TRY(write_at(first_mdat_at_ - 8, bytes));
  } else {
    mux::put32(bytes, static_cast<std::uint32_t>(size));
    TRY(write_at(first_mdat_at_, bytes));
  }
  return sync();
}

// Changes the type and leaves the size alone. Before the stretch this is the `moov` at the top
// level, so hiding it any earlier would leave the file without a usable index.
Result<void, std::string> Sealing::hide_old_index() {
  const mux::Bytes hidden = {'h', 'o', 'o', 'v'};
  TRY(write_at(old_index_at_ + 4, hidden));
  return sync();
}

Result<SealOutcome, std::string> seal(const std::filesystem::path& path) {
  auto begun = Sealing::begin(path);
  if (!begun) return unexpected(std::move(begun.error()));
  if (!*begun) return SealOutcome(AlreadyPlain{});
  Sealing& sealing = **begun;
  Sealed counts;
  // The counts come from the index about to be written, past its 8-byte header. If it can't be
  // parsed they stay 0 and the sealing goes on.
  if (const auto movie = quicktime::Movie::parse(std::span(sealing.index()).subspan(8))) {
    counts.tracks = movie->tracks.size();
    for (const auto& track : movie->tracks) counts.samples += track.samples.times.size();
  }
  TRY(sealing.open_tail());
  TRY(sealing.append_index());
  TRY(sealing.stretch_first_mdat());
  TRY(sealing.hide_old_index());
  return SealOutcome(counts);
}

}  // namespace corvelin::av::seal
