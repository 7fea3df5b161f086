#pragma once
// The process-wide registry of graphic renderers, as the render planner reads it: whether some renderer
// draws a template. Renderers register with the graphics cache; until one does, none draws anything (the
// planner draws section cards itself).

#include <shared_mutex>
#include <string_view>

namespace corvelin::graphics {

class GraphicRenderers {
 public:
  // Made on first use.
  static const GraphicRenderers& shared();

  // Whether a registered renderer draws the template, asked under the registry's read lock.
  bool draws_template(std::string_view template_name) const;

 private:
  GraphicRenderers() = default;

  mutable std::shared_mutex lock_;
};

}  // namespace corvelin::graphics
