#include "prompter/view/stage.h"

#include <gtest/gtest.h>

#include "ui/testing/test_fonts.h"
#include "ui/text/text_system.h"
#include "ui/window/render_image.h"

namespace corvelin::prompter {
namespace {

struct Rgb8 {
  int r, g, b, a;
};
Rgb8 pixel(const ui::Bitmap& b, int x, int y) {
  const std::uint32_t p = b.at(x, y);
  return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF),
          static_cast<int>(p >> 24)};
}

class StageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui::testing::register_test_fonts());
    model.shown = true;
    model.look.edgeBlurEnabled = false;
    model.look.showProgressBar = false;
    model.look.cueColorHex = "00FF00";
    model.look.cueOpacity = 1;
    model.look.cueThickness = 4;
    model.generation = 1;
  }

  ui::Bitmap draw(float w = 400, float h = 200) {
    StageInput in;
    in.model = &model;
    const Rect area = script_area(model.overlay, model.look.mirror, w, h);
    if (!model.chapters.empty()) {
      in.layout = std::make_shared<TextLayout>(build_text_layout(model, static_cast<float>(area.width),
                                                                 static_cast<float>(area.height),
                                                                 ui::TextSystem::shared()));
    }
    in.report = std::get<FromPrompter::State>(model.state(0).value).state;
    in.width = w;
    in.height = h;
    in.background = 0x000080;
    return ui::render_to_image([&] { return build_stage(in); }, {w, h}, 1);
  }

  PrompterModel model;
};

TEST_F(StageTest, CueLineSitsAtTheCuePosition) {
  model.look.cuePosition = 0.5;
  const ui::Bitmap b = draw();
  const Rgb8 on = pixel(b, 200, 100);
  EXPECT_EQ(on.g, 255);
  EXPECT_EQ(on.r, 0);
  const Rgb8 off = pixel(b, 200, 90);
  EXPECT_EQ(off.b, 128) << "the stage colour around it";
}

}  // namespace
}  // namespace corvelin::prompter
