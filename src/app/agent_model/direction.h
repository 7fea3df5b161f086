#pragma once
// The brand kit's direction as the coding agent is told it with the person's message: one block in a
// "kit-direction" tag, so that the agent can recognise it and the chat can tell it apart from what the
// person wrote.

#include <string>

namespace corvelin {
struct ProjectDirection;
}

namespace corvelin::app::agent::direction {

// The opening tag with the kit's id (its double quotes turned into apostrophes) and version, the
// instruction naming the kit, each section as an empty line, "## heading" and its text, the reference
// frames' paths when there are any, and the closing tag; lines joined by "\n", none after the last.
std::string block(const ProjectDirection& direction);

}  // namespace corvelin::app::agent::direction
