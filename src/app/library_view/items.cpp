/*
 * Works out what the Library's lists show and offer, apart from drawing them: mark names,
 * spoken-word hits, row pictures, buttons and small texts. The functions keep no state of their
 * own and answer from their arguments. The kind rules rest on `placeable`, which names the applied
 * kinds, so a kind missing from its list counts as placeable in the drag, double-click and button
 * rules too. The speech search passes query and transcript through the same `clean_word`, so case
 * and punctuation make no difference to a match.
 */
#include "app/library_view/items.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "app/controls/face.h"
#include "app/controls/look.h"
#include "app/timeline/lane_media.h"
#include "app/transcript/words.h"
#include "core/model/project.h"
#include "core/script/script_characters.h"
#include "core/text/unicode_text.h"
#include "ui/elements/text_element.h"

namespace corvelin::app::library_view {

namespace {

using library_tabs::ItemKind;

bool is_take(const ItemKind& kind) { return std::holds_alternative<ItemKind::Take>(kind.value); }

// The pointer leads into `project.media`, so it holds only while that list is unchanged; an
// unknown id gives null, which callers must check.
const MediaItem* media_of(const Project& project, std::string_view id) {
  for (const MediaItem& item : project.media) {
    if (item.id == id) return &item;
  }
  return nullptr;
}

}  // namespace

std::string mark(std::string_view prefix, std::string_view id) {
  std::string text = fmt::format("{}-{}", prefix, id);
  // Starts one past the prefix to step over the dash, so a colon in the prefix stays. With an
  // empty id the range is empty.
  std::replace(text.begin() + static_cast<std::ptrdiff_t>(prefix.size()) + 1, text.end(), ':', '_');
  return text;
}

std::string clean_word(std::string_view word) {
  std::u32string kept;
  // Decoding first lets a letter of several bytes be tested as one character. Lower-casing
  // appends, because one character may become two, as "İ" does.
  for (const char32_t c : script_chars::decode(word)) {
    if (is_alphabetic(c) || is_number(c)) append_lowercase(kept, c);
  }
  return script_chars::encode(kept);
}

std::vector<SaidHit> said_hits(const std::vector<transcript::Word>& words, const std::vector<std::string>& cleaned,
                               std::string_view query) {
  std::vector<SaidHit> hits;
  if (trim_whitespace_and_newlines(query).size() < 2) return hits;
  std::vector<std::string> wanted;
  // A part made only of punctuation stays in the list as an empty word: in last place it matches
  // the start of every word.
  for (const std::string_view part : split_at_whitespace(query)) wanted.push_back(clean_word(part));
  if (wanted.empty()) return hits;
  const std::size_t count = std::min(words.size(), cleaned.size());
  const std::size_t n = wanted.size();
  // The sum avoids the unsigned wrap that `count - n` would give for a query longer than the
  // transcript. Moving on by one word lets hits overlap.
  for (std::size_t k = 0; k + n <= count && hits.size() < kMostSaidHits; ++k) {
    bool matches = true;
    for (std::size_t i = 0; i + 1 < n && matches; ++i) matches = cleaned[k + i] == wanted[i];
    if (!matches || !cleaned[k + n - 1].starts_with(wanted[n - 1])) continue;
    // For a two-word match at k = 5 among 12 words, this takes words 1 to 10; near the start it
    // stops at 0 instead of wrapping.
    const std::size_t from = k >= 4 ? k - 4 : 0;
    const std::size_t to = std::min(count, k + n + 4);
    std::string snippet;
    for (std::size_t i = from; i < to; ++i) {
      if (i > from) snippet.push_back(' ');
      snippet += transcript::text_of(words[i].text);
    }
    hits.push_back(SaidHit{std::move(snippet), words[k].start});
  }
  return hits;
}

std::vector<SaidHit> said_hits(const std::vector<transcript::Word>& words, std::string_view query) {
  // Checked here as well, so a query too short to search doesn't cost a cleaning of the whole
  // transcript.
  if (trim_whitespace_and_newlines(query).size() < 2) return {};
  std::vector<std::string> cleaned;
  cleaned.reserve(words.size());
  for (const transcript::Word& word : words) cleaned.push_back(clean_word(transcript::text_of(word.text)));
  return said_hits(words, cleaned, query);
}

std::optional<std::filesystem::path> thumbnail(const library_tabs::Item& item, const timeline::LaneMedia& media,
                                               const Project& project,
                                               const std::function<std::filesystem::path()>& folder) {
  const MediaItem* found = nullptr;
  if (const auto* take = std::get_if<ItemKind::Take>(&item.kind.value)) {
    for (const std::string& id : take->media_ids) {
      const MediaItem* candidate = media_of(project, id);
      if (candidate && candidate->hasVideo) {
        found = candidate;
        break;
      }
    }
  } else if (const auto* file = std::get_if<ItemKind::File>(&item.kind.value)) {
    found = media_of(project, file->media_id);
  }
  if (!found) return std::nullopt;
  if (found->kind == MediaKind::image) {
    const std::filesystem::path path(found->path);
    return path.is_absolute() ? path : folder() / path;
  }
  const auto strip = media.thumbnails.find(found->id);
  if (strip == media.thumbnails.end() || !strip->second || strip->second->files.empty()) return std::nullopt;
  const auto& files = strip->second->files;
  // Nine frames give index 3, one or two give index 0; the emptiness check above keeps the index
  // in range.
  const std::shared_ptr<const std::filesystem::path>& frame = files[files.size() / 3];
  if (!frame) return std::nullopt;
  return *frame;
}

bool placeable(const ItemKind& kind) {
  return !(std::holds_alternative<ItemKind::CaptionStyle>(kind.value) ||
           std::holds_alternative<ItemKind::Effect>(kind.value) ||
           std::holds_alternative<ItemKind::Transition>(kind.value) ||
           std::holds_alternative<ItemKind::Light>(kind.value) ||
           std::holds_alternative<ItemKind::CameraMove>(kind.value));
}

bool draggable(const ItemKind& kind) { return placeable(kind) && !is_take(kind); }

bool row_double_click_inserts(const ItemKind& kind) { return is_take(kind) || !placeable(kind); }

std::vector<RowButton> row_buttons(const ItemKind& kind) {
  // Applied kinds leave first, so the lines below deal with placeable kinds only. Each list has
  // exactly one strong button.
  if (!placeable(kind)) return {RowButton{"apply", "Apply", true, false}};
  if (is_take(kind)) return {RowButton{"insert", "Insert", true, true}};
  return {RowButton{"place", "Place", true, false}, RowButton{"insert", "Insert", false, true}};
}

std::string_view empty_note(library_tabs::Tab tab, std::string_view sub_tab, std::string_view query) {
  if (!trim_whitespace_and_newlines(query).empty()) return "Nothing matches.";
  if (tab == library_tabs::Tab::Audio) {
    return sub_tab == "SFX" ? "No sounds in this project yet. Import a file."
                            : "No music in this project yet. Import a file.";
  }
  return "Nothing here yet. Import a file.";
}

// An infinite or NaN length is written as "0.0 s".
std::string written_length(double seconds) { return fmt::format("{:.1f} s", std::isfinite(seconds) ? seconds : 0.0); }

std::optional<std::string> tile_detail(const library_tabs::Item& item) {
  // Compares the written texts, not the numbers, so the detail must match to the character to be
  // dropped.
  if (item.length && item.detail == written_length(*item.length)) return std::nullopt;
  return item.detail;
}

}  // namespace corvelin::app::library_view
