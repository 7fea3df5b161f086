/*
 * Judges what a set of asked-for files would export like, in five checks: loudness, unreviewed
 * agent edits, fonts, captions and media. read_facts does the disk and font lookups beforehand,
 * and evaluate works from those facts, the project, the review marks and the loudness readings.
 * For each check a function gives one Finding per file, collect groups files with equal findings,
 * and merge makes one Check of the groups. Facts or readings that haven't arrived give a
 * "checking" finding, so evaluate can be run again as they come in.
 */
#include "app/export_model/checks.h"

#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <system_error>
#include <type_traits>
#include <variant>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "app/export_model/number_texts.h"
#include "app/timeline/edits.h"
#include "core/files/project_folder.h"
#include "core/json/utf8.h"
#include "core/kit/title_presets.h"
#include "core/model/project.h"
#include "core/text/unicode_text.h"
#include "media/plan/clip_formats.h"
#include "media/text/project_fonts.h"

namespace corvelin::app::exporting {

std::string_view level_text(CheckLevel level) {
  switch (level) {
    case CheckLevel::ok: return "ok";
    case CheckLevel::note: return "note";
    case CheckLevel::checking: return "checking";
    case CheckLevel::warn: return "warn";
    case CheckLevel::bad: return "bad";
  }
  // Reached only by a value outside the enumerators. With no default in the switch, compilers can
  // warn when a new level isn't handled.
  return "ok";
}

namespace checks {
namespace {

using timeline::review::Edit;
using timeline::review::Span;

// Caption tracks are told by this exact name alone. A track called anything else is ordinary text,
// whose fonts are checked even for files without captions.
constexpr std::string_view kCaptionsTrack = "Captions";
// The most gain the master adds, in dB.
constexpr double kMostMasterGain = 30;
// How far off the target a mix may be and still count as on it, in LU.
constexpr double kOnTarget = 1;
// The ceiling of a file that asks for its own target, in dBTP.
constexpr double kOwnTargetCeiling = -1;
// How many labels, edits and files a text names before it goes on with "and N more".
constexpr std::size_t kLabelsNamed = 3;
constexpr std::size_t kEditsNamed = 2;
constexpr std::size_t kFilesNamed = 3;

Finding finding(CheckLevel level, std::string title, std::string detail, std::uint64_t count = 0) {
  return Finding{std::move(title), std::move(detail), count, level};
}

// Touching isn't overlapping: for a stretch of 10 to 20 s, a clip of 5 to 10 s is out and one of 5
// to 10.1 s is in. No span means the whole project, which takes in everything.
bool overlaps(double start, double end, const std::optional<SecondsRange>& span) {
  return !span || (start < span->second && end > span->first);
}

// The clip plays in the file: its track shows, it is enabled, and it overlaps the file's stretch.
bool plays(const Track& track, const Clip& clip, const AskedFile& file) {
  // Muting isn't looked at here; uses_of leaves out muted audio tracks itself.
  return !track.hidden && clip.enabled && overlaps(clip.start.seconds(), end_of(clip).seconds(), file.span);
}

// The clip is not hidden in the file's frame (the portrait format for a 9:16 file).
bool in_frame(const Clip& clip, const AskedFile& file) {
  // Built once, on the first call. Files in other frames skip the test for hidden clips
  // altogether.
  static const std::optional<std::string> portrait = OutputFormat::portrait().id;
  return file.options.format != Frame::portrait || !clip_formats::is_hidden_in_format(clip, portrait);
}

bool is_captions(const Track& track) { return track.name == kCaptionsTrack; }

std::string counted(std::size_t n, std::string_view one, std::string_view many) {
  return n == 1 ? fmt::format("1 {}", one) : fmt::format("{} {}", n, many);
}

// --- Loudness

struct Level {
  double target = 0;
  double ceiling = 0;
  bool mastered = false;
};

// A file that masters its sound uses its own target if it has one, and then the fixed ceiling
// rather than the project's. A file that doesn't ask for mastering still counts as mastered when
// the project itself is levelled.
Level level_of(const AskedFile& file, const ProjectSettings& settings) {
  if (file.options.masters_loudness) {
    const auto& own = file.options.loudness_target;
    return Level{own.value_or(settings.loudnessTarget), own ? kOwnTargetCeiling : settings.truePeakCeiling, true};
  }
  return Level{settings.loudnessTarget, settings.truePeakCeiling, settings.loudness == LoudnessMode::levelled};
}

// `single` is false for a chapter file, and its texts then leave out the file's own figures.
// Chapters with the same verdict so get equal findings, which collect can group; with a reading in
// each text, nearly every chapter would stand on its own line.
Finding of_sound(const Measured::Sound& sound, std::string_view place, const Level& l, bool single) {
  const double m = sound.integrated;
  const std::string t = lufs(l.target);
  const std::string c = lufs(l.ceiling);
  if (l.mastered) {
    if (l.target - m > kMostMasterGain)
      return finding(CheckLevel::warn, "Too quiet to reach the target",
                     single
                         ? fmt::format("{} LUFS now. The master adds at most 30 dB, so this lands near {} LUFS, under "
                                       "the {} target.",
                                       number(m), number(m + kMostMasterGain), t)
                         : fmt::format("The master adds at most 30 dB, so these land under the {} target.", t));
    return finding(
        CheckLevel::ok, "Loudness",
        single ? fmt::format("{} LUFS now, {}. Mastered to {} LUFS, peaks under {} dBTP.", number(m), place, t, c)
               : fmt::format("Each mastered to {} LUFS, peaks under {} dBTP.", t, c));
  }
  const double off = m - l.target;
  if (std::abs(off) > kOnTarget) {
    std::string title = single ? fmt::format("{} LU {} the target", number(std::abs(off)), off >= 0 ? "over" : "under")
                               : fmt::format("{} the target", off >= 0 ? "Over" : "Under");
    return finding(CheckLevel::warn, std::move(title),
                   single ? fmt::format("{} LUFS as recorded, {}, against the project's {}. Mastered would level it.",
                                        number(m), place, t)
                          : fmt::format("As recorded, against the project's {}. Mastered would level them.", t));
  }
  // Looked at only once the level is on target, so a file that misses both is told about its level
  // alone. A sound without a peak reading skips this.
  if (sound.true_peak && *sound.true_peak > l.ceiling)
    return finding(CheckLevel::warn, "Peaks over the ceiling",
                   single
                       ? fmt::format("{} dBTP, over {} dBTP. Mastered would limit them.", number(*sound.true_peak), c)
                       : fmt::format("Over {} dBTP. Mastered would limit them.", c));
  return finding(CheckLevel::ok, "Loudness",
                 single ? fmt::format("{} LUFS as recorded, on the project's {} target.", number(m), t)
                        : fmt::format("As recorded, on the project's {} target.", t));
}

Finding loudness_of(const CheckInputs& in, const AskedFile& file) {
  // Only a fresh mix is judged. A stale one may still hold a value, but it describes sound that
  // has since changed, so it isn't shown.
  switch (in.mix_state) {
    case LoudnessState::measuring: return finding(CheckLevel::checking, "Loudness", "Measuring the mix\u2026");
    case LoudnessState::stale:
    case LoudnessState::stale_measuring:
      return finding(CheckLevel::checking, "Loudness", "The sound has changed. Measuring it again\u2026");
    case LoudnessState::fresh: break;
  }
  // A mix without any sound answers for each stretch as well, so those files don't wait for a
  // reading of their own.
  const bool silent_mix = in.mix && std::holds_alternative<Measured::Nothing>(in.mix->value);
  const Measured* reading = nullptr;
  std::string_view place = "the whole mix";
  if (!file.span || silent_mix) {
    reading = in.mix ? &*in.mix : nullptr;
  } else {
    place = "this stretch";
    const auto found = in.stretch_readings.find(stretch_key(*file.span));
    if (found != in.stretch_readings.end()) reading = &found->second;
  }
  // No reading under this key yet means it is still on its way, not that it failed; a failure
  // arrives as a reading of its own kind.
  if (!reading)
    return finding(CheckLevel::checking, "Loudness",
                   file.span ? "Measuring this stretch\u2026" : "Measuring the mix\u2026");

  const Level level = level_of(file, in.project.settings);
  // The last branch takes whatever the others don't, so a new kind of reading needs its own branch
  // here unless it has the fields of_sound uses.
  return std::visit(
      [&](const auto& r) -> Finding {
        using R = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<R, Measured::Nothing>) {
          return finding(CheckLevel::note, "No sound", "Nothing on the timeline plays any sound.");
        } else if constexpr (std::is_same_v<R, Measured::Failed>) {
          return finding(CheckLevel::note, "Loudness: can't tell",
                         fmt::format("The mix couldn't be measured: {}", r.text));
        } else if constexpr (std::is_same_v<R, Measured::BelowGate>) {
          return finding(CheckLevel::warn, "Near silent",
                         "The mix is under the meter's \u221270 LUFS gate, so mastering can't bring it up.");
        } else {
          return of_sound(r, place, level, !file.chapter);
        }
      },
      reading->value);
}

// --- Review

Finding review_of(const timeline::review::Marks& marks, const std::set<std::int64_t>& with_spans,
                  const AskedFile& file) {
  // Goes from spans to the revisions that touch this file, and from those to the edits that
  // concern it.
  const std::vector<Edit>& all = marks.edits;
  if (all.empty()) return finding(CheckLevel::ok, "Agent changes", "None waiting for review.");
  const std::vector<std::int64_t> revisions = review_revisions(marks.spans, file);
  const std::set<std::int64_t> overlapping(revisions.begin(), revisions.end());
  const std::vector<Edit> concern = review_edits(all, with_spans, overlapping);
  // Edits wait, but elsewhere on the timeline. This is only a note, and its count is that of all
  // waiting edits, not of this file's.
  if (concern.empty())
    return finding(CheckLevel::note, "Agent changes",
                   fmt::format("{} waiting for review, none of them in this stretch.",
                               counted(all.size(), "agent edit", "agent edits")),
                   all.size());
  const std::size_t n = concern.size();
  std::vector<std::string> named;
  for (std::size_t i = 0; i < std::min(n, kEditsNamed); ++i)
    named.push_back(fmt::format("{} \u00b7 {}", timeline::author_name(concern[i].author), concern[i].label));
  std::string first = fmt::format("{}", fmt::join(named, "; "));
  // With 5 edits the text names two and ends in "; and 3 more".
  if (n > kEditsNamed) first += fmt::format("; and {} more", n - kEditsNamed);
  return finding(
      CheckLevel::warn,
      n == 1 ? std::string("1 agent edit waiting for review") : fmt::format("{} agent edits waiting for review", n),
      fmt::format("{}. {}", first, n == 1 ? "It exports as it is." : "They export as they are."), n);
}

// --- Fonts

Finding fonts_of(const CheckInputs& in, const AskedFile& file) {
  if (!in.facts) return finding(CheckLevel::checking, "Fonts", "Checking\u2026");
  // The ids of text clips this file really draws. The facts list fonts for the whole project, so
  // each font's clips are counted against this set, and a font with none of them here is left out.
  std::set<std::string_view> drawn;
  for (const Track& track : in.project.videoTracks) {
    if (is_captions(track) && !file.options.captions) continue;
    for (const Clip& clip : track.clips) {
      if (clip.content.as_text() && plays(track, clip, file) && in_frame(clip, file)) drawn.insert(clip.id);
    }
  }
  std::vector<std::pair<const FontUse*, std::size_t>> used;
  for (const FontUse& font : in.facts->fonts) {
    const auto n = static_cast<std::size_t>(
        std::count_if(font.clips.begin(), font.clips.end(), [&](const std::string& id) { return drawn.contains(id); }));
    if (n > 0) used.emplace_back(&font, n);
  }
  if (used.empty()) return finding(CheckLevel::ok, "Fonts", "No text to draw.");
  const auto missing = missing_fonts(used);
  if (missing.empty()) {
    std::vector<std::string_view> families;
    for (const auto& [font, n] : used) families.push_back(font->family);
    return finding(CheckLevel::ok, "Fonts", fmt::format("{}: here.", fmt::join(families, ", ")));
  }
  std::vector<std::string> sentences;
  for (const auto& [font, n] : missing) {
    const std::string clips = counted(n, "text clip", "text clips");
    // The two sentences differ because a preset's font may still be fetched at export, so falling
    // back to the system font isn't certain for it.
    sentences.push_back(font->preset ? fmt::format("{}, the {} preset's. Export tries to fetch it first; if it can't, "
                                                   "{} draw in the system font.",
                                                   font->family, *font->preset, clips)
                                     : fmt::format("{}: {} draw in the system font instead.", font->family, clips));
  }
  return finding(CheckLevel::warn,
                 missing.size() == 1 ? fmt::format("Font missing: {}", missing.front().first->family)
                                     : fmt::format("{} fonts missing", missing.size()),
                 fmt::format("{}", fmt::join(sentences, " ")));
}

// --- Captions

Finding captions_of(const Project& project, const AskedFile& file) {
  // Counts hidden tracks too. That is how captions that exist but don't show are told apart from
  // having none at all.
  std::size_t all = 0;
  bool visible = false;
  for (const Track& track : project.videoTracks) {
    if (!is_captions(track)) continue;
    all += track.clips.size();
    visible = visible || !track.hidden;
  }
  // The questions go from wide to narrow: asked for, present, on a visible track, playing in this
  // file. The first that fails gives the answer, so the order decides which advice the user gets.
  if (!file.options.captions)
    return finding(CheckLevel::ok, "Captions",
                   all == 0 ? "None asked for." : "Left out, as asked. The project keeps them.");
  if (all == 0)
    return finding(CheckLevel::warn, "No captions to burn in",
                   "Burn In is asked for and this project has none. Add Captions in the Script tab, or set None.");
  if (!visible)
    return finding(CheckLevel::warn, "Captions hidden",
                   "The Captions track is hidden on the timeline, so they won't show. Show the track, or set None.");
  std::size_t playing = 0;
  for (const Track& track : project.videoTracks) {
    if (!is_captions(track)) continue;
    for (const Clip& clip : track.clips) playing += plays(track, clip, file) && in_frame(clip, file) ? 1 : 0;
  }
  if (playing == 0)
    return finding(CheckLevel::note, "No captions in this", "None of the project's captions play in this stretch.");
  if (playing == 1) return finding(CheckLevel::ok, "Captions", "1 caption, drawn into the picture.");
  return finding(CheckLevel::ok, "Captions", fmt::format("{} captions, drawn into the picture.", playing));
}

// --- Media

// The clips that show each problem file, on every track but a muted audio track.
using Uses = std::map<std::string_view, std::vector<std::pair<const Track*, const Clip*>>>;

// The keys are views into the ids in `facts`, and the values point into `project`, so both must
// outlive the map and stay unchanged while it is used.
Uses uses_of(const Project& project, const Facts& facts) {
  Uses uses;
  // Looking a key up in the map adds an empty entry. This marks the problem files before the clips
  // are walked, so clips of files without a problem find no entry and are passed over.
  for (const MediaProblem& p : facts.offline) uses[p.id];
  for (const MediaProblem& p : facts.unreadable) uses[p.id];
  if (uses.empty()) return uses;
  for (const Track* track : project.video_and_audio_tracks()) {
    // Nothing of a muted audio track is heard, so a lost file there changes nothing. A muted video
    // track still shows its picture and is kept.
    if (track->kind == TrackKind::audio && track->muted) continue;
    for (const Clip& clip : track->clips) {
      const MediaContent* media = clip.content.as_media();
      if (!media) continue;
      const auto found = uses.find(media->mediaID);
      if (found != uses.end()) found->second.emplace_back(track, &clip);
    }
  }
  return uses;
}

// uses_of has walked the clips once for the whole project; only the test against this file's
// stretch is repeated for each file.
std::size_t uses_in(const Uses& uses, const MediaProblem& problem, const AskedFile& file) {
  const auto found = uses.find(problem.id);
  if (found == uses.end()) return 0;
  return static_cast<std::size_t>(std::count_if(found->second.begin(), found->second.end(),
                                                [&](const auto& use) { return plays(*use.first, *use.second, file); }));
}

Finding cannot_tell(const MediaProblem& problem) {
  return finding(CheckLevel::note, "Media: can't tell",
                 fmt::format("Couldn't look at {}: {}.", problem.name, problem.error.value_or("the disk didn't say")));
}

Finding media_of(const CheckInputs& in, const Uses& uses, const AskedFile& file) {
  if (!in.facts) return finding(CheckLevel::checking, "Media", "Checking\u2026");
  const Facts& facts = *in.facts;
  std::vector<std::string> named;
  // Counts every offline file used here, while `named` stops at three: 5 files give three names
  // and ", and 2 more".
  std::size_t kept = 0;
  for (const MediaProblem& p : facts.offline) {
    const std::size_t n = uses_in(uses, p, file);
    if (n == 0) continue;
    if (++kept <= kFilesNamed) named.push_back(fmt::format("{} ({} clip{})", p.name, n, n == 1 ? "" : "s"));
  }
  if (kept > 0)
    return finding(CheckLevel::bad, kept == 1 ? std::string("1 file offline") : fmt::format("{} files offline", kept),
                   fmt::format("{}{}. Those clips are left out of the file, picture and sound, and what's left fills "
                               "in. Put the file back where it was before exporting.",
                               fmt::join(named, ", "),
                               kept > kFilesNamed ? fmt::format(", and {} more", kept - kFilesNamed) : std::string()));
  // Comes after the offline files because those are certain, and one certain loss matters more
  // than a file that couldn't be looked at. Only the first such file is named.
  for (const MediaProblem& p : facts.unreadable) {
    if (uses_in(uses, p, file) > 0) return cannot_tell(p);
  }
  if (facts.offline.empty()) {
    // A file that couldn't be looked at isn't known to be online, even when nothing here uses it.
    if (!facts.unreadable.empty()) return cannot_tell(facts.unreadable.front());
    const std::size_t n = in.project.media.size();
    return finding(CheckLevel::ok, "Media",
                   n == 1 ? std::string("The 1 file is online.") : fmt::format("All {} files are online.", n));
  }
  // Some files are offline by now, but the first loop found none of them in use, so this is only a
  // note.
  if (facts.offline.size() == 1)
    return finding(CheckLevel::note, "Media",
                   fmt::format("{} is offline, but nothing here uses it.", facts.offline.front().name));
  return finding(CheckLevel::note, "Media",
                 fmt::format("{} files are offline, but nothing here uses them.", facts.offline.size()));
}

// The check of one key: each asked file's finding, merged.
template <class Find>
Check check_of(std::string_view key, std::span<const AskedFile> asked, const Find& find) {
  // Filled in the order of the asked files, so groups appear in the order their first file was
  // asked for.
  std::vector<Distinct> distinct;
  for (const AskedFile& file : asked) collect(distinct, find(file), file.label);
  return merge(key, distinct);
}

// The last component of a stored path, after its last "/" or "\".
std::string stored_name(std::string_view path) {
  // Both separators are accepted whatever the platform: "C:\clips\a.mov" and "/clips/a.mov" both
  // give "a.mov", and a path with neither is used whole.
  const std::size_t slash = path.find_last_of("/\\");
  return utf8::lossy(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace

StretchKey stretch_key(const SecondsRange& stretch) {
  return {std::bit_cast<std::uint64_t>(stretch.first), std::bit_cast<std::uint64_t>(stretch.second)};
}

// A finding equal to an earlier one only adds its label there. Any difference, even one number in
// the detail, starts a new group.
void collect(std::vector<Distinct>& distinct, Finding found, std::string_view label) {
  const auto same =
      std::find_if(distinct.begin(), distinct.end(), [&](const Distinct& d) { return d.finding == found; });
  if (same != distinct.end())
    same->labels.push_back(label);
  else
    distinct.push_back(Distinct{std::move(found), {label}});
}

std::vector<std::string> merged(std::span<const Distinct> distinct) {
  std::vector<std::string> lines;
  lines.reserve(distinct.size());
  for (const Distinct& d : distinct) {
    // Five files with one finding read "A, B, C and 2 more: Title. Detail".
    const std::size_t named = std::min(d.labels.size(), kLabelsNamed);
    std::string labels =
        fmt::format("{}", fmt::join(d.labels.begin(), d.labels.begin() + static_cast<std::ptrdiff_t>(named), ", "));
    if (d.labels.size() > kLabelsNamed) labels += fmt::format(" and {} more", d.labels.size() - kLabelsNamed);
    lines.push_back(fmt::format("{}: {}. {}", labels, d.finding.title, d.finding.detail));
  }
  return lines;
}

// With no files asked for, only the key is set. When all files agree, their finding is used as it
// stands, without labels, however many files share it.
Check merge(std::string_view key, std::span<const Distinct> distinct) {
  Check check;
  check.key = key;
  if (distinct.empty()) return check;
  if (distinct.size() == 1) {
    const Finding& f = distinct.front().finding;
    check.title = f.title;
    check.detail = f.detail;
    check.count = f.count;
    check.level = f.level;
    return check;
  }
  // std::max compares levels by the order CheckLevel declares them, so that order decides which is
  // worst. Counts aren't added up, as one edit or clip may concern several files: 3 and 5 give 5.
  for (const Distinct& d : distinct) {
    check.level = std::max(check.level, d.finding.level);
    check.count = std::max(check.count, d.finding.count);
  }
  // The title of the first finding at the worst level speaks for the whole check; the others show
  // up only in the detail.
  check.title = std::find_if(distinct.begin(), distinct.end(), [&](const Distinct& d) {
                  return d.finding.level == check.level;
                })->finding.title;
  check.detail = fmt::format("{}", fmt::join(merged(distinct), "\n"));
  return check;
}

// A revision with several overlapping spans is listed once for each. review_of puts the result in
// a set, so repeats don't matter there.
std::vector<std::int64_t> review_revisions(std::span<const Span> spans, const AskedFile& file) {
  std::vector<std::int64_t> out;
  for (const Span& s : spans) {
    if (overlaps(s.start, s.end, file.span)) out.push_back(s.revision);
  }
  return out;
}

// An edit without any span has no known place on the timeline, so it concerns every file. For a
// file of 10 to 20 s, an edit whose only span is 5 to 8 s is left out, while one without spans
// stays.
std::vector<Edit> review_edits(std::span<const Edit> edits, const std::set<std::int64_t>& with_spans,
                               const std::set<std::int64_t>& overlapping) {
  std::vector<Edit> out;
  for (const Edit& e : edits) {
    if (!with_spans.contains(e.revision) || overlapping.contains(e.revision)) out.push_back(e);
  }
  return out;
}

std::vector<std::pair<const FontUse*, std::size_t>> missing_fonts(
    std::span<const std::pair<const FontUse*, std::size_t>> used) {
  std::vector<std::pair<const FontUse*, std::size_t>> out;
  std::copy_if(used.begin(), used.end(), std::back_inserter(out), [](const auto& u) { return u.first->missing; });
  return out;
}

std::vector<Check> evaluate(const CheckInputs& in) {
  std::set<std::int64_t> with_spans;
  // Taken from all spans, not just those of one file; otherwise an edit elsewhere on the timeline
  // would look like one without a place and be reported everywhere.
  for (const Span& s : in.marks.spans) with_spans.insert(s.revision);
  // Empty without facts, which is fine because media_of answers "Checking" before it looks at the
  // uses.
  const Uses uses = in.facts ? uses_of(in.project, *in.facts) : Uses{};

  std::vector<Check> out;
  out.reserve(5);
  out.push_back(check_of(kLoudness, in.asked, [&](const AskedFile& f) { return loudness_of(in, f); }));
  out.push_back(check_of(kReview, in.asked, [&](const AskedFile& f) { return review_of(in.marks, with_spans, f); }));
  out.push_back(check_of(kFonts, in.asked, [&](const AskedFile& f) { return fonts_of(in, f); }));
  out.push_back(check_of(kCaptions, in.asked, [&](const AskedFile& f) { return captions_of(in.project, f); }));
  out.push_back(check_of(kMedia, in.asked, [&](const AskedFile& f) { return media_of(in, uses, f); }));
  return out;
}

// Only asks the file system about the path; the file is never opened. Links are followed, so one
// whose target is gone counts as offline.
FileState file_state(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode))
      return FileState{FileState::Kind::unreadable, std::make_error_code(std::errc::is_a_directory).message()};
    return FileState{};
  }
  // Copied at once, since a later library call may change errno.
  const int error = errno;
  // Only "no such file" counts as offline. Other failures, such as a folder that may not be
  // searched, don't show that the file is gone, so they are kept apart with the system's message.
  if (error == ENOENT) return FileState{FileState::Kind::offline, {}};
  return FileState{FileState::Kind::unreadable, std::error_code(error, std::generic_category()).message()};
}

Facts read_facts(const Project& project, const project_folder::ProjectFolder& folder) {
  Facts facts;
  for (const MediaItem& item : project.media) {
    const FileState state = file_state(folder.url(item));
    if (state.kind == FileState::Kind::offline)
      facts.offline.push_back(MediaProblem{item.id, stored_name(item.path), std::nullopt});
    else if (state.kind == FileState::Kind::unreadable)
      facts.unreadable.push_back(MediaProblem{item.id, stored_name(item.path), state.error});
  }

  (void)text::project_fonts::register_new(folder);
  // Runs alongside facts.fonts: entry i here is the lower-cased family of font i there, so the two
  // must grow together. The project's own fonts were registered just above, before any family is
  // asked for below, so that they can be found.
  std::vector<std::string> lowered;                                // of facts.fonts' families
  std::map<std::string, std::optional<std::string>> preset_names;  // by preset id
  for (const Track& track : project.videoTracks) {
    // Hidden and disabled clips are recorded too. fonts_of picks out what each file draws, so one
    // set of facts serves any choice of files.
    for (const Clip& clip : track.clips) {
      const TextContent* text = clip.content.as_text();
      if (!text) continue;
      render::MissingFont described = text::project_fonts::described(*text, clip.id);
      // Text without a family of its own draws in the system face.
      if (described.family.empty()) described.family = text::project_fonts::fallback_family();
      // "Inter" and "inter" become one entry, which keeps the spelling and the preset of the first
      // clip that used it.
      std::string key = to_lower(described.family);
      const auto same = std::find(lowered.begin(), lowered.end(), key);
      if (same != lowered.end()) {
        facts.fonts[static_cast<std::size_t>(same - lowered.begin())].clips.push_back(clip.id);
        continue;
      }
      std::optional<std::string> preset;
      if (described.preset) {
        // A preset that isn't found stays in the map without a name, so each id is looked up once,
        // found or not.
        auto [name, fresh] = preset_names.try_emplace(*described.preset);
        if (fresh) {
          if (const auto found = title_presets::preset(described.preset)) name->second = found->name;
        }
        preset = name->second;
      }
      // Must be asked before the next line moves the family away.
      const bool missing = !text::project_fonts::is_available(described.family);
      facts.fonts.push_back(FontUse{std::move(described.family), {clip.id}, std::move(preset), missing});
      lowered.push_back(std::move(key));
    }
  }
  return facts;
}

// Leaves out the detail, which merge may spread over several lines.
std::string describe(std::span<const Check> checks) {
  std::vector<std::string> items;
  items.reserve(checks.size());
  for (const Check& c : checks) items.push_back(fmt::format("{}={} \"{}\"", c.key, level_text(c.level), c.title));
  return fmt::format("{}", fmt::join(items, " "));
}

// For display only: the checks compare unrounded values, so an offset of 1.04 LU is over the
// tolerance of 1 though it reads 1.0.
std::string number(double value) { return with_minus_signs(fmt::format("{:.1f}", value)); }

}  // namespace checks
}  // namespace corvelin::app::exporting
