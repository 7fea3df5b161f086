#pragma once
// The Takes tab of the colour panel: every camera take as a row to pick the take to grade by, and the
// list of the other takes to tick for copying its grade onto them in one step.

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "app/inspector/colour/camera_takes.h"
#include "app/inspector/colour_rows.h"
#include "app/inspector/panel.h"

namespace corvelin {
struct Project;
}

namespace corvelin::app::inspector::colour {

// The take as a row: facts "graded" or "not graded", then "rejected" or its clip count; the picture of its
// media through its own look.
TakeRow take_row(const Project& project, std::size_t index, const CameraTake& take, bool marked);

// "Camera takes" with the take on show marked, then, with two takes or more, "Copy grade" with the other
// takes marked when ticked and the copy button once one is.
std::vector<Card> takes_cards(const Project& project, const std::vector<CameraTake>& takes, const CameraTake& shown,
                              const std::set<std::string>& ticked);

// "Copied the grade to {}." with the names of the copy-to ids that are still camera takes.
std::string copied_text(const Project& project, const Targets& targets);

}  // namespace corvelin::app::inspector::colour
