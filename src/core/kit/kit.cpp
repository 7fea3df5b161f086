/*
 * Converts kit records to and from JSON and holds the small rules for kit sounds. A project's link
 * goes from its metadata text through the parser and the KitRef codec, and a failure at either
 * step ends as no link; metadata_value goes the other way. Codecs nest: reading KitSettings leads
 * into those for the look, captions and sounds. One private role table supplies both the display
 * words and the sort order of sounds.
 */
#include "core/kit/kit.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/json/containers.h"
#include "core/json/number_text.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin {

namespace {

// Both views point at string literals, so they stay valid for the whole run and can be handed to
// callers.
struct KnownRole {
  std::string_view role;
  std::string_view words;
};

// In their fixed order: the index is the role's rank.
constexpr std::array<KnownRole, 6> kKnownRoles = {{
    {"intro", "Intro sting"},
    {"outro", "Outro sting"},
    {"bed", "Music bed"},
    {"whoosh", "Whoosh"},
    {"pop", "Pop"},
    {"tick", "Tick"},
}};

// A role outside the table gets the table's size as its rank: "bed" gives 2, "drum-roll" gives 6.
// That sorts it after the known ones, but the rank must be compared with the size before it is
// used as an index.
std::size_t role_rank(std::string_view role) {
  for (std::size_t i = 0; i < kKnownRoles.size(); ++i)
    if (kKnownRoles[i].role == role) return i;
  return kKnownRoles.size();
}

}  // namespace

std::optional<KitRef> KitRef::of(const ProjectMetadata& metadata) {
  // The map's default comparison does not accept a string_view, so the lookup needs a real string.
  auto it = metadata.find(std::string(kKitMetadataKey));
  if (it == metadata.end()) return std::nullopt;
  auto parsed = parse(it->second);
  // The parse and decode errors are dropped, so a caller that must tell a damaged link from a
  // missing one has to look at the key itself.
  if (!parsed) return std::nullopt;
  auto link = from_json<KitRef>(*parsed);
  if (!link) return std::nullopt;
  return std::move(link).value();
}

std::string KitRef::metadata_value() const { return to_compact(to_json(*this)); }

std::string KitRef::pinned_path(std::string_view kit_id, std::int64_t version) {
  return fmt::format("{}/{}/{}", ".kit", kit_id, version);
}

std::string KitRef::title() const { return fmt::format("{} v{}", name, version); }

KitLook KitLook::of(const std::optional<ProjectLook>& look) {
  if (!look) return KitLook{};
  // The initialiser is positional: its order must follow the declaration order of KitLook's
  // fields.
  return KitLook{look->canvas, look->camera, look->screen, look->defaultLayout, look->aspect};
}

std::string KitSound::file_name() const {
  const std::size_t slash = file.rfind('/');
  // For "audio/pop.wav" the slash is at 5 and the name starts at 6. With a trailing slash the
  // start equals the length, which substr accepts and answers with an empty string.
  return slash == std::string::npos ? file : file.substr(slash + 1);
}

std::vector<std::string> KitSettings::parts() const {
  std::vector<std::string> out;
  if (look) out.emplace_back("look");
  if (captions) out.emplace_back("captions");
  if (exportPresets) out.emplace_back("exportPresets");
  // Tests the outer optional, so a kit that states it has no voice chain still counts as having
  // this part.
  if (voiceChain) out.emplace_back("voiceChain");
  // An empty map is not listed here, though the codec still writes it as a present field.
  if (sounds && !sounds->empty()) out.emplace_back("sounds");
  return out;
}

std::optional<KitPart> kit_part_named(std::string_view word) { return from_word<KitPart>(word); }

// The size 6 must stay equal to that of the role table: the loop follows the array, so a longer
// table would lose its last roles here and a shorter one would be read past its end.
std::array<std::string_view, 6> known_sound_roles() {
  std::array<std::string_view, 6> roles;
  for (std::size_t i = 0; i < roles.size(); ++i) roles[i] = kKnownRoles[i].role;
  return roles;
}

// The match is exact, so "Bed" would get 0.
double default_sound_level(std::string_view role) { return role == "bed" ? -18.0 : 0.0; }

std::string level_words(double level) {
  // The finite test is needed because infinity equals its own truncation and would pass as a whole
  // level.
  if (std::isfinite(level) && level == std::trunc(level)) {
    // A whole level is written without decimals however large; adding 0 turns -0 into 0.
    return fmt::format("{} dB", display_double_text(level + 0.0));
  }
  // Fractions such as -18.5 end up here, and so do infinities and NaN.
  return fmt::format("{} dB", shortest_double_text(level));
}

bool is_sound_role(std::string_view word) {
  // The empty test comes first because front() on an empty string is undefined. The limit counts
  // bytes, not characters.
  if (word.empty() || word.size() > 24) return false;
  // Digits and hyphens are allowed later but not at the start: "hit-2" passes, "2-hit" does not.
  if (word.front() < 'a' || word.front() > 'z') return false;
  // Comparing ranges directly keeps the answer independent of the locale and refuses the bytes of
  // multi-byte characters.
  return std::all_of(word.begin(), word.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; });
}

std::string sound_role_words(std::string_view role) {
  // A rank equal to the table's size means the kit's own role, whose words are made from its name
  // below.
  if (const std::size_t rank = role_rank(role); rank < kKnownRoles.size()) return std::string(kKnownRoles[rank].words);
  std::string out(role);
  std::replace(out.begin(), out.end(), '-', ' ');
  // Only a one-byte first character is upper-cased; a multi-byte one is left as it is.
  if (!out.empty() && out.front() >= 'a' && out.front() <= 'z')
    out.front() = static_cast<char>(out.front() - 'a' + 'A');
  return out;
}

std::vector<std::pair<std::string, KitSound>> sounds_in_order(const std::map<std::string, KitSound>& sounds) {
  std::vector<std::pair<std::string, KitSound>> out(sounds.begin(), sounds.end());
  // Known roles never tie, since map keys are unique; the kit's own roles all share rank 6, so
  // their names decide. The keys "boom", "intro", "zap" and "bed" come out as intro, bed, boom,
  // zap.
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    const std::size_t ra = role_rank(a.first);
    const std::size_t rb = role_rank(b.first);
    if (ra != rb) return ra < rb;
    return a.first < b.first;
  });
  return out;
}

// TRY leaves at the first field that fails, so the error describes that one and later fields are
// not looked at.
Result<KitRef, DecodeError> JsonCodec<KitRef>::read(const Json& j) {
  Obj o = TRY(Obj::of(j));
  KitRef r;
  r.id = TRY(o.req<std::string>("id"));
  r.name = TRY(o.req<std::string>("name"));
  r.version = TRY(o.req<std::int64_t>("version"));
  r.path = TRY(o.req<std::string>("path"));
  r.parts = TRY(o.get_or<std::vector<std::string>>("parts", std::vector<std::string>{}));
  r.settingsSHA256 = TRY(o.get_or<std::string>("settingsSHA256", std::string()));
  // Decoded by the KitUpdated codec; a record that fails there fails the whole link, and
  // KitRef::of then gives none.
  r.updated = TRY(o.opt<KitUpdated>("updated"));
  return r;
}

// Defaults filled in by read are written out, so a link stored without "parts" gains an empty list
// after a read and a write; the stored text can change although the link is equal.
Json JsonCodec<KitRef>::write(const KitRef& r) {
  return Json::from(ObjOut()
                        .put("id", r.id)
                        .put("name", r.name)
                        .put("version", r.version)
                        .put("path", r.path)
                        .put("parts", r.parts)
                        .put("settingsSHA256", r.settingsSHA256)
                        .put_opt("updated", r.updated));
}

Result<KitUpdated, DecodeError> JsonCodec<KitUpdated>::read(const Json& j) {
  Obj o = TRY(Obj::of(j));
  KitUpdated u;
  u.from = TRY(o.req<std::int64_t>("from"));
  u.changed = TRY(o.get_or<std::vector<std::string>>("changed", std::vector<std::string>{}));
  u.kept = TRY(o.get_or<std::vector<std::string>>("kept", std::vector<std::string>{}));
  return u;
}

Json JsonCodec<KitUpdated>::write(const KitUpdated& u) {
  return Json::from(ObjOut().put("from", u.from).put("changed", u.changed).put("kept", u.kept));
}

Result<KitManifest, DecodeError> JsonCodec<KitManifest>::read(const Json& j) {
  Obj o = TRY(Obj::of(j));
  KitManifest m;
  m.id = TRY(o.req<std::string>("id"));
  m.name = TRY(o.req<std::string>("name"));
  m.version = TRY(o.req<std::int64_t>("version"));
  // A missing "madeAt" and an empty one become the same value here, while the two optional fields
  // below keep absence apart from empty text.
  m.madeAt = TRY(o.get_or<std::string>("madeAt", std::string()));
  m.madeFrom = TRY(o.opt<std::string>("madeFrom"));
  m.logo = TRY(o.opt<std::string>("logo"));
  return m;
}

Json JsonCodec<KitManifest>::write(const KitManifest& m) {
  return Json::from(ObjOut()
                        .put("id", m.id)
                        .put("name", m.name)
                        .put("version", m.version)
                        .put("madeAt", m.madeAt)
                        .put_opt("madeFrom", m.madeFrom)
                        .put_opt("logo", m.logo));
}

Result<KitSettings, DecodeError> JsonCodec<KitSettings>::read(const Json& j) {
  Obj o = TRY(Obj::of(j));
  KitSettings s;
  s.look = TRY(o.opt<KitLook>("look"));
  s.captions = TRY(o.opt<KitCaptionStyle>("captions"));
  // Looks at the raw value because null and a missing key mean different things: without the key
  // the pointer is null and voiceChain stays unset.
  if (const Json* chain = o.raw("voiceChain")) {
    if (chain->is_null()) {
      // Sets the outer optional and leaves the inner one empty. Assigning std::nullopt instead
      // would clear the outer one and lose the stored null.
      s.voiceChain.emplace(std::nullopt);
    } else {
      auto read = from_json<VoiceChain>(*chain);
      // This field is decoded outside Obj's typed accessors, so its key is attached to the error
      // by hand.
      if (!read) return unexpected(std::move(read).error().at("voiceChain"));
      s.voiceChain.emplace(std::move(read).value());
    }
  }
  // Elements stay undecoded Json, so a preset's contents are not checked here.
  s.exportPresets = TRY(o.opt<std::vector<Json>>("exportPresets"));
  s.sounds = TRY(o.opt<std::map<std::string, KitSound>>("sounds"));
  return s;
}

Json JsonCodec<KitSettings>::write(const KitSettings& s) {
  ObjOut out;
  out.put_opt("look", s.look).put_opt("captions", s.captions);
  // The reverse of the three states in read: an unset outer value writes no key, an empty inner
  // one writes null, and a chain writes its object. Dropping the outer test would dereference an
  // unset optional.
  if (s.voiceChain) out.put_json("voiceChain", *s.voiceChain ? to_json(**s.voiceChain) : Json(nullptr));
  out.put_opt("exportPresets", s.exportPresets).put_opt("sounds", s.sounds);
  return Json::from(std::move(out));
}

// An empty object reads as a KitLook with no fields set, which is still a present look for
// KitSettings::parts.
Result<KitLook, DecodeError> JsonCodec<KitLook>::read(const Json& j) {
  Obj o = TRY(Obj::of(j));
  KitLook l;
  l.canvas = TRY(o.opt<CanvasStyle>("canvas"));
  l.camera = TRY(o.opt<LayoutBubble>("camera"));
  l.screen = TRY(o.opt<ScreenPlacement>("screen"));
  l.defaultLayout = TRY(o.opt<LayoutChoice>("defaultLayout"));
  l.aspect = TRY(o.opt<CanvasAspect>("aspect"));
  return l;
}

Json JsonCodec<KitLook>::write(const KitLook& l) {
  return Json::from(ObjOut()
                        .put_opt("canvas", l.canvas)
                        .put_opt("camera", l.camera)
                        .put_opt("screen", l.screen)
                        .put_opt("defaultLayout", l.defaultLayout)
                        .put_opt("aspect", l.aspect));
}

Result<KitCaptionStyle, DecodeError> JsonCodec<KitCaptionStyle>::read(const Json& j) {
  Obj o = TRY(Obj::of(j));
  KitCaptionStyle c;
  c.preset = TRY(o.req<std::string>("preset"));
  // This default and the next repeat the initialisers in KitCaptionStyle; change them together, or
  // a decoded style would differ from a default-built one.
  c.fontScale = TRY(o.get_or<double>("fontScale", 1.0));
  c.verticalPosition = TRY(o.get_or<double>("verticalPosition", 0.88));
  return c;
}

Json JsonCodec<KitCaptionStyle>::write(const KitCaptionStyle& c) {
  return Json::from(
      ObjOut().put("preset", c.preset).put("fontScale", c.fontScale).put("verticalPosition", c.verticalPosition));
}

Result<KitSound, DecodeError> JsonCodec<KitSound>::read(const Json& j) {
  Obj o = TRY(Obj::of(j));
  KitSound s;
  s.file = TRY(o.req<std::string>("file"));
  // The codec does not see the role, so a "bed" stored without a level reads as 0, not as the -18
  // that default_sound_level gives.
  s.level = TRY(o.get_or<double>("level", 0.0));
  return s;
}

Json JsonCodec<KitSound>::write(const KitSound& s) {
  return Json::from(ObjOut().put("file", s.file).put("level", s.level));
}

}  // namespace corvelin
