#pragma once
// The models that only merge patches name (never served): what updateSettings, updateTrack and
// updateTransition may change.

#include "core/json/json_value.h"

namespace corvelin::command_schema {

JSONValue project_settings();  // ProjectSettings
JSONValue track();             // Track
JSONValue transition_patch();  // TransitionPatch

}  // namespace corvelin::command_schema
