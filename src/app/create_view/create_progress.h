#pragma once
// The Create panel's progress list while its generation is being made (none otherwise), which the progress
// poll of its spend fills.

#include <vector>

#include "assets/generation/generation_quote.h"

namespace corvelin::app::editor {

class Editor;

std::vector<TakeProgress>* create_progress(Editor& e);

}  // namespace corvelin::app::editor
