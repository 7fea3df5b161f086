#pragma once
// What a change on the voice card does to the project: a step patch planned over the voice scope, the
// picked clips given a chain of their own or made to follow their track again, or the older voice
// clean-up taken off. Never changes the project; refusals are one sentence.

#include <optional>
#include <string>
#include <vector>

#include "app/inspector/field_input.h"
#include "app/inspector/sound_control.h"
#include "app/inspector/targets.h"
#include "app/timeline/edits.h"
#include "core/result.h"

namespace corvelin {
struct Clip;
struct Project;
}  // namespace corvelin

namespace corvelin::app::inspector::voice {

Result<timeline::Edit, std::string> make(const Project& project, const Targets& targets, const VoiceControl& control,
                                         const FieldInput& value);

// How loud the clip plays with the measured loudness of its file (by media id); none without a reading.
std::optional<double> expander_threshold(const Clip& clip, const std::map<std::string, double>& measured);
// The first expander threshold a new denoise step gets: the upper middle of the readings less 20 dB,
// rounded to whole dB (halves away from zero) and held to -90..-20; none without readings.
std::optional<double> first_threshold(std::vector<double> readings);

}  // namespace corvelin::app::inspector::voice
