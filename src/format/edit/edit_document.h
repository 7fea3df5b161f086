#pragma once
// The earlier editor's edit document ("edit.json" at a package's root): which recorded segments are in
// the cut, the order of the takes, the kept pieces of each segment and the look of the canvas. This
// system only reads it; nothing here writes one.
//
// Reading keeps two absences apart: a missing "clips" list means "every enabled segment whole", an
// empty one means "nothing kept". Wrong JSON types fail with their key path; the aspect and reframe
// words are read leniently, and "segmentEnabled" keys that are not integers are skipped.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "core/json/enum_words.h"
#include "format/edit/edit_captions.h"
#include "format/edit/edit_layout.h"
#include "format/edit/edit_layout_region.h"
#include "format/edit/edit_pip_placement.h"
#include "format/edit/edit_scene.h"
#include "format/edit/edit_style.h"
#include "format/edit/edit_zoom.h"
#include "format/values/uuid.h"

namespace corvelin::format {

enum class EditAspect { original, landscape16x9, portrait9x16, square1x1, portrait4x5 };
enum class EditReframe { fit, fill };

// One kept piece of a recorded segment, in seconds from the segment's start, played at `speed`.
struct EditClip {
  Uuid id;
  std::int64_t segment_index = 0;
  std::int64_t recording_index = 0;
  double start = 0;
  double end = 0;
  double speed = 1.0;

  // Reads a clip, taking the id of a clip without one from `make_id`. Start and end that are not
  // finite or below zero become 0, a speed that is not finite 1; the order of start and end is left
  // as read.
  static Result<EditClip, DecodeError> from_json(const Json& j, const UuidMaker& make_id = Uuid::new_v4);

  // The clip fitted into a segment `duration` seconds long: speed within 1..8, start and end inside the
  // segment and in order, and at least 0.15 s long where the segment allows. None when the segment or
  // the clip has no length left.
  std::optional<EditClip> clamped(double duration) const;

  friend bool operator==(const EditClip&, const EditClip&) = default;
};

// The shortest piece a fitted clip keeps, in seconds.
inline constexpr double kEditClipMinimumLength = 0.15;

struct EditDocument {
  std::int64_t version = 2;                      // always 2: whatever a file says is checked and dropped
  std::map<std::int64_t, bool> segment_enabled;  // overrides of a segment's state, by segment index
  EditCameraLayer camera;
  EditScreenLayer screen;
  EditStyle style;
  EditAspect aspect = EditAspect::original;
  EditReframe reframe = EditReframe::fit;
  std::optional<std::vector<EditClip>> clips;
  std::optional<std::vector<EditZoom>> zooms;
  std::optional<std::vector<EditLayoutRegion>> layouts;
  std::optional<EditLayoutSelection> default_layout;
  std::optional<EditCaptions> captions;
  std::optional<EditAudio> audio;
  std::optional<std::vector<std::int64_t>> take_order;

  static EditDocument defaults() { return EditDocument{}; }

  // Reads a document; clips, zooms and layout regions without an id take one from `make_id`.
  static Result<EditDocument, DecodeError> from_json(const Json& j, const UuidMaker& make_id = Uuid::new_v4);

  friend bool operator==(const EditDocument&, const EditDocument&) = default;
};

struct EditDocumentCodec {
  // Parses and reads a whole document; the parse error or the read error comes back as it is.
  static Result<EditDocument, DecodeError> decode(std::string_view bytes);
};

// The package's "edit.json". Loading never fails: a file that is missing, too large, unreadable or
// does not decode gives the default document.
struct EditDocumentStore {
  // The largest "edit.json" read; anything longer is treated as a file that does not decode. Readers
  // of this file elsewhere should read at most one byte more than this and refuse what goes past it.
  static constexpr std::size_t file_size_cap = std::size_t{64} * 1024 * 1024;

  static EditDocument load(const std::filesystem::path& package);

  // When `seed` is given and the package has no "edit.json" at all, the default document framed by the
  // seed scene (its style sanitised, its layers brought onto the canvas); otherwise as `load`, so a
  // damaged file gives the plain default.
  static EditDocument load_seed_scene(const std::filesystem::path& package, const std::optional<EditScene>& seed);
};

}  // namespace corvelin::format

namespace corvelin {

template <>
struct EnumWords<format::EditAspect> {
  using E = format::EditAspect;
  static constexpr std::string_view type_name = "EditAspect";
  static constexpr std::array words = {
      EnumWord<E>{E::original, "original"},         EnumWord<E>{E::landscape16x9, "landscape16x9"},
      EnumWord<E>{E::portrait9x16, "portrait9x16"}, EnumWord<E>{E::square1x1, "square1x1"},
      EnumWord<E>{E::portrait4x5, "portrait4x5"},
  };
};

template <>
struct EnumWords<format::EditReframe> {
  using E = format::EditReframe;
  static constexpr std::string_view type_name = "EditReframe";
  static constexpr std::array words = {
      EnumWord<E>{E::fit, "fit"},
      EnumWord<E>{E::fill, "fill"},
  };
};

// Reads with fresh ids from Uuid::new_v4.
template <>
struct JsonCodec<format::EditClip> {
  static Result<format::EditClip, DecodeError> read(const Json& j);
};

template <>
struct JsonCodec<format::EditDocument> {
  static Result<format::EditDocument, DecodeError> read(const Json& j);
};

}  // namespace corvelin
