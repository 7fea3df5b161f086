/*
 * Loads the changelog, from the bundled file if there is one and else from the built-in copy, and
 * turns its Markdown into entries. Parsing is one pass over the lines that keeps an open entry and
 * a current section, and each bullet goes where those two point. A bullet can then be split into a
 * bold lead and the remaining text for display.
 */
#include "app/shell/model/changelog.h"

#include <array>

#include "app/shell/model/built_in_texts.h"
#include "core/text/unicode_text.h"

namespace corvelin::app::changelog {
namespace {

enum class Section { none, features, fixes, ignored };

// Any other heading gives ignored, and parse drops the bullets below it.
Section section_of(std::string_view heading) {
  const std::string word = to_lower(trim_whitespace_and_newlines(heading));
  if (word == "features" || word == "added" || word == "new") return Section::features;
  if (word == "fixes" || word == "fixed") return Section::fixes;
  return Section::ignored;
}

// "0.2.0 — 2027-01-05": split at the first em dash, else en dash, else hyphen, each between spaces.
Entry entry_of(std::string_view heading) {
  // The separator's rank beats its position: "1.0 - beta — 2027-01-05" splits at the em dash. The
  // spaces around each keep the hyphens inside the date from matching.
  for (std::string_view separator : std::array<std::string_view, 3>{" \u2014 ", " \u2013 ", " - "}) {
    const std::size_t at = heading.find(separator);
    if (at == std::string_view::npos) continue;
    return {std::string(trim_whitespace_and_newlines(heading.substr(0, at))),
            std::string(trim_whitespace_and_newlines(heading.substr(at + separator.size()))),
            {},
            {}};
  }
  return {std::string(trim_whitespace_and_newlines(heading)), {}, {}, {}};
}

}  // namespace

first_run::ShippedText text(const first_run::Executable& executable) {
  if (auto file = first_run::bundled("Changelog.md", executable)) {
    return {first_run::with_product_name(file->text), file->path};
  }
  return {first_run::with_product_name(built_in_text("Changelog.md")), std::nullopt};
}

std::vector<Entry> parse(std::string_view text) {
  std::vector<Entry> entries;
  std::optional<Entry> open;
  Section section = Section::none;
  std::size_t start = 0;
  // Equality lets the last line through when no newline follows it; start then becomes size + 1
  // and the loop ends.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    // Trimming also removes a carriage return and any indentation, so a nested bullet is taken
    // like a top-level one.
    const std::string_view line = trim_whitespace_and_newlines(text.substr(start, end - start));
    start = end + 1;
    if (line.starts_with("## ")) {
      if (open) entries.push_back(std::move(*open));
      open = entry_of(line.substr(3));
      // Bullets between a version heading and its first section heading are dropped, and no
      // section carries over from the entry before.
      section = Section::none;
    } else if (line.starts_with("### ")) {
      section = section_of(line.substr(4));
    } else if (line.starts_with("- ") && open) {
      const std::string_view item = trim_whitespace_and_newlines(line.substr(2));
      if (item.empty()) continue;
      if (section == Section::features) open->features.emplace_back(item);
      if (section == Section::fixes) open->fixes.emplace_back(item);
    }
  }
  // The last entry has no later heading to close it, so it is added here.
  if (open) entries.push_back(std::move(*open));
  return entries;
}

Lead lead(std::string_view bullet) {
  if (bullet.starts_with("**")) {
    // The search starts after the opening marks: "**Faster start** Opens at once" gives "Faster
    // start" and "Opens at once".
    const std::size_t close = bullet.find("**", 2);
    if (close != std::string_view::npos) {
      return {std::string(trim_whitespace_and_newlines(bullet.substr(2, close - 2))),
              std::string(trim_whitespace_and_newlines(bullet.substr(close + 2)))};
    }
  }
  // Without a closed lead at the start, the bullet keeps its text and loses each pair of
  // asterisks: "Now **faster**" becomes "Now faster". A single asterisk stays.
  std::string rest;
  for (std::size_t at = 0; at < bullet.size();) {
    if (bullet.substr(at, 2) == "**") {
      at += 2;
    } else {
      rest += bullet[at++];
    }
  }
  return {std::nullopt, std::move(rest)};
}

}  // namespace corvelin::app::changelog
