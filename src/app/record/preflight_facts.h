#pragma once
// What the room's disk check plans a take with: the live feed's own facts while they are of the picks' shape,
// else the facts assumed from the picks.

#include <optional>

#include "record/session/choice.h"

namespace corvelin::app::record {

// None when nothing is picked. A take of only a screen and one with a camera or a microphone write at very
// different rates, so the live facts count only when they are of the same of those two shapes.
std::optional<::corvelin::record::session::PlanFacts> preflight_facts(
    const ::corvelin::record::session::Choice& picks, const std::optional<::corvelin::record::session::PlanFacts>& live,
    std::optional<::corvelin::record::session::Size> screen_size);

}  // namespace corvelin::app::record
