// The commands that change what a project is rather than what its timeline holds: its name and
// metadata, its settings, and the production block of scripts and the takes recorded against them.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/editing/audio_levels.h"
#include "core/editing/edit_operations.h"
#include "core/editing/record_patch.h"
#include "core/json/number_text.h"
#include "core/model/project_header.h"
#include "core/production/take_removal.h"

namespace corvelin::editing {

namespace {

// Both bounds are in LUFS and are themselves allowed. The refusal prints them through a cast to
// int, so a bound with a fraction would be shown cut short.
constexpr double kQuietestSpeech = -40;
constexpr double kLoudestSpeech = -10;

// Replaces the record with the same id, or appends it.
template <class Record>
void put_by_id(std::vector<Record>& records, const Record& record) {
  // A replaced record keeps its place in the list and is overwritten whole, not merged field by
  // field. The search is linear, and only the first match is replaced.
  auto same = std::find_if(records.begin(), records.end(), [&](const Record& r) { return r.id == record.id; });
  if (same != records.end())
    *same = record;
  else
    records.push_back(record);
}

// Settings whose numbers later divide: the mix by the sample rate, the framing commands by the size of
// each output format.
EditResult check_divisors(const ProjectSettings& settings) {
  if (settings.sampleRate < 1) return unexpected(EditError::invalid("sample rate must be positive"));
  for (const OutputFormat& format : settings.alternateFormats)
    if (format.width < 1 || format.height < 1)
      return unexpected(EditError::invalid(fmt::format("output format {} needs a positive size", format.id)));
  return {};
}

}  // namespace

// Works on a copy of the name and metadata and assigns both only after every check has passed, so
// a refused patch leaves the project as it was.
EditResult update_project(Project& project, const UpdateProjectArgs& args, EditContext&) {
  const JSONObject* patch = args.patch.as_object();
  if (!patch) return unexpected(EditError::invalid("project patch must be a JSON object"));
  // Keys are checked before any value is read, so a key that does not belong here is reported even
  // when name or metadata would also fail.
  for (const JSONMember& member : patch->members()) {
    if (member.key != "name" && member.key != "metadata")
      return unexpected(EditError::invalid(
          fmt::format("updateProject can change name and metadata (use updateSettings for \"{}\")", member.key)));
  }
  // The patch is merged over the current values: {"a":null,"c":"3"} on metadata a and b leaves b
  // and c. A null name removes a required key, and the merge then fails.
  ProjectHeader header = TRY(patched_record(args.patch, ProjectHeader{project.name, project.metadata}));
  TRY(refuse_nul_in_name(header.name, "project"));
  project.name = std::move(header.name);
  project.metadata = std::move(header.metadata);
  return {};
}

// Merges the patch into a copy of the settings and stores it last. The clips are moved only after
// the final check, so a refusal leaves the project unchanged, though a frame rate note may already
// be in the context.
EditResult update_settings(Project& project, const UpdateSettingsArgs& args, EditContext& context) {
  ProjectSettings settings = TRY(patched_record(args.patch, project.settings));
  // This refers to the project's own settings, so everything that compares with the old values has
  // to come before the assignment at the end.
  const ProjectSettings& old = project.settings;
  // The size, the frame rate and the divisors are checked on the merged settings at every update,
  // even when the patch does not mention them.
  if (settings.width <= 0 || settings.height <= 0)
    return unexpected(EditError::invalid("canvas size must be positive"));
  if (!settings.frameRate.positive()) return unexpected(EditError::invalid("frame rate must be positive"));
  TRY(check_divisors(settings));

  // The two parts are compared separately, so going from 30/1 to 60/2 counts as a change and gives
  // the note.
  if (settings.frameRate.numerator != old.frameRate.numerator ||
      settings.frameRate.denominator != old.frameRate.denominator) {
    const double fps =
        static_cast<double>(settings.frameRate.numerator) / static_cast<double>(settings.frameRate.denominator);
    context.warn(
        fmt::format("Frame rate changed to {} fps. Existing cuts keep their times, so some may fall between frames.",
                    message_number_text(fps)));
  }
  if (settings.speechLoudness != old.speechLoudness) {
    // Written as a negated range test so that NaN, which fails every comparison, is refused too.
    // An unchanged level never gets here, so an old value out of range does not block other
    // settings.
    if (!(settings.speechLoudness >= kQuietestSpeech && settings.speechLoudness <= kLoudestSpeech))
      return unexpected(
          EditError::invalid(fmt::format("the speech level must be between {} and {} LUFS",
                                         static_cast<int>(kQuietestSpeech), static_cast<int>(kLoudestSpeech))));
    move_normalized_clips(project, context, old.speechLoudness, settings.speechLoudness);
  }
  project.settings = std::move(settings);
  return {};
}

// Edits copies of both lists in a fixed order, removals, then scripts, then takes, and puts them
// back at the end. Any refusal on the way returns with the project's block untouched.
EditResult update_production(Project& project, const UpdateProductionArgs& args, EditContext&) {
  std::vector<ProductionScript> scripts;
  std::vector<ProductionTake> takes;
  if (project.production) {
    scripts = project.production->scripts;
    takes = project.production->takes;
  }
  auto has_take = [](const std::vector<ProductionTake>& list, const std::string& id) {
    return std::any_of(list.begin(), list.end(), [&](const ProductionTake& t) { return t.id == id; });
  };

  if (args.removeTakes) {
    std::vector<std::string> removing;
    for (const std::string& id : *args.removeTakes)
      if (std::find(removing.begin(), removing.end(), id) == removing.end()) removing.push_back(id);
    for (const std::string& id : removing) {
      // A take to remove may be in the block already or only among the takes this command brings;
      // an identifier found in neither place refuses the whole command.
      if (!has_take(takes, id) && !(args.takes && has_take(*args.takes, id)))
        return unexpected(EditError::not_found(fmt::format("production take {}", id)));
    }
    // Removal comes before the new takes are put in, so a take both removed and brought ends up
    // present. With tk1 and tk2 in the block, removing and bringing tk1 gives tk2, tk1: it moves
    // to the end and is not replaced in place.
    remove_takes(takes, removing);
  }

  // Scripts go in before the takes are checked, so that a take can refer to a script from the same
  // command.
  if (args.scripts)
    for (const ProductionScript& script : *args.scripts) put_by_id(scripts, script);

  if (args.takes) {
    for (const ProductionTake& take : *args.takes) {
      if (take.script &&
          std::none_of(scripts.begin(), scripts.end(), [&](const ProductionScript& s) { return s.id == *take.script; }))
        return unexpected(EditError::invalid(
            fmt::format("take {} reads Script {}, which the production block hasn't got", take.id, *take.script)));
      // The voice recording is added to a copy of the list, so one loop checks all the media and
      // the stored take is not altered. Only takes brought by the command are checked, not those
      // already in the block.
      std::vector<std::string> media = take.mediaIDs;
      if (take.voiceMediaID) media.push_back(*take.voiceMediaID);
      for (const std::string& id : media)
        if (!project.media_item(id))
          return unexpected(EditError::not_found(fmt::format("media {} (take {})", id, take.id)));
      put_by_id(takes, take);
    }
  }

  // A block with neither scripts nor takes is dropped. This holds for a command without arguments
  // too, which clears an empty block already there.
  if (scripts.empty() && takes.empty())
    project.production.reset();
  else
    project.production = Production{std::move(scripts), std::move(takes)};
  return {};
}

}  // namespace corvelin::editing
