/*
 * Picks the facts a take is planned with, preferring the live feed's to assumed ones.
 */
#include "app/record/preflight_facts.h"

#include "record/session/plan.h"

namespace corvelin::app::record {

namespace session = ::corvelin::record::session;

std::optional<session::PlanFacts> preflight_facts(const session::Choice& picks,
                                                  const std::optional<session::PlanFacts>& live,
                                                  std::optional<session::Size> screen_size) {
  const bool sources = session::chosen(picks.camera) || session::chosen(picks.mic);
  if (!sources && !session::chosen(picks.screen)) return std::nullopt;
  const auto shape = sources ? ::corvelin::format::RecordingSessionShape::camera
                             : ::corvelin::format::RecordingSessionShape::screenOnly;
  // The live facts are returned whole, with their own screen size; screen_size matters only when
  // they are missing or of the other shape.
  if (live && live->shape == shape) return live;
  return session::assumed_facts(picks, screen_size);
}

}  // namespace corvelin::app::record
