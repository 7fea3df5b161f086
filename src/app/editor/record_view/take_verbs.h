#pragma once
// The words the log writes for a take's choice, destination, events, ending and state.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "record/running/recorder.h"
#include "record/session/choice.h"
#include "record/take/take_events.h"

namespace corvelin::app::editor::record_view {

// "NewProject", or "Into(\"/path/Talk.scrivala\")".
std::string destination_text(const std::optional<std::filesystem::path>& into);
// The event's kind: "Rolling", "Dropped", … "Ended".
std::string_view event_kind(const ::corvelin::record::TakeEvent& event);
// Whether the event reports a figure a take may send with every buffer (a latency, a delay, a drift): such events
// are counted in the log rather than said each time.
bool reports_a_figure(const ::corvelin::record::TakeEvent& event);
// "Stopped", "AllSourcesDied", "DiskLow", "DiskFull".
std::string_view ending_name(::corvelin::record::TakeEnding ending);
// "TakeState { paused: false, chapter: Some(1), markers: 0, retakes: 0, retake_pending: false }".
std::string state_text(const ::corvelin::record::TakeState& state);
// "Some(2)" or "None".
std::string optional_text(const std::optional<std::int64_t>& value);

}  // namespace corvelin::app::editor::record_view
