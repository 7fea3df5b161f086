#pragma once
// The renderer named "webkit": built-in HTML templates, and HTML visuals whose renderer is set to "webkit",
// drawn frame by frame in a web view session (a confined headless browser) and written into a graphics-cache
// movie. The page is loaded once per render, then every animation is seeked to each frame's time and the page
// snapshotted over transparency at the fitted width; with glass panels a second snapshot under the mask class
// fills the lower half of a frame twice the graphic's height. The page reaches only its own files.
//
// Beside the renderer, the same web view serves still pictures of a composition, the boxes of chosen
// elements, and the renderer's availability and status line. None of this may run on the process's main
// thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "media/render/renderers/graphic_renderer.h"

namespace corvelin::kit_style {
struct KitStyle;
}

namespace corvelin::graphics_cache {

// The name user texts give the web view, and the same at the start of a sentence.
inline constexpr std::string_view kWebViewName = "the system's web view";
inline constexpr std::string_view kWebViewNameFirst = "The system's web view";

class WebKitGraphic final : public graphics::GraphicRenderer {
 public:
  static constexpr int kKeyVersion = 1;
  static constexpr unsigned kFrameWorkers = 2;

  std::string_view name() const override { return "webkit"; }
  std::optional<graphics::GraphicStage> stage(const SceneClip& clip, const RenderScene& scene) const override;
  std::string key_text(const SceneClip& saved, const RenderScene& scene) const override;
  graphics::DrawnFrame draw(const graphics::GraphicJob&, std::int64_t) const override;
  bool renders_file() const override { return true; }
  Result<void, std::string> render_file(const graphics::GraphicJob& job, const std::filesystem::path& movie,
                                        const graphics::Cancelled& cancelled,
                                        const graphics::Progress& progress) const override;
  std::optional<graphics::GraphicStage> alternate_stage(const SceneClip& clip, const RenderScene&) const override;
  bool renders_layers() const override { return true; }
  std::optional<std::string> entry_note(const graphics::GraphicJob& job) const override;
  std::optional<graphics::GraphicGlass> glass(const SceneClip& clip, const RenderScene& scene) const override;
};

// Whether built-in HTML graphics can be drawn in this process: its main thread serves web views, the
// environment variable CORVELIN_WEBKIT_GRAPHICS is not exactly "0", and a confined browser can run here.
bool available();
// Why they can't be, in words that follow a colon; none when they can.
std::optional<std::string> unavailable_reason();
// The status line of the built-in renderer: that it draws a built-in graphic in this process, or why it can't
// here, ending with what the outside renderer's lookup says of drawing it instead.
std::string summary();

// Straight-alpha RGBA pixels.
struct StillPicture {
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  friend bool operator==(const StillPicture&, const StillPicture&) = default;
};

// The composition at a time, `width` pixels wide with the composition's proportions (the height asked for is
// not used), optionally linted for what the web view draws wrong. The scratch folder is deleted before the
// answer.
Result<StillPicture, std::string> still_linted(std::string_view composition, std::string_view variables,
                                               const kit_style::KitStyle* kit, std::uint32_t width,
                                               std::uint32_t height, double seconds,
                                               const std::filesystem::path& scratch, bool lint);
// still_linted with the lint on (still_png) or off (poster_png), written as a PNG.
Result<void, std::string> still_png(std::string_view composition, std::string_view variables,
                                    const kit_style::KitStyle* kit, std::uint32_t width, std::uint32_t height,
                                    double seconds, const std::filesystem::path& scratch,
                                    const std::filesystem::path& png);
Result<void, std::string> poster_png(std::string_view composition, std::string_view variables,
                                     const kit_style::KitStyle* kit, std::uint32_t width, std::uint32_t height,
                                     double seconds, const std::filesystem::path& scratch,
                                     const std::filesystem::path& png);

struct MeasuredBox {
  std::uint64_t selector = 0;  // the selector's position in the list
  std::uint64_t element = 0;   // the element's position among its matches
  double left = 0;             // CSS pixels of the page
  double top = 0;
  double width = 0;
  double height = 0;

  friend bool operator==(const MeasuredBox&, const MeasuredBox&) = default;
};

struct MeasuredFields {
  double width = 0;  // the page's declared size, else 1920 x 1080
  double height = 0;
  std::vector<MeasuredBox> boxes;

  friend bool operator==(const MeasuredFields&, const MeasuredFields&) = default;
};

// The boxes of the elements each selector matches (a selector that is no valid CSS matches nothing; hidden
// elements give none). The scratch folder is deleted before the answer.
Result<MeasuredFields, std::string> field_boxes(std::string_view composition, std::string_view variables,
                                                const kit_style::KitStyle* kit,
                                                const std::vector<std::string>& selectors,
                                                const std::filesystem::path& scratch);

// Straight RGBA as an 8-bit PNG, written under a temporary name beside the path (its extension replaced by the
// process id and ".png") and then renamed into place.
Result<void, std::string> write_png(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height,
                                    const std::filesystem::path& png);

// Premultiplied RGBA turned into straight RGBA in place; fully clear and fully opaque pixels stay as they are.
void unpremultiply(std::span<std::uint8_t> rgba);

}  // namespace corvelin::graphics_cache
