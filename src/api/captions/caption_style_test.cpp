#include "api/captions/caption_style.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/commands/edit_command.h"
#include "core/json/writer.h"
#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin {
namespace {

using namespace test_timeline;

Clip tagged(Clip c) {
  c.tags = {"captions"};
  return c;
}

Clip with_preset(Clip c, std::string preset) {
  std::get<TextContent>(c.content.value).preset = std::move(preset);
  return c;
}

// A "Captions" track with two captions, and a tagged title on another track.
Project captioned() {
  Project p = timeline({video("cap", "Captions", RippleMode::follow,
                              {with_preset(text_clip("t1", 0, 1, "one"), "caption"), text_clip("t2", 1, 1, "two")}),
                        video("v2", "Other", RippleMode::cut,
                              {tagged(text_clip("t3", 2, 1, "three")), text_clip("t4", 3, 1, "title")})});
  p.settings.width = 1920;
  p.settings.height = 1080;
  return p;
}

// Each command as compact JSON.
std::vector<std::string> written(const std::vector<EditCommand>& commands) {
  std::vector<std::string> out;
  for (const EditCommand& c : commands) out.push_back(to_compact(JsonCodec<EditCommand>::write(c)));
  return out;
}

TEST(CaptionStyle, ReadsTheProjectsStyle) {
  const Project empty = timeline({});
  EXPECT_EQ(caption_style::read(empty), (KitCaptionStyle{"caption", 1.0, 0.88}));
  EXPECT_FALSE(caption_style::settings(empty).enabled);

  Project p = captioned();
  EXPECT_EQ(caption_style::caption_clips(p), (std::vector<std::string>{"t1", "t2", "t3"}));
  EXPECT_TRUE(caption_style::settings(p).enabled);
  EXPECT_EQ(caption_style::read(p).preset, "caption");

  // A track named in lower case is no captions track by name: only its tagged clips count.
  p.videoTracks[0].name = "captions";
  EXPECT_EQ(caption_style::caption_clips(p), (std::vector<std::string>{"t3"}));

  // Without stored settings, the first caption's size and position are read back.
  Project sized = captioned();
  TextContent& first = std::get<TextContent>(sized.videoTracks[0].clips[0].content.value);
  first.preset = "sv-mono";
  first.style.size = 45.36 * 1.5;
  sized.videoTracks[0].clips[0].video = VideoProperties{};
  sized.videoTracks[0].clips[0].video->transform.position.y = 0.7;
  const format::EditCaptions read_back = caption_style::settings(sized);
  EXPECT_EQ(read_back.style, format::EditCaptionsStyle::mono);
  EXPECT_NEAR(read_back.font_scale, 1.5, 1e-12);
  EXPECT_EQ(read_back.vertical_position, 0.7);
  sized.metadata["captions.preset"] = "sv-mono";
  EXPECT_EQ(caption_style::read(sized).preset, "sv-mono");
}

TEST(CaptionStyle, RestylesEveryCaptionAndRecordsTheStyle) {
  const Project p = captioned();
  EXPECT_TRUE(caption_style::commands(p, caption_style::read(p)).empty());

  struct Case {
    KitCaptionStyle target;
    std::string patch;  // of every caption clip
  };
  const std::vector<Case> cases = {
      {{"label", 1.0, 0.88},
       R"({"content":{"text":{"preset":"label","style":{"size":null,"strokeWidth":null}}},"video":null})"},
      {{"label", 1.5, 0.88},
       R"({"content":{"text":{"preset":"label","style":{"size":96,"strokeWidth":null}}},"video":null})"},
      // A preset nobody knows keeps the base size of 72.
      {{"nobody", 1.5, 0.88},
       R"({"content":{"text":{"preset":"nobody","style":{"size":108,"strokeWidth":null}}},"video":null})"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> commands = written(caption_style::commands(p, c.target));
    ASSERT_EQ(commands.size(), 4u) << c.target.preset;
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(commands[i], R"({"updateClip":{"clipID":"t)" + std::to_string(i + 1) + R"(","patch":)" + c.patch + "}}")
          << c.target.preset;
    }
    EXPECT_NE(commands[3].find(R"("captions.preset":")" + c.target.preset + "\""), std::string::npos) << commands[3];
    EXPECT_NE(commands[3].find(R"("sv.captions.made":"3")"), std::string::npos) << commands[3];
  }

  // Another position gives every caption centred picture settings at that height.
  const std::vector<std::string> moved = written(caption_style::commands(p, {"caption", 1.0, 0.8}));
  EXPECT_NE(moved[0].find(R"("transform":{"position":{"x":0.5,"y":0.8},"rotation":0,"scale":1})"), std::string::npos)
      << moved[0];
  // A pack preset takes the pack's text style for the canvas, and its style word is recorded.
  const std::vector<std::string> pack = written(caption_style::commands(p, {"sv-highlight", 1.0, 0.88}));
  EXPECT_NE(pack[0].find(R"("preset":"sv-highlight")"), std::string::npos) << pack[0];
  EXPECT_NE(pack[3].find(R"("captions.preset":"sv-highlight")"), std::string::npos) << pack[3];
  EXPECT_NE(pack[3].find(R"(\"style\":\"highlight\")"), std::string::npos) << pack[3];

  // Without caption clips only the style is recorded.
  const std::vector<std::string> none = written(caption_style::commands(timeline({}), {"label", 1.2, 0.5}));
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none[0].rfind(R"({"updateProject":{"patch":{"metadata":{)", 0), 0u) << none[0];
}

}  // namespace
}  // namespace corvelin
