/*
 * Works out what a media file is and what it is for from the text of its path. The path is
 * lower-cased first, so each table and suffix below is written in lower case and compared exactly.
 * A role guess then tries name suffixes, folders from the innermost outwards, and finally the
 * separate words of the name, stopping at the first hit. A later probe can refine an uncertain
 * guess for sound. The last two functions recognise a missing item's file under a new path and
 * carry the new file's facts over to the old item. No state is kept between calls.
 */
#include "media/io/probe/media_scanner.h"

#include <algorithm>
#include <array>

#include "core/json/utf8.h"
#include "core/script/script_characters.h"
#include "core/text/unicode_text.h"

namespace corvelin::media_scanner {

namespace {

using namespace std::string_view_literals;

// Matches whole words: "cam1" does not match "cam". N is deduced, so vocabularies of different
// lengths share this one template.
template <std::size_t N>
bool is_one_of(std::string_view word, const std::array<std::string_view, N>& words) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// The maximal runs of letters and digits; everything else separates them.
std::vector<std::string> words_of(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  std::size_t i = 0;
  while (i < text.size()) {
    // decode_next moves i past the character it reads, so start to i spans that character's own
    // bytes. The original bytes are copied, not the decoded value.
    const std::size_t start = i;
    const char32_t c = utf8::decode_next(text, i);
    if (script_chars::is_letter_or_digit(c)) {
      word.append(text.substr(start, i - start));
    } else if (!word.empty()) {
      words.push_back(std::move(word));
      // A moved-from string has an unspecified value, so it is emptied before the next word
      // starts.
      word.clear();
    }
  }
  // A word that runs to the end of the text has no separator after it to push it.
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// The extension must already be lower-cased and carry no dot; "MOV" would give none here.
std::optional<MediaKind> kind_for_lowered_extension(std::string_view extension) {
  static constexpr std::array video = {"mov"sv, "mp4"sv, "m4v"sv};
  static constexpr std::array audio = {"m4a"sv, "mp3"sv, "wav"sv, "aif"sv, "aiff"sv, "caf"sv};
  static constexpr std::array image = {"png"sv, "jpg"sv, "jpeg"sv, "gif"sv, "heic"sv, "webp"sv};
  if (is_one_of(extension, video)) return MediaKind::video;
  if (is_one_of(extension, audio)) return MediaKind::audio;
  if (is_one_of(extension, image)) return MediaKind::image;
  return std::nullopt;
}

// Takes a lowered path because the callers compare the stem with lower-case suffixes and words.
std::string lowered_stem(std::string_view lowered_path) {
  return deleting_path_extension(last_path_component(lowered_path));
}

// Compares one whole, lower-cased folder name, so "music" names a role and "my music" does not.
// Spellings with a space, hyphen or underscore each need their own entry.
std::optional<MediaRole> role_of_folder(std::string_view folder) {
  static constexpr std::array sfx = {"sfx"sv, "sounds"sv, "soundfx"sv, "sound effects"sv, "sound-effects"sv};
  static constexpr std::array music = {"beds"sv, "music"sv, "songs"sv, "score"sv};
  static constexpr std::array broll = {"broll"sv, "b-roll"sv, "b roll"sv, "b_roll"sv};
  static constexpr std::array graphic = {"gfx"sv,      "titles"sv,          "graphics"sv,
                                         "overlays"sv, "motion-graphics"sv, "motion graphics"sv};
  if (is_one_of(folder, sfx)) return MediaRole::sfx;
  if (is_one_of(folder, music)) return MediaRole::music;
  if (is_one_of(folder, broll)) return MediaRole::broll;
  if (is_one_of(folder, graphic)) return MediaRole::graphic;
  if (folder == "stickers") return MediaRole::sticker;
  return std::nullopt;
}

// The innermost folder of the path that names a role.
std::optional<MediaRole> role_of_folders(std::string_view lowered_path) {
  // Held in a named string because rest and component are views into it. Dropping the last
  // component keeps the file's own name from counting as a folder.
  const std::string folders = deleting_last_path_component(lowered_path);
  std::string_view rest = folders;
  while (true) {
    // Walks from the end towards the root. For "music/gfx/x/logo.png" it tries "x", then "gfx",
    // and returns graphic before it reaches "music". Empty components from doubled slashes match
    // nothing and are passed over.
    const std::size_t slash = rest.rfind('/');
    const std::string_view component = slash == std::string_view::npos ? rest : rest.substr(slash + 1);
    if (const std::optional<MediaRole> role = role_of_folder(component)) return role;
    if (slash == std::string_view::npos) return std::nullopt;
    rest = rest.substr(0, slash);
  }
}

// Within a kind the order of the tests decides: "screen cam.mov" holds a camera word and a screen
// word and becomes camera. When no word matches, the kind's default comes back as uncertain, which
// lets role_for_path_kind refine a sound.
RoleGuess role_of_words(std::optional<MediaKind> kind, std::string_view stem) {
  const std::vector<std::string> words = words_of(stem);
  auto has_any = [&](auto&& vocabulary) {
    return std::any_of(words.begin(), words.end(), [&](const std::string& w) { return is_one_of(w, vocabulary); });
  };
  // Must come before the switch, which dereferences kind.
  if (!kind) return {MediaRole::other, false};
  switch (*kind) {
    case MediaKind::video:
      if (has_any(std::array{"camera"sv, "cam"sv, "webcam"sv, "facecam"sv})) return {MediaRole::camera, true};
      if (has_any(std::array{"screen"sv, "screencast"sv, "screenrecording"sv})) return {MediaRole::screen, true};
      // words_of splits "b-roll" into "b" and "roll", so the hyphenated form is looked for in the
      // unsplit stem.
      if (has_any(std::array{"broll"sv}) || stem.find("b-roll") != std::string_view::npos)
        return {MediaRole::broll, true};
      if (has_any(std::array{"sticker"sv})) return {MediaRole::sticker, true};
      return {MediaRole::other, false};
    case MediaKind::image:
      if (has_any(std::array{"sticker"sv})) return {MediaRole::sticker, true};
      return {MediaRole::image, false};
    case MediaKind::audio:
      if (has_any(std::array{"sfx"sv, "whoosh"sv, "swoosh"sv, "swipe"sv, "click"sv, "ding"sv, "riser"sv, "impact"sv}))
        return {MediaRole::sfx, true};
      if (has_any(std::array{"music"sv, "song"sv, "bed"sv, "score"sv, "track"sv})) return {MediaRole::music, true};
      return {MediaRole::music, false};
  }
  return {MediaRole::other, false};
}

}  // namespace

std::optional<MediaKind> media_kind_for_path(std::string_view path) {
  return kind_for_lowered_extension(to_lower(path_extension(path)));
}

RoleGuess role_guess_for_path(std::string_view path) {
  const std::string lowered = to_lower(path);
  // The kind gates the suffix rules and later selects the vocabulary, so it is found before
  // either.
  const std::optional<MediaKind> kind = kind_for_lowered_extension(path_extension(lowered));
  const std::string stem = lowered_stem(lowered);
  if (kind == MediaKind::video || kind == MediaKind::audio) {
    if (stem.ends_with("-camera")) return {MediaRole::camera, true};
    if (stem.ends_with("-screen")) return {MediaRole::screen, true};
    // A separate audio take gets the camera role, the same as the "-camera" file.
    if (stem.ends_with("-audio")) return {MediaRole::camera, true};
  }
  // Folders come before words, so "b roll/screen.mov" is broll although its name says screen. The
  // kind plays no part in this step.
  if (const std::optional<MediaRole> role = role_of_folders(lowered)) return {*role, true};
  return role_of_words(kind, stem);
}

RoleGuess role_for_path(std::string_view path) { return role_guess_for_path(path); }

RoleGuess role_for_path_kind(std::string_view path, MediaKind probed_kind, std::optional<Time> probed_duration) {
  RoleGuess guess = role_guess_for_path(path);
  // A certain guess stands whatever the probe found. The test uses the probed kind, so a .mov that
  // holds only sound is also refined.
  if (guess.certain || probed_kind != MediaKind::audio) return guess;
  // Exactly 10 seconds is music, and so is a sound whose duration is unknown.
  guess.role = probed_duration && probed_duration->seconds() < 10.0 ? MediaRole::sfx : MediaRole::music;
  return guess;
}

bool is_skipped_folder(std::string_view name) {
  const std::string lowered = to_lower(name);
  // front() must not be called on an empty string, so the empty name is answered first.
  if (lowered.empty()) return false;
  return lowered.front() == '.' || lowered == "exports" || lowered == "node_modules" || lowered.ends_with(".wfp.dir");
}

std::string camera_reason_for_path(std::string_view path) {
  // The stem leaves folders out, so "camera-audio/face.mov" gets the general reason at the end.
  const std::string stem = lowered_stem(to_lower(path));
  if (stem.ends_with("-camera")) return "named like a revaza-du camera file";
  if (stem.ends_with("-audio")) return "named like a revaza-du audio take";
  return "its name says camera";
}

bool rename_matches(const MediaItem& item, const std::optional<fingerprint::Fingerprint>& found) {
  if (!item.fingerprint || !found) return false;
  // The item keeps its fingerprint as text, while found is already parsed. Text that does not
  // parse counts as no match.
  const std::optional<fingerprint::Fingerprint> stored = fingerprint::Fingerprint::parse(*item.fingerprint);
  return stored && stored->content_id() == found->content_id();
}

MediaItem relinked(const MediaItem& missing, const MediaItem& found) {
  // Starting from the missing item keeps each field not assigned below, including the id and role.
  // A new field that describes the file itself must be added to this list, or it would keep the
  // old file's value.
  MediaItem out = missing;
  out.path = found.path;
  out.kind = found.kind;
  out.duration = found.duration;
  out.frameRate = found.frameRate;
  out.width = found.width;
  out.height = found.height;
  out.hasVideo = found.hasVideo;
  out.hasAudio = found.hasAudio;
  out.hasAlpha = found.hasAlpha;
  out.variableFrameRate = found.variableFrameRate;
  out.undecodableCodec = found.undecodableCodec;
  out.fingerprint = found.fingerprint;
  return out;
}

}  // namespace corvelin::media_scanner
