#pragma once
// A teleprompter link event in its debug form, as the application's log prints it: the event's name, then its
// fields and their values ("Down { launch: 2, pid: 4242, status: \"exited with 3\", relaunching: true }",
// "Window(77)").

#include <string>

#include "record/prompter/prompter_link.h"

namespace corvelin::prompter {

std::string debug_text(const LinkEvent& event);

}  // namespace corvelin::prompter
