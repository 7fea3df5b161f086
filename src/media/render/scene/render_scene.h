#pragma once
// The frozen description of one composition that every frame composer of it reads: the clips that can appear,
// the canvas, the look, the live overrides, the fade and the scene-wide zoom and pointer data. Built once by
// the render plan and shared read-only between threads.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/geometry/rect.h"
#include "core/look/project_look.h"
#include "core/model/clip.h"
#include "core/model/media_item.h"
#include "core/time/time.h"
#include "core/time/time_range.h"
#include "media/image/geometry.h"
#include "media/image/image.h"
#include "media/io/decode/decoder.h"
#include "media/render/graphics/scene_graphic.h"
#include "media/render/scene/look_scene.h"
#include "media/render/scene/scene_pointers.h"
#include "media/render/scene/scene_zooms.h"
#include "media/text/text_renderer.h"

namespace corvelin {

class EffectRegistry;
class LiveVideoOverrides;
namespace project_folder {
class ProjectFolder;
}
namespace kit_style {
struct KitStyle;
}

// Which graphics of a graphic clip a composer draws.
struct GlassDraw {
  struct All {  // every graphic, each glass graphic with its material
    friend bool operator==(const All&, const All&) = default;
  };
  struct Only {  // only these graphics, without glass
    std::vector<std::size_t> indices;
    friend bool operator==(const Only&, const Only&) = default;
  };
  struct Single {  // only the glass shape of this graphic
    std::size_t index = 0;
    friend bool operator==(const Single&, const Single&) = default;
  };

  std::variant<All, Only, Single> value;

  friend bool operator==(const GlassDraw&, const GlassDraw&) = default;
};

// A clip keyed onto another: the clip it draws inside and the box it fills, in that clip's source pixels
// (origin top-left).
struct SceneKey {
  std::string target;
  Rect box;

  friend bool operator==(const SceneKey&, const SceneKey&) = default;
};

struct SceneClip {
  std::optional<TimeRange> picture_damage;  // timeline time
  std::optional<TimeRange> matte_damage;
  Clip clip;
  std::optional<MediaItem> media;
  std::optional<av::SourceTrack> picture_track;
  std::optional<av::SourceTrack> matte_track;
  std::optional<graphics::SceneGraphic> graphic;  // the main graphic
  std::vector<graphics::SceneGraphic> graphics;   // one per depth layer of a composition
  std::vector<std::string> keyed;                 // clips keyed onto this one
  std::optional<std::string> still;               // the path of the still picture shown
  std::optional<SceneKey> key;                    // set when this clip is keyed onto another
  std::size_t track_index = 0;
  image::Affine orientation;
  image::Affine matte_orientation;

  // The main graphic (when present), then the others: the order graphic indices count in.
  std::vector<const graphics::SceneGraphic*> all_graphics() const;

  friend bool operator==(const SceneClip&, const SceneClip&) = default;
};

// Draws a text request, or lays it out without glyphs when `stand_in` is set; the process's text renderer
// when a scene has none of its own.
using TextDrawer = std::function<std::optional<text::TextImage>(const text::TextRendererRequest&, bool stand_in)>;

struct RenderScene {
  std::map<std::string, SceneClip, std::less<>> clips;
  double canvas_width = 0;
  double canvas_height = 0;
  std::optional<std::string> format;  // the alternate output format drawn; none for the primary one
  std::optional<LookScene> look_scene;
  std::shared_ptr<LiveVideoOverrides> live;
  std::shared_ptr<av::Decoder> decoder;            // asked for pictures near damaged ones
  std::shared_ptr<const EffectRegistry> registry;  // none: the built-in catalogue
  std::shared_ptr<const project_folder::ProjectFolder> folder;
  std::optional<ProjectFade> fade;
  Time duration;
  Time frame_duration;
  double motion_blur = 0;
  std::optional<SceneZooms> zooms;
  ScenePointers pointers;
  std::shared_ptr<const kit_style::KitStyle> kit_style;
  TextDrawer text;

  const SceneClip* clip(std::string_view id) const;
  // The look being drawn: the live overrides' while they hold one, else the scene's.
  std::optional<LookScene> look_in_force() const;
  Rect canvas() const { return Rect{0, 0, canvas_width, canvas_height}; }
  // Canvas pixels per reference pixel (a pixel of a canvas whose shorter side is 1080).
  double reference_scale() const;
};

}  // namespace corvelin
