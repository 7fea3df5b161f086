// What a clip carries besides its placement: its picture and sound effects (added where the catalogue
// says the type belongs, patched, removed with their animations, reordered) and the keyframes of one
// parameter at a time.

#include <algorithm>
#include <cstdint>

#include <fmt/format.h>

#include "core/editing/clip_lookup.h"
#include "core/editing/edit_operations.h"
#include "core/editing/record_patch.h"
#include "core/params/effect_registry.h"
#include "core/params/keyframes.h"

namespace corvelin::editing {

namespace {

enum class Side { picture, sound };

// A clip the command may change: found on the video or audio tracks, its track not locked.
struct EditableClip {
  TrackKind track_kind;
  Clip* clip;
};

Result<EditableClip, EditError> editable_clip(Project& project, std::string_view id) {
  const ItemLocation at = TRY(find_clip(project, id));
  Track& track = *project.at_mut(at.track);
  TRY(require_unlocked(track));
  return EditableClip{track.kind, &track.clips[at.index]};
}

std::vector<Effect>& effects_of(Clip& clip, Side side) {
  if (side == Side::picture) {
    if (!clip.video) clip.video = VideoProperties{};
    return clip.video->effects;
  }
  if (!clip.audio) clip.audio = AudioProperties{};
  return clip.audio->effects;
}

// Where an effect is: the first picture effect with the id, else the first sound effect with it.
struct EffectPlace {
  Side side;
  std::size_t index;
};

Result<EffectPlace, EditError> find_effect(const Clip& clip, std::string_view effect_id, std::string_view clip_id) {
  auto index_in = [&](const std::vector<Effect>& effects) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < effects.size(); ++i)
      if (effects[i].id == effect_id) return i;
    return std::nullopt;
  };
  if (clip.video)
    if (auto i = index_in(clip.video->effects)) return EffectPlace{Side::picture, *i};
  if (clip.audio)
    if (auto i = index_in(clip.audio->effects)) return EffectPlace{Side::sound, *i};
  return unexpected(EditError::not_found(fmt::format("effect {} on clip {}", effect_id, clip_id)));
}

// The side an effect of this type belongs on for a clip on a track of this kind: the catalogue's domain
// for a known type; for a type the catalogue lacks (kept, with a note) the track's own side. Refuses a
// side the track cannot carry.
Result<Side, EditError> side_for(std::string_view type, TrackKind track_kind, std::string_view clip_id,
                                 EditContext& context) {
  Side side;
  if (const EffectDefinition* d = EffectRegistry::standard().definition(type)) {
    side = d->domain == EffectDefinitionDomain::video ? Side::picture : Side::sound;
  } else {
    context.warn(fmt::format("Unknown effect type \"{}\". It's kept, but nothing renders it yet.", type));
    side = track_kind == TrackKind::video ? Side::picture : Side::sound;
  }
  if (side == Side::picture && track_kind != TrackKind::video)
    return unexpected(
        EditError::invalid(fmt::format("{} is a video effect and clip {} is on an audio track", type, clip_id)));
  if (side == Side::sound && track_kind != TrackKind::audio)
    return unexpected(
        EditError::invalid(fmt::format("{} is an audio effect and clip {} is on a video track", type, clip_id)));
  return side;
}

std::size_t clamped(std::int64_t index, std::size_t size) {
  if (index < 0) return 0;
  return static_cast<std::uint64_t>(index) > size ? size : static_cast<std::size_t>(index);
}

}  // namespace

EditResult add_effect(Project& project, const AddEffectArgs& args, EditContext& context) {
  const EditableClip found = TRY(editable_clip(project, args.clipID));
  const Side side = TRY(side_for(args.effect.type, found.track_kind, args.clipID, context));
  Clip& clip = *found.clip;
  // Checked before the clip is given default settings, so a refused command leaves it untouched.
  const std::vector<Effect>* existing = side == Side::picture ? (clip.video ? &clip.video->effects : nullptr)
                                                              : (clip.audio ? &clip.audio->effects : nullptr);
  if (existing &&
      std::any_of(existing->begin(), existing->end(), [&](const Effect& e) { return e.id == args.effect.id; }))
    return unexpected(EditError::invalid(fmt::format("clip {} already has effect {}", args.clipID, args.effect.id)));
  std::vector<Effect>& effects = effects_of(clip, side);
  const std::size_t at = args.index ? clamped(*args.index, effects.size()) : effects.size();
  effects.insert(effects.begin() + static_cast<std::ptrdiff_t>(at), args.effect);
  context.created_ids.push_back(args.effect.id);
  return {};
}

EditResult update_effect(Project& project, const UpdateEffectArgs& args, EditContext& context) {
  const JSONObject* patch = args.patch.as_object();
  if (!patch) return unexpected(EditError::invalid("effect patch must be a JSON object"));
  if (patch->find("id")) return unexpected(EditError::invalid("effect patch can't change \"id\""));
  const EditableClip found = TRY(editable_clip(project, args.clipID));
  Clip& clip = *found.clip;
  const EffectPlace place = TRY(find_effect(clip, args.effectID, args.clipID));
  Effect& effect = effects_of(clip, place.side)[place.index];
  Effect patched = TRY(patched_record(args.patch, effect));
  // A new type must belong where the clip is, as it would have to when added: a picture effect patched
  // into a sound type on a video clip would otherwise be kept and never heard.
  if (patched.type != effect.type) {
    if (auto side = side_for(patched.type, found.track_kind, args.clipID, context); !side)
      return unexpected(std::move(side).error());
  }
  effect = std::move(patched);
  return {};
}

EditResult remove_effect(Project& project, const RemoveEffectArgs& args, EditContext&) {
  const EditableClip found = TRY(editable_clip(project, args.clipID));
  Clip& clip = *found.clip;
  const EffectPlace place = TRY(find_effect(clip, args.effectID, args.clipID));
  std::vector<Effect>& effects = effects_of(clip, place.side);
  effects.erase(effects.begin() + static_cast<std::ptrdiff_t>(place.index));
  // The trailing dot keeps the lanes of an effect whose id merely begins with the same letters.
  const std::string video_prefix = fmt::format("video.effects.{}.", args.effectID);
  const std::string audio_prefix = fmt::format("audio.effects.{}.", args.effectID);
  std::erase_if(clip.keyframes, [&](const auto& lane) {
    return lane.first.starts_with(video_prefix) || lane.first.starts_with(audio_prefix);
  });
  return {};
}

EditResult move_effect(Project& project, const MoveEffectArgs& args, EditContext&) {
  const EditableClip found = TRY(editable_clip(project, args.clipID));
  Clip& clip = *found.clip;
  const EffectPlace place = TRY(find_effect(clip, args.effectID, args.clipID));
  std::vector<Effect>& effects = effects_of(clip, place.side);
  Effect effect = std::move(effects[place.index]);
  effects.erase(effects.begin() + static_cast<std::ptrdiff_t>(place.index));
  const std::size_t at = clamped(args.index, effects.size());  // the old last position at most
  effects.insert(effects.begin() + static_cast<std::ptrdiff_t>(at), std::move(effect));
  return {};
}

EditResult set_keyframes(Project& project, const SetKeyframesArgs& args, EditContext& context) {
  const EditableClip found = TRY(editable_clip(project, args.clipID));
  if (!animatable_parameter::is_known(args.parameter))
    context.warn(
        fmt::format("\"{}\" isn't a known animatable parameter, so nothing will use these keyframes.", args.parameter));
  Clip& clip = *found.clip;
  if (args.keyframes.empty()) {
    clip.keyframes.erase(args.parameter);
    return {};
  }
  std::vector<Keyframe> lane = args.keyframes;
  std::stable_sort(lane.begin(), lane.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
  clip.keyframes.insert_or_assign(args.parameter, std::move(lane));
  return {};
}

}  // namespace corvelin::editing
