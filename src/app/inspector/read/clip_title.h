#pragma once
// Two small texts of the readers: how the inspector names one selected clip, and a parameter value as a
// fact or text row shows it.

#include <string>

#include "app/inspector/read/gather.h"

namespace corvelin {
struct ParamValue;
}

namespace corvelin::app::inspector::read {

// "Intro · camera" (a recording's own name or file name, and its track in lower case), a file name alone
// for other media, a title's text on one line ("Caption · \"...\"" for captions), "Section card · {}",
// "Graphic · {}", "Solid colour", "Adjustment", "Zoom · 1.50×", "Layout region · {}".
std::string clip_title(const Project& project, const Found& found);

// A number as a short number ("3", "2.5"), "on" or "off", a text as it is, a point as "x, y", a colour as
// "#RRGGBB".
std::string param_text(const ParamValue& value);

}  // namespace corvelin::app::inspector::read
