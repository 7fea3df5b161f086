/*
 * Finds camera letters in clip names and uses them to tell the main take of a folder from the
 * other cameras' angles on it. A path is cut to its stem and turned into visible characters, and
 * each position is tried against the known name forms. separate_angles groups the lettered takes
 * by folder, picks the longest and changes the role of the others in the caller's list. Naming a
 * camera and judging a possible voice recording are independent of that path.
 */
#include "media/io/probe/camera_takes.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>

#include <fmt/format.h>

#include "core/json/utf8.h"
#include "core/text/path_parts.h"
#include "core/text/unicode_text.h"

namespace corvelin::av::camera_takes {

namespace {

// Stands for a character that is not ASCII, or an ASCII one that a combining mark extends into another character.
constexpr char32_t kOther = 0x110000;

bool is_ascii_upper(char32_t c) { return c >= 'A' && c <= 'Z'; }
bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }
bool is_ascii_letter_or_digit(char32_t c) { return is_ascii_upper(c) || (c >= 'a' && c <= 'z') || is_ascii_digit(c); }

// The characters of the text as a person sees them: a character with combining marks after it is one character,
// and never an ASCII one.
std::u32string characters_of(std::string_view text) {
  std::u32string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const char32_t c = utf8::decode_next(text, i);
    // A mark at the very start has nothing to extend and stays a character of its own. With "B"
    // and a combining acute the B is replaced by kOther, so it no longer matches an upper-case
    // letter.
    if (!out.empty() && is_grapheme_extend(c))
      out.back() = kOther;
    else
      out.push_back(c);
  }
  return out;
}

// L an upper-case letter, D a digit, X either; anything else stands for itself.
constexpr std::array<std::string_view, 3> kClipNameForms = {
    "LDDD_LDDD_DDDDXX",
    "LDDDCDDD_DDDDDD_XXXX",
    "LDDD_DDDDDDDD_CDDD",
};

// Needs at to be no greater than chars.size(), because the unsigned subtraction would wrap
// otherwise; can_start_clip_name has checked that before the call. Only the right-hand border is
// tested here, the left-hand one there.
bool matches_at(const std::u32string& chars, std::size_t at, std::string_view form) {
  if (chars.size() - at < form.size()) return false;
  for (std::size_t k = 0; k < form.size(); ++k) {
    const char32_t c = chars[at + k];
    switch (form[k]) {
      case 'L':
        if (!is_ascii_upper(c)) return false;
        break;
      case 'D':
        if (!is_ascii_digit(c)) return false;
        break;
      case 'X':
        if (!is_ascii_upper(c) && !is_ascii_digit(c)) return false;
        break;
      default:
        // Reached by the underscores and by the C in the forms, which must appear literally and in
        // upper case.
        if (c != static_cast<char32_t>(form[k])) return false;
    }
  }
  const std::size_t end = at + form.size();
  // "A001_C002_0815AB_proxy" passes because an underscore follows the 16 characters, while
  // "A001_C002_0815ABC" fails on the C.
  return end == chars.size() || !is_ascii_letter_or_digit(chars[end]);
}

// All the forms begin with a letter and three digits, so this rules out most positions before the
// forms are compared. A new form with another beginning would not be found until this changes too.
bool can_start_clip_name(const std::u32string& chars, std::size_t at) {
  if (at > 0 && is_ascii_letter_or_digit(chars[at - 1])) return false;
  return at + 3 < chars.size() && is_ascii_upper(chars[at]) && is_ascii_digit(chars[at + 1]) &&
         is_ascii_digit(chars[at + 2]) && is_ascii_digit(chars[at + 3]);
}

std::int64_t flicks_or_zero(const std::optional<Time>& duration) { return duration ? duration->flicks : 0; }

}  // namespace

std::optional<std::string> camera_name(const std::optional<std::string>& make,
                                       const std::optional<std::string>& model) {
  const std::string_view trimmed_make = make ? trim_whitespace_and_newlines(*make) : std::string_view();
  const std::string_view trimmed_model = model ? trim_whitespace_and_newlines(*model) : std::string_view();
  if (trimmed_make.empty()) {
    if (trimmed_model.empty()) return std::nullopt;
    return std::string(trimmed_model);
  }
  if (trimmed_model.empty()) return std::string(trimmed_make);
  // Only a model that begins with the make stands alone: "canon" and "Canon EOS R5" give "Canon
  // EOS R5", but "Canon EOS" and "Canon" give "Canon EOS Canon".
  if (to_lower(trimmed_model).starts_with(to_lower(trimmed_make))) return std::string(trimmed_model);
  return fmt::format("{} {}", trimmed_make, trimmed_model);
}

std::optional<char> camera_letter_in_path(std::string_view path) {
  const std::u32string chars = characters_of(media_scanner::deleting_path_extension(last_path_component(path)));
  // Positions are the outer loop, so the leftmost clip name wins whatever its form. The cast to
  // char is lossless, since a start is an ASCII upper-case letter.
  for (std::size_t at = 0; at < chars.size(); ++at) {
    if (!can_start_clip_name(chars, at)) continue;
    for (const std::string_view form : kClipNameForms)
      if (matches_at(chars, at, form)) return static_cast<char>(chars[at]);
  }
  return std::nullopt;
}

std::vector<media_scanner::CameraTakeNote> separate_angles(std::vector<MediaItem>& items,
                                                           const std::set<std::string>& ids) {
  // Holds an index into items, whose length stays the same throughout.
  struct Lettered {
    std::size_t index;
    char letter;
  };
  std::map<std::string, std::vector<Lettered>> folders;  // in byte order of the folder text
  for (std::size_t i = 0; i < items.size(); ++i) {
    const MediaItem& item = items[i];
    if (item.role != MediaRole::camera || item.kind != MediaKind::video || !item.hasVideo) continue;
    // A folder without lettered takes is never visited, so only lettered takes need a group.
    if (const std::optional<char> letter = camera_letter_in_path(item.path))
      folders[media_scanner::deleting_last_path_component(item.path)].push_back({i, *letter});
  }

  std::vector<media_scanner::CameraTakeNote> notes;
  for (const auto& [folder, takes] : folders) {
    // A group comes into being only with its first take, so front() exists.
    const Lettered* main = &takes.front();
    // The strict comparison keeps the earlier take when durations are equal. Takes outside ids
    // take part too, so one that may not be changed can still be the main take.
    for (const Lettered& take : takes)
      if (flicks_or_zero(items[take.index].duration) > flicks_or_zero(items[main->index].duration)) main = &take;
    const std::string& main_path = items[main->index].path;
    for (const Lettered& take : takes) {
      MediaItem& item = items[take.index];
      // The first test also passes over the main take itself, along with the other clips of its
      // camera.
      if (take.letter == main->letter || !ids.contains(item.id)) continue;
      item.role = MediaRole::broll;
      notes.push_back({item.id, item.path,
                       fmt::format("camera {}'s angle on camera {}'s take, {}", take.letter, main->letter, main_path)});
    }
  }
  // Visiting folders in order is not enough: takes within a folder come in item order, and a
  // subfolder's paths can sort between two files of its parent.
  std::stable_sort(notes.begin(), notes.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
  return notes;
}

bool is_voice_candidate(const MediaItem& item) {
  // The order matters for the duration, which is tested for presence before it is read. Exactly 10
  // seconds is long enough.
  return item.kind == MediaKind::audio && item.role == MediaRole::music && item.hasAudio && item.duration &&
         item.duration->seconds() >= 10.0 && !media_scanner::role_guess_for_path(item.path).certain;
}

std::optional<std::string> reason(const MediaItem&, const std::filesystem::path&) { return std::nullopt; }

std::optional<std::string> voice_reason(const MediaItem&, const std::filesystem::path&) { return std::nullopt; }

}  // namespace corvelin::av::camera_takes
