#pragma once
// A kit's editorial direction (its direction.md): eight fixed sections (pace, cuts, fillers, graphics,
// B-roll, music, do, don't) and any sections under headings of the author's own, in document order.
// The Markdown form is a title line and one "## heading" section after another.

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvelin {

struct DirectionHeading {
  std::string_view heading;
  std::string_view hint;  // shown to people editing the section
};

inline constexpr std::array<DirectionHeading, 8> kDirectionHeadings = {{
    {"Pace", "how fast it moves: words per minute, how long a thought stays on screen"},
    {"Cuts", "how tight: pauses kept or cut, jump cuts, retakes"},
    {"Fillers", "ums, ahs, likes: cut all, keep a few, leave them"},
    {"Graphics", "how often titles, cards and callouts appear"},
    {"B-roll", "what B-roll looks like, and how much of the runtime"},
    {"Music", "the music's mood and how loud under the voice"},
    {"Do", "what always goes in"},
    {"Don't", "what never does"},
}};

struct KitDirectionSection {
  std::string heading;
  std::string text;

  friend bool operator==(const KitDirectionSection&, const KitDirectionSection&) = default;
};

struct KitDirection {
  // Fixed heading (as spelt in kDirectionHeadings) -> its text, never empty, trimmed.
  std::map<std::string, std::string> known;
  // Sections under other headings, in document order; headings trimmed, texts possibly empty.
  std::vector<KitDirectionSection> own;

  // Never fails: lines before the first "## " heading are dropped, a repeated fixed heading gets both
  // texts one line apart.
  static KitDirection parse(std::string_view markdown);
  // "# Direction for {title}", then every fixed heading (with or without text), then the own sections.
  std::string to_markdown(std::string_view title) const;

  // The fixed heading a typed one means, matched on its letters and digits ignoring case ("b-roll:",
  // "B ROLL" and "Broll" give "B-roll"); none for any other heading.
  static std::optional<std::string_view> heading_named(std::string_view heading);

  // The text stored under exactly that key; empty when there is none.
  std::string get(std::string_view heading) const;
  // Stores the trimmed text under exactly that key; a text of white space removes the key.
  void set(std::string_view heading, std::string_view text);

  // Whether no section has text beyond white space.
  bool is_empty() const;
  // The fixed sections with text in their order, then the own sections with text.
  std::vector<KitDirectionSection> sections() const;
  // The fixed headings whose texts differ, then "your own headings" when the own sections differ.
  std::vector<std::string> changed_headings(const KitDirection& other) const;

  friend bool operator==(const KitDirection&, const KitDirection&) = default;
};

}  // namespace corvelin
