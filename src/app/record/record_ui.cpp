#include "app/record/record_ui.h"

namespace corvelin::app::record {

RoomChoice RoomChoice::from_settings(const Settings&) { return {}; }

void Recorder::stop(std::chrono::seconds) {}

void TakeActivity::end() {}

void stay_awake(RecordUi&) {}

}  // namespace corvelin::app::record
