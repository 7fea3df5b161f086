#pragma once
// The resolved recording choice in the debug form the log and the dump write.

#include <string>

#include "record/session/choice.h"

namespace corvelin::app::record {

// "Choice { screen: Display(3), camera: Default, mic: Device(\"cam\"), system_sound: false }".
std::string choice_text(const ::corvelin::record::session::Choice& choice);

}  // namespace corvelin::app::record
