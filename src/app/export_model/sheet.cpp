/*
 * Holds the state of the export sheet and derives from it the files an export would make, their
 * names and sizes, the notes shown and what blocks the start. Mutating methods change options,
 * chosen, ticked and the typed name; the const ones work their answer out afresh on each call.
 * Files go through asked(), which lists them, then jobs(), which gives them paths, then
 * planned_files(), which estimates them. Two or more ticked presets switch these methods from the
 * sheet's own options to each preset's saved ones.
 */
#include "app/export_model/sheet.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "api/ops/export_ops.h"
#include "app/export_model/export_queue.h"
#include "app/export_model/file_names.h"
#include "app/export_model/number_texts.h"
#include "core/json/utf8.h"
#include "core/numeric/saturating.h"
#include "core/text/path_parts.h"
#include "core/text/unicode_text.h"

namespace corvelin::app::exporting {
namespace fs = std::filesystem;
namespace {

// own_preset in settings_rows.cpp tests the same two prefixes, so a change to either has to be
// made in both places.
constexpr std::string_view kBuiltinPrefix = "builtin.";
constexpr std::string_view kKitPrefix = "kit.";
// What a ProRes 422 file takes, in bits a second for each pixel of one frame a second.
constexpr double kProResBitsPerPixel = 2.37;

double frames_a_second(const ProjectSettings& settings) {
  // Both parts are converted before dividing: 30000/1001 gives about 29.97, where integer division
  // would give 29.
  return static_cast<double>(settings.frameRate.numerator) / static_cast<double>(settings.frameRate.denominator);
}

bool is_own(const ExportPreset& preset) {
  return !preset.id.starts_with(kBuiltinPrefix) && !preset.id.starts_with(kKitPrefix);
}

std::string names_of(const std::vector<ExportPreset>& presets) {
  // The views point into presets, which outlives the join below.
  std::vector<std::string_view> names;
  names.reserve(presets.size());
  for (const ExportPreset& p : presets) names.push_back(p.name);
  return fmt::format("{}", fmt::join(names, "+"));
}

// The options equal but for the range, which is per chapter in `changed`.
bool differs_only_by_chapters(const ExportOptions& changed, const ExportOptions& saved) {
  // Comparing a copy that has the saved range put in covers all the other options at once, so an
  // option added later is included without a change here.
  ExportOptions same = changed;
  same.range = saved.range;
  return changed.range == RangeChoice::chapters && same == saved;
}

fs::path with_extension(const fs::path& folder, std::string_view stem, Codec codec) {
  // The extension is appended as text and nothing is replaced, so a stem such as "v1.2" keeps its
  // ".2".
  return folder / fmt::format("{}.{}", stem, file_extension(codec));
}

}  // namespace

// A take includes its start but not its end, so a playhead on the border of two touching takes
// belongs to the later one. Takes without length are skipped. A playhead in a gap finds none.
std::optional<SecondsRange> take_at(const std::vector<TakeSpan>& spans, double playhead) {
  for (const TakeSpan& s : spans) {
    if (s.length > 0 && playhead >= s.start && playhead < s.start + s.length)
      return SecondsRange{s.start, s.start + s.length};
  }
  // From the end of the last take onwards, that take still counts: with one at 10 s lasting 5 s, a
  // playhead at 15 s or later gives 10 to 15. This relies on the spans being in time order.
  if (!spans.empty()) {
    const TakeSpan& last = spans.back();
    if (last.length > 0 && playhead >= last.start + last.length)
      return SecondsRange{last.start, last.start + last.length};
  }
  return std::nullopt;
}

FilePlan plan_for(const ExportOptions& options, const std::optional<SecondsRange>& span,
                  const ProjectSettings& settings, double length) {
  FilePlan plan;
  // These are the sizes of the frame itself, kept to compare with what the engine's preset makes
  // of them.
  const auto [w, h] = frame_size(settings, options.format == Frame::portrait);
  // The engine's preset decides the size and bit rate the file is made with; an export of the stretch only
  // when it runs forwards, as the engine takes it.
  const std::optional<SecondsRange> stretch = span && span->second > span->first ? span : std::nullopt;
  const render::ExportPreset preset = engine_preset(options, settings, stretch);
  // A frame with a side below 1 leaves the plan's size at its defaults instead of taking the
  // engine's.
  if (w >= 1 && h >= 1) {
    plan.width = preset.width.value_or(0);
    plan.height = preset.height.value_or(0);
  }

  // The note needs all of these: 4K asked for, the size unchanged by the engine's preset, and a
  // longest side under 3840. A 1920 × 1080 frame left at that size gets it; a 3840 × 2160 one
  // doesn't, as it is 4K already.
  if (options.resolution == Resolution::uhd4K && plan.width == w && plan.height == h && std::max(w, h) < 3840)
    plan.notes.push_back(
        fmt::format("The frame is {} \u00d7 {}, so 4K stays that size: {} doesn't upscale.", w, h, "Nimbrello"));
  // The two notes test span and not stretch, so they speak only of a range that found nothing to
  // export.
  if (!span && options.range == RangeChoice::currentTake)
    plan.notes.emplace_back("There's no take at the playhead, so this is the whole timeline.");
  if (!span && options.range == RangeChoice::chapters)
    plan.notes.emplace_back("This project has no chapters, so this is the whole timeline.");

  plan.fps = frames_a_second(settings);
  // Without a forward stretch the estimate covers the whole length.
  plan.seconds = stretch ? stretch->second - stretch->first : length;
  double bits = 0;
  // ProRes is estimated from the picture size and frame rate, the other codecs from the bit rates
  // in the engine's preset.
  if (options.codec == Codec::prores422)
    bits = static_cast<double>(plan.width) * static_cast<double>(plan.height) * kProResBitsPerPixel * plan.fps;
  else
    bits = static_cast<double>(preset.bit_rate) + static_cast<double>(preset.audio_bit_rate);
  // The factor 0.125 turns bits into bytes. A ProRes file of 1920 × 1080 at 30 frames a second
  // takes 147,432,960 bits a second, so 60 seconds come to 1,105,747,200 bytes. A plain cast would
  // be undefined for a double outside the integer's range.
  plan.bytes = saturating_cast<std::int64_t>(plan.seconds * bits * 0.125);
  return plan;
}

ExportSheet ExportSheet::create(const fs::path& store_folder, const std::optional<ExportOptions>& remembered_options,
                                const std::optional<std::string>& remembered_id,
                                const std::optional<fs::path>& remembered_folder) {
  ExportSheet sheet;
  sheet.store = PresetStore(store_folder);
  sheet.presets = built_ins();
  for (ExportPreset& own : sheet.store.load()) sheet.presets.push_back(std::move(own));

  // The pointer leads into sheet.presets, so the list mustn't grow before its last use below. Kit
  // presets arrive later through set_kit_presets, so only built-in and saved ones can match the
  // remembered id here.
  const ExportPreset* preset = remembered_id ? sheet.find(*remembered_id) : nullptr;
  // The second preset is the built-in "YouTube 1080p"; a list too short for it falls back to its first.
  if (!preset && !sheet.presets.empty()) preset = &sheet.presets[std::min<std::size_t>(1, sheet.presets.size() - 1)];
  if (preset) sheet.chosen = preset->id;
  // Remembered options win over the preset's, so the sheet can open with a preset chosen and its
  // settings already changed, which changed_from() then reports.
  if (remembered_options)
    sheet.options = *remembered_options;
  else if (preset)
    sheet.options = preset->options;
  sheet.folder = remembered_folder;
  return sheet;
}

// The result points into presets and is invalid after refresh_presets(). It is null for an unknown
// id.
const ExportPreset* ExportSheet::find(std::string_view id) const {
  const auto found = std::find_if(presets.begin(), presets.end(), [&](const ExportPreset& p) { return p.id == id; });
  return found == presets.end() ? nullptr : &*found;
}

// Rebuilds the list in a fixed order: built-in, kit, own. The choice is left alone even if its
// preset is gone; current() and changed_from() then both return nothing.
void ExportSheet::refresh_presets() {
  presets = built_ins();
  presets.insert(presets.end(), kit_presets.begin(), kit_presets.end());
  for (ExportPreset& own : store.load()) presets.push_back(std::move(own));
  // Ticks without a preset have to go, because other methods decide by ticked.size() whether this
  // is a batch, while ticked_presets() returns only presets that exist.
  std::erase_if(ticked, [&](const std::string& id) { return !find(id); });
}

void ExportSheet::set_kit_presets(std::vector<ExportPreset> given) {
  // An unchanged list returns early, which spares reading the store again.
  if (given == kit_presets) return;
  kit_presets = std::move(given);
  refresh_presets();
}

void ExportSheet::choose_preset(std::string_view id) {
  const ExportPreset* preset = find(id);
  // An unknown id changes nothing, neither the options nor the choice.
  if (!preset) return;
  options = preset->options;
  chosen = preset->id;
  // The error belonged to a typed target that the preset's options have just replaced.
  target_error.reset();
}

void ExportSheet::pick(const Pick& setting, double project_target) {
  // Each setting has its own type in the variant, so the type alone tells which option to change.
  // The chosen preset stays as it is; current() and changed_from() notice the difference by
  // comparing options.
  std::visit(
      [&](const auto& value) {
        using V = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<V, Codec>) {
          options.codec = value;
        } else if constexpr (std::is_same_v<V, Resolution>) {
          options.resolution = value;
        } else if constexpr (std::is_same_v<V, MastersLoudness>) {
          options.masters_loudness = value.on;
          // A file's own target has no use without mastering, so it goes together with its error.
          // Turning mastering back on therefore starts from the project's target.
          if (!value.on) {
            options.loudness_target.reset();
            target_error.reset();
          }
        } else if constexpr (std::is_same_v<V, FileTarget>) {
          // Turning the own target on starts it at the project's number, but one already set is
          // kept, so picking the choice again doesn't lose it.
          if (!value.on)
            options.loudness_target.reset();
          else if (!options.loudness_target)
            options.loudness_target = project_target;
          target_error.reset();
        } else if constexpr (std::is_same_v<V, BurnCaptions>) {
          options.captions = value.on;
        } else if constexpr (std::is_same_v<V, RangeChoice>) {
          options.range = value;
        } else {
          // What is left is the frame. A type added to Pick would land here too and fail to
          // compile unless it converts to a frame, so it needs its own branch above.
          options.format = value;
        }
      },
      setting);
}

void ExportSheet::type_target(std::string_view text) {
  const std::optional<double> value = read_number(text);
  // Both limits are allowed values. Text that isn't a number, or one outside them, leaves the last
  // good target in the options and sets only the error, which blocked() returns for a single
  // export.
  if (value && std::isfinite(*value) && *value >= kQuietestTarget && *value <= kLoudestTarget) {
    options.loudness_target = *value;
    target_error.reset();
    return;
  }
  target_error =
      with_minus_signs(fmt::format("A target is a number from {} to {} LUFS.", kQuietestTarget, kLoudestTarget));
}

void ExportSheet::toggle_tick(std::string_view id) {
  // Unticking comes first and doesn't ask whether the preset exists; ticking does, so unknown ids
  // never get in here.
  if (std::find(ticked.begin(), ticked.end(), id) != ticked.end()) {
    std::erase(ticked, id);
    return;
  }
  if (find(id)) ticked.emplace_back(id);
}

bool ExportSheet::commit_name(std::string_view name) {
  // Starts as a success. If no naming is under way, neither branch runs and the call just clears
  // the naming state.
  Result<void, PresetError> outcome;
  if (std::holds_alternative<Naming::New>(naming.value)) {
    // A new preset is saved from the present options and becomes the chosen one.
    auto saved = store.save(name, options);
    if (saved)
      chosen = saved->id;
    else
      outcome = unexpected(std::move(saved).error());
  } else if (const auto* rename = std::get_if<Naming::Rename>(&naming.value)) {
    outcome = store.rename(rename->id, name);
  }
  // On failure the naming state stays, so the name can be corrected and committed again.
  if (!outcome) {
    name_error = outcome.error().text();
    return false;
  }
  // This has to follow the write, as it reads the own presets back from the store.
  refresh_presets();
  naming = Naming{};
  name_error.reset();
  return true;
}

void ExportSheet::saved_as(const fs::path& path) {
  const fs::path parent = path.parent_path();
  // A bare file name has no parent, and an empty folder here means the default folder is used.
  folder = parent.empty() ? std::nullopt : std::optional<fs::path>(parent);
  const std::optional<fs::path> stem = stem_of(path);
  typed = stem ? utf8::lossy(stem->string()) : std::string();
  const std::optional<fs::path> extension = extension_of(path);
  // The path is remembered as picked only if its extension fits the codec. Otherwise the file
  // would be written under another name than the one picked, and destination_among() has to work
  // that name out.
  if (extension && extension->string() == file_extension(options.codec))
    picked = path;
  else
    picked.reset();
}

std::optional<ExportPreset> ExportSheet::current() const {
  const ExportPreset* preset = chosen ? find(*chosen) : nullptr;
  // Current and changed_from() split one case in two: with a chosen preset that exists, exactly
  // one of them returns it, depending on whether the options still equal its own. They return
  // copies, which stay valid after a refresh.
  if (!preset || preset->options != options) return std::nullopt;
  return *preset;
}

std::optional<ExportPreset> ExportSheet::changed_from() const {
  const ExportPreset* preset = chosen ? find(*chosen) : nullptr;
  if (!preset || preset->options == options) return std::nullopt;
  return *preset;
}

std::vector<ExportPreset> ExportSheet::ticked_presets() const {
  std::vector<ExportPreset> out;
  // Walking presets instead of ticked gives the order of the list, whatever order the ticks were
  // made in.
  for (const ExportPreset& p : presets) {
    if (std::find(ticked.begin(), ticked.end(), p.id) != ticked.end()) out.push_back(p);
  }
  return out;
}

std::string ExportSheet::default_stem(std::string_view project_name) const {
  // With several presets ticked no single preset's name fits, so the project's name stands alone.
  if (ticked.size() >= 2) return clean_file_name(project_name);
  if (const auto preset = current()) return exporting::default_stem(project_name, preset->name);
  // Switching only the range to per chapter keeps the preset's name in the stem; with any other
  // change the name is left out.
  if (const auto preset = changed_from(); preset && differs_only_by_chapters(options, preset->options))
    return exporting::default_stem(project_name, preset->name);
  return exporting::default_stem(project_name, std::nullopt);
}

Destination ExportSheet::destination_among(const fs::path& default_folder, std::string_view project_name,
                                           const std::vector<fs::path>& taken) const {
  // A typed name that cleaning leaves empty falls back to the default stem, so the path always has
  // a stem to try first.
  std::string stem = clean_file_name(typed);
  if (stem.empty()) stem = default_stem(project_name);
  Destination d;
  d.plain = with_extension(folder.value_or(default_folder), stem, options.codec);
  const bool plain_taken = std::find(taken.begin(), taken.end(), d.plain) != taken.end();
  // The picked path is used exactly as it is only while it equals the path worked out now. Another
  // folder, typed name or file extension makes the two differ, and so does a name that cleaning
  // alters; the file then goes through the search for a free name below.
  if (picked && *picked == d.plain && !plain_taken) {
    d.destination = d.plain;
    d.exact = true;
  } else {
    d.destination = taken.empty() ? export_ops::unique_url(d.plain) : unused_path(d.plain, taken);
  }
  return d;
}

std::vector<AskedFile> ExportSheet::asked_of(std::string label, const std::optional<std::string>& preset,
                                             const ExportOptions& file_options, const std::vector<TakeSpan>& spans,
                                             double playhead) const {
  std::vector<AskedFile> out;
  // Without chapters a per-chapter request falls through to the single file below, which gets no
  // span and so covers the whole timeline.
  if (file_options.range == RangeChoice::chapters && !chapters.chapters.empty()) {
    out.reserve(chapters.chapters.size());
    for (const Chapter& c : chapters.chapters) {
      AskedFile f;
      f.label = preset ? fmt::format("{} \u00b7 {}", *preset, c.file_part())
                       : fmt::format("{:02} \u00b7 {}", c.number, c.title);
      f.preset = preset;
      f.options = file_options;
      f.span = SecondsRange{c.start, c.end};
      // jobs() checks this to tell a chapter's file from a plain one and to add the chapter to its
      // name.
      f.chapter = c;
      out.push_back(std::move(f));
    }
    return out;
  }
  AskedFile f;
  f.label = std::move(label);
  f.preset = preset;
  f.options = file_options;
  // Only the current-take range sets a span here, and even that stays empty when no take is found.
  // plan_for() reads an empty span as the whole timeline.
  if (file_options.range == RangeChoice::currentTake) f.span = take_at(spans, playhead);
  out.push_back(std::move(f));
  return out;
}

std::vector<AskedFile> ExportSheet::asked(const std::vector<TakeSpan>& spans, double playhead) const {
  // A single tick isn't a batch yet: the sheet's own options are exported, and the ticked preset
  // is ignored.
  if (ticked.size() < 2) {
    std::string label = "Your settings";
    if (const auto preset = current())
      label = preset->name;
    else if (const auto from = changed_from())
      label = fmt::format("{} (changed)", from->name);
    // Passing no preset name leaves the file's preset empty, which sends it down the single-file
    // path in jobs().
    return asked_of(std::move(label), std::nullopt, options, spans, playhead);
  }
  std::vector<AskedFile> out;
  // Every preset brings its own range, so one batch can mix whole files, takes and chapters. The
  // files of one preset stay together.
  for (const ExportPreset& p : ticked_presets()) {
    for (AskedFile& f : asked_of(p.name, p.name, p.options, spans, playhead)) out.push_back(std::move(f));
  }
  return out;
}

std::vector<NewJob> ExportSheet::jobs(const fs::path& default_folder, std::string_view project_name,
                                      const std::vector<TakeSpan>& spans, double playhead,
                                      const std::vector<fs::path>& taken) const {
  const fs::path into = folder.value_or(default_folder);
  std::string base = clean_file_name(typed);
  if (base.empty()) base = std::string(project_name);

  std::vector<NewJob> out;
  for (AskedFile& f : asked(spans, playhead)) {
    NewJob job;
    job.options = f.options;
    job.range = f.span;
    job.label = std::move(f.label);
    // Only a file with neither preset nor chapter can use the picked path exactly. It is given an
    // empty taken list because assign_names() below is handed the real one.
    if (!f.preset && !f.chapter) {
      const Destination d = destination_among(default_folder, project_name, {});
      job.path = d.destination;
      job.exact = d.exact;
    } else {
      std::string stem;
      // Batch files are named from the base and their preset; chapter files of a single export
      // take the typed or default stem.
      if (f.preset) {
        stem = exporting::default_stem(base, f.preset);
      } else {
        stem = clean_file_name(typed);
        if (stem.empty()) stem = default_stem(project_name);
      }
      // The chapter part keeps files of the same preset apart.
      if (f.chapter) stem = fmt::format("{} \u2014 {}", stem, f.chapter->file_part());
      job.path = with_extension(into, stem, f.options.codec);
    }
    out.push_back(std::move(job));
  }
  // This runs once over the whole list, after each job has the path it would like, so the jobs are
  // handled together with the names already taken.
  assign_names(out, taken);
  return out;
}

std::vector<PlannedFile> ExportSheet::planned_files(const std::vector<NewJob>& jobs, const ProjectSettings& settings,
                                                    double length) {
  // One plan for each job, in the same order, so an index means the same file in both lists.
  std::vector<PlannedFile> out;
  out.reserve(jobs.size());
  for (const NewJob& job : jobs)
    out.push_back(PlannedFile{job.label, job.path, plan_for(job.options, job.range, settings, length)});
  return out;
}

std::size_t ExportSheet::file_count() const {
  // This count must agree with what asked() lists, since go_label() promises it. A per-chapter
  // range without chapters still makes one file. With one preset for the whole and one per chapter
  // over 3 chapters, it is 1 + 3 = 4.
  const auto files_of = [&](const ExportOptions& o) {
    return o.range == RangeChoice::chapters ? std::max<std::size_t>(1, chapters.chapters.size()) : 1;
  };
  if (ticked.size() < 2) return files_of(options);
  std::size_t count = 0;
  for (const ExportPreset& p : ticked_presets()) count += files_of(p.options);
  return count;
}

std::string ExportSheet::go_label(bool running) const {
  // A per-chapter export shows its number even for a single chapter, as "Export 1"; a plain single
  // file shows none.
  if (ticked.size() >= 2 || (options.range == RangeChoice::chapters && !chapters.chapters.empty()))
    return running ? fmt::format("Add {} to Queue", file_count()) : fmt::format("Export {}", file_count());
  return running ? "Add to Queue" : "Export";
}

std::optional<std::string> ExportSheet::blocked() const {
  // Collects the codecs the export would really use: the sheet's own, or those of the ticked
  // presets in a batch.
  std::vector<Codec> wanted;
  if (ticked.size() < 2) {
    wanted.push_back(options.codec);
  } else {
    for (const ExportPreset& p : ticked_presets()) wanted.push_back(p.options.codec);
  }
  // A codec missing from the map counts as not yet known and holds the export back, although
  // codec_note() says nothing about it. The test of encoders comes first because the lambda reads
  // through it.
  const bool known =
      encoders && std::all_of(wanted.begin(), wanted.end(), [&](Codec c) { return encoders->contains(c); });
  if (!known) return "Checking what this machine can encode\u2026";
  // The first unavailable codec gives the reason, in the order of the files.
  for (const Codec c : wanted) {
    if (auto note = codec_note(c)) return note;
  }
  // A batch uses saved targets, so a mistake in the typed one doesn't hold it back.
  if (ticked.size() >= 2) return std::nullopt;
  return target_error;
}

std::optional<std::string> ExportSheet::codec_note(Codec codec) const {
  if (!encoders) return std::nullopt;
  const auto found = encoders->find(codec);
  // No entry and an available encoder both mean there is nothing to say.
  if (found == encoders->end() || found->second.available()) return std::nullopt;
  return fmt::format("{} isn't available here. {}", codec_label(codec), *found->second.unavailable);
}

std::string ExportSheet::range_note(const std::vector<TakeSpan>& spans, double playhead) const {
  switch (options.range) {
    case RangeChoice::whole: return "All of the timeline.";
    case RangeChoice::currentTake: {
      // The same lookup as in asked_of(), so the note names the take that would be exported.
      const auto take = take_at(spans, playhead);
      if (!take) return "No take at the playhead: all of the timeline.";
      return fmt::format("The take under the playhead: {} to {}.", clock_text(take->first), clock_text(take->second));
    }
    case RangeChoice::chapters: {
      // Until the chapters have been read, an empty list doesn't mean there are none.
      if (!chapters.read) return "Looking for chapters\u2026";
      const std::size_t n = chapters.chapters.size();
      if (n == 0) return "No chapters, so this is all of the timeline.";
      if (n == 1) return "1 chapter, so 1 file.";
      return fmt::format("{} chapters: {} files, one after another.", n, n);
    }
  }
  return {};
}

std::string ExportSheet::sound_note(const ExportOptions& options, const ProjectSettings& settings) {
  // The options here are the argument, not the sheet's. This case catches a missing target, so the
  // next one can read the target without a check.
  if (options.masters_loudness && !options.loudness_target)
    return fmt::format("Levelled to {} LUFS (the project's), peaks under {} dBTP.", lufs(settings.loudnessTarget),
                       lufs(settings.truePeakCeiling));
  if (options.masters_loudness)
    return fmt::format("Levelled to {} LUFS (this file's), peaks under \u22121 dBTP.", lufs(*options.loudness_target));
  // Reached only when the file itself isn't mastered: the project's own setting still levels it.
  if (settings.loudness == LoudnessMode::levelled)
    return fmt::format(
        "This project is Mastered in Sound, so every export is levelled to {} LUFS. Set it to As Recorded there to "
        "leave the mix alone.",
        lufs(settings.loudnessTarget));
  return "The mix as you hear it in the editor.";
}

std::optional<std::string> ExportSheet::batch_note() const {
  if (ticked.size() < 2) return std::nullopt;
  // Unsaved changes get their own wording, because a batch takes each preset's saved options and
  // would leave them out.
  if (changed_from())
    return "Each ticked preset exports with its saved settings, so the changes here aren't used. Save them as a preset "
           "to tick them.";
  return "Each ticked preset exports with its saved settings. What's shown here is the one selected.";
}

std::string ExportSheet::describe() const {
  std::vector<ExportPreset> own;
  // Only the person's own presets are listed by name beside the total, so a saved or renamed one
  // can be seen in the text.
  std::copy_if(presets.begin(), presets.end(), std::back_inserter(own), is_own);
  return fmt::format("sheet {} preset {} current {} [{}] typed \"{}\" presets {} own {} ticked {} kit {}",
                     open ? "open" : "closed", chosen.value_or("none"), current() ? "true" : "false", options.summary(),
                     typed, presets.size(), names_of(own), names_of(ticked_presets()), names_of(kit_presets));
}

}  // namespace corvelin::app::exporting
