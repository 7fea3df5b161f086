#pragma once
// The timeline as plain text for agents and the command-line tool, the form they read before they edit by
// id: a header, two legend lines, the markers, the look, every track from the top down with one line of fixed
// columns per clip (its settings that differ from the defaults, less those most clips of the track share),
// the gaps and transitions between clips, optionally the words said in each clip wrapped to a width, and the
// media the listed clips play. A range lists only what overlaps it, at full length. Never fails.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/media_item.h"
#include "core/model/project.h"
#include "core/time/time.h"
#include "media/analysis_model/analysis_results.h"

namespace corvelin {

struct Tokens;

namespace timeline_dump {

struct DumpOptions {
  std::optional<Time> from;  // the range shown; either end may be open
  std::optional<Time> to;
  // Given: the words said in each clip of the speech tracks are listed, from the transcripts it answers.
  std::function<std::optional<Transcript>(const MediaItem&)> transcript_of;
  std::size_t width = 100;         // of the word lines, in characters
  const Tokens* tokens = nullptr;  // the project's kit tokens, for the clips' kit parts
  // Given: whether the person matte of a media item is ready, so clips can say when a spotlight or a dolly
  // zoom is drawn without one.
  std::function<bool(const MediaItem&)> matte_ready;
};

// The whole read-out, each line ended by a line feed.
std::string render(const Project& project, bool with_revision, std::uint64_t revision, const DumpOptions& options);

// "Demo: 00:05.000 long, 1920x1080 at 30 fps" and ", revision 3" when asked for; no line break.
std::string header(const Project& project, bool with_revision, std::uint64_t revision);

// The text's words (split at single spaces, empty pieces dropped) on lines of at most `width` characters
// with the indent in front, a word longer than that alone on its line.
std::vector<std::string> wrap(std::string_view text, std::size_t width, std::string_view indent);

}  // namespace timeline_dump

}  // namespace corvelin
