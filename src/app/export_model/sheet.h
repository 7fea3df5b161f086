#pragma once
// The model behind the Export sheet: the choices a person makes there (settings, the chosen and the ticked
// presets, a typed file name, a folder or an exact file from a save panel, a loudness target and a preset name
// being typed) and what they come to: the files asked for, their queue jobs with names that collide with
// nothing, each file's plan, the button's label and why Export can't start. It holds no threads and draws
// nothing; it is used on the UI thread, and the slow facts it needs (what this machine can encode, the
// chapters, the take spans) are read elsewhere and handed in.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/export_model/chapters.h"
#include "app/export_model/codec_choices.h"
#include "app/export_model/export_job.h"
#include "app/export_model/export_options.h"
#include "app/export_model/presets.h"
#include "app/export_model/take_spans.h"

namespace corvelin::app::exporting {

// One file the person asked for.
struct AskedFile {
  std::string label;                  // the name shown for the file
  std::optional<std::string> preset;  // the ticked preset's name, in a batch of ticked presets
  ExportOptions options;
  std::optional<SecondsRange> span;  // none: the whole timeline
  std::optional<Chapter> chapter;    // in a one-file-per-chapter export

  friend bool operator==(const AskedFile&, const AskedFile&) = default;
};

// What one file will be.
struct FilePlan {
  std::vector<std::string> notes;
  std::int64_t width = 0;  // 0 x 0 when the canvas has no positive size
  std::int64_t height = 0;
  double fps = 0;
  double seconds = 0;
  std::int64_t bytes = 0;  // estimated

  friend bool operator==(const FilePlan&, const FilePlan&) = default;
};

struct PlannedFile {
  std::string label;
  std::filesystem::path path;  // the job's destination
  FilePlan plan;

  friend bool operator==(const PlannedFile&, const PlannedFile&) = default;
};

// Whether a preset name is being typed, and for which preset.
struct Naming {
  struct Off {
    friend bool operator==(const Off&, const Off&) = default;
  };
  // A new preset, saved from the current settings.
  struct New {
    friend bool operator==(const New&, const New&) = default;
  };
  struct Rename {
    std::string id;
    friend bool operator==(const Rename&, const Rename&) = default;
  };
  std::variant<Off, New, Rename> value;

  bool active() const { return !std::holds_alternative<Off>(value); }

  friend bool operator==(const Naming&, const Naming&) = default;
};

// The switches of the settings that `pick` sets.
struct MastersLoudness {
  bool on = false;
};
struct FileTarget {
  bool on = false;
};
struct BurnCaptions {
  bool on = false;
};
// One setting and its new value.
using Pick = std::variant<Codec, Resolution, MastersLoudness, FileTarget, BurnCaptions, RangeChoice, Frame>;

// Where the single file of the sheet's own settings goes.
struct Destination {
  std::filesystem::path plain;        // the folder and the name, as asked
  std::filesystem::path destination;  // where it will go
  bool exact = false;                 // replace what is there (the save panel already asked)

  friend bool operator==(const Destination&, const Destination&) = default;
};

// The loudness targets a file may ask for, in LUFS.
inline constexpr double kQuietestTarget = -30;
inline constexpr double kLoudestTarget = -8;

// The plan of one file made with the options over `span` (none, or one that ends before it starts: the whole
// timeline) of a project with these settings and this length in seconds.
FilePlan plan_for(const ExportOptions& options, const std::optional<SecondsRange>& span,
                  const ProjectSettings& settings, double length);

struct ExportSheet {
  ExportOptions options;
  PresetStore store{std::filesystem::path()};
  std::vector<ExportPreset> presets;      // the built-ins, the kit's, then the person's own (oldest first)
  std::vector<ExportPreset> kit_presets;  // of the open project's kit, as last given
  std::vector<std::string> ticked;        // preset ids ticked for a batch, in ticking order
  std::string typed;                      // the file name typed; empty: the default name
  ChapterList chapters;
  std::optional<std::string> chosen;  // the preset last chosen; the settings may have changed since
  std::optional<std::string> name_error;
  std::optional<std::filesystem::path> folder;  // none: the default folder the caller gives
  std::optional<std::filesystem::path> picked;  // an exact file from a save panel, while its extension fits
  std::optional<std::string> target_error;
  Naming naming;
  std::optional<CodecAvailability> encoders;  // none until the machine has been asked
  bool open = false;

  // The built-ins and the store's presets; the remembered preset when it still exists, else the built-in
  // "YouTube 1080p", with the remembered options when given, else the preset's.
  static ExportSheet create(const std::filesystem::path& store_folder,
                            const std::optional<ExportOptions>& remembered_options = std::nullopt,
                            const std::optional<std::string>& remembered_id = std::nullopt,
                            const std::optional<std::filesystem::path>& remembered_folder = std::nullopt);

  // --- Changes, each from one control of the sheet.

  // Reads the store again and puts the kit's presets between the built-ins and the person's own; ticks of
  // presets that are gone are dropped.
  void refresh_presets();
  // Takes the kit's presets and refreshes, unless they are the ones held.
  void set_kit_presets(std::vector<ExportPreset> presets);
  // Copies the preset's options; an id that names no preset changes nothing.
  void choose_preset(std::string_view id);
  // Changes one setting; `project_target` is what an own target starts from.
  void pick(const Pick& setting, double project_target);
  // Takes the typed loudness target when it is a number from -30 to -8 ("−16" with the minus sign too), else
  // shows why under the field and leaves the options alone.
  void type_target(std::string_view text);
  // Ticks or unticks a preset for a batch; an id that names no preset is ignored.
  void toggle_tick(std::string_view id);
  // Saves or renames the preset being named: true when the naming ended, false with `name_error` set.
  bool commit_name(std::string_view name);
  // Takes the folder and the name of a file picked in a save panel, and the file itself while its extension
  // is the codec's.
  void saved_as(const std::filesystem::path& path);

  // --- What the choices come to.

  // The chosen preset while the options are its own.
  std::optional<ExportPreset> current() const;
  // The chosen preset once the options differ from it.
  std::optional<ExportPreset> changed_from() const;
  // The ticked presets, in the order they are offered.
  std::vector<ExportPreset> ticked_presets() const;
  // The file name's stem when none is typed.
  std::string default_stem(std::string_view project_name) const;
  // Where the single file goes, passing over `taken` and, when nothing is taken, what is on disk.
  Destination destination_among(const std::filesystem::path& default_folder, std::string_view project_name,
                                const std::vector<std::filesystem::path>& taken) const;
  // The files asked for: one for the sheet's settings, or one per ticked preset, each one per chapter when
  // its range is per chapter and chapters are known. "This take" is the take under the playhead.
  std::vector<AskedFile> asked(const std::vector<TakeSpan>& spans, double playhead) const;
  std::vector<AskedFile> asked_of(std::string label, const std::optional<std::string>& preset,
                                  const ExportOptions& options, const std::vector<TakeSpan>& spans,
                                  double playhead) const;
  // The asked files as queue jobs, named apart from each other, from `taken` and from what is on disk.
  std::vector<NewJob> jobs(const std::filesystem::path& default_folder, std::string_view project_name,
                           const std::vector<TakeSpan>& spans, double playhead,
                           const std::vector<std::filesystem::path>& taken) const;
  static std::vector<PlannedFile> planned_files(const std::vector<NewJob>& jobs, const ProjectSettings& settings,
                                                double length);

  // How many files the Export button makes.
  std::size_t file_count() const;
  // "Export", "Export 3", "Add to Queue", "Add 3 to Queue".
  std::string go_label(bool running) const;
  // Why Export can't start now: the encoders not known yet, a codec this machine can't encode, or a bad target.
  std::optional<std::string> blocked() const;
  // Why the codec can't be used here; none while it can, or while that isn't known.
  std::optional<std::string> codec_note(Codec codec) const;
  // The line under the range choice.
  std::string range_note(const std::vector<TakeSpan>& spans, double playhead) const;
  // The line under the loudness choice.
  static std::string sound_note(const ExportOptions& options, const ProjectSettings& settings);
  // Shown while several presets are ticked.
  std::optional<std::string> batch_note() const;
  // "sheet open preset builtin.youtube-1080p current true [H.264 · 1080p · Mastered] typed "" presets 6 own
  // ticked kit": the scripted driver's dump line.
  std::string describe() const;

 private:
  const ExportPreset* find(std::string_view id) const;
};

// The take the playhead is in, or past the end of the last take; as its start and end in seconds.
std::optional<SecondsRange> take_at(const std::vector<TakeSpan>& spans, double playhead);

}  // namespace corvelin::app::exporting
