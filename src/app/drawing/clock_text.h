#pragma once
// Times as the ruler and the reading view's headings write them: whole seconds, rounded halves away from
// zero and never below 0, as "m:ss" under an hour and "h:mm:ss" from an hour on.

#include <string>

namespace corvelin::app::drawing {

std::string clock_text(double seconds);

}  // namespace corvelin::app::drawing
