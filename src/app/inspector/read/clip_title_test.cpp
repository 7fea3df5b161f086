/*
 * Checks both texts against tables of cases. The title test builds a project with two media items
 * and one clip per content type, puts each clip on a track with the case's name and compares the
 * title for the given kind. The kind is passed in by hand, not derived from the track, so these
 * cases exercise the wording alone. The value test needs no project.
 */
#include "app/inspector/read/clip_title.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"
#include "core/section_card/section_card_props.h"

namespace corvelin::app::inspector::read {
namespace {

using namespace test_timeline;

Clip graphic_clip(std::string id, GraphicContent g) { return clip_of(std::move(id), 0, 1, ClipContent::graphic(g)); }

Clip layout_clip(std::string id, LayoutRegion region) {
  return clip_of(std::move(id), 0, 1, ClipContent::layout(std::move(region)));
}

// Covers the fallbacks as well as the plain forms: a clip without a name, a path without a folder,
// a media id with no item, a preset outside the catalogue and a region with neither preset nor
// kind.
TEST(ClipTitle, ByContentAndKind) {
  Project p = test_timeline::timeline({});
  p.media.push_back(MediaItem::with_id("med_take", "takes/2024/take-3.mov", MediaKind::video, MediaRole::camera));
  p.media.push_back(MediaItem::with_id("med_bare", "bare.mov", MediaKind::video, MediaRole::camera));

  GraphicContent lower;
  lower.template_name = "lowerThird";
  GraphicContent section;
  // The template name comes from the section card code, so the clip is recognised as a card; its
  // two props then read "02 Intro", number first.
  section.template_name = std::string(section_card::template_name);
  section.props = {{"title", ParamValue::string("Intro")}, {"number", ParamValue::string("02")}};
  LayoutRegion by_preset;
  by_preset.preset = "SPLIT-R";  // found ignoring case
  LayoutRegion unknown_preset;
  unknown_preset.preset = "mine";
  LayoutRegion by_kind;
  by_kind.kind = LayoutKind::sideBySide;
  ZoomRegion zoomed;
  zoomed.level = 2.25;

  struct Case {
    Clip clip;
    std::string track;
    Kind kind;
    std::string title;
  };
  // The first six cases pair names, files and kinds. "med_gone" is deliberately absent from the
  // project's media, and the "B-roll" case has a clip name that must not appear, because its kind
  // is Video.
  const std::vector<Case> cases = {
      {named(media_clip("c", 0, 1, "med_take"), "Intro"), "Camera", Kind::Camera, "Intro · camera"},
      {media_clip("c", 0, 1, "med_take"), "Camera", Kind::Camera, "take-3.mov · camera"},
      {media_clip("c", 0, 1, "med_bare"), "Screen", Kind::Screen, "bare.mov · screen"},
      {named(media_clip("c", 0, 1, "med_gone"), "Voice"), "MIC", Kind::Sound, "Voice · mic"},
      {media_clip("c", 0, 1, "med_gone"), "Mic", Kind::Sound, "med_gone · mic"},
      {named(media_clip("c", 0, 1, "med_take"), "Intro"), "B-roll", Kind::Video, "take-3.mov"},
      {text_clip("t", 0, 1, "Hello\nworld"), "Captions", Kind::Caption, "Caption · \"Hello world\""},
      {text_clip("t", 0, 1, "Hello\nworld"), "Text", Kind::Text, "Hello world"},
      {graphic_clip("g", lower), "Graphics", Kind::Graphic, "Graphic · lowerThird"},
      {graphic_clip("g", section), "Graphics", Kind::Graphic, "Section card · 02 Intro"},
      {clip_of("s", 0, 1), "Video", Kind::Video, "Solid colour"},
      {clip_of("a", 0, 1, ClipContent::adjustment()), "Video", Kind::Video, "Adjustment"},
      {zoom_clip("z", 0, 1), "Zoom", Kind::Zoom, "Zoom · 1.50\u00D7"},
      {zoom_clip("z", 0, 1, zoomed), "Zoom", Kind::Zoom, "Zoom · 2.25\u00D7"},
      {layout_clip("l", by_preset), "Layout", Kind::Layout, "Layout region · Split right"},
      {layout_clip("l", unknown_preset), "Layout", Kind::Layout, "Layout region · mine"},
      {layout_clip("l", by_kind), "Layout", Kind::Layout, "Layout region · sideBySide"},
      {layout_clip("l", {}), "Layout", Kind::Layout, "Layout region · custom"},
  };
  for (const Case& c : cases) {
    // The Found below points into this track, so the track has to be a local that lives until the
    // comparison is done.
    const Track track = track_of("trk", c.track, TrackKind::video, {c.clip});
    EXPECT_EQ(clip_title(p, Found{&track.clips[0], &track, c.kind}), c.title);
  }
}

// The string case keeps its trailing space, which shows that text is not trimmed. In the colour
// case 0.5 of 255 is 127.5, which rounds to 128, hex 80, and the opaque alpha is not written.
TEST(ParamText, EachKindOfValue) {
  const std::vector<std::pair<ParamValue, std::string>> cases = {
      {ParamValue::number(3.0), "3"},
      {ParamValue::number(2.5), "2.5"},
      {ParamValue::number(-0.1), "-0.1"},
      {ParamValue::point(Point{0.5, 1}), "0.5, 1"},
      {ParamValue::boolean(false), "off"},
      {ParamValue::boolean(true), "on"},
      {ParamValue::string("as typed "), "as typed "},
      {ParamValue::color(RGBA{1, 0.5, 0, 1}), "#FF8000"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(param_text(value), text);
}

}  // namespace
}  // namespace corvelin::app::inspector::read
