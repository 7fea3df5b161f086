#pragma once
// The verbs a rolling take takes without stopping (record_view/take_verbs.cpp carries them out).

#include <cstdint>
#include <string_view>

namespace corvelin::app::editor::record_view {

enum class RecordVerb : std::uint8_t { pause_resume, chapter, retake, marker };

// "PauseResume", "Chapter", "Retake", "Marker".
std::string_view debug_name(RecordVerb verb);

}  // namespace corvelin::app::editor::record_view
