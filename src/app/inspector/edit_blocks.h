#pragma once
// What every inspector editor builds its edits from: merge patches written as key paths, updateClip
// commands, the clips whose value would change, the effect a row points at, the batch of a finished
// edit, and the commit of a canvas drag.

#include <cstddef>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/inspector/change.h"
#include "app/inspector/targets.h"
#include "app/timeline/edits.h"
#include "core/commands/edit_batch.h"
#include "core/commands/edit_command.h"
#include "core/json/json_value.h"
#include "core/params/param_value.h"
#include "core/result.h"

namespace corvelin {
struct Clip;
struct Project;
}  // namespace corvelin

namespace corvelin::app::inspector::edit {

// The object with the one member.
JSONValue one(std::string key, JSONValue value);
// The value wrapped in one object per key, the first key outermost: {"video": {"transform": {"scale": v}}}
// for the keys "video", "transform", "scale". No keys: the value itself.
JSONValue nested(std::initializer_list<std::string_view> keys, JSONValue value);
// The updateClip command of the patch.
EditCommand update(std::string_view clip_id, JSONValue patch);
// One updateClip per id, in order, each with its own copy of the patch.
std::vector<EditCommand> each(const std::vector<std::string>& ids, const JSONValue& patch);
// A model value as the JSON it writes.
template <JsonWritable T>
JSONValue json(const T& value) {
  return JSONValue::from(value);
}
// The number when it is finite; else "That isn't a number.", since JSON would write it as null and a
// merge patch's null removes the value.
Result<double, std::string> finite(double number);

// The ids, in order, that name a clip whose current value differs from `value`: numbers by more than
// 1e-9, flags when unequal.
std::vector<std::string> differing(const Project& project, const std::vector<std::string>& ids, double value,
                                   double (*current)(const Clip&));
std::vector<std::string> differing(const Project& project, const std::vector<std::string>& ids, bool value,
                                   bool (*current)(const Clip&));
// A clip's sound as those comparisons read it; a clip without sound properties plays at 0 dB, unmuted,
// without fades.
double current_gain(const Clip& clip);
double current_fade_in(const Clip& clip);  // seconds
double current_fade_out(const Clip& clip);
bool current_muted(const Clip& clip);

// An effect as a row found it, copied out of the project the change is built against.
struct EffectRef {
  std::string clip;
  std::string effect;  // the effect's id
  std::string type;
  std::map<std::string, ParamValue> params;
  bool enabled = true;

  friend bool operator==(const EffectRef&, const EffectRef&) = default;
};

// The index-th effect of the first sound target (`sounds`) or the first clip target, from the clip's sound
// or picture properties; "That effect isn't on this clip any more." when there is none there.
Result<EffectRef, std::string> effect_at(const Project& project, const Targets& targets, bool sounds,
                                         std::size_t index);

// The batch of a finished edit, by the user.
EditBatch step(timeline::Edit edit);

// A canvas drag that put the clips' pictures at (x, y): "Change Position" over the clips that are still
// there, or Unchanged when none is or they already stand there; a refused preview gives its sentence.
Result<Change, std::string> moved(const Project& project, const std::vector<std::string>& ids, double x, double y);

}  // namespace corvelin::app::inspector::edit
