/*
 * Small builders that turn a value chosen in the inspector into a patch, the patch into updateClip
 * commands, and the commands into a change or a batch. Patches grow from one member outwards, and
 * the clip lookups pass over ids the project no longer has. A canvas drag runs through most of the
 * chain: check the numbers, build one patch, address it to the clips still present, then try it on
 * a preview before offering it as a change.
 */
#include "app/inspector/edit_blocks.h"

#include <cmath>

#include "core/geometry/point.h"
#include "core/model/project.h"

namespace corvelin::app::inspector::edit {

JSONValue one(std::string key, JSONValue value) {
  JSONObject object;
  object.set(std::move(key), std::move(value));
  return JSONValue(std::move(object));
}

JSONValue nested(std::initializer_list<std::string_view> keys, JSONValue value) {
  // Wrapping runs from the last key to the first, which leaves the first outermost: "audio",
  // "muted" gives {"muted": v}, then {"audio": {"muted": v}}.
  for (auto key = std::rbegin(keys); key != std::rend(keys); ++key) value = one(std::string(*key), std::move(value));
  return value;
}

EditCommand update(std::string_view clip_id, JSONValue patch) {
  return EditCommand{UpdateClipArgs{std::string(clip_id), std::move(patch)}};
}

std::vector<EditCommand> each(const std::vector<std::string>& ids, const JSONValue& patch) {
  std::vector<EditCommand> out;
  out.reserve(ids.size());
  for (const std::string& id : ids) out.push_back(update(id, patch));
  return out;
}

Result<double, std::string> finite(double number) {
  if (std::isfinite(number)) return number;
  return unexpected(std::string("That isn't a number."));
}

std::vector<std::string> differing(const Project& project, const std::vector<std::string>& ids, double value,
                                   double (*current)(const Clip&)) {
  std::vector<std::string> out;
  // A missing clip fails the test before `current` is called. Against 3, a gain of 3.0000000005 is
  // off by 5e-10 and is left out. A NaN value selects nothing, because comparisons with NaN are
  // false.
  for (const std::string& id : ids)
    if (const Clip* clip = project.clip(id); clip && std::abs(current(*clip) - value) > 1e-9) out.push_back(id);
  return out;
}

std::vector<std::string> differing(const Project& project, const std::vector<std::string>& ids, bool value,
                                   bool (*current)(const Clip&)) {
  std::vector<std::string> out;
  for (const std::string& id : ids)
    if (const Clip* clip = project.clip(id); clip && current(*clip) != value) out.push_back(id);
  return out;
}

double current_gain(const Clip& clip) { return clip.audio ? clip.audio->gainDB : 0; }
double current_fade_in(const Clip& clip) { return clip.audio ? clip.audio->fadeIn.seconds() : 0; }
double current_fade_out(const Clip& clip) { return clip.audio ? clip.audio->fadeOut.seconds() : 0; }
bool current_muted(const Clip& clip) { return clip.audio && clip.audio->muted; }

Result<EffectRef, std::string> effect_at(const Project& project, const Targets& targets, bool sounds,
                                         std::size_t index) {
  const auto gone = [] { return unexpected(std::string("That effect isn't on this clip any more.")); };
  // Just the first id of the chosen list is looked up; if that clip is gone, the later ids are not
  // tried.
  const std::vector<std::string>& ids = sounds ? targets.sounds : targets.clips;
  if (ids.empty()) return gone();
  const Clip* clip = project.clip(ids.front());
  if (!clip) return gone();
  const std::vector<Effect>* effects = nullptr;
  if (sounds && clip->audio) effects = &clip->audio->effects;
  if (!sounds && clip->video) effects = &clip->video->effects;
  // The null test must come first, since a clip without the matching properties leaves no list to
  // measure.
  if (!effects || index >= effects->size()) return gone();
  const Effect& effect = (*effects)[index];
  return EffectRef{clip->id, effect.id, effect.type, effect.params, effect.enabled};
}

EditBatch step(timeline::Edit edit) { return EditBatch::create(std::move(edit.label), std::move(edit.commands)); }

Result<Change, std::string> moved(const Project& project, const std::vector<std::string>& ids, double x, double y) {
  TRY(finite(x));
  TRY(finite(y));
  const JSONValue patch = nested({"video", "transform", "position"}, json(Point{x, y}));
  std::vector<EditCommand> commands;
  // Missing clips are dropped here because one command for an unknown clip would make the preview
  // refuse the whole drag.
  for (const std::string& id : ids)
    if (project.clip(id)) commands.push_back(update(id, patch));
  if (commands.empty()) return Change{Change::Unchanged{}};
  const Project previewed = TRY(timeline::preview(project, commands));
  // Whole projects are compared, so one clip out of place is enough to send the commands for all
  // of them.
  if (previewed == project) return Change{Change::Unchanged{}};
  return Change{Change::Apply{timeline::Edit{"Change Position", std::move(commands)}}};
}

}  // namespace corvelin::app::inspector::edit
