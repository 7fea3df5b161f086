/*
 * Finds installed and registered fonts through fontconfig and turns the answers into Font values.
 * Most requests go through look_up, which gives a FaceMatch (file, index, names), and then
 * convert, which loads the file with font_file and works out the variation settings with HarfBuzz.
 * The configuration, the registered files and the remembered answers sit in one Fontconfig object
 * whose mutex each user takes. Registering or unregistering a file clears the answers, since
 * either can change what a name finds. Loading and conversion run after the lock is released.
 */
#include "media/text/fonts/font_lookup.h"

#include <fontconfig/fontconfig.h>
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>
#include <utility>

#include "core/text/unicode_text.h"
#include "media/text/fonts/font_files.h"
#include "media/text/fonts/sfnt_tables.h"

namespace corvelin::text::platform {
namespace {

// The kind decides which fontconfig property is asked for (object_asked) and how the result is
// checked (answers). The two PostScript kinds ask the same question, but only the exact one
// compares letter case.
enum class LookupKind { system, mono, family, postscript_name, full_name, exact_postscript_name };

struct LookupKey {
  LookupKind kind;
  std::string name;
  // On fontconfig's own scale, or -1 when no weight was asked for. It must not be NaN, which would
  // break the ordering the map depends on; fontconfig_weight sees to that.
  double weight;
  bool operator<(const LookupKey& other) const {
    return std::tie(kind, name, weight) < std::tie(other.kind, other.name, other.weight);
  }
};

// fontconfig's state for this process: a configuration of its own, loaded from the system's files (not the
// current configuration, which other parts of the process may change), the files registered through it and
// the answers of earlier lookups. Every use holds `mutex`.
struct Fontconfig {
  std::mutex mutex;
  // Null until config_of first loads it.
  FcConfig* config = nullptr;
  std::vector<std::filesystem::path> registered;
  // Misses are kept too, as empty values, so a name that no font has is not searched for again.
  std::map<LookupKey, std::optional<FaceMatch>> answers;
};

// When the map reaches this size it is emptied as a whole; the only cost is that later lookups ask
// fontconfig again.
constexpr std::size_t kMostAnswersKept = 4096;

Fontconfig& fontconfig() {
  static Fontconfig instance;
  return instance;
}

// Under the lock.
FcConfig* config_of(Fontconfig& fc) {
  // A failed load leaves the pointer null, so the next call tries again and callers must check for
  // null.
  if (!fc.config) fc.config = FcInitLoadConfigAndFonts();
  return fc.config;
}

// Turns an OpenType weight into fontconfig's scale, where 400 is 80 and 700 is 200. The finite
// check comes first because std::clamp would let NaN through.
double fontconfig_weight(double weight) {
  if (!std::isfinite(weight)) weight = 400;
  return FcWeightFromOpenTypeDouble(std::clamp(weight, 1.0, 1000.0));
}

// The result points into storage, which must stay alive and unchanged while the pointer is used.
// The copy is needed because a string_view need not end in a null character.
const FcChar8* fc_text(std::string_view text, std::string& storage) {
  storage.assign(text);
  return reinterpret_cast<const FcChar8*>(storage.c_str());
}

// Copies the values, since the pointers fontconfig hands out belong to the pattern and end with
// it. A property the pattern lacks gives an empty list.
std::vector<std::string> strings_of(const FcPattern* pattern, const char* object) {
  std::vector<std::string> out;
  FcChar8* value = nullptr;
  for (int i = 0; FcPatternGetString(pattern, object, i, &value) == FcResultMatch; ++i)
    out.emplace_back(reinterpret_cast<const char*>(value));
  return out;
}

// The value marked English among a pattern's values of a name object, else its first.
std::string english_value(const FcPattern* pattern, const char* object, const char* language_object) {
  const auto values = strings_of(pattern, object);
  if (values.empty()) return {};
  const auto languages = strings_of(pattern, language_object);
  // Value i goes with language i. The two lists may differ in length, so the loop ends with the
  // shorter one.
  for (std::size_t i = 0; i < values.size() && i < languages.size(); ++i)
    if (languages[i] == "en") return values[i];
  return values.front();
}

FaceMatch face_match_of(const FcPattern* match, std::optional<double> weight) {
  FaceMatch out;
  FcChar8* file = nullptr;
  if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) out.file = reinterpret_cast<const char*>(file);
  int index = 0;
  if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) out.index = std::uint32_t(index);
  out.family = english_value(match, FC_FAMILY, FC_FAMILYLANG);
  out.full_name = english_value(match, FC_FULLNAME, FC_FULLNAMELANG);
  const auto postscript = strings_of(match, FC_POSTSCRIPT_NAME);
  if (!postscript.empty()) out.postscript_name = postscript.front();
  FcBool variable = FcFalse;
  // fontconfig's index holds the face in the low 16 bits and the named instance, counted from 1,
  // in the high 16. The weight is passed on only for a variable face with no instance chosen; a
  // static face has no axis to set, and an instance brings its own coordinates.
  if (weight && (out.index >> 16) == 0 && FcPatternGetBool(match, FC_VARIABLE, 0, &variable) == FcResultMatch &&
      variable)
    out.weight = weight;
  return out;
}

// Whether a lookup's answer is the face asked for rather than fontconfig's substitute.
bool answers(LookupKind kind, std::string_view name, const FcPattern* match) {
  const auto any_equal = [&](const char* object, bool ignore_case) {
    for (const auto& value : strings_of(match, object))
      if (ignore_case ? case_insensitive_eq(value, name) : value == name) return true;
    return false;
  };
  switch (kind) {
    case LookupKind::system: return true;
    case LookupKind::mono: {
      // Stays proportional when the pattern says nothing about spacing; the PostScript name is
      // then the remaining sign of a monospaced face.
      int spacing = FC_PROPORTIONAL;
      if (FcPatternGetInteger(match, FC_SPACING, 0, &spacing) == FcResultMatch && spacing == FC_MONO) return true;
      const auto postscript = strings_of(match, FC_POSTSCRIPT_NAME);
      return !postscript.empty() && postscript.front().find("Mono") != std::string::npos;
    }
    case LookupKind::family: return any_equal(FC_FAMILY, true);
    case LookupKind::postscript_name: return any_equal(FC_POSTSCRIPT_NAME, true);
    case LookupKind::full_name: return any_equal(FC_FULLNAME, true);
    case LookupKind::exact_postscript_name: return any_equal(FC_POSTSCRIPT_NAME, false);
  }
  return false;
}

// The generic names "sans-serif" and "monospace" are asked for as families. Full names do not come
// through here: look_up sends them to listed_by_full_name.
const char* object_asked(LookupKind kind) {
  return kind == LookupKind::postscript_name || kind == LookupKind::exact_postscript_name ? FC_POSTSCRIPT_NAME
                                                                                          : FC_FAMILY;
}

// fontconfig's matching does not weigh full names, so faces with the name are listed instead; the first wins.
std::optional<FaceMatch> listed_by_full_name(FcConfig* config, std::string_view name, std::optional<double> weight) {
  std::optional<FaceMatch> answer;
  FcPattern* pattern = FcPatternCreate();
  std::string storage;
  FcPatternAddString(pattern, FC_FULLNAME, fc_text(name, storage));
  // The listed patterns carry only the properties named here, so this must cover what
  // face_match_of and answers read. The null ends the argument list.
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FAMILY, FC_FAMILYLANG, FC_FULLNAME, FC_FULLNAMELANG,
                                          FC_POSTSCRIPT_NAME, FC_VARIABLE, nullptr);
  if (FcFontSet* set = FcFontList(config, pattern, objects)) {
    for (int i = 0; i < set->nfont && !answer; ++i)
      if (answers(LookupKind::full_name, name, set->fonts[i])) answer = face_match_of(set->fonts[i], weight);
    // The set owns its patterns, so the answer has to be copied out by face_match_of before this.
    FcFontSetDestroy(set);
  }
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return answer;
}

// One fontconfig match, remembered per (kind, name, weight) until the registered files change.
std::optional<FaceMatch> look_up(LookupKind kind, std::string_view name, std::optional<double> weight) {
  auto& fc = fontconfig();
  // The key holds the converted weight, so requests that come to the same value, such as 1000 and
  // 1200, share one answer.
  LookupKey key{kind, std::string(name), weight ? fontconfig_weight(*weight) : -1};
  // Held to the end, as both the configuration and the answers are used throughout.
  const std::lock_guard lock(fc.mutex);
  // A hit may be an empty value, which means the name was looked up before and not found.
  if (const auto it = fc.answers.find(key); it != fc.answers.end()) return it->second;
  FcConfig* config = config_of(fc);
  std::optional<FaceMatch> answer;
  if (config && kind == LookupKind::full_name) {
    answer = listed_by_full_name(config, name, weight);
  } else if (config) {
    FcPattern* pattern = FcPatternCreate();
    std::string storage;
    FcPatternAddString(pattern, object_asked(kind), fc_text(name, storage));
    if (weight) FcPatternAddDouble(pattern, FC_WEIGHT, key.weight);
    // FcFontMatch expects both substitutions to have been made, the configuration's rules first.
    // Those rules are what turn a generic name such as "monospace" into real families.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
      // FcFontMatch returns its closest font for any name, so without this check an unknown name
      // would come back as some default font.
      if (answers(kind, name, match)) answer = face_match_of(match, weight);
      FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
  }
  // Names come from clip styles, so any number of them may be asked for: the memory stays bounded.
  if (fc.answers.size() >= kMostAnswersKept) fc.answers.clear();
  fc.answers.emplace(std::move(key), answer);
  return answer;
}

std::optional<Font> converted(const std::optional<FaceMatch>& match, double size) {
  return match ? convert(*match, size) : std::nullopt;
}

// Owns a HarfBuzz face over the bytes of a font file. The bytes are borrowed, not copied, so the
// FontData must outlive this object. Copying is ruled out because two owners would destroy the
// same face twice.
struct HbFace {
  hb_face_t* face;
  HbFace(const FontData& data, unsigned index) {
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(data->data()), unsigned(data->size()),
                                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    face = hb_face_create(blob, index);
    hb_blob_destroy(blob);
  }
  ~HbFace() { hb_face_destroy(face); }
  HbFace(const HbFace&) = delete;
  HbFace& operator=(const HbFace&) = delete;
};

constexpr std::uint32_t kWeightAxis = HB_TAG('w', 'g', 'h', 't');
constexpr std::uint32_t kOpticalSizeAxis = HB_TAG('o', 'p', 's', 'z');

// The axis settings a match stands for: the coordinates of its named instance, else the asked
// weight on a face with a weight axis, else none, which leaves each axis at its default.
std::vector<VariationSetting> settings_of(const HbFace& face, const FaceMatch& match) {
  std::vector<VariationSetting> settings;
  const unsigned instance = match.index >> 16;
  if (instance > 0) {
    unsigned count = hb_ot_var_get_axis_count(face.face);
    std::vector<hb_ot_var_axis_info_t> axes(count);
    hb_ot_var_get_axis_infos(face.face, 0, &count, axes.data());
    std::vector<float> coords(count);
    unsigned coord_count = count;
    // Instances count from 1 in fontconfig's index and from 0 in HarfBuzz, hence the minus one:
    // index 0x00020000 is face 0 with instance 2, which HarfBuzz calls 1. A number past the last
    // instance adds no settings.
    if (instance <= hb_ot_var_get_named_instance_count(face.face)) {
      hb_ot_var_named_instance_get_design_coords(face.face, instance - 1, &coord_count, coords.data());
      for (unsigned i = 0; i < std::min(count, coord_count); ++i) settings.push_back({axes[i].tag, coords[i]});
    }
  } else if (match.weight) {
    hb_ot_var_axis_info_t axis;
    // A face without a weight axis gets no setting. Otherwise the weight is held to the axis
    // range: 950 on an axis from 200 to 900 becomes 900.
    if (hb_ot_var_find_axis_info(face.face, kWeightAxis, &axis))
      settings.push_back({kWeightAxis, std::clamp(float(*match.weight), axis.min_value, axis.max_value)});
  }
  // Font::identity writes settings in stored order, so sorting by tag keeps the key independent of
  // the order of axes in the file.
  std::stable_sort(settings.begin(), settings.end(), [](const auto& a, const auto& b) { return a.tag < b.tag; });
  return settings;
}

}  // namespace

// Maps a weight from 100 to 900 to a value from -0.8 to 0.62, in straight lines between the listed
// points, and holds the end values outside that range. For example 650 lies halfway between 600
// and 700 and gives 0.3 + 50 * 0.1 / 100 = 0.35.
double traits(double weight) {
  static constexpr std::array<std::pair<double, double>, 9> kPoints{{{100, -0.8},
                                                                     {200, -0.6},
                                                                     {300, -0.4},
                                                                     {400, 0.0},
                                                                     {500, 0.23},
                                                                     {600, 0.3},
                                                                     {700, 0.4},
                                                                     {800, 0.56},
                                                                     {900, 0.62}}};
  if (!(weight > kPoints.front().first)) return kPoints.front().second;  // NaN too
  if (weight >= kPoints.back().first) return kPoints.back().second;
  for (std::size_t i = 1; i < kPoints.size(); ++i) {
    const auto [w1, t1] = kPoints[i];
    // The points rise, so the first one not below the weight closes the segment that holds it.
    if (weight <= w1) {
      const auto [w0, t0] = kPoints[i - 1];
      return t0 + (weight - w0) * (t1 - t0) / (w1 - w0);
    }
  }
  return kPoints.back().second;
}

std::optional<Font> convert(const FaceMatch& match, double size) {
  if (match.file.empty()) return std::nullopt;
  const auto data = font_file(match.file);
  if (!data) return std::nullopt;
  // The low 16 bits are the face within the file; settings_of uses the high 16.
  const unsigned face_index = match.index & 0xFFFF;
  std::vector<VariationSetting> settings;
  {
    const HbFace face(data, face_index);
    settings = settings_of(face, match);
  }
  // The data is passed as a copy of the shared pointer, not moved, because the bytes are read
  // again below.
  auto font = Font::from_data(
      data, match.postscript_name.empty() ? std::nullopt : std::optional<std::string_view>(match.postscript_name),
      std::move(settings), size);
  if (!font) return std::nullopt;
  // fontconfig named the face: a PostScript name that reads differently in the file must not move us to another.
  const sfnt::Bytes file(data->data(), data->size());
  // Font::from_data may have picked another face, or face 0 when no name fits. For a match on face
  // 2 whose name is not in the file, the index goes from 0 back to 2, provided face 2 has a "head"
  // table.
  if (font->index != face_index && sfnt::find_table(file, face_index, sfnt::tag("head"))) font->index = face_index;
  const HbFace face(data, font->index);
  hb_ot_var_axis_info_t axis;
  const bool has_optical_size = hb_ot_var_find_axis_info(face.face, kOpticalSizeAxis, &axis);
  const bool optical_size_given = std::any_of(font->settings.begin(), font->settings.end(),
                                              [](const VariationSetting& s) { return s.tag == kOpticalSizeAxis; });
  // The optical size follows the point size, so 14 points asks for 14, unless a named instance has
  // already set it. The value is not clamped here; axis_value does that when it is applied. It
  // goes at the end, after the sorted settings.
  if (has_optical_size && !optical_size_given) font->settings.push_back({kOpticalSizeAxis, float(size)});
  // fontconfig's names replace those read from the file, but an empty one leaves the file's name
  // in place.
  if (!match.family.empty()) font->family = match.family;
  if (!match.postscript_name.empty()) font->postscript_name = match.postscript_name;
  if (!match.full_name.empty()) font->full_name = match.full_name;
  return font;
}

// Whatever fontconfig matches is accepted for this kind, so there is nothing to return only when
// it has no match or the file cannot be converted.
std::optional<Font> system_font(double size, double weight) {
  return converted(look_up(LookupKind::system, "sans-serif", weight), size);
}

// Unlike system_font this can turn a match down: a face that does not look monospaced to answers
// gives nothing.
std::optional<Font> system_mono_font(double size, double weight) {
  return converted(look_up(LookupKind::mono, "monospace", weight), size);
}

// Tries the name as a family, then as a PostScript name, then as a full name. The first kind with
// a match decides: if its file cannot be converted the result is nothing, and the later kinds are
// not tried.
std::optional<Font> installed_font(std::string_view name, double size, double weight) {
  for (const auto kind : {LookupKind::family, LookupKind::postscript_name, LookupKind::full_name})
    if (const auto match = look_up(kind, name, weight)) return convert(*match, size);
  return std::nullopt;
}

// The letter case of the name must agree, and no weight is asked for, so a variable face stays at
// its defaults unless the match is a named instance.
std::optional<Font> named(std::string_view postscript_name, double size) {
  return converted(look_up(LookupKind::exact_postscript_name, postscript_name, std::nullopt), size);
}

std::vector<FaceMatch> family_faces(std::string_view family) {
  auto& fc = fontconfig();
  std::vector<FaceMatch> faces;
  const std::lock_guard lock(fc.mutex);
  FcConfig* config = config_of(fc);
  if (!config) return faces;
  FcPattern* pattern = FcPatternCreate();
  std::string storage;
  FcPatternAddString(pattern, FC_FAMILY, fc_text(family, storage));
  // FC_VARIABLE is left out because face_match_of reads it only when a weight is given, and none
  // is given here.
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FAMILY, FC_FAMILYLANG, FC_FULLNAME, FC_FULLNAMELANG,
                                          FC_POSTSCRIPT_NAME, nullptr);
  if (FcFontSet* set = FcFontList(config, pattern, objects)) {
    // fontconfig's list also ignores blanks in family names; only the name itself counts here.
    for (int i = 0; i < set->nfont; ++i)
      if (answers(LookupKind::family, family, set->fonts[i]))
        faces.push_back(face_match_of(set->fonts[i], std::nullopt));
    FcFontSetDestroy(set);
  }
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return faces;
}

// A PostScript name goes before a full name, so when the text is one face's PostScript name and
// another's full name, the first is returned.
std::optional<FaceMatch> face_named(std::string_view name) {
  if (auto match = look_up(LookupKind::postscript_name, name, std::nullopt)) return match;
  return look_up(LookupKind::full_name, name, std::nullopt);
}

bool register_file(const std::filesystem::path& path) {
  auto& fc = fontconfig();
  const std::lock_guard lock(fc.mutex);
  // A path already registered counts as success and is not added to fontconfig twice. Paths are
  // compared as given, so another spelling of the same file is a separate entry.
  if (std::find(fc.registered.begin(), fc.registered.end(), path) != fc.registered.end()) return true;
  FcConfig* config = config_of(fc);
  if (!config || !FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(path.c_str()))) return false;
  fc.registered.push_back(path);
  // A remembered miss may now have an answer, and a remembered match may no longer be the best
  // one.
  fc.answers.clear();
  return true;
}

bool unregister(const std::filesystem::path& path) {
  auto& fc = fontconfig();
  const std::lock_guard lock(fc.mutex);
  const auto it = std::find(fc.registered.begin(), fc.registered.end(), path);
  if (it == fc.registered.end()) return false;
  fc.registered.erase(it);
  // fontconfig cannot drop one application font: drop them all and add back the others.
  FcConfig* config = config_of(fc);
  // The configuration is loaded by now: a path gets into the registered list only after being
  // added to it.
  FcConfigAppFontClear(config);
  // The test itself adds each remaining file back. One that fontconfig no longer accepts also
  // leaves the list, so the list goes on matching the configuration.
  std::erase_if(fc.registered, [&](const std::filesystem::path& other) {
    return !FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(other.c_str()));
  });
  fc.answers.clear();
  return true;
}

std::vector<std::string> available_families() {
  auto& fc = fontconfig();
  std::vector<std::string> families;
  const std::lock_guard lock(fc.mutex);
  FcConfig* config = config_of(fc);
  if (!config) return families;
  // An empty pattern matches every font, and the object set cuts each result down to its family
  // names and their languages.
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, nullptr);
  if (FcFontSet* set = FcFontList(config, pattern, objects)) {
    for (int i = 0; i < set->nfont; ++i) {
      auto family = english_value(set->fonts[i], FC_FAMILY, FC_FAMILYLANG);
      // Fonts without a family name are left out. The rest keep fontconfig's order, each under its
      // English name when it has one.
      if (!family.empty()) families.push_back(std::move(family));
    }
    FcFontSetDestroy(set);
  }
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return families;
}

}  // namespace corvelin::text::platform
