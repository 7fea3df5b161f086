#pragma once
// Text styles of projects made before schema version 2 carried the old built-in look as explicit
// values. Clearing the values that equal it hands those fields back to the preset or base they are
// resolved against.

#include "core/look/text_style.h"
#include "core/model/text_content.h"

namespace corvelin {

struct Project;

struct LegacyTextStyles {
  // The old built-in look as a style: every field of TextStyle::defaults() present except the outline
  // and box colours.
  static TextStyle defaults();

  // The content with each style field that exactly equals the old look made absent, and an animation
  // duration of exactly 0.4 s made absent. Outline and box colours, and everything else, stay.
  static TextContent upgrade(const TextContent& content);

  // Upgrades every text clip on the project's video and audio tracks, in place. Look tracks hold no
  // text clips and are not visited.
  static void upgrade_project(Project& project);
};

}  // namespace corvelin
