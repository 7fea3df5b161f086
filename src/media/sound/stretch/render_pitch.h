#pragma once
// The platform's slot for pitch-shift renders. There is no system time-pitch unit to drive here, so the slot
// runs the own renderer, and either choice of PORTABLE_PITCH gives the same file.

#include <string>

#include "core/result.h"
#include "media/sound/stretch/pitch.h"

namespace corvelin::av::audio::platform {

inline Result<void, std::string> render_pitch(const pitch::PitchJob& job) { return pitch::render(job); }

}  // namespace corvelin::av::audio::platform
