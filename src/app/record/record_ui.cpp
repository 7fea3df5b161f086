#include "app/record/record_ui.h"

namespace corvelin::app::record {

void Recorder::stop(std::chrono::seconds) {}

std::vector<corvelin::record::TakeEvent> Recorder::events() { return {}; }

std::optional<double> Recorder::elapsed() const { return std::nullopt; }

std::optional<corvelin::record::TakeEnd> Recorder::try_end() { return std::nullopt; }

const corvelin::record::TakeState& Recorder::state() const {
  static const corvelin::record::TakeState nothing;
  return nothing;
}

void Recorder::chapter(std::int64_t) {}

void Recorder::prompter(const corvelin::record::PrompterReading&) {}

void Recorder::script(std::optional<format::Script>) {}

void TakeActivity::end() {}

void stay_awake(RecordUi&) {}

}  // namespace corvelin::app::record
