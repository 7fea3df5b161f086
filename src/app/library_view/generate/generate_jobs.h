#pragma once
// The progress poll of a running generation, which Spend starts beside the generation itself.

#include <memory>

#include "ui/core/entity.h"
#include "ui/core/task.h"

namespace corvelin {
class AssetLibrary;
}

namespace corvelin::ui {
class App;
}

namespace corvelin::app::editor {

class Editor;

// Every 500 ms on the application's clock, fal's progress of the takes (none without a fal provider) becomes
// the tab's progress while the stage is Making; the first reading after the stage left it is dropped and ends
// the poll, as does the editor going away.
ui::Task<void> poll_progress(ui::WeakEntity<Editor> weak, ui::App& app, std::shared_ptr<AssetLibrary> library);

}  // namespace corvelin::app::editor
