/*
 * Keeps one HarfBuzz buffer and bounded lists of faces and fonts for each thread. A font request
 * looks for a font with the same data, index and settings; on a miss it finds or creates the face,
 * sets the variation axes and stores the new font. Both lists drop their oldest entry when full,
 * and the context releases its references when the thread ends.
 */
#include "media/text/fonts/shaping_context.h"

#include <hb-ot.h>

#include <vector>

#include "media/text/fonts/font.h"

namespace corvelin::text::shaping_context {
namespace {

constexpr std::size_t kCachedFaces = 8;
constexpr std::size_t kCachedFonts = 16;

struct CachedFace {
  const void* data = nullptr;
  std::uint32_t index = 0;
  hb_face_t* face = nullptr;
};

struct CachedFont {
  const void* data = nullptr;
  std::uint32_t index = 0;
  std::vector<VariationSetting> settings;
  hb_font_t* font = nullptr;
};

void destroy_shared_data(void* user_data) { delete static_cast<FontData*>(user_data); }

struct Context {
  hb_buffer_t* buffer = hb_buffer_create();
  std::vector<CachedFace> faces;  // oldest first
  std::vector<CachedFont> fonts;

  Context() = default;
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;
  ~Context() {
    for (auto& f : fonts) hb_font_destroy(f.font);
    for (auto& f : faces) hb_face_destroy(f.face);
    hb_buffer_destroy(buffer);
  }

  hb_face_t* face_for(const FontData& data, std::uint32_t index) {
    for (const auto& f : faces)
      if (f.data == data.get() && f.index == index) return f.face;
    // The blob keeps the shared buffer alive for as long as HarfBuzz holds the face.
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(data->data()), unsigned(data->size()),
                                     HB_MEMORY_MODE_READONLY, new FontData(data), destroy_shared_data);
    // The face takes its own reference on the blob, so the one from creation is given back right
    // after.
    hb_face_t* face = hb_face_create(blob, index);
    hb_blob_destroy(blob);
    if (faces.size() == kCachedFaces) {
      // Drops just this list's reference: fonts made from the face hold their own and stay usable.
      hb_face_destroy(faces.front().face);
      faces.erase(faces.begin());
    }
    faces.push_back({data.get(), index, face});
    return face;
  }

  hb_font_t* font_for(const Font& font) {
    // The blob length is an unsigned int, so a larger size would be cut short.
    if (!font.data || font.data->size() > 0xFFFFFFFFu) return nullptr;
    for (const auto& f : fonts)
      if (f.data == font.data.get() && f.index == font.index && f.settings == font.settings) return f.font;
    hb_face_t* face = face_for(font.data, font.index);
    // HarfBuzz returns a face object for unreadable data too, not null, so a glyph count of 0 is
    // what marks a failure.
    if (hb_face_get_glyph_count(face) == 0) return nullptr;
    hb_font_t* hb = hb_font_create(face);
    unsigned axis_count = hb_ot_var_get_axis_count(face);
    if (axis_count > 0) {
      std::vector<hb_ot_var_axis_info_t> axes(axis_count);
      hb_ot_var_get_axis_infos(face, 0, &axis_count, axes.data());
      // Each axis gets an explicit value from axis_value, including those the settings leave out.
      std::vector<hb_variation_t> variations(axis_count);
      for (unsigned i = 0; i < axis_count; ++i)
        variations[i] = {axes[i].tag, axis_value(axes[i].tag, axes[i].min_value, axes[i].default_value,
                                                 axes[i].max_value, font.settings)};
      hb_font_set_variations(hb, variations.data(), axis_count);
    }
    if (fonts.size() == kCachedFonts) {
      // The font dropped here may be one an earlier call returned, which is why callers must not
      // keep the pointer across calls.
      hb_font_destroy(fonts.front().font);
      fonts.erase(fonts.begin());
    }
    fonts.push_back({font.data.get(), font.index, font.settings, hb});
    return hb;
  }
};

Context& context() {
  thread_local Context c;
  return c;
}

}  // namespace

hb_font_t* font_for(const Font& font) { return context().font_for(font); }

hb_buffer_t* buffer() {
  hb_buffer_t* b = context().buffer;
  // Clears the glyphs or text left by the previous use, so a caller has to finish with one result
  // before asking for the buffer again.
  hb_buffer_clear_contents(b);
  return b;
}

}  // namespace corvelin::text::shaping_context
