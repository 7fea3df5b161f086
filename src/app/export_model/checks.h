#pragma once
// The five checks shown before an export: loudness, agent edits waiting for review, fonts, captions and media.
// read_facts looks at the disk and the font system once, off the UI thread; evaluate is a pure function of the
// project, the files asked for, the loudness readings, the review marks and those facts, cheap enough to run
// inside a draw. Each check is worked out per asked file and the files' findings merged into one row, so a sheet
// that exports three files still shows five rows.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/export_model/sheet.h"
#include "app/inspector/loudness_view.h"
#include "app/timeline/review_marks.h"

namespace corvelin {
struct Project;
namespace project_folder {
class ProjectFolder;
}
}  // namespace corvelin

namespace corvelin::app::exporting {

// From good to bad; a merge takes the worst.
enum class CheckLevel : std::uint8_t { ok = 0, note = 1, checking = 2, warn = 3, bad = 4 };

// "ok", "note", "checking", "warn", "bad".
std::string_view level_text(CheckLevel level);

// One row of the checks list.
struct Check {
  std::string title;
  std::string detail;       // one or more sentences; after a merge one line a finding
  std::string_view key;     // one of the keys below, a constant
  std::uint64_t count = 0;  // the review check's number of agent edits; 0 for the others
  CheckLevel level = CheckLevel::ok;

  friend bool operator==(const Check&, const Check&) = default;
};

namespace checks {

inline constexpr std::string_view kLoudness = "loudness";
inline constexpr std::string_view kReview = "review";
inline constexpr std::string_view kFonts = "fonts";
inline constexpr std::string_view kCaptions = "captions";
inline constexpr std::string_view kMedia = "media";

using inspector::sound::LoudnessState;
using inspector::sound::Measured;

// One asked file's result of one check.
struct Finding {
  std::string title;
  std::string detail;
  std::uint64_t count = 0;
  CheckLevel level = CheckLevel::ok;

  friend bool operator==(const Finding&, const Finding&) = default;
};

// A finding with the labels of the asked files that gave it, in file order.
struct Distinct {
  Finding finding;
  std::vector<std::string_view> labels;  // borrowed from the asked files
};

struct MediaProblem {
  std::string id;                    // the media item's
  std::string name;                  // the last component of its stored path
  std::optional<std::string> error;  // why it couldn't be looked at; none for an offline file

  friend bool operator==(const MediaProblem&, const MediaProblem&) = default;
};

// A font family the text clips draw with.
struct FontUse {
  std::string family;
  std::vector<std::string> clips;     // ids of the text clips drawing with it
  std::optional<std::string> preset;  // the name of the title preset it comes from
  bool missing = false;               // neither a system font, nor installed, nor one of the project's

  friend bool operator==(const FontUse&, const FontUse&) = default;
};

struct Facts {
  std::vector<MediaProblem> offline;     // files that aren't there
  std::vector<MediaProblem> unreadable;  // files that couldn't be looked at
  std::vector<FontUse> fonts;            // in order of first use

  friend bool operator==(const Facts&, const Facts&) = default;
};

// A stretch of the mix as a map key: the bit patterns of its start and end.
using StretchKey = std::pair<std::uint64_t, std::uint64_t>;
StretchKey stretch_key(const SecondsRange& stretch);

// What evaluate reads, all borrowed from the caller.
struct CheckInputs {
  const Project& project;
  std::span<const AskedFile> asked;
  const std::map<StretchKey, Measured>& stretch_readings;
  const timeline::review::Marks& marks;
  const std::optional<Measured>& mix;  // the whole mix's reading
  const std::optional<Facts>& facts;   // none until read_facts has finished
  LoudnessState mix_state = LoudnessState::measuring;
};

// The five checks in the order loudness, review, fonts, captions, media.
std::vector<Check> evaluate(const CheckInputs& inputs);

// Which media files are offline or can't be looked at (one look each, by the stored path's bytes), and which
// fonts the text clips draw with and whether this machine has them, the project's own fonts registered first.
// Touches the disk and the font registry: run it off the UI thread.
Facts read_facts(const Project& project, const project_folder::ProjectFolder& folder);

struct FileState {
  enum class Kind : std::uint8_t { online, offline, unreadable };
  Kind kind = Kind::online;
  std::string error;  // for an unreadable file

  friend bool operator==(const FileState&, const FileState&) = default;
};
// What the file system says of the path: there, not there, or what kept it from answering. A folder is not a
// media file, so it counts as unreadable.
FileState file_state(const std::filesystem::path& path);

// `key="title"` of each check, level and all: loudness=ok "Loudness" review=ok "Agent changes" ...
std::string describe(std::span<const Check> checks);

// A measured level with exactly one decimal and the minus sign U+2212 ("−14.2", "−0.0").
std::string number(double value);

// --- The pieces each check is made from.

// Adds the file's finding to the distinct findings: beside an equal one, or as a new one.
void collect(std::vector<Distinct>& distinct, Finding finding, std::string_view label);
// One line per distinct finding: "{labels}: {title}. {detail}", the labels being the first three and
// " and {n} more".
std::vector<std::string> merged(std::span<const Distinct> distinct);
// The row of a check: empty and ok without findings, the finding itself when all files agree, else the worst
// level and count, the first worst title and the merged lines.
Check merge(std::string_view key, std::span<const Distinct> distinct);

// The revisions of the spans that overlap the file's stretch (every span's when it has none), in span order.
std::vector<std::int64_t> review_revisions(std::span<const timeline::review::Span> spans, const AskedFile& file);
// The edits that concern a file: those whose revision touched no span, and those whose span overlaps it.
std::vector<timeline::review::Edit> review_edits(std::span<const timeline::review::Edit> edits,
                                                 const std::set<std::int64_t>& with_spans,
                                                 const std::set<std::int64_t>& overlapping);
// The fonts used in a file (with how many of its clips use each) that are missing.
std::vector<std::pair<const FontUse*, std::size_t>> missing_fonts(
    std::span<const std::pair<const FontUse*, std::size_t>> used);

}  // namespace checks
}  // namespace corvelin::app::exporting
