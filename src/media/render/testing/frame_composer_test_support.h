/*
 * Builds scenes, pictures and decoded frames in memory and reads rendered pixels back, so that a
 * composer can be tested without media files. A test fills a scene through scene_of and add_clip
 * or add_media, gives TestSources its pictures by row or graphic key, and compares pixels through
 * Reader and at. The sources and the test decoder also record what was asked of them. Their fields
 * are public and read at each call, so a test can change an answer between two renders.
 */
#pragma once
// A small world for composer tests: a scene on a tiny canvas, sources that hand out pictures made in the test,
// a decoder whose recovery is scripted, and pixels read back through the processor context.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "media/image/context.h"
#include "media/image/readback.h"
#include "media/io/decode/decoder.h"
#include "media/render/compose/frame_composer.h"
#include "media/render/compose/frame_sources.h"
#include "media/render/decode/frame_stream.h"

namespace corvelin::composer_test {

inline Time seconds(double s) { return Time::from_seconds(s); }

// A picture of straight colours given per pixel (rows top first), as the engine holds it.
inline image::Image picture(std::uint32_t width, std::uint32_t height,
                            const std::function<RGBA(std::uint32_t x, std::uint32_t y)>& colour) {
  // Colours go in premultiplied: red at half alpha, {1, 0, 0, 0.5}, is stored as 0.5, 0, 0, 0.5.
  std::vector<float> values;
  // Widening width first keeps the product from overflowing 32 bits.
  values.reserve(std::size_t{width} * height * 4);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const RGBA c = colour(x, y);
      for (const double v : {c.r * c.a, c.g * c.a, c.b * c.a, c.a}) values.push_back(static_cast<float>(v));
    }
  }
  return image::Image::bitmap_f32(width, height, std::move(values));
}

inline image::Image plain(std::uint32_t width, std::uint32_t height, RGBA colour) {
  return picture(width, height, [colour](std::uint32_t, std::uint32_t) { return colour; });
}

// These are all opaque, so premultiplying leaves them unchanged and a plain picture of one can be
// compared directly with bytes_of.
inline constexpr RGBA kRed{1, 0, 0, 1};
inline constexpr RGBA kGreen{0, 1, 0, 1};
inline constexpr RGBA kBlue{0, 0, 1, 1};
inline constexpr RGBA kWhite{1, 1, 1, 1};
inline constexpr RGBA kBlack{0, 0, 0, 1};

// Answers from its maps and never decodes. A row or key without an entry gives nullopt, which is
// how a test plays a missing picture; failure and streaming are set separately and don't change
// what frame returns.
class TestSources final : public FrameSources {
 public:
  std::map<std::size_t, image::Image> frames;
  std::set<std::size_t> failed_rows;
  bool streaming = true;
  std::map<std::string, image::Image> graphics;  // by graphic key
  // Mutable because frame is const yet has to count.
  mutable std::map<std::size_t, int> asked;      // how often each row was asked for

  std::optional<image::Image> frame(std::size_t row) const override {
    // Counted before the lookup, so requests for a row without a picture show up too.
    ++asked[row];
    const auto found = frames.find(row);
    return found == frames.end() ? std::nullopt : std::optional(found->second);
  }
  bool is_streaming(std::size_t) const override { return streaming; }
  bool failed(std::size_t row) const override { return failed_rows.contains(row); }
  std::optional<image::Image> graphic(const SceneClip&, const graphics::SceneGraphic& graphic, Time) const override {
    const auto found = graphics.find(graphic.key);
    return found == graphics.end() ? std::nullopt : std::optional(found->second);
  }
};

// A decoded frame of one BGRA colour.
inline DecodedFrame bgra_frame(std::uint32_t width, std::uint32_t height, const std::array<std::uint8_t, 4>& bgra) {
  DecodedFrame frame;
  frame.width = width;
  frame.height = height;
  frame.layout = PixelLayout::bgra;
  Plane plane;
  // Rows are packed without padding, so a frame 8 pixels wide has 32 bytes per row.
  plane.bytes_per_row = std::size_t{width} * 4;
  for (std::size_t i = 0; i < std::size_t{width} * height; ++i)
    plane.data.insert(plane.data.end(), bgra.begin(), bgra.end());
  frame.planes.push_back(std::move(plane));
  return frame;
}

// A decoder that finds nothing; tests override the calls they script.
class StubDecoder : public av::Decoder {
 public:
  // Loading and streaming report an error, while the lookups return an empty result, so a test
  // that scripts one call gets no picture from the others.
  Result<av::LoadedSource, MediaError> load(const std::filesystem::path&) override {
    return unexpected(MediaError::failed("test"));
  }
  std::optional<DecodedFrame> frame(const av::SourceTrack&, Time) override { return std::nullopt; }
  std::optional<DecodedFrame> recovered(const av::SourceTrack&, Time) override { return std::nullopt; }
  Result<av::FrameStream, MediaError> stream(const av::SourceTrack&, Time, Time, av::StreamOptions) override {
    return unexpected(MediaError::failed("test"));
  }
  std::optional<av::SampleTiming> sample_at(const av::SourceTrack&, Time) override { return std::nullopt; }
  std::shared_ptr<const av::stills::StillImage> still(const std::string&) override { return nullptr; }
  void reset() override {}
  std::size_t close_idle(std::chrono::steady_clock::duration) override { return 0; }
  std::size_t open_readers() const override { return 0; }
};

// Recovery answers with a BGRA picture of one colour; every other call finds nothing.
class TestDecoder final : public StubDecoder {
 public:
  // The four bytes are in blue, green, red, alpha order: opaque red is {0, 0, 255, 255}.
  std::optional<std::array<std::uint8_t, 4>> bgra;  // none: nothing recovered
  std::uint32_t width = 8;
  std::uint32_t height = 6;
  mutable std::vector<Time> asked;

  std::optional<DecodedFrame> recovered(const av::SourceTrack&, Time time) override {
    // The time is noted before the check, so attempts that recover nothing are recorded as well.
    asked.push_back(time);
    if (!bgra) return std::nullopt;
    return bgra_frame(width, height, *bgra);
  }
};

// Ten seconds long, matching the clips that add_clip and add_media create, so each clip covers the
// whole scene when it starts at zero.
inline std::shared_ptr<RenderScene> scene_of(double width, double height) {
  auto scene = std::make_shared<RenderScene>();
  scene->canvas_width = width;
  scene->canvas_height = height;
  scene->duration = seconds(10);
  return scene;
}

// The id is both the key in the scene and the id of the clip itself. Adding the same id again
// replaces the clip but reuses the scene's entry, and the returned reference lets the test adjust
// that entry in place.
inline SceneClip& add_clip(RenderScene& scene, const std::string& id, ClipContent content) {
  Clip clip = Clip::create(std::move(content), Time{}, seconds(10));
  clip.id = id;
  SceneClip& added = scene.clips[id];
  added.clip = std::move(clip);
  return added;
}

// The clip's content and the media item must carry the same id to belong together: for id "a" both
// use "med_a", and the file is named "a.mov".
inline SceneClip& add_media(RenderScene& scene, const std::string& id, MediaRole role, std::int64_t width,
                            std::int64_t height) {
  SceneClip& added = add_clip(scene, id, ClipContent::media("med_" + id));
  added.media = MediaItem::with_id("med_" + id, id + ".mov", MediaKind::video, role);
  added.media->width = width;
  added.media->height = height;
  added.media->duration = seconds(10);
  return added;
}

// Without a lane the layer refers to no source row; a test that wants a picture from TestSources
// passes the row's number here.
inline render::StackNode node(const std::string& id, std::optional<std::size_t> lane = std::nullopt,
                              std::optional<std::size_t> matte_lane = std::nullopt, std::size_t track = 0) {
  return render::StackNode{render::StackNode::Layer{render::LayerRef{lane, matte_lane, id, track}}};
}

// Pixels as 8-bit RGBA, read top row first.
class Reader {
 public:
  Reader() : context_(image::Context::create(1)) {}

  // A failed render yields an empty bitmap instead of an error, and at then reads its pixels as
  // transparent black.
  image::Bitmap read(const image::Image& image, double width, double height) const {
    auto bitmap = context_->render_rgba8(image, Rect{0, 0, width, height});
    return bitmap.has_value() ? *bitmap : image::Bitmap{};
  }

 private:
  std::shared_ptr<image::Context> context_;
};

inline std::array<std::uint8_t, 4> at(const image::Bitmap& bitmap, std::uint32_t x, std::uint32_t y) {
  // In a bitmap 8 pixels wide, pixel (1, 2) starts at byte (2 * 8 + 1) * 4 = 68. x must stay below
  // the width, since a larger one lands in the next row.
  const std::size_t i = (std::size_t{y} * bitmap.width + x) * 4;
  if (i + 3 >= bitmap.bytes.size()) return {0, 0, 0, 0};
  return {bitmap.bytes[i], bitmap.bytes[i + 1], bitmap.bytes[i + 2], bitmap.bytes[i + 3]};
}

// The first node of kind K on the way down through crops and transforms; null when another kind comes first.
template <class K>
const K* node_below(const image::Image& image) {
  // The wanted kind is tested before descending, so asking for a Crop or a Transform finds the
  // outermost one. The result points into the image and is valid only as long as the image is.
  const image::Image* at = &image;
  while (at->as<K>() == nullptr) {
    if (const auto* crop = at->as<image::Node::Crop>()) {
      at = &crop->child;
    } else if (const auto* moved = at->as<image::Node::Transform>()) {
      at = &moved->child;
    } else {
      return nullptr;
    }
  }
  return at->as<K>();
}

inline std::array<std::uint8_t, 4> bytes_of(RGBA c) {
  // Adding 0.5 rounds to nearest: 0.5 gives 127.5 + 0.5 = 128. Values must lie between 0 and 1,
  // and alpha is not multiplied in.
  const auto byte = [](double v) { return static_cast<std::uint8_t>(v * 255 + 0.5); };
  return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

}  // namespace corvelin::composer_test
