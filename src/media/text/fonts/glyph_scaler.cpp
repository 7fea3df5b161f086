/*
 * Turns a glyph's font-unit outline into 8-bit coverage, filled or stroked, with FreeType. A
 * request finds or opens the face in the calling thread's context, sets its axis coordinates,
 * loads the outline unscaled, scales and shifts it, then renders it. view_glyph lends out memory
 * that FreeType filled, either the face's glyph slot or a bitmap held in the context, and
 * draw_glyph copies it into a tightly packed mask. The next glyph may overwrite or free the lent
 * memory, so a view has to be used up before another call on the same thread.
 */
#include "media/text/fonts/glyph_scaler.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_MULTIPLE_MASTERS_H
#include FT_OUTLINE_H
#include FT_STROKER_H

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/numeric/saturating.h"
#include "media/text/fonts/font.h"

namespace corvelin::text {
namespace {

constexpr std::size_t kCachedFaces = 8;
// Glyphs beyond these would make masks of hundreds of megabytes; no frame shows them.
constexpr double kLargestSize = 4096;
constexpr double kWidestStroke = 1024;

struct CachedFace {
  FontData data;  // keeps the bytes FreeType reads alive
  std::uint32_t index = 0;
  FT_Face face = nullptr;
  std::vector<VariationSetting> applied;  // the settings the face's design coordinates were last set from
  // Tells a face whose coordinates were not set yet from one set with an empty list; `applied` is
  // empty in both cases.
  bool variations_set = false;
};

struct Context {
  FT_Library library = nullptr;
  FT_Stroker stroker = nullptr;
  std::vector<CachedFace> faces;  // oldest first
  FT_Glyph stroked = nullptr;     // the last stroked glyph's bitmap, lent out until the next glyph

  Context() {
    if (FT_Init_FreeType(&library) != 0) library = nullptr;
    if (library && FT_Stroker_New(library, &stroker) != 0) stroker = nullptr;
  }
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;
  // Glyph, faces and stroker go before the library that made them. The font bytes are released
  // after this body, when `faces` is destroyed and no face reads them any more.
  ~Context() {
    if (stroked) FT_Done_Glyph(stroked);
    for (auto& f : faces) FT_Done_Face(f.face);
    if (stroker) FT_Stroker_Done(stroker);
    if (library) FT_Done_FreeType(library);
  }

  // Finds a face by buffer address and index; the entry's own hold on the buffer keeps that
  // address from passing to another font. The result points into `faces`, so it is good until the
  // next miss adds or evicts an entry.
  CachedFace* face_for(const Font& font) {
    // The size is passed on as FT_Long, which has 32 bits on some platforms, hence the limit of
    // 0x7FFFFFFF.
    if (!library || !font.data || font.data->size() > 0x7FFFFFFFu) return nullptr;
    for (auto& f : faces)
      if (f.data.get() == font.data.get() && f.index == font.index) return &f;
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library, font.data->data(), FT_Long(font.data->size()), FT_Long(font.index), &face) != 0)
      return nullptr;
    // Eviction waits until the new face has opened, so an unreadable font costs no cached one. The
    // old face is closed before erase drops its hold on the bytes. Hits do not reorder the list,
    // so the face opened first goes first.
    if (faces.size() == kCachedFaces) {
      FT_Done_Face(faces.front().face);
      faces.erase(faces.begin());
    }
    faces.push_back({font.data, font.index, face, {}, false});
    return &faces.back();
  }
};

Context& context() {
  thread_local Context c;
  return c;
}

// Every axis of the face at its value under the font's settings.
void apply_variations(FT_Library library, CachedFace& cached, const std::vector<VariationSetting>& settings) {
  if (!FT_HAS_MULTIPLE_MASTERS(cached.face)) return;
  if (cached.variations_set && cached.applied == settings) return;
  FT_MM_Var* mm = nullptr;
  if (FT_Get_MM_Var(cached.face, &mm) != 0) return;
  std::vector<FT_Fixed> coords(mm->num_axis);
  for (FT_UInt i = 0; i < mm->num_axis; ++i) {
    const FT_Var_Axis& axis = mm->axis[i];
    const float value = axis_value(std::uint32_t(axis.tag), float(axis.minimum / 65536.0), float(axis.def / 65536.0),
                                   float(axis.maximum / 65536.0), settings);
    // Back to 16.16 fixed point: an axis value of 400 becomes 26214400.
    coords[i] = FT_Fixed(std::lround(double(value) * 65536.0));
  }
  FT_Set_Var_Design_Coordinates(cached.face, FT_UInt(coords.size()), coords.data());
  FT_Done_MM_Var(library, mm);
  cached.applied = settings;
  cached.variations_set = true;
}

// Needs at least one row, which usable() checks beforehand. With a negative pitch the top row lies
// last in memory: 3 rows at pitch -4 start at buffer + 8, and stepping by the pitch then reaches
// +4 and +0.
GlyphView view_of(const FT_Bitmap& bitmap, FT_Int left, FT_Int top) {
  const std::ptrdiff_t pitch = bitmap.pitch;
  const unsigned char* top_row = pitch >= 0 ? bitmap.buffer : bitmap.buffer + std::ptrdiff_t(bitmap.rows - 1) * -pitch;
  return {left, top, bitmap.width, bitmap.rows, pitch, top_row};
}

bool usable(const FT_Bitmap& bitmap) {
  return bitmap.width > 0 && bitmap.rows > 0 && bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && bitmap.buffer;
}

}  // namespace

std::optional<GlyphView> view_glyph(const Font& font, std::uint16_t glyph, double subpixel_offset,
                                    std::optional<double> stroke_width) {
  Context& c = context();
  if (c.stroked) {
    FT_Done_Glyph(c.stroked);
    c.stroked = nullptr;
  }
  CachedFace* cached = c.face_for(font);
  if (!cached) return std::nullopt;
  FT_Face face = cached->face;
  if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) return std::nullopt;
  apply_variations(c.library, *cached, font.settings);

  // Loaded in font units and scaled here: a pixel size set on the face would be rounded to whole pixels for
  // faces that ask for it, and glyphs would no longer match their shaped advances.
  if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return std::nullopt;
  FT_GlyphSlot slot = face->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE || slot->outline.n_points == 0) return std::nullopt;

  // A NaN size fails the comparison and becomes 0 as well.
  const double size = font.size > 0 ? std::min(font.size, kLargestSize) : 0;
  // A 16.16 factor from font units to 1/64 pixels. At size 16 with 1000 units per em it is 67109,
  // so 500 units become 512, which is 8 pixels.
  const FT_Fixed scale = saturating_cast<FT_Fixed>(std::round(size / face->units_per_EM * 64 * 65536));
  FT_Matrix matrix{scale, 0, 0, scale};
  FT_Outline_Transform(&slot->outline, &matrix);
  const double offset = std::isfinite(subpixel_offset) ? std::clamp(subpixel_offset, -1.0, 1.0) : 0.0;
  FT_Outline_Translate(&slot->outline, FT_Pos(std::lround(offset * 64)), 0);

  if (!stroke_width) {
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0 || !usable(slot->bitmap)) return std::nullopt;
    return view_of(slot->bitmap, slot->bitmap_left, slot->bitmap_top);
  }

  if (!c.stroker) return std::nullopt;
  const double width = *stroke_width > 0 ? std::min(*stroke_width, kWidestStroke) : 0;
  // The stroker takes a radius in 1/64 pixels, so the width is multiplied by 64 / 2: a width of 3
  // gives 96, or 1.5 pixels to either side.
  FT_Stroker_Set(c.stroker, FT_Fixed(std::lround(width * 32)), FT_STROKER_LINECAP_BUTT, FT_STROKER_LINEJOIN_ROUND,
                 FT_Fixed(4 * 65536));
  FT_Glyph outline = nullptr;
  if (FT_Get_Glyph(slot, &outline) != 0) return std::nullopt;
  if (FT_Glyph_Stroke(&outline, c.stroker, true) != 0 ||
      FT_Glyph_To_Bitmap(&outline, FT_RENDER_MODE_NORMAL, nullptr, true) != 0) {
    FT_Done_Glyph(outline);
    return std::nullopt;
  }
  // Handed to the context before the check below, so that an unusable bitmap is still freed by the
  // next call or the destructor.
  c.stroked = outline;
  const auto* bitmap = reinterpret_cast<FT_BitmapGlyph>(outline);
  if (!usable(bitmap->bitmap)) return std::nullopt;
  return view_of(bitmap->bitmap, bitmap->left, bitmap->top);
}

std::optional<GlyphMask> draw_glyph(const Font& font, std::uint16_t glyph, double subpixel_offset,
                                    std::optional<double> stroke_width) {
  const auto view = view_glyph(font, glyph, subpixel_offset, stroke_width);
  if (!view) return std::nullopt;
  GlyphMask mask{view->left, view->top, view->width, view->height, {}};
  // Rows are packed without padding: at width 5 and pitch 8, row 2 is copied from byte 16 of the
  // view to byte 10 of the mask.
  mask.coverage.resize(std::size_t(view->width) * view->height);
  for (std::uint32_t row = 0; row < view->height; ++row)
    std::memcpy(mask.coverage.data() + std::size_t(row) * view->width, view->rows + std::ptrdiff_t(row) * view->pitch,
                view->width);
  return mask;
}

FT_LibraryRec_* scale_context::library() { return context().library; }

}  // namespace corvelin::text
