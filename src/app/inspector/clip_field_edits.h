#pragma once
// The inspector fields that change the selected clips themselves: their sound and tracks, picture, text,
// a section card's content, depth, blend and looping, the glow and spotlight switches, zoom and layout
// regions and clip effects. Each builds one command per clip in selection order and skips, without a
// word, the clips the property does not apply to; a refusal discards whatever was built for earlier
// clips. A field of another area is nothing to do here (an empty edit).

#include <string>

#include "app/inspector/field.h"
#include "app/inspector/field_input.h"
#include "app/inspector/targets.h"
#include "app/timeline/edits.h"
#include "core/result.h"

namespace corvelin {
struct Project;
}

namespace corvelin::app::inspector::edit {

// `Gain`, `Mute`, `SoundFadeIn`, `SoundFadeOut` of the sounds whose value differs from the new one.
Result<timeline::Edit, std::string> sound_change(const Project& project, const Targets& targets, const Field& field,
                                                 const FieldInput& value);
// `TrackLevel` (every clip of each track) and `TrackMute` of the sounds' tracks.
Result<timeline::Edit, std::string> track_change(const Project& project, const Targets& targets, const Field& field,
                                                 const FieldInput& value);
// `Crop`, `Scale`, `Opacity`, `Blend`, `Placement`, `Loop` and `Depth`.
Result<timeline::Edit, std::string> picture_change(const Project& project, const Targets& targets, const Field& field,
                                                   const FieldInput& value);
// `GlowOn` and `SpotlightOn`: the look added with its defaults, or taken off.
Result<timeline::Edit, std::string> switch_change(const Project& project, const Targets& targets, const Field& field,
                                                  const FieldInput& value);
// `TextBody`, `TextPreset`, `Font`, `TextSize`, `TextColour`, `TextBox` and the animation fields.
Result<timeline::Edit, std::string> text_change(const Project& project, const Targets& targets, const Field& field,
                                                const FieldInput& value);
// The section card fields `CardNumber` ... `CardFont`, written as the card's own parameters.
Result<timeline::Edit, std::string> card_change(const Project& project, const Targets& targets, const Field& field,
                                                const FieldInput& value);
// The zoom region fields, from `ZoomLevel` to `RemoveZoom`.
Result<timeline::Edit, std::string> zoom_set(const Project& project, const Targets& targets, const Field& field,
                                             const FieldInput& value);
// `RegionPreset`, `TransitionStyle`, `TransitionDuration` and `RemoveRegion` of layout regions.
Result<timeline::Edit, std::string> region_change(const Project& project, const Targets& targets, const Field& field,
                                                  const FieldInput& value);
// `EffectOn`, `EffectRemove` and `EffectAmount` of the effect the row points at.
Result<timeline::Edit, std::string> effect_change(const Project& project, const Targets& targets, const Field& field,
                                                  const FieldInput& value);

}  // namespace corvelin::app::inspector::edit
