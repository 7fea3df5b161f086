#pragma once
// One media file a project uses: where it lies, what kind of media it is and what it is for, what
// scanning found out about it, how it lines up with a recording take, and settings that apply to every
// clip of the file (a colour grade, the true pixel encoding, transcription, transcript fixes, the
// pointer log of a screen recording).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/enum_words.h"
#include "core/json/json_codec.h"
#include "core/look/pointer.h"
#include "core/params/effect.h"
#include "core/script/transcript_fixes.h"
#include "core/time/frame_rate.h"
#include "core/time/time.h"

namespace corvelin {

enum class MediaKind { video, audio, image };

template <>
struct EnumWords<MediaKind> {
  static constexpr std::string_view type_name = "MediaKind";
  static constexpr std::array words = {
      EnumWord<MediaKind>{MediaKind::video, "video"},
      EnumWord<MediaKind>{MediaKind::audio, "audio"},
      EnumWord<MediaKind>{MediaKind::image, "image"},
  };
};

enum class MediaRole { camera, screen, broll, graphic, sticker, music, sfx, image, other };

template <>
struct EnumWords<MediaRole> {
  static constexpr std::string_view type_name = "MediaRole";
  static constexpr std::array words = {
      EnumWord<MediaRole>{MediaRole::camera, "camera"},   EnumWord<MediaRole>{MediaRole::screen, "screen"},
      EnumWord<MediaRole>{MediaRole::broll, "broll"},     EnumWord<MediaRole>{MediaRole::graphic, "graphic"},
      EnumWord<MediaRole>{MediaRole::sticker, "sticker"}, EnumWord<MediaRole>{MediaRole::music, "music"},
      EnumWord<MediaRole>{MediaRole::sfx, "sfx"},         EnumWord<MediaRole>{MediaRole::image, "image"},
      EnumWord<MediaRole>{MediaRole::other, "other"},
  };
};

// The role of an exact word ("broll", not "b-roll"); none for any other text.
inline std::optional<MediaRole> media_role_from_raw(std::string_view word) { return from_word<MediaRole>(word); }

enum class SourceEncoding { srgb, bt709 };

template <>
struct EnumWords<SourceEncoding> {
  static constexpr std::string_view type_name = "SourceEncoding";
  static constexpr std::array words = {
      EnumWord<SourceEncoding>{SourceEncoding::srgb, "srgb"},
      EnumWord<SourceEncoding>{SourceEncoding::bt709, "bt709"},
  };
};

struct MediaItem {
  std::string id;    // "med_" and eight characters
  std::string path;  // relative to the project folder, or absolute
  MediaKind kind = MediaKind::video;
  MediaRole role = MediaRole::other;
  std::optional<std::string> takeID;  // the recording take the file is synced to
  std::optional<Time> takeOffset;     // where the file starts on that take's clock
  std::optional<Time> duration;
  std::optional<FrameRate> frameRate;
  std::optional<std::int64_t> width;
  std::optional<std::int64_t> height;
  bool hasVideo = false;
  bool hasAudio = false;
  bool hasAlpha = false;
  bool variableFrameRate = false;
  std::optional<std::string> undecodableCodec;  // four-character code the platform cannot decode
  std::optional<std::string> fingerprint;       // the content's identity, for caches and relinking
  std::vector<Effect> look;                     // a colour grade for every clip of the file
  std::optional<std::string> livePhotoVideo;    // a Live Photo still's motion clip
  std::optional<Time> pictureDelay;             // how late the picture runs against the sound
  std::optional<Time> pictureDelayCorrected;    // the delay already corrected when recorded
  // Three-state (read it through flag_or): true transcribes the file whatever its role or track.
  std::optional<bool> transcribe;
  std::optional<SourceEncoding> sourceEncoding;  // the true pixel encoding when the tags say otherwise
  std::optional<PointerSource> pointer;          // the pointer log of a screen recording
  std::vector<WordFix> transcriptFixes;

  // The given four fields, every flag false, every optional absent, both lists empty. Makes no
  // identifier and checks nothing.
  static MediaItem with_id(std::string id, std::string path, MediaKind kind, MediaRole role);

  friend bool operator==(const MediaItem&, const MediaItem&) = default;
};

// As JSON, keyed by the field names. "kind" is read first (video when missing or null) since the
// defaults of "hasVideo" (true unless audio) and "hasAudio" (true only for audio) follow it; "path" is
// required; "id" is a fresh "med" identifier when missing or null; "role" is other when missing or
// null; "sourceEncoding" is read leniently (anything unreadable is absent). Written: every optional
// when present ("transcribe" false included), "transcriptFixes" only when not empty, the rest always.
template <>
struct JsonCodec<MediaItem> {
  static Result<MediaItem, DecodeError> read(const Json& j);
  static Json write(const MediaItem& m);
};

}  // namespace corvelin
