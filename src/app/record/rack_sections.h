#pragma once
// The folding of the prompter sections in the Recording room's rack: each section has a default (open or
// folded) and the room keeps the titles the person flipped from it.

#include <string_view>

#include "app/record/room_ui.h"

namespace corvelin::app::record {

// Whether the section under that title is open: its default unless the person flipped it.
bool section_open(const RecRoomUi& room, std::string_view title, bool open_by_default);

// A header click: the title leaves the flipped ones if it is there, else joins them. The room keeps views of
// texts that live as long as the program (the same title always gives the same one), so a title made anew
// each frame is safe to pass.
void flip_section(RecRoomUi& room, std::string_view title);

}  // namespace corvelin::app::record
