#pragma once
// Fills the process-wide renderer registry, once, in its fixed order: section cards, moving text, web-view
// templates, command-line compositions. Called by the application's start, the engine host
// and tests; before it the registry is empty and the planner draws no graphic template.

namespace corvelin::graphics_cache {

void install_renderers();

}  // namespace corvelin::graphics_cache
