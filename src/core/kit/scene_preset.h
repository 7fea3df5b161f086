#pragma once
// Scene presets: named, ready-made canvas looks (backdrop with padding and framing, camera bubble, screen
// placement) that content packs bring. They are written in the earlier product's scene form, so that the
// numbers it draws with carry over unchanged, and they set the look of the whole project
// (theming/scene_presets.h).

#include <optional>
#include <string>

#include "core/json/json_codec.h"
#include "core/json/json_value.h"

namespace corvelin {

// The project metadata key naming a preset recorded in the file but not applied yet.
inline constexpr std::string_view kScenePresetMetadataKey = "look.scenePreset";

struct ScenePreset {
  std::string id;  // unique among the built-in packs, matched ignoring case
  std::string name;
  std::string summary;
  std::optional<std::string> pack;  // set by the pack loader, whatever the text says
  // The earlier product's scene: "style" (canvas style), "camera" (camera layer) and "screen" (screen
  // layer); other members are carried and ignored. Read only when the preset is applied.
  JSONValue scene;

  friend bool operator==(const ScenePreset&, const ScenePreset&) = default;
};

// Read only: "scene" required (any JSON value) and read first, then "id", "name", "summary" required
// texts, then "pack" optional.
template <>
struct JsonCodec<ScenePreset> {
  static Result<ScenePreset, DecodeError> read(const Json& j);
};

}  // namespace corvelin
