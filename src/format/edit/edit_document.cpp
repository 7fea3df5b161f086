/*
 * Turns the bytes of an edit document into an EditDocument and repairs some values on the way. The
 * store reads the file up to a cap, the codec parses it, and EditDocument::from_json reads each
 * key, handing list elements to their own readers together with the id maker. Errors travel up
 * with their key path as far as the store, which replaces them with the default document. Clips
 * are only roughly repaired while reading; fitting one to its segment needs the duration and is
 * left to EditClip::clamped.
 */
#include "format/edit/edit_document.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <system_error>
#include <utility>

#include "core/files/read_whole_file.h"
#include "core/json/containers.h"
#include "core/json/number_text.h"
#include "core/json/obj.h"
#include "core/json/parse.h"
#include "format/package/package_layout.h"
#include "format/package/prompter_project.h"

namespace corvelin::format {

namespace fs = std::filesystem;

namespace {

// An optional list whose elements are read by `read_one`, errors carrying "key.[i]".
template <class T, class ReadOne>
Result<std::optional<std::vector<T>>, DecodeError> read_optional_list(const Obj& o, std::string_view key,
                                                                      ReadOne&& read_one) {
  const Json* v = o.raw(key);
  // A null list counts as missing, not as empty. For clips the difference decides between whole
  // segments and nothing kept.
  if (!v || v->is_null()) return std::optional<std::vector<T>>();
  const Array* a = v->as_array();
  if (!a) return unexpected(DecodeError::create("expected an array").at(key));
  std::vector<T> out;
  out.reserve(a->size());
  for (std::size_t i = 0; i < a->size(); ++i) {
    auto element = read_one((*a)[i]);
    // The path grows from the inside out, so the index goes on before the key: a bad start in the
    // third clip ends up as "clips.[2].start".
    if (!element) return unexpected(std::move(element).error().at(DecodeError::index_step(i)).at(key));
    out.push_back(std::move(element).value());
  }
  return std::optional<std::vector<T>>(std::move(out));
}

// The values must all be booleans; a key that is not a plain decimal integer is skipped. Keys come in
// byte order, so of "+3" and "3" the latter is the one kept.
Result<std::map<std::int64_t, bool>, DecodeError> read_segment_enabled(const Obj& o) {
  const auto by_text = TRY(o.opt<std::map<std::string, bool>>("segmentEnabled"));
  std::map<std::int64_t, bool> out;
  if (!by_text) return out;
  for (const auto& [key, enabled] : *by_text) {
    if (const auto index = parse_decimal_i64(key, true)) out[*index] = enabled;
  }
  return out;
}

// Finiteness is tested first because std::clamp would let a NaN through; an infinity also gives
// the fallback rather than the nearer limit.
double clamp_or(double value, double low, double high, double fallback) {
  return std::isfinite(value) ? std::clamp(value, low, high) : fallback;
}

}  // namespace

Result<EditClip, DecodeError> EditClip::from_json(const Json& j, const UuidMaker& make_id) {
  const Obj o = TRY(Obj::of(j));
  auto id = TRY(o.opt<Uuid>("id"));
  // The id maker runs only for a clip without an id; an id that cannot be read fails the clip
  // instead of being replaced.
  EditClip c{id ? std::move(*id) : make_id()};
  c.segment_index = TRY(o.get_or<std::int64_t>("segmentIndex", std::int64_t{0}));
  c.recording_index = TRY(o.get_or<std::int64_t>("recordingIndex", std::int64_t{0}));
  c.start = TRY(o.get_or<double>("start", 0.0));
  c.end = TRY(o.get_or<double>("end", 0.0));
  c.speed = TRY(o.get_or<double>("speed", 1.0));
  // `x < 0` leaves a negative zero alone, as the earlier editor did.
  if (!std::isfinite(c.start) || c.start < 0) c.start = 0;
  if (!std::isfinite(c.end) || c.end < 0) c.end = 0;
  // A finite speed stays as read, even -3 or 20, until clamped() limits it.
  if (!std::isfinite(c.speed)) c.speed = 1.0;
  return c;
}

std::optional<EditClip> EditClip::clamped(double duration) const {
  // Written as a negated comparison so that a NaN duration is refused too.
  if (!(duration > 0)) return std::nullopt;
  EditClip c = *this;
  // An infinite speed is caught here and becomes 1, not the upper limit 8.
  if (!std::isfinite(c.speed) || c.speed <= 1) {
    c.speed = 1;
  } else if (c.speed > 8) {
    c.speed = 8;
  }
  // A NaN passes both tests untouched and is refused by the length test below.
  const auto fit = [duration](double t) { return t <= 0 ? 0.0 : (t > duration ? duration : t); };
  c.start = fit(c.start);
  c.end = fit(c.end);
  // Swapping after the fit turns a reversed clip into a forward one: 5 to 2 becomes 2 to 5. A clip
  // wholly past the end, such as 12 to 15 in a 10 s segment, has both ends at 10 by now and is
  // refused for having no length.
  if (c.end < c.start) std::swap(c.start, c.end);
  const double length = std::max(c.end - c.start, 0.0);
  if (!(length > 0)) return std::nullopt;
  // The threshold sits a hair under the minimum so that a clip of exactly 0.15 s is left alone.
  if (length < 0.149999999) {
    // Grows the clip at its end first and moves the start back only when the segment runs out. In
    // a 10 s segment, 9.95 to 10 would end at 10.1, so it becomes 9.85 to 10. In a 0.1 s segment
    // the whole segment is taken, shorter than the minimum.
    c.end = c.start + kEditClipMinimumLength;
    if (c.end > duration) {
      c.end = duration;
      c.start = duration >= kEditClipMinimumLength ? duration - kEditClipMinimumLength : 0;
    }
  }
  return c;
}

Result<EditDocument, DecodeError> EditDocument::from_json(const Json& j, const UuidMaker& make_id) {
  const Obj o = TRY(Obj::of(j));
  EditDocument d;
  // The version must be an integer when given, but every document held here is version 2.
  if (auto version = o.opt<std::int64_t>("version"); !version) return unexpected(std::move(version).error());
  d.segment_enabled = TRY(read_segment_enabled(o));
  // A "camera" wins outright and "pip" is then not read at all; with neither, the default camera
  // stays.
  if (auto camera = TRY(o.opt<EditCameraLayer>("camera"))) {
    d.camera = *camera;
  } else if (auto pip = TRY(o.opt<EditPiPPlacement>("pip"))) {
    d.camera = EditCameraLayer::legacy(*pip, 16.0, 9.0);
  }
  d.screen = TRY(o.get_or<EditScreenLayer>("screen", EditScreenLayer{}));
  d.style = TRY(o.get_or<EditStyle>("style", [] { return EditStyle::defaults(); }));
  // The lenient reads give no error to pass on, so a bad word here costs the default value and not
  // the whole document.
  d.aspect = o.lenient<EditAspect>("aspect").value_or(EditAspect::original);
  d.reframe = o.lenient<EditReframe>("reframe").value_or(EditReframe::fit);
  d.clips =
      TRY(read_optional_list<EditClip>(o, "clips", [&](const Json& e) { return EditClip::from_json(e, make_id); }));
  d.zooms =
      TRY(read_optional_list<EditZoom>(o, "zooms", [&](const Json& e) { return EditZoom::from_json(e, make_id); }));
  d.layouts = TRY(read_optional_list<EditLayoutRegion>(
      o, "layouts", [&](const Json& e) { return EditLayoutRegion::from_json(e, make_id); }));
  d.default_layout = TRY(o.opt<EditLayoutSelection>("defaultLayout"));
  if (d.default_layout) d.default_layout->arrangement = d.default_layout->arrangement.sanitized();
  d.captions = TRY(o.opt<EditCaptions>("captions"));
  d.audio = TRY(o.opt<EditAudio>("audio"));
  d.take_order = TRY(o.opt<std::vector<std::int64_t>>("takeOrder"));
  return d;
}

Result<EditDocument, DecodeError> EditDocumentCodec::decode(std::string_view bytes) {
  const Json json = TRY(parse_bytes(bytes));
  // Uses the default id maker, so decoding the same bytes twice gives different ids to elements
  // stored without one, and the two documents then compare unequal.
  return EditDocument::from_json(json);
}

EditDocument EditDocumentStore::load(const fs::path& package) {
  // One byte past the cap tells a file that is too large; such a file is never read whole.
  auto bytes = read_file_up_to(PrompterProjectLayout{standardized(package)}.edit(), file_size_cap + 1);
  // A file of exactly the cap is still accepted; the one extra byte is what gives a longer one
  // away. Callers cannot tell a failed load from a file that holds the defaults.
  if (!bytes || bytes->size() > file_size_cap) return EditDocument::defaults();
  auto document = EditDocumentCodec::decode(*bytes);
  if (!document) return EditDocument::defaults();
  return std::move(document).value();
}

EditDocument EditDocumentStore::load_seed_scene(const fs::path& package, const std::optional<EditScene>& seed) {
  if (!seed) return load(package);
  std::error_code ec;
  (void)fs::status(PrompterProjectLayout{standardized(package)}.edit(), ec);
  // A missing file is reported through `ec`. When it stays clear, something exists at the path and
  // the seed is ignored, even if load then finds it damaged.
  if (!ec) return load(package);

  EditDocument d = EditDocument::defaults();
  d.style = seed->style.sanitized();

  // Each layer is copied whole first, so fields not listed below keep the seed's value. A screen
  // scale of 5 becomes 2, and a NaN becomes 1.
  d.screen = seed->screen;
  d.screen.center_x = clamp_or(seed->screen.center_x, -1, 2, 0.5);
  d.screen.center_y = clamp_or(seed->screen.center_y, -1, 2, 0.5);
  d.screen.scale = clamp_or(seed->screen.scale, 0.25, 2, 1.0);

  // Supplies the camera's own default for each number that is not finite, so these fallbacks
  // follow the defaults of EditCameraLayer.
  const EditCameraLayer fallback;
  d.camera = seed->camera;
  d.camera.center_x = clamp_or(seed->camera.center_x, 0, 1, fallback.center_x);
  d.camera.center_y = clamp_or(seed->camera.center_y, 0, 1, fallback.center_y);
  d.camera.relative_height = clamp_or(seed->camera.relative_height, 0.08, 1, fallback.relative_height);
  return d;
}

}  // namespace corvelin::format

namespace corvelin {

Result<format::EditClip, DecodeError> JsonCodec<format::EditClip>::read(const Json& j) {
  return format::EditClip::from_json(j);
}

Result<format::EditDocument, DecodeError> JsonCodec<format::EditDocument>::read(const Json& j) {
  return format::EditDocument::from_json(j);
}

}  // namespace corvelin
