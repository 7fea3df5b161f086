#pragma once
// The Recording room's device listing: the displays, windows, cameras and microphones it may record, listed
// off the UI thread once, by the room's first frame. Later frames start none while it runs or after it ended.

#include "app/editor/editor.h"

namespace corvelin::app::editor {

// Starts the listing unless the devices were listed or a listing runs; true when it started one.
bool start_device_listing(Editor& e, ui::Context<Editor>& cx);

}  // namespace corvelin::app::editor
