#pragma once
// The words for edits: a batch's label where none was given (the undo menu, the activity feed, the history),
// and one plain line per command ("Cut at 01:02.500"). Built from the decoded commands, never from their JSON.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "core/commands/edit_command.h"

namespace corvelin::command_text {

// "Edit" for none, one command's summary, a count for several of one counted kind ("3 cuts"), else the first
// command's summary and how many more.
std::string label(std::span<const EditCommand> commands);

// One line for one command.
std::string summary(const EditCommand& command);

// "1 clip", "0 clips", "3 layout regions": only an "s" is added.
std::string count(std::size_t n, std::string_view noun);

// A whole number below 10^15 in magnitude as an integer, any other as format_g writes it.
std::string number(double x);

}  // namespace corvelin::command_text
