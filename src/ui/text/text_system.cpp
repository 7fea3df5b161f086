#include "ui/text/text_system.h"

#include <QByteArray>
#include <QFont>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <tuple>
#include <unordered_map>

#include <fmt/format.h>

#include "ui/core/hash.h"
#include "ui/text/glyph_cache.h"
#include "ui/text/qt_text.h"
#include "ui/text/utf8.h"

namespace corvelin::ui {
namespace {

using detail::kLayoutPixels;

std::atomic<std::uint64_t> next_serial{1};

// What tells faces apart: the face Qt picked, and the request's features and fallbacks, which a face
// carries for the text laid out in it. Qt reports the weight and style asked for, so the face's own are
// read from its tables.
struct FaceKey {
  std::string family;
  std::string style_name;
  int weight = 0;
  bool italic = false;
  std::vector<std::pair<std::string, std::uint32_t>> features;
  std::optional<std::vector<std::string>> fallbacks;

  bool same_face(const FaceKey& other) const {
    return std::tie(family, style_name, weight, italic) ==
           std::tie(other.family, other.style_name, other.weight, other.italic);
  }
  friend auto operator<=>(const FaceKey&, const FaceKey&) = default;
};

struct Face {
  QFont font;      // lays text out in this face, at kLayoutPixels
  QRawFont raw;    // the face at kLayoutPixels
  QRawFont units;  // the face at one pixel per font unit
  FaceKey key;
  FontMetrics metrics;
  std::uint32_t glyph_count = 0;
};

std::size_t hash_request(const FontRequest& request) {
  std::size_t h = std::hash<std::string>{}(request.family);
  const auto mix = [&h](std::size_t v) { h = hash_combine(h, v); };
  mix(std::hash<float>{}(request.weight));
  mix(static_cast<std::size_t>(request.style));
  for (const FontFeature& feature : request.features) {
    mix(std::hash<std::string>{}(feature.tag));
    mix(feature.value);
  }
  if (request.fallbacks) {
    mix(request.fallbacks->size() + 1);
    for (const std::string& family : *request.fallbacks) mix(std::hash<std::string>{}(family));
  }
  return h;
}

struct RequestHash {
  std::size_t operator()(const FontRequest& request) const { return hash_request(request); }
};

QFont::Style qt_style(FontStyle style) {
  switch (style) {
    case FontStyle::normal: return QFont::StyleNormal;
    case FontStyle::italic: return QFont::StyleItalic;
    case FontStyle::oblique: return QFont::StyleOblique;
  }
  return QFont::StyleNormal;
}

// Grayscale, unhinted, at the layout size: the same on every desktop.
void set_rendering(QFont& font) {
  font.setPixelSize(kLayoutPixels);
  font.setHintingPreference(QFont::PreferNoHinting);
  font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
  font.setKerning(true);
}

// The toolkit's name for the default family is fontconfig's alias for it.
QString family_for(const std::string& family) {
  return family.empty() ? QStringLiteral("sans-serif") : QString::fromStdString(family);
}

QFont qt_font(const FontRequest& request) {
  QFont font;
  QStringList families{family_for(request.family)};
  if (request.fallbacks) {
    for (const std::string& family : *request.fallbacks) families << QString::fromStdString(family);
  }
  font.setFamilies(families);
  const float weight = std::isfinite(request.weight) ? request.weight : 400.0f;
  font.setWeight(static_cast<QFont::Weight>(std::clamp(static_cast<int>(std::lround(weight)), 1, 1000)));
  font.setStyle(qt_style(request.style));
  set_rendering(font);
  return font;
}

std::optional<std::uint16_t> big_endian_16(const QByteArray& table, qsizetype at) {
  if (table.size() < at + 2) return std::nullopt;
  return static_cast<std::uint16_t>((static_cast<unsigned char>(table[at]) << 8) |
                                    static_cast<unsigned char>(table[at + 1]));
}

FaceKey key_of(const QRawFont& raw) {
  const QByteArray os2 = raw.fontTable("OS/2");
  const auto weight = big_endian_16(os2, 4);
  const auto selection = big_endian_16(os2, 62);
  return FaceKey{raw.familyName().toStdString(),
                 raw.styleName().toStdString(),
                 weight ? std::clamp<int>(*weight, 1, 1000) : raw.weight(),
                 selection ? (*selection & 0x201) != 0 : raw.style() != QFont::StyleNormal,
                 {},
                 std::nullopt};
}

// The font that lays text out in the face: asking for the face's own weight and style, so that Qt does
// not embolden or slant it for a request that landed on it.
QFont face_font(QFont font, const FaceKey& key) {
  font.setWeight(static_cast<QFont::Weight>(key.weight));
  font.setStyle(key.italic ? QFont::StyleItalic : QFont::StyleNormal);
  return font;
}

QFont qt_font(const QRawFont& raw) {
  QFont font;
  font.setFamilies({raw.familyName()});
  font.setStyleName(raw.styleName());
  set_rendering(font);
  return font;
}

// `font` picked the face; the face lays text out with it asking for the face's own weight and style.
Face make_face(const QFont& font, FaceKey key) {
  Face face;
  face.font = face_font(font, key);
  face.raw = QRawFont::fromFont(face.font);
  face.units = face.raw;
  face.key = std::move(key);
  const QRawFont& raw = face.raw;
  const qreal upm = raw.unitsPerEm() > 0 ? raw.unitsPerEm() : 1000;
  face.units.setPixelSize(upm);
  const QRawFont& u = face.units;
  FontMetrics& m = face.metrics;
  m.units_per_em = static_cast<float>(upm);
  m.ascent = static_cast<float>(u.ascent());
  m.descent = static_cast<float>(-u.descent());
  m.line_gap = static_cast<float>(u.leading());
  m.underline_position = static_cast<float>(-u.underlinePosition());
  m.underline_thickness = static_cast<float>(u.lineThickness());
  m.cap_height = static_cast<float>(u.capHeight());
  m.x_height = static_cast<float>(u.xHeight());
  const auto signed_16 = [](const QByteArray& table, qsizetype at) {
    return static_cast<float>(static_cast<std::int16_t>(big_endian_16(table, at).value_or(0)));
  };
  // The underline as the font's designer placed it, where the font says.
  const QByteArray post = raw.fontTable("post");
  if (post.size() >= 12) {
    m.underline_position = signed_16(post, 8);
    m.underline_thickness = signed_16(post, 10);
  }
  const QByteArray head = raw.fontTable("head");
  const float x_min = signed_16(head, 36);
  const float y_min = signed_16(head, 38);
  m.bounding_box = Bounds{{x_min, y_min}, {signed_16(head, 40) - x_min, signed_16(head, 42) - y_min}};
  face.glyph_count = big_endian_16(raw.fontTable("maxp"), 4).value_or(0);
  return face;
}

}  // namespace

FontRequest font_request(const TextStyle& style) {
  FontRequest request;
  request.family = style.family;
  request.weight = style.weight;
  request.style = style.italic ? FontStyle::italic : FontStyle::normal;
  return request;
}

// A font file registered with Qt: its id there, and the bytes it was given, which Qt shares.
struct Registered {
  int id = -1;
  QByteArray bytes;
};

struct TextSystem::State {
  mutable std::shared_mutex lock;
  std::vector<Face> faces;  // a font id is an index here
  std::map<FaceKey, FontId> by_face;
  std::unordered_map<FontRequest, FontId, RequestHash> by_request;
  std::vector<Registered> added;  // the fonts registered, in order

  const Face* face(FontId id) const { return id.value < faces.size() ? &faces[id.value] : nullptr; }

  FontId add(Face face) {
    const FontId id{static_cast<std::uint32_t>(faces.size())};
    by_face.emplace(face.key, id);
    faces.push_back(std::move(face));
    return id;
  }

  // Under the exclusive lock.
  Result<FontId, std::string> resolve(const FontRequest& request) {
    if (const auto found = by_request.find(request); found != by_request.end()) return found->second;
    QFont font = qt_font(request);
    const QRawFont raw = QRawFont::fromFont(font);
    if (!raw.isValid()) {
      return unexpected(fmt::format("No font could be loaded for the family \"{}\".", request.family));
    }
    FaceKey key = key_of(raw);
    for (const FontFeature& feature : request.features) key.features.emplace_back(feature.tag, feature.value);
    if (request.fallbacks && !request.fallbacks->empty()) key.fallbacks = request.fallbacks;
    FontId id;
    if (const auto found = by_face.find(key); found != by_face.end()) {
      id = found->second;
    } else {
      id = add(make_face(font, std::move(key)));
    }
    by_request.emplace(request, id);
    return id;
  }

  // The id of a face Qt used while laying out runs in `requested`: one of those when it is their face,
  // else the face Qt fell back to.
  FontId id_of(const QRawFont& raw, const std::vector<FontId>& requested) {
    for (const FontId id : requested) {
      if (faces[id.value].raw == raw) return id;
    }
    const FaceKey key = key_of(raw);
    for (const FontId id : requested) {
      if (faces[id.value].key.same_face(key)) return id;
    }
    if (const auto found = by_face.find(key); found != by_face.end()) return found->second;
    return add(make_face(qt_font(raw), key));
  }
};

TextSystem& TextSystem::shared() {
  // Never destroyed: its fonts must not outlive Qt's font database at exit.
  static TextSystem* const system = new TextSystem;
  return *system;
}

TextSystem::TextSystem() : state_(std::make_unique<State>()), serial_(next_serial.fetch_add(1)) {}

TextSystem::~TextSystem() = default;

Result<void, std::string> TextSystem::add_fonts(std::span<const FontFile> files) {
  std::unique_lock hold(state_->lock);
  std::vector<Registered> added;
  const auto registered = [&](const QByteArray& bytes) {
    const auto same = [&](const Registered& r) { return r.bytes == bytes; };
    return std::any_of(state_->added.begin(), state_->added.end(), same) ||
           std::any_of(added.begin(), added.end(), same);
  };
  for (const FontFile& file : files) {
    const auto bytes = file.bytes();
    const auto* data = reinterpret_cast<const char*>(bytes.data());
    const auto size = static_cast<qsizetype>(bytes.size());
    // Bytes built into the program are read where they lie.
    const QByteArray font = file.is_built_in() ? QByteArray::fromRawData(data, size) : QByteArray(data, size);
    // A file registered once is not registered again (every window registers the program's own): Qt would
    // keep both, and text could be laid out in either.
    if (!font.isEmpty() && registered(font)) continue;
    const int id = font.isEmpty() ? -1 : QFontDatabase::addApplicationFontFromData(font);
    if (id < 0) {
      for (const Registered& earlier : added) QFontDatabase::removeApplicationFont(earlier.id);
      return unexpected(std::string("Could not load an embedded font."));
    }
    added.push_back(Registered{id, font});
  }
  // Requests that fell back before may find their family now.
  if (!added.empty()) state_->by_request.clear();
  state_->added.insert(state_->added.end(), std::make_move_iterator(added.begin()),
                       std::make_move_iterator(added.end()));
  return {};
}

std::size_t TextSystem::fonts_added() const {
  std::shared_lock hold(state_->lock);
  return state_->added.size();
}

bool TextSystem::remove_fonts_after(std::size_t kept) {
  std::unique_lock hold(state_->lock);
  std::vector<Registered>& added = state_->added;
  if (kept >= added.size()) return false;
  for (auto font = added.begin() + static_cast<std::ptrdiff_t>(kept); font != added.end(); ++font)
    QFontDatabase::removeApplicationFont(font->id);
  added.resize(kept);
  // A request that found a family taken out falls back again.
  state_->by_request.clear();
  // Qt gives a removed font's id to the next font added, and finds a face by that id for as long as anything
  // holds it: a face of ours still holding a removed font would stand in for whichever font gets its id next.
  // So every face is made again from the fonts that are left, and one whose font went is forgotten, though
  // its id keeps drawing (in what the family falls back to now).
  for (std::size_t i = 0; i < state_->faces.size(); ++i) {
    Face& face = state_->faces[i];
    QFont font;
    font.setFamilies({QString::fromStdString(face.key.family)});
    font.setStyleName(QString::fromStdString(face.key.style_name));
    set_rendering(font);
    FaceKey key = face.key;
    if (!key_of(QRawFont::fromFont(font)).same_face(key)) {
      if (const auto found = state_->by_face.find(key); found != state_->by_face.end() && found->second.value == i)
        state_->by_face.erase(found);
    }
    face = make_face(font, std::move(key));
  }
  detail::forget_glyphs();
  return true;
}

std::vector<std::string> TextSystem::all_font_families() const {
  std::vector<std::string> families;
  for (const QString& family : QFontDatabase::families()) families.push_back(family.toStdString());
  return families;
}

Result<FontId, std::string> TextSystem::font_id(const FontRequest& request) {
  {
    std::shared_lock hold(state_->lock);
    if (const auto found = state_->by_request.find(request); found != state_->by_request.end()) return found->second;
  }
  std::unique_lock hold(state_->lock);
  return state_->resolve(request);
}

std::string TextSystem::family_name(FontId id) const {
  std::shared_lock hold(state_->lock);
  const Face* face = state_->face(id);
  return face != nullptr ? face->key.family : std::string();
}

FontMetrics TextSystem::metrics(FontId id) const {
  std::shared_lock hold(state_->lock);
  const Face* face = state_->face(id);
  return face != nullptr ? face->metrics : FontMetrics{};
}

namespace {

Result<const Face*, std::string> glyph_face(const Face* face, FontId id, GlyphId glyph) {
  if (face == nullptr) return unexpected(fmt::format("There is no font {}.", id.value));
  if (glyph >= face->glyph_count) {
    return unexpected(fmt::format("The font {} has no glyph {}.", face->key.family, glyph));
  }
  return face;
}

}  // namespace

Result<Bounds, std::string> TextSystem::typographic_bounds(FontId id, GlyphId glyph) const {
  std::shared_lock hold(state_->lock);
  const Face* face = TRY(glyph_face(state_->face(id), id, glyph));
  const QRectF box = face->units.boundingRect(glyph);
  return Bounds{{static_cast<float>(box.x()), static_cast<float>(-box.bottom())},
                {static_cast<float>(box.width()), static_cast<float>(box.height())}};
}

Result<Point, std::string> TextSystem::advance(FontId id, GlyphId glyph) const {
  std::shared_lock hold(state_->lock);
  const Face* face = TRY(glyph_face(state_->face(id), id, glyph));
  const QList<QPointF> advances =
      face->units.advancesForGlyphIndexes(QList<quint32>{glyph}, QRawFont::UseDesignMetrics);
  if (advances.isEmpty()) return Point{};
  return Point{static_cast<float>(advances.front().x()), static_cast<float>(-advances.front().y())};
}

std::optional<GlyphId> TextSystem::glyph_for_char(FontId id, char32_t character) const {
  std::shared_lock hold(state_->lock);
  const Face* face = state_->face(id);
  if (face == nullptr || character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF)) return std::nullopt;
  if (!face->raw.supportsCharacter(static_cast<char32_t>(character))) return std::nullopt;
  const char32_t one[1] = {character};
  const QList<quint32> glyphs = face->raw.glyphIndexesForString(QString::fromUcs4(one, 1));
  if (glyphs.isEmpty() || glyphs.front() == 0) return std::nullopt;
  return glyphs.front();
}

ShapedLine TextSystem::layout_line(std::string_view text, float font_size, std::span<const FontRun> runs) {
  std::vector<ShapedLine> lines = lay_out(text, font_size, runs, std::nullopt, false);
  return lines.empty() ? ShapedLine() : std::move(lines.front());
}

std::vector<ShapedLine> TextSystem::wrap_lines(std::string_view text, float font_size, std::span<const FontRun> runs,
                                               float width, bool words_only) {
  // Unbounded lines end only where the text breaks them.
  const float room = std::isnan(width) ? 0.0f : std::max(width, 0.0f);
  return lay_out(text, font_size, runs, room, words_only);
}

std::vector<ShapedLine> TextSystem::lay_out(std::string_view given, float font_size, std::span<const FontRun> runs,
                                            std::optional<float> width, bool words_only) {
  // Runs are in bytes of the text given; invalid UTF-8 is replaced and the runs follow it.
  std::vector<std::size_t> moved;
  auto paragraph = std::make_shared<detail::QtParagraph>();
  const bool valid = is_valid_utf8(given);
  paragraph->text = valid ? std::string(given) : valid_utf8(given, &moved);
  const std::string& text = paragraph->text;

  paragraph->utf16 = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  // Wrapped text breaks its lines where the text does; one line shows a space there.
  for (QChar& c : paragraph->utf16) {
    if (c == u'\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
      c = width ? QChar(QChar::LineSeparator) : QChar(u' ');
    }
  }
  const float size = std::isfinite(font_size) ? std::clamp(font_size, 0.0f, 10'000.0f) : 0.0f;
  paragraph->scale = size / static_cast<float>(kLayoutPixels);

  std::unique_lock hold(state_->lock);
  State& state = *state_;

  // The formats: one per run, in UTF-16 units. A run naming no font of this system is skipped, and its
  // text shows in the first font.
  struct Range {
    int from = 0;
    int to = 0;
  };
  std::vector<FontId> fonts;
  std::vector<Range> ranges;
  Utf16Cursor cursor(text);
  std::size_t given_end = 0;
  std::size_t byte = 0;
  for (std::size_t i = 0; i < runs.size() && byte < text.size(); ++i) {
    const bool last = i + 1 == runs.size();
    given_end = last ? given.size() : given_end + std::min(runs[i].length, given.size() - given_end);
    if (state.face(runs[i].font) == nullptr) continue;
    const std::size_t end = valid ? given_end : moved[given_end];
    if (end <= byte) continue;
    const auto from = static_cast<int>(cursor.utf16_at(byte));
    ranges.push_back(Range{from, static_cast<int>(cursor.utf16_at(end))});
    fonts.push_back(runs[i].font);
    byte = end;
  }
  if (fonts.empty()) {
    for (const FontRun& run : runs) {
      if (state.face(run.font) != nullptr) {
        fonts.push_back(run.font);
        break;
      }
    }
  }
  if (fonts.empty()) {
    const auto fallback = state.resolve(FontRequest{});
    if (!fallback) return {ShapedLine()};
    fonts.push_back(*fallback);
  }

  paragraph->layout = std::make_unique<QTextLayout>(paragraph->utf16, state.faces[fonts.front().value].font);
  QTextLayout& layout = *paragraph->layout;
  // Keeps the shaped glyphs, which the glyph runs and every caret question read again.
  layout.setCacheEnabled(true);
  if (std::any_of(fonts.begin(), fonts.end(), [&](FontId id) { return id != fonts.front(); })) {
    QList<QTextLayout::FormatRange> formats;
    for (std::size_t i = 0; i < ranges.size(); ++i) {
      QTextLayout::FormatRange range;
      range.start = ranges[i].from;
      range.length = ranges[i].to - ranges[i].from;
      range.format.setFont(state.faces[fonts[i].value].font);
      formats.push_back(std::move(range));
    }
    layout.setFormats(formats);
  }
  QTextOption option;
  option.setWrapMode(!width       ? QTextOption::NoWrap
                     : words_only ? QTextOption::WordWrap
                                  : QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);

  const float scale = paragraph->scale;
  const bool bounded = width && std::isfinite(*width);
  const qreal line_width = bounded && scale > 0 ? *width / scale : 0;
  layout.beginLayout();
  qreal y = 0;
  for (;;) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    if (bounded) line.setLineWidth(line_width);
    line.setPosition(QPointF(0, y));
    y += line.height();
    if (!width) break;
  }
  layout.endLayout();

  std::vector<ShapedLine> lines;
  lines.reserve(static_cast<std::size_t>(layout.lineCount()));
  Utf16Cursor bytes(text);
  for (int i = 0; i < layout.lineCount(); ++i) {
    const QTextLine line = layout.lineAt(i);
    auto data = std::make_shared<ShapedLineData>();
    auto qt = std::make_shared<detail::QtLine>();
    qt->paragraph = paragraph;
    qt->index = i;
    qt->system = serial_;
    data->font_size = size;
    data->width = static_cast<float>((width ? line.naturalTextWidth() : line.horizontalAdvance()) * scale);
    data->ascent = static_cast<float>(line.ascent() * scale);
    data->descent = static_cast<float>(line.descent() * scale);
    data->start = bytes.utf8_at(static_cast<std::size_t>(line.textStart()));
    data->end = bytes.utf8_at(static_cast<std::size_t>(line.textStart() + line.textLength()));
    const qreal baseline = line.y() + line.ascent();
    for (const QGlyphRun& glyph_run : line.glyphRuns()) {
      const QRawFont raw = glyph_run.rawFont();
      const FontId id = state.id_of(raw, fonts);
      if (data->runs.empty() || data->runs.back().font != id) {
        data->runs.push_back(ShapedRun{id, {}});
        qt->fonts.push_back(raw);
      }
      std::vector<ShapedGlyph>& glyphs = data->runs.back().glyphs;
      const QList<quint32> indexes = glyph_run.glyphIndexes();
      const QList<QPointF> positions = glyph_run.positions();
      const qsizetype count = std::min(indexes.size(), positions.size());
      glyphs.reserve(glyphs.size() + static_cast<std::size_t>(count));
      for (qsizetype g = 0; g < count; ++g) {
        glyphs.push_back(ShapedGlyph{indexes[g], Point{static_cast<float>(positions[g].x() * scale),
                                                       static_cast<float>((positions[g].y() - baseline) * scale)}});
      }
    }
    data->qt = std::move(qt);
    lines.emplace_back(std::move(data));
  }
  if (lines.empty()) lines.emplace_back();
  return lines;
}

}  // namespace corvelin::ui
