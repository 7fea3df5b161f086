/*
 * Turns the bytes of a pointer log into sorted events or artworks. Both readers split the bytes
 * into lines, pass each through one shared check of its segment and time, and hand the object to a
 * reader of their own kind. Every stage answers a bad line with none, so the loop drops that line
 * and goes on. Sorting comes last, because the lines may stand in any order in the file.
 */
#include "media/render/pointer/pointer_log.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "core/files/project_folder.h"
#include "core/json/enum_words.h"
#include "core/json/obj.h"
#include "core/json/parse.h"
#include "media/io/stills/still_decoder.h"

namespace corvelin {
namespace {

// Absent, null and false keep the event; true (another display) and any other value skip it.
bool on_display(const Obj& line) {
  const Json* value = line.raw("offDisplay");
  if (value == nullptr || value->is_null()) return true;
  const bool* flag = value->as_bool();
  return flag != nullptr && !*flag;
}

// The line's object with its segment and its time (negative times as 0) handed to `read`; none when the line is
// not an object or lacks either, or its time is not finite.
template <class Read>
auto stamped(std::string_view line, Read read) -> decltype(read(std::declval<const Obj&>(), std::int64_t{}, 0.0)) {
  // The return type is that of `read`, an optional, so one function serves events and artworks and
  // each failure here becomes their none.
  const auto json = parse_bytes(line);
  if (!json) return std::nullopt;
  const auto object = Obj::of(*json);
  if (!object) return std::nullopt;
  const auto segment = object->req<std::int64_t>("seg");
  const auto time = object->req<double>("t");
  // Finite times matter beyond this line: a NaN would break the ordering that the sort relies on.
  if (!segment || !time || !std::isfinite(*time)) return std::nullopt;
  return read(*object, *segment, *time < 0 ? 0.0 : *time);
}

std::optional<PointerEvent> event_of(const Obj& object, std::int64_t segment, double time) {
  const Json* kind_value = object.raw("kind");
  const auto* kind_text = kind_value ? kind_value->as_string() : nullptr;
  // A kind that is absent, not text or not a known word ends up as none here, and the event is
  // skipped.
  const auto kind = kind_text ? from_word<PointerEventKind>(*kind_text) : std::nullopt;
  if (!kind) return std::nullopt;
  const auto x = number(object, "x"), y = number(object, "y");
  if (!x || !y || !on_display(object)) return std::nullopt;
  // Only finiteness is asked for, so positions outside 0 to 1 pass through unchanged.
  if (!std::isfinite(*x) || !std::isfinite(*y)) return std::nullopt;
  return PointerEvent{segment, time, *x, *y, *kind};
}

// The picture as an image from (0, 0), its premultiplied sRGB values made unpremultiplied linear light.
std::optional<image::Image> picture_of(const std::filesystem::path& path) {
  auto still = av::platform::decode_still(path);
  if (!still) return std::nullopt;
  // The decoded pixels are moved into the image, so `still` must not be read for them afterwards.
  const image::Image bitmap = image::Image::bitmap_f32(still->width, still->height, std::move(still->pixels));
  const Rect extent = bitmap.extent();
  if (image::is_empty(extent)) return std::nullopt;
  // Shifting by the negated corner puts the extent at (0, 0), which hotspots measured from the
  // picture's left and top edges depend on.
  const image::Image placed =
      extent.x == 0 && extent.y == 0 ? bitmap : bitmap.transform(image::Affine{1, 0, 0, 1, -extent.x, -extent.y});
  return placed.engine_srgb_to_linear();
}

std::optional<PointerArtwork> artwork_of(const Obj& object, std::int64_t segment, double time,
                                         const std::filesystem::path& folder) {
  const Json* file_value = object.raw("file");
  const auto* file = file_value ? file_value->as_string() : nullptr;
  if (file == nullptr) return std::nullopt;
  const auto hotspot_x = object.req<double>("hx");
  if (!hotspot_x) return std::nullopt;
  const auto hotspot_y = number(object, "hy"), width = number(object, "w"), height = number(object, "h"),
             scale = number(object, "scale");
  if (!hotspot_y || !width || !height || !scale) return std::nullopt;
  // The negated comparisons also turn away NaN. Width and height must be present and above 0
  // although the artwork doesn't keep them; its size comes from the decoded picture.
  if (!(*scale > 0) || !(*height > 0) || !(*width > 0) || file->empty()) return std::nullopt;
  const std::filesystem::path named = project_folder::path_of_text(*file);
  // Decoding comes after all the field checks, so a line with bad fields costs no file access.
  auto picture = picture_of(named.is_absolute() ? named : folder / named);
  if (!picture) return std::nullopt;
  return PointerArtwork{std::move(*picture), segment, time, *hotspot_x, *hotspot_y, *scale};
}

template <class T>
void sort_by_segment_and_time(std::vector<T>& items) {
  // A stable sort keeps file order for equal segment and time, so a move logged before a press at
  // the same moment stays before it.
  std::stable_sort(items.begin(), items.end(), [](const T& a, const T& b) {
    return a.segment != b.segment ? a.segment < b.segment : a.time < b.time;
  });
}

}  // namespace

// Declared in the header, which is why the line readers above can already call it.
std::optional<double> number(const Obj& object, std::string_view key) {
  const Json* value = object.raw(key);
  if (value == nullptr || !value->is_num()) return std::nullopt;
  auto read = object.req<double>(key);
  if (!read) return std::nullopt;
  return *read;
}

namespace pointer_log_reader {

// The pieces are views into `bytes`, so the caller's buffer must outlive them.
std::vector<std::string_view> lines(std::string_view bytes) {
  std::vector<std::string_view> out;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    // Without a further line feed `end` is npos: the piece is all that remains, and the next line
    // empties `bytes` to end the loop.
    std::string_view piece = bytes.substr(0, end);
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    const std::size_t start = piece.find_first_not_of(" \t\r");
    // A line of nothing but spaces, tabs and carriage returns has no start and is left out.
    if (start != std::string_view::npos) out.push_back(piece.substr(start));
  }
  return out;
}

std::vector<PointerEvent> events(std::string_view bytes) {
  std::vector<PointerEvent> out;
  for (const std::string_view line : lines(bytes)) {
    if (auto event = stamped(line, event_of)) out.push_back(*event);
  }
  sort_by_segment_and_time(out);
  return out;
}

std::vector<PointerArtwork> artworks(std::string_view bytes, const std::filesystem::path& folder) {
  std::vector<PointerArtwork> out;
  for (const std::string_view line : lines(bytes)) {
    // The lambda carries `folder` along, since `stamped` passes only the object, segment and time.
    auto artwork = stamped(line, [&](const Obj& object, std::int64_t segment, double time) {
      return artwork_of(object, segment, time, folder);
    });
    if (artwork) out.push_back(std::move(*artwork));
  }
  sort_by_segment_and_time(out);
  return out;
}

}  // namespace pointer_log_reader
}  // namespace corvelin
