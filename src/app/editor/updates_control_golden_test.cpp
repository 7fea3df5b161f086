// The Updates row's control in each of its states, at scales 1 and 2, in the application's own fonts, compared
// with the goldens under src/app/editor/goldens (rewrite them with CORVELIN_UPDATE_GOLDENS=1 after checking).

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/controls/named_mark.h"
#include "app/drawing/testing/golden_canvas.h"
#include "app/editor/updates_control.h"
#include "app/shell/fonts.h"
#include "core/testing/checkout.h"
#include "ui/style/colour.h"
#include "ui/testing/golden.h"
#include "ui/window/render_image.h"

namespace corvelin::app::editor {
namespace {

ui::Div sheet() {
  ui::Div column = ui::div()
                       .size_full()
                       .bg(ui::rgb(0x111111))
                       .font_family(std::string(fonts::kInterfaceFamily))
                       .text_size(13)
                       .text_colour(ui::rgb(0xEDEDED))
                       .padding(16)
                       .flex_col()
                       .gap(14);
  auto marks = std::make_shared<controls::NamedMarks>();
  const updater::Row rows[] = {
      {"Updates come with your system's package manager.", false, false},
      {"Update checks are off in Privacy settings.", false, false},
      {std::string(updater::kChecksOnceADay), true, true},
      {std::string(updater::kChecksOnceADay), true, false},
  };
  for (const updater::Row& row : rows) column.child(updates_control(row, marks));
  return column;
}

// The application's fonts and icons, as every golden of drawn controls has them.
using UpdatesControlGolden = drawing::testing::GoldenCanvas;

TEST_F(UpdatesControlGolden, EveryStateAtBothScales) {
  for (const float scale : {1.0f, 2.0f}) {
    const ui::Bitmap picture = ui::render_to_image([] { return ui::AnyElement(sheet()); }, {480, 190}, scale);
    const std::string name = "updates_control_x" + std::to_string(static_cast<int>(scale));
    const ui::testing::GoldenCheck check =
        ui::testing::check_golden(picture, (checkout::source() / "src/app/editor/goldens").string(), name);
    EXPECT_TRUE(check.matched) << name << ": " << check.message;
  }
}

}  // namespace
}  // namespace corvelin::app::editor
