/*
 * Checks the line builder against a small project of three clips: a text with its own stroke
 * colour, a graphic whose parameters are all references, and a copy of it with values of its own.
 * A table of focus and selection pairs covers which clip is chosen and which values are listed;
 * two checks after it cover a null project and the exact whole line.
 */
#include "app/editor/inspector_view/kit_graphic_dump.h"

#include <gtest/gtest.h>

#include "core/kit/kit_tokens.h"
#include "core/model/project.h"

namespace corvelin::app::editor::inspector_view {
namespace {

Clip clip_of(std::string id, ClipContent content) {
  Clip c = Clip::create(std::move(content), Time::from_seconds(0), Time::from_seconds(2));
  c.id = std::move(id);
  return c;
}

Project sample() {
  TextContent stroked;
  stroked.text = "Hi";
  stroked.style.strokeColor = RGBA{1, 0, 0, 1};
  GraphicContent following;
  following.template_name = "lower-third";
  following.props["accent"] = ParamValue::string("{brand.accent}");
  following.props["band2"] = ParamValue::string("{brand.accentBright}");
  following.props["font"] = ParamValue::string("{type.heading}");
  // The copy keeps accent and band2 as references, so just background and font count as its own;
  // title is outside the list of kit parameters and must not show up.
  GraphicContent own = following;
  own.props["background"] = ParamValue::color(RGBA{0, 0, 1, 1});
  own.props["font"] = ParamValue::string("Anton");
  own.props["title"] = ParamValue::string("Not a kit parameter");
  Track track;
  track.id = "trk_00000001";
  track.clips = {clip_of("clip_text", ClipContent::text(stroked)),
                 clip_of("clip_follow", ClipContent::graphic(following)),
                 clip_of("clip_own", ClipContent::graphic(own))};
  Project p;
  p.videoTracks = TrackList(std::vector<Track>{track});
  return p;
}

TEST(KitGraphicLine, NamesTheOwnValuesOfTheFocusedOrFirstSelectedClip) {
  const Project p = sample();
  const Tokens tokens = default_tokens();
  const std::string red = RGBA{1, 0, 0, 1}.hex();
  struct Case {
    std::optional<std::string> focus;
    std::set<std::string> selection;
    std::string starts;  // the line up to the kit part
    std::string own;     // what follows "own: "
  };
  // An empty last field means the whole line must equal the third one. The second case has a
  // selected clip that exists, yet the missing focus still gives "graphic -". In the last,
  // background precedes font because the parameter list sets the order.
  const std::vector<Case> cases = {
      {std::nullopt, {}, "graphic -", ""},
      {std::string("clip_gone"), {"clip_text"}, "graphic -", ""},
      {std::string("clip_text"), {"clip_own"}, "graphic clip_text ", "strokeColor " + red},
      {std::nullopt, {"clip_text", "clip_follow"}, "graphic clip_follow ", "-"},  // sorted: follow first
      {std::nullopt, {"clip_own"}, "graphic clip_own ", "background #0000FF, font Anton"},
  };
  for (const Case& c : cases) {
    const std::string line = kit_graphic_line(&p, c.focus, c.selection, tokens);
    EXPECT_TRUE(line.starts_with(c.starts)) << line;
    if (c.own.empty()) {
      EXPECT_EQ(line, c.starts);
    } else {
      // Only the start and end are compared, which leaves the kit part between them free.
      EXPECT_TRUE(line.ends_with(" own: " + c.own)) << line;
    }
  }
  EXPECT_EQ(kit_graphic_line(nullptr, std::string("clip_text"), {}, tokens), "graphic -");
  // A clip that uses no token says so in the kit part.
  EXPECT_EQ(kit_graphic_line(&p, std::string("clip_text"), {}, tokens),
            "graphic clip_text kit: - own: strokeColor " + red);
}

}  // namespace
}  // namespace corvelin::app::editor::inspector_view
