/*
 * Makes a Font from the bytes of a font file and answers questions about it: lengths in points,
 * tracking and a text key for caches. Font::from_data picks the face, by PostScript name when one
 * is given, and stores the bytes, index, settings and size that the other methods work from.
 * Font::metrics asks HarfBuzz, through shaping_context, for most lengths and reads the rest from
 * raw tables; Font::tracking reads raw tables only. Font::identity relies on a process-wide map of
 * digests behind a mutex.
 */
#include "media/text/fonts/font.h"

#include <hb-ot.h>

#include <cmath>
#include <map>
#include <mutex>
#include <utility>

#include "core/hash/sha256.h"
#include "core/json/number_text.h"
#include "media/text/fonts/font_files.h"
#include "media/text/fonts/sfnt_tables.h"
#include "media/text/fonts/shaping_context.h"

namespace corvelin::text {
namespace {

sfnt::Bytes bytes_of(const FontData& data) { return {data->data(), data->size()}; }

std::string name_or_empty(sfnt::Bytes file, std::uint32_t index, std::uint16_t name_id) {
  return face_name(file, index, name_id).value_or(std::string());
}

// Whether the face's own PostScript name, or one of its named instances', is the name.
bool face_has_postscript_name(sfnt::Bytes file, std::uint32_t index, std::string_view wanted) {
  const auto names = sfnt::find_table(file, index, sfnt::tag("name"));
  if (!names) return false;
  if (sfnt::name_text(*names, 6) == wanted) return true;
  // Named instances exist only in a face with "fvar", so other faces are settled without making a
  // HarfBuzz face.
  if (!sfnt::find_table(file, index, sfnt::tag("fvar"))) return false;
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(file.data()), unsigned(file.size()),
                                   HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, index);
  // The face holds its own reference to the blob, so ours can go at once.
  hb_blob_destroy(blob);
  bool found = false;
  const unsigned instances = hb_ot_var_get_named_instance_count(face);
  for (unsigned i = 0; i < instances && !found; ++i) {
    const hb_ot_name_id_t id = hb_ot_var_named_instance_get_postscript_name_id(face, i);
    // The id must fit in 16 bits before the cast, or a wide id would wrap round to some other name
    // record.
    found = id != HB_OT_NAME_ID_INVALID && id <= 0xFFFF && sfnt::name_text(*names, std::uint16_t(id)) == wanted;
  }
  hb_face_destroy(face);
  return found;
}

// SHA-256 of each shared buffer, computed once per buffer (not per equal bytes) for the life of the process.
std::string digest_of(const FontData& data) {
  static std::mutex mutex;
  // Each entry holds the FontData as well as the digest: while the buffer is kept alive, its
  // address cannot be reused by another buffer, which would then get the wrong digest.
  static std::map<const void*, std::pair<FontData, std::string>> digests;
  {
    const std::lock_guard lock(mutex);
    if (const auto it = digests.find(data.get()); it != digests.end()) return it->second.second;
  }
  // Hashing runs outside the lock so that a large file does not hold up other threads. Two threads
  // may hash the same buffer at once; both store the same text.
  std::string hex = sha256_hex({reinterpret_cast<const char*>(data->data()), data->size()});
  const std::lock_guard lock(mutex);
  digests.insert_or_assign(data.get(), std::pair{data, hex});
  return hex;
}

// Big-endian signed value, or 0 when the two bytes do not fit in the table: FF 38 gives -200.
// Callers that want an unsigned field cast the result back to 16 bits.
std::int32_t read_i16(sfnt::Bytes b, std::size_t at) {
  return at + 2 <= b.size() ? std::int16_t(b[at] << 8 | b[at + 1]) : 0;
}

}  // namespace

float axis_value(std::uint32_t tag, float min, float defaults, float max,
                 const std::vector<VariationSetting>& settings) {
  for (const auto& s : settings) {
    if (s.tag != tag) continue;
    // The first setting with the tag decides even here; a later one with the same tag is not
    // tried.
    if (!std::isfinite(s.value)) return defaults;
    return std::fmin(std::fmax(s.value, min), max);
  }
  return defaults;
}

std::optional<Font> Font::from_data(FontData data, std::optional<std::string_view> postscript_name,
                                    std::vector<VariationSetting> settings, double size) {
  // HarfBuzz takes blob lengths as unsigned int, so a longer file could not be passed to it whole.
  if (!data || data->size() > 0xFFFFFFFFu) return std::nullopt;
  const auto file = bytes_of(data);
  const std::size_t count = sfnt::face_count(file);
  if (count == 0) return std::nullopt;
  // Stays 0 when no name is given or no face has it.
  std::uint32_t index = 0;
  if (postscript_name) {
    for (std::uint32_t i = 0; i < count; ++i) {
      if (face_has_postscript_name(file, i, *postscript_name)) {
        index = i;
        break;
      }
    }
  }
  if (!sfnt::find_table(file, index, sfnt::tag("head"))) return std::nullopt;
  Font font;
  // Name ID 16 is the typographic family, shared by all its styles; ID 1 is the older family name,
  // used when 16 is absent.
  font.family = name_or_empty(file, index, 16);
  if (font.family.empty()) font.family = name_or_empty(file, index, 1);
  font.postscript_name = postscript_name ? std::string(*postscript_name) : name_or_empty(file, index, 6);
  font.full_name = name_or_empty(file, index, 4);
  font.settings = std::move(settings);
  font.data = std::move(data);
  font.index = index;
  font.size = size;
  return font;
}

FontMetrics Font::metrics() const {
  FontMetrics m;
  hb_font_t* font = shaping_context::font_for(*this);
  if (!font) return m;  // a face checked when the font was made: zero metrics rather than a stop
  hb_face_t* face = hb_font_get_face(font);
  m.units_per_em = std::uint16_t(hb_face_get_upem(face));
  m.glyph_count = hb_face_get_glyph_count(face);
  // Positions are treated as font units: at 12 points and 2048 units per em, 1901 units become
  // about 11.14 points. The 1 avoids a division by zero.
  const double scale = size / (m.units_per_em ? m.units_per_em : 1);
  const auto length = [&](hb_ot_metrics_tag_t tag) {
    hb_position_t v = 0;
    return hb_ot_metrics_get_position(font, tag, &v) ? float(v * scale) : 0.0f;
  };
  m.ascent = length(HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER);
  // The descender is negative below the baseline, so the sign is turned to give a positive
  // distance.
  m.descent = -length(HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER);
  m.leading = length(HB_OT_METRICS_TAG_HORIZONTAL_LINE_GAP);
  m.vertical_ascent = length(HB_OT_METRICS_TAG_VERTICAL_ASCENDER);
  m.vertical_descent = -length(HB_OT_METRICS_TAG_VERTICAL_DESCENDER);
  m.vertical_leading = length(HB_OT_METRICS_TAG_VERTICAL_LINE_GAP);
  m.cap_height = length(HB_OT_METRICS_TAG_CAP_HEIGHT);
  m.x_height = length(HB_OT_METRICS_TAG_X_HEIGHT);
  m.underline_offset = length(HB_OT_METRICS_TAG_UNDERLINE_OFFSET);
  m.strikeout_offset = length(HB_OT_METRICS_TAG_STRIKEOUT_OFFSET);
  m.stroke_size = length(HB_OT_METRICS_TAG_UNDERLINE_SIZE);
  const auto file = bytes_of(data);
  if (const auto os2 = sfnt::find_table(file, index, sfnt::tag("OS/2")))
    m.average_width = float(read_i16(*os2, 2) * scale);
  // The widest advance is an unsigned field; without the cast back, values from 0x8000 up would
  // come out negative.
  if (const auto hhea = sfnt::find_table(file, index, sfnt::tag("hhea")))
    m.max_width = float(std::uint16_t(read_i16(*hhea, 10)) * scale);
  // The fixed-pitch field is 32 bits wide and any nonzero value means monospaced, so both halves
  // are tested.
  if (const auto post = sfnt::find_table(file, index, sfnt::tag("post")))
    m.is_monospace = read_i16(*post, 12) != 0 || read_i16(*post, 14) != 0;
  m.has_vertical_metrics = sfnt::find_table(file, index, sfnt::tag("vhea")).has_value();
  return m;
}

// Works out the full metrics each time; a caller that needs several values should keep one
// FontMetrics.
double Font::cap_height() const { return metrics().cap_height; }

double Font::tracking() const {
  if (!data) return 0;
  const auto trak = sfnt::find_table(bytes_of(data), index, sfnt::tag("trak"));
  if (!trak) return 0;
  const double value = sfnt::normal_track_value(*trak, size);
  const auto head = sfnt::find_table(bytes_of(data), index, sfnt::tag("head"));
  const auto upem = head ? std::uint16_t(read_i16(*head, 18)) : 0;
  // The track value is in font units: -10 at size 20 with 1000 units per em gives -0.2 points per
  // glyph.
  return size * value / (upem ? upem : 1);
}

// The size is not part of the text, so a cache whose entries depend on it must add it to the key.
// Settings are written in stored order with the tag as a decimal number ("wght" is 2003265652), so
// the same settings in another order give a different key.
std::string Font::identity() const {
  std::string out = postscript_name;
  out += '#';
  out += std::to_string(index);
  out += ":[";
  for (std::size_t i = 0; i < settings.size(); ++i) {
    if (i) out += ", ";
    out += '(';
    out += std::to_string(settings[i].tag);
    out += ", ";
    append_debug_float(out, settings[i].value);
    out += ')';
  }
  out += "]:";
  out += std::to_string(data ? data->size() : 0);
  out += ':';
  if (data) out += digest_of(data);
  return out;
}

}  // namespace corvelin::text
