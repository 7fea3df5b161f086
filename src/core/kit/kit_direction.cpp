/*
 * Turns direction Markdown into fixed and own sections and writes them back. parse walks the text
 * line by line; each "## " line closes the section before it, and heading_named decides whether
 * the collected text goes into the known map or onto the own list. Writing, listing and comparing
 * walk kDirectionHeadings instead of the map, so results follow the order of that table and not
 * the alphabetical order of the keys.
 */
#include "core/kit/kit_direction.h"

#include <fmt/format.h>

#include "core/json/utf8.h"
#include "core/text/unicode_text.h"

namespace corvelin {

namespace {

// The letters and digits of a heading, lower-cased: what headings are matched on.
std::u32string heading_key(std::string_view heading) {
  std::u32string out;
  std::size_t i = 0;
  while (i < heading.size()) {
    // decode_next moves i past the character it read; the loop has no other step.
    const char32_t c = utf8::decode_next(heading, i);
    if (is_alphabetic(c) || is_number(c)) append_lowercase(out, c);
  }
  return out;
}

std::string_view trimmed(std::string_view text) { return trim_whitespace_and_newlines(text); }

}  // namespace

std::optional<std::string_view> KitDirection::heading_named(std::string_view heading) {
  std::string_view h = trimmed(heading);
  while (!h.empty() && h.back() == ':') h.remove_suffix(1);
  // Spaces, hyphens and apostrophes drop out of the key, so "B ROLL" and "b-roll:" both become
  // "broll". An empty key matches nothing, because each fixed heading has letters.
  const std::u32string key = heading_key(h);
  for (const DirectionHeading& fixed : kDirectionHeadings)
    if (heading_key(fixed.heading) == key) return fixed.heading;
  return std::nullopt;
}

KitDirection KitDirection::parse(std::string_view markdown) {
  KitDirection out;
  std::optional<std::string> heading;
  std::vector<std::string_view> pending;

  // Stores the section collected so far. Before the first heading there is none, and the loop
  // below collects no lines until then.
  auto close = [&] {
    if (!heading) return;
    std::string joined;
    for (std::size_t k = 0; k < pending.size(); ++k) {
      if (k > 0) joined += '\n';
      joined.append(pending[k]);
    }
    const std::string text(trimmed(joined));
    if (const std::optional<std::string_view> fixed = heading_named(*heading)) {
      // A copy, so that set can replace the entry while the old text is being joined to the new.
      // An empty repeat leaves the stored text alone.
      const std::string stored = out.get(*fixed);
      if (stored.empty())
        out.set(*fixed, text);
      else if (!text.empty())
        out.set(*fixed, fmt::format("{}\n{}", stored, text));
    } else {
      // Own sections are not merged: a repeated own heading gives a second entry, and an empty one
      // is kept so that its heading survives a round trip.
      out.own.push_back(KitDirectionSection{std::string(trimmed(*heading)), text});
    }
    pending.clear();
  };

  std::size_t start = 0;
  while (start < markdown.size()) {
    std::size_t end = markdown.find('\n', start);
    // Without a final line feed the last line runs to the end of the text, and next equals the
    // size, which ends the loop.
    const std::size_t next = end == std::string_view::npos ? markdown.size() : end + 1;
    if (end == std::string_view::npos) end = markdown.size();
    std::string_view line = markdown.substr(start, end - start);
    // A carriage return before a line feed belongs to the line break.
    if (end < markdown.size() && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    start = next;

    // The space is required, so "### Notes" and "##Pace" stay ordinary text of the open section.
    if (line.size() >= 3 && line.starts_with("## ")) {
      close();
      heading = std::string(line.substr(3));
    } else if (heading) {
      pending.push_back(line);
    }
  }
  // The last section has no heading after it to close it.
  close();
  return out;
}

std::string KitDirection::to_markdown(std::string_view title) const {
  std::string out = fmt::format("# Direction for {}\n", title);
  for (const DirectionHeading& fixed : kDirectionHeadings) {
    out += fmt::format("\n## {}\n", fixed.heading);
    const std::string text = get(fixed.heading);
    if (!text.empty()) out += fmt::format("\n{}\n", text);
  }
  for (const KitDirectionSection& section : own) {
    out += fmt::format("\n## {}\n", section.heading);
    // The own list is open to direct assignment, so its texts may arrive untrimmed, unlike those
    // stored by set.
    const std::string_view text = trimmed(section.text);
    if (!text.empty()) out += fmt::format("\n{}\n", text);
  }
  return out;
}

std::string KitDirection::get(std::string_view heading) const {
  // The map compares std::string keys only, hence the temporary. Nothing is normalised here; a
  // typed heading goes through heading_named first.
  auto it = known.find(std::string(heading));
  return it == known.end() ? std::string() : it->second;
}

void KitDirection::set(std::string_view heading, std::string_view text) {
  const std::string_view t = trimmed(text);
  // Erasing instead of storing an empty text makes a cleared section compare equal to one that was
  // never set.
  if (t.empty())
    known.erase(std::string(heading));
  else
    known.insert_or_assign(std::string(heading), std::string(t));
}

bool KitDirection::is_empty() const {
  // Looks at the map itself, so text under a key outside the fixed headings also counts.
  for (const auto& [heading, text] : known)
    if (!trimmed(text).empty()) return false;
  for (const KitDirectionSection& section : own)
    if (!trimmed(section.text).empty()) return false;
  return true;
}

std::vector<KitDirectionSection> KitDirection::sections() const {
  std::vector<KitDirectionSection> out;
  for (const DirectionHeading& fixed : kDirectionHeadings) {
    std::string text = get(fixed.heading);
    if (!text.empty()) out.push_back(KitDirectionSection{std::string(fixed.heading), std::move(text)});
  }
  for (const KitDirectionSection& section : own)
    if (!trimmed(section.text).empty()) out.push_back(section);
  return out;
}

std::vector<std::string> KitDirection::changed_headings(const KitDirection& other) const {
  std::vector<std::string> out;
  // A missing section reads as empty text, so absent on both sides is no change. The own lists are
  // compared with their order, so swapping two sections is a change.
  for (const DirectionHeading& fixed : kDirectionHeadings)
    if (get(fixed.heading) != other.get(fixed.heading)) out.emplace_back(fixed.heading);
  if (own != other.own) out.emplace_back("your own headings");
  return out;
}

}  // namespace corvelin
