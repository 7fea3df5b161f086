#pragma once
// The progress poll of a running generation, which a spend starts beside the generation itself, on the
// Generated tab and in the Create panel alike.

#include <memory>
#include <vector>

#include "assets/generation/generation_quote.h"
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

// The progress list of the surface a poll reads for, while its generation is being made; none otherwise.
using MakingProgress = std::vector<TakeProgress>* (*)(Editor&);
// The Generated tab's and the Create panel's.
std::vector<TakeProgress>* generated_progress(Editor& e);
std::vector<TakeProgress>* create_progress(Editor& e);

// Every 500 ms on the application's clock, fal's progress of the takes (none without a fal provider) becomes
// the surface's progress while its stage is Making; the first reading after the stage left it is dropped and
// ends the poll, as does the editor going away.
ui::Task<void> poll_progress(ui::WeakEntity<Editor> weak, ui::App& app, std::shared_ptr<AssetLibrary> library,
                             MakingProgress making);

}  // namespace corvelin::app::editor
