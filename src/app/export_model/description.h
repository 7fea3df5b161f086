#pragma once
// The "Description for YouTube": one line per chapter that plays in the exported stretch, timed from its
// start, what YouTube would object to in that list, and the credits of the assets the project uses.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/export_model/chapters.h"
#include "app/export_model/export_options.h"

namespace corvelin {
struct ProjectCredits;
}

namespace corvelin::app::exporting {

struct Credits {
  std::string text;                   // the credit lines; may be empty
  std::vector<std::string> warnings;  // assets whose credit can't be written

  // The lines that need a credit and the library's warnings.
  static Credits of(const ProjectCredits& credits);
  // The credits followed, after a blank line, by "Pages" and the page lines; unchanged without pages.
  static Credits with_pages(Credits credits, const std::vector<std::string>& pages);

  friend bool operator==(const Credits&, const Credits&) = default;
};

// Where the credits read stands.
struct CreditsState {
  struct Reading {
    friend bool operator==(const Reading&, const Reading&) = default;
  };
  struct Failed {
    std::string message;
    friend bool operator==(const Failed&, const Failed&) = default;
  };
  std::variant<Reading, Credits, Failed> value;

  friend bool operator==(const CreditsState&, const CreditsState&) = default;
};

struct Description {
  std::string text;                   // the paragraphs, joined by a blank line
  std::vector<std::int64_t> times;    // the chapter times in whole seconds
  std::vector<std::string> notes;     // shown instead of chapter times or credits
  std::vector<std::string> warnings;  // YouTube's objections, then credit problems

  friend bool operator==(const Description&, const Description&) = default;
};

// A chapter's place in a file: whole seconds from the file's start, and its title.
using ChapterTime = std::pair<std::int64_t, std::string>;

namespace description {

// The description of one file: `span` is its stretch of the timeline in seconds (none: all of it).
Description build(const ChapterList& list, const ExportOptions& options, const std::optional<SecondsRange>& span,
                  const CreditsState& credits, double project_length);

// What YouTube refuses in a chapter list of a stretch `length` seconds long: fewer than three chapters, a first
// one not at 00:00, chapters under ten seconds. None for an empty list.
std::vector<std::string> youtube_problems(const std::vector<ChapterTime>& chapters, double length);

// The chapters that play in the stretch (none: all of the timeline), timed from its start; one that began
// before it is placed at 0.
std::vector<ChapterTime> file_chapters(const std::vector<Chapter>& chapters, const std::optional<SecondsRange>& span);

}  // namespace description
}  // namespace corvelin::app::exporting
