/*
 * Builds the description text, chapter times, notes and warnings for one exported file. build
 * picks what to say about chapters: file_chapters moves them onto the file's own clock, and
 * youtube_problems checks the resulting whole-second times. It then adds the credits, which arrive
 * as a state that may still be reading or have failed. Chapters come before credits in the
 * paragraphs, the notes and the warnings alike.
 */
#include "app/export_model/description.h"

#include <algorithm>
#include <limits>
#include <type_traits>
#include <variant>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "app/export_model/number_texts.h"
#include "assets/library/project_credits.h"
#include "core/numeric/saturating.h"

namespace corvelin::app::exporting {
namespace {

constexpr std::size_t kFewestChapters = 3;
constexpr std::int64_t kShortestChapter = 10;  // seconds
constexpr std::size_t kShortOnesNamed = 3;
// Seconds a stretch's length may fall short of a whole second and still count as reaching it.
constexpr double kWholeSecondSlack = 0.000001;

// The slack goes on before rounding down, so 0.9999995 gives 1 while 69.999998 still gives 69.
std::int64_t whole_seconds(double seconds) { return saturating_floor<std::int64_t>(seconds + kWholeSecondSlack); }

}  // namespace

Credits Credits::of(const ProjectCredits& credits) {
  return Credits{ProjectCredits::text(credits, false), credits.notes};
}

Credits Credits::with_pages(Credits credits, const std::vector<std::string>& pages) {
  // Returning early keeps a "Pages" heading from appearing with nothing under it.
  if (pages.empty()) return credits;
  const std::string block = fmt::format("Pages\n{}", fmt::join(pages, "\n"));
  credits.text = credits.text.empty() ? block : fmt::format("{}\n\n{}", credits.text, block);
  return credits;
}

namespace description {

std::vector<ChapterTime> file_chapters(const std::vector<Chapter>& chapters, const std::optional<SecondsRange>& span) {
  const double from = span ? span->first : 0.0;
  // Without a span the end is infinite, so every chapter with a finite start passes the first half
  // of the test below.
  const double to = span ? span->second : std::numeric_limits<double>::infinity();
  std::vector<ChapterTime> out;
  for (const Chapter& c : chapters) {
    // Both comparisons are strict, so touching a boundary isn't playing: for 60 to 120, a chapter
    // ending at 60 and one starting at 120 are both left out. The max places a chapter already
    // under way at 0 instead of at a negative time.
    if (to > c.start && c.end > from) out.emplace_back(whole_seconds(std::max(c.start - from, 0.0)), c.title);
  }
  return out;
}

std::vector<std::string> youtube_problems(const std::vector<ChapterTime>& chapters, double length) {
  std::vector<std::string> out;
  if (chapters.empty()) return out;
  if (chapters.size() < kFewestChapters)
    out.push_back(fmt::format("YouTube needs at least {} chapters to show them, and this has {}.", kFewestChapters,
                              chapters.size()));
  if (chapters.front().first != 0)
    out.push_back(fmt::format("YouTube needs the first chapter at 00:00, and this one's at {}.",
                              chapter_time(chapters.front().first)));

  // Rounded like the chapter times, so the last chapter's length is a difference of two whole
  // seconds too.
  const std::int64_t end = whole_seconds(length);
  std::vector<std::string> short_ones;
  std::size_t count = 0;
  for (std::size_t i = 0; i < chapters.size(); ++i) {
    // A chapter lasts until the next one starts, and the last until the end of the stretch. Starts
    // at 60 and 67 make the first of them 7 s long.
    const std::int64_t next = i + 1 < chapters.size() ? chapters[i + 1].first : end;
    const std::int64_t seconds = saturating_sub(next, chapters[i].first);
    if (seconds >= kShortestChapter) continue;
    // Counting goes on after three names, so the message can give the rest as a number: five short
    // chapters give three names and "and 2 more".
    if (++count <= kShortOnesNamed)
      short_ones.push_back(fmt::format("\u201c{}\u201d is {} s", chapters[i].second, seconds));
  }
  if (count > 0) {
    std::string list = fmt::format("{}", fmt::join(short_ones, ", "));
    if (count > kShortOnesNamed) list += fmt::format(", and {} more", count - kShortOnesNamed);
    out.push_back(fmt::format("YouTube needs each chapter to be {} s or longer: {}.", kShortestChapter, list));
  }
  return out;
}

Description build(const ChapterList& list, const ExportOptions& options, const std::optional<SecondsRange>& span,
                  const CreditsState& credits, double project_length) {
  Description d;
  std::vector<std::string> paragraphs;

  // Tested before the read flag, and only with chapters present; an empty list falls through to
  // the notes for unread or missing chapters.
  if (options.range == RangeChoice::chapters && !list.chapters.empty()) {
    d.notes.emplace_back("Each file here is one chapter, so there are no chapter times to give.");
  } else if (!list.read) {
    d.notes.emplace_back("Looking for chapters\u2026");
  } else if (list.chapters.empty()) {
    d.notes.emplace_back("This project has no chapters, so there are no times to give.");
  } else {
    const std::vector<ChapterTime> pairs = file_chapters(list.chapters, span);
    // A span may run past the project, so its end is capped first: 115 to 1000 in a 240 s project
    // is 125 s long.
    const double length = span ? std::min(span->second, project_length) - span->first : project_length;
    // With no pairs this adds nothing, so a stretch without chapters gets a note and no warning.
    for (std::string& w : youtube_problems(pairs, length)) d.warnings.push_back(std::move(w));
    if (pairs.empty()) {
      d.notes.emplace_back("No chapter plays in this stretch, so there are no times to give.");
    } else {
      std::string lines;
      for (const auto& [seconds, title] : pairs) {
        d.times.push_back(seconds);
        if (!lines.empty()) lines += '\n';
        lines += fmt::format("{} {}", chapter_time(seconds), title);
      }
      paragraphs.push_back(std::move(lines));
    }
  }

  std::visit(
      [&](const auto& state) {
        using S = std::decay_t<decltype(state)>;
        if constexpr (std::is_same_v<S, CreditsState::Reading>) {
          d.notes.emplace_back("Reading the credits\u2026");
        } else if constexpr (std::is_same_v<S, CreditsState::Failed>) {
          d.warnings.push_back(fmt::format("The credits couldn't be read: {}", state.message));
        } else {
          // The remaining alternative is Credits. A new state added to the variant would land here
          // and need its own branch.
          if (state.text.empty())
            d.notes.emplace_back("Nothing in this project needs a credit.");
          else
            paragraphs.push_back(state.text);
          // Added even when the text is empty, since an asset may have a problem without yielding
          // a credit line.
          d.warnings.insert(d.warnings.end(), state.warnings.begin(), state.warnings.end());
        }
      },
      credits.value);

  d.text = fmt::format("{}", fmt::join(paragraphs, "\n\n"));
  return d;
}

}  // namespace description
}  // namespace corvelin::app::exporting
