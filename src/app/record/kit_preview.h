#pragma once
// The room kit's framing of the live stage in numbers: the kit's canvas inside the stage (a tall canvas
// centred on a wide stage), the screen within the kit's padding and placement, the full camera or its bubble,
// the lower third and the logo, and the one-line description the room's dump shows. Plain values, so the
// stage's preview layer only draws them. Nothing of it is recorded.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/record/kit.h"

namespace corvelin::app::record {

// The stage's arrangement of its sources, as the stage tells it: 0 screen only, 1 screen with the camera,
// 2 camera only, 4 neither (3 is drawn as 1).
inline constexpr std::uint8_t kStageNeither = 4;

struct PreviewBox {
  float left = 0;
  float top = 0;
  float width = 0;
  float height = 0;
  float radius = 0;
};

struct LowerThirdBox {
  float left = 0;
  float top = 0;
  float size = 0;  // the title's font size
  float bar = 0;   // the accent bar's width
  float pad_y = 0;
  float pad_x = 0;
};

struct LogoBox {
  float top = 0;
  float right = 0;
  float width = 0;
  float height = 0;
};

struct KitPreview {
  PreviewBox canvas;                 // in the stage
  std::optional<PreviewBox> screen;  // the rest in the canvas
  std::optional<PreviewBox> camera;  // the camera alone, filling the padded area
  std::optional<PreviewBox> bubble;  // the camera over the screen, when the kit's layout shows it
  std::optional<LowerThirdBox> lower_third;
  std::optional<LogoBox> logo;
  std::string description;
};

// The preview of `look` on a stage of `width` by `height` px; none for arrangement 4 (or one never told). The
// lower third (and the logo, when the look has one) only with `overlays`.
std::optional<KitPreview> kit_preview(const RoomLook& look, std::uint8_t arrangement, float width, float height,
                                      bool overlays);

// A hex colour text as 0xRRGGBB, opaque; black when it doesn't parse.
std::uint32_t opaque_rgb(std::string_view hex);

// The toolkit's direction of a kit gradient of `angle` degrees: turned half a turn, in 0 to 360.
float gradient_direction(double angle);

// The lower third's title: the open project's name while the take goes into it, else the open script's name
// when it isn't blank, else "Your title".
std::string lower_third_title(const std::optional<std::string>& project, const std::optional<std::string>& script);

}  // namespace corvelin::app::record
