#pragma once
// A brand kit as a project sees it: the project's link to the kit version it follows, the record of the
// last kit update, the version's manifest and settings, the names of the parts a kit is made of, and the
// small helpers around kit sounds. The kit library keeps the kits themselves; these are plain values.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json/enum_words.h"
#include "core/json/json_codec.h"
#include "core/look/canvas_style.h"
#include "core/look/layout.h"
#include "core/look/project_look.h"
#include "core/params/voice_chain.h"

namespace corvelin {

// Project metadata keys of the kit link and of the project's own graphics overrides.
inline constexpr std::string_view kKitMetadataKey = "nimbrello.kit";
inline constexpr std::string_view kKitGraphicsMetadataKey = "nimbrello.kitGraphics";

using ProjectMetadata = std::map<std::string, std::string>;

// What the last update of the project to a newer kit version did.
struct KitUpdated {
  std::int64_t from = 0;             // the version the project came from
  std::vector<std::string> changed;  // KitPart names of the parts the update changed
  std::vector<std::string> kept;     // KitPart names of the parts the project kept

  friend bool operator==(const KitUpdated&, const KitUpdated&) = default;
};

// The project's link to the kit version it follows, kept as compact JSON text in the project metadata.
struct KitRef {
  std::string id;
  std::string name;
  std::int64_t version = 0;
  std::string path;  // the pinned copy, relative to the folder the caller resolves kit paths against
  std::vector<std::string> parts;
  std::string settingsSHA256;  // opaque: the kit library's digest
  std::optional<KitUpdated> updated;

  // The link stored under "nimbrello.kit". A missing key, text that is not JSON or JSON that is no
  // link all give none: a damaged link makes the project one that follows no kit.
  static std::optional<KitRef> of(const ProjectMetadata& metadata);
  // The compact JSON text to store under "nimbrello.kit".
  std::string metadata_value() const;
  // ".kit/{kit}/{version}": where the kit library pins a version inside a project's kit folder.
  static std::string pinned_path(std::string_view kit_id, std::int64_t version);
  // "{name} v{version}".
  std::string title() const;

  friend bool operator==(const KitRef&, const KitRef&) = default;
};

// The version's own description (its kit.json).
struct KitManifest {
  std::string id;
  std::string name;
  std::int64_t version = 0;
  std::string madeAt;
  std::optional<std::string> madeFrom;
  std::optional<std::string> logo;  // path of the logo file inside the version

  friend bool operator==(const KitManifest&, const KitManifest&) = default;
};

// The look part of a kit; every field may be absent.
struct KitLook {
  std::optional<CanvasStyle> canvas;
  std::optional<LayoutBubble> camera;
  std::optional<ScreenPlacement> screen;
  std::optional<LayoutChoice> defaultLayout;
  std::optional<CanvasAspect> aspect;

  // The five fields taken unchanged from the project's look; all absent without one.
  static KitLook of(const std::optional<ProjectLook>& look);

  friend bool operator==(const KitLook&, const KitLook&) = default;
};

struct KitCaptionStyle {
  std::string preset;  // a caption style name
  double fontScale = 1.0;
  double verticalPosition = 0.88;

  friend bool operator==(const KitCaptionStyle&, const KitCaptionStyle&) = default;
};

// One sound of the kit; its role is the key it is kept under.
struct KitSound {
  std::string file;  // path inside the kit version
  double level = 0;  // dB

  // The part of `file` after its last "/" (all of it without one; empty when it ends in "/").
  std::string file_name() const;

  friend bool operator==(const KitSound&, const KitSound&) = default;
};

// The version's settings (its settings.json). An absent field: the kit says nothing about that part.
struct KitSettings {
  std::optional<KitLook> look;
  std::optional<KitCaptionStyle> captions;
  // Three states: none (the key is absent, no opinion), a present but empty inner value (the key holds
  // null: the kit has no voice chain), or a chain.
  std::optional<std::optional<VoiceChain>> voiceChain;
  std::optional<std::vector<Json>> exportPresets;         // kept verbatim, in the export store's own form
  std::optional<std::map<std::string, KitSound>> sounds;  // by role

  // The settings parts present, in the order "look", "captions", "exportPresets", "voiceChain" (also
  // when it holds null), "sounds" (only when holding a sound).
  std::vector<std::string> parts() const;

  friend bool operator==(const KitSettings&, const KitSettings&) = default;
};

// The parts a kit is made of; the words name them in update records.
enum class KitPart {
  aspect,
  backdrop,
  padding,
  framing,
  cameraBubble,
  screenPlacement,
  defaultLayout,
  captions,
  voiceChain,
  exportPresets,
  tokens,
  graphics,
  sounds,
  direction,
};

template <>
struct EnumWords<KitPart> {
  static constexpr std::string_view type_name = "KitPart";
  static constexpr std::array words = {
      EnumWord<KitPart>{KitPart::aspect, "aspect"},
      EnumWord<KitPart>{KitPart::backdrop, "backdrop"},
      EnumWord<KitPart>{KitPart::padding, "padding"},
      EnumWord<KitPart>{KitPart::framing, "framing"},
      EnumWord<KitPart>{KitPart::cameraBubble, "cameraBubble"},
      EnumWord<KitPart>{KitPart::screenPlacement, "screenPlacement"},
      EnumWord<KitPart>{KitPart::defaultLayout, "defaultLayout"},
      EnumWord<KitPart>{KitPart::captions, "captions"},
      EnumWord<KitPart>{KitPart::voiceChain, "voiceChain"},
      EnumWord<KitPart>{KitPart::exportPresets, "exportPresets"},
      EnumWord<KitPart>{KitPart::tokens, "tokens"},
      EnumWord<KitPart>{KitPart::graphics, "graphics"},
      EnumWord<KitPart>{KitPart::sounds, "sounds"},
      EnumWord<KitPart>{KitPart::direction, "direction"},
  };
};

// The part of that exact (case-sensitive) name, or none.
std::optional<KitPart> kit_part_named(std::string_view word);

// The six built-in roles in their fixed order: "intro", "outro", "bed", "whoosh", "pop", "tick".
std::array<std::string_view, 6> known_sound_roles();
// -18 dB for the music bed, 0 for every other role.
double default_sound_level(std::string_view role);
// "-18 dB" for a whole level, the shortest exact text otherwise ("-18.5 dB").
std::string level_words(double level);
// 1 to 24 bytes: "a"-"z" first, then "a"-"z", "0"-"9" and "-".
bool is_sound_role(std::string_view word);
// "Intro sting", "Outro sting", "Music bed", "Whoosh", "Pop", "Tick" for the known roles; any other role
// with "-" as spaces and an ASCII first letter upper-cased ("drum-roll" gives "Drum roll").
std::string sound_role_words(std::string_view role);
// The sounds with the known roles first in their fixed order (intro, outro, bed, whoosh, pop, tick),
// then the kit's own roles by their bytes.
std::vector<std::pair<std::string, KitSound>> sounds_in_order(const std::map<std::string, KitSound>& sounds);

// As JSON, keys in byte order. KitRef: "id", "name", "version", "path" required; "parts" ([] when
// missing) and "settingsSHA256" ("" when missing) always written; "updated" written when present.
template <>
struct JsonCodec<KitRef> {
  static Result<KitRef, DecodeError> read(const Json& j);
  static Json write(const KitRef& r);
};

// "from" required; "changed" and "kept" [] when missing; all written.
template <>
struct JsonCodec<KitUpdated> {
  static Result<KitUpdated, DecodeError> read(const Json& j);
  static Json write(const KitUpdated& u);
};

// "id", "name", "version" required; "madeAt" "" when missing and always written; "madeFrom" and "logo"
// written when present.
template <>
struct JsonCodec<KitManifest> {
  static Result<KitManifest, DecodeError> read(const Json& j);
  static Json write(const KitManifest& m);
};

// Each field optional and written when present; "voiceChain" keeps null apart from a missing key.
template <>
struct JsonCodec<KitSettings> {
  static Result<KitSettings, DecodeError> read(const Json& j);
  static Json write(const KitSettings& s);
};

// "canvas", "camera", "screen", "defaultLayout", "aspect": optional, written when present.
template <>
struct JsonCodec<KitLook> {
  static Result<KitLook, DecodeError> read(const Json& j);
  static Json write(const KitLook& l);
};

// "preset" required; "fontScale" 1 and "verticalPosition" 0.88 when missing; all written.
template <>
struct JsonCodec<KitCaptionStyle> {
  static Result<KitCaptionStyle, DecodeError> read(const Json& j);
  static Json write(const KitCaptionStyle& c);
};

// "file" required; "level" 0 when missing; both written, the level as a floating-point number.
template <>
struct JsonCodec<KitSound> {
  static Result<KitSound, DecodeError> read(const Json& j);
  static Json write(const KitSound& s);
};

}  // namespace corvelin
