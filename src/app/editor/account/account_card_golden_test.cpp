// The Account card in every phase, at scales 1 and 2, in the application's own fonts, compared with the goldens
// under src/app/editor/goldens (rewrite them with CORVELIN_UPDATE_GOLDENS=1 after checking the new pictures).

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/editor/account/account_card.h"
#include "app/shell/assets.h"
#include "app/shell/fonts.h"
#include "app/shell/testing/qt_application.h"
#include "core/testing/checkout.h"
#include "ui/style/colour.h"
#include "ui/testing/golden.h"
#include "ui/text/text_system.h"
#include "ui/window/render_image.h"

namespace corvelin::app::editor {
namespace {

using account::Phase;
using account::Snapshot;

// A fixed time passed to card_words in place of the system clock, so that the wording, and with it
// the picture, does not change from run to run.
constexpr double kNow = 1'800'000'000;

// One entry per card, in the order they appear in the picture, so adding or moving one changes the
// goldens. The leading nullopt is what account_panel passes when there is no session. SignedIn
// comes twice, the second time with an offline text.
std::vector<std::optional<Snapshot>> phases() {
  auto with = [](Phase phase, std::optional<std::string> offline = std::nullopt,
                 std::optional<std::string> notice = std::nullopt) {
    Snapshot s;
    s.phase = std::move(phase);
    s.offline = std::move(offline);
    s.notice = std::move(notice);
    return std::optional<Snapshot>(std::move(s));
  };
  const account::Profile ada{"u", "ada@example.com", "Ada", "a", "Team"};
  return {std::nullopt,
          with({Phase::Restoring{}}),
          with({Phase::SignedOut{}}, std::nullopt, "The sign-in request expired or was declined. Try again."),
          with({Phase::Starting{}}),
          with({Phase::Connecting{"c", "https://sign-in.invalid/c", kNow + 61, 3}}),
          with({Phase::SignedIn{ada}}),
          with({Phase::SignedIn{ada}}, "Couldn't reach Nimbrello."),
          with({Phase::Unavailable{}})};
}

// Cards wrap by width: of the 1140 the test renders, padding leaves 1108, and four cards take 4 *
// 260 + 3 * 16 = 1088. A fifth does not fit, so the eight phases fill two rows of four.
ui::Div sheet() {
  ui::Div grid = ui::div()
                     .size_full()
                     .bg(ui::rgb(0x111111))
                     .font_family(std::string(fonts::kInterfaceFamily))
                     .text_size(13)
                     .text_colour(ui::rgb(0xEDEDED))
                     .padding(16)
                     .flex_row()
                     .flex_wrap()
                     .gap(16);
  auto marks = std::make_shared<drive::NamedMarks>();
  for (const auto& snapshot : phases()) {
    grid.child(ui::div().w(260).child(account_card(account::card_words(snapshot, kNow), marks)));
  }
  return grid;
}

class AccountCardGolden : public ::testing::Test {
 protected:
  void SetUp() override {
    corvelin::app::shell::testing::ensure_qt_application();
    const std::vector<ui::FontFile> faces = fonts::files();
    if (faces.empty()) {
      // Only the presence of CI counts, whatever its value. There missing fonts fail the test, so
      // the comparison can't drop out unnoticed; elsewhere it is skipped.
      if (std::getenv("CI")) FAIL() << "built without the font packages (scripts/setup.sh fetches them)";
      GTEST_SKIP() << "built without the font packages, which scripts/setup.sh fetches: the goldens use them";
    }
    ASSERT_TRUE(ui::TextSystem::shared().add_fonts(faces));
    ui::set_asset_source(std::make_shared<Assets>());
  }
  // GoogleTest also calls this after a skip or failure in SetUp, when no source may have been set
  // yet.
  void TearDown() override { ui::set_asset_source(nullptr); }
};

TEST_F(AccountCardGolden, EveryPhaseAtBothScales) {
  for (const float scale : {1.0f, 2.0f}) {
    const ui::Bitmap picture = ui::render_to_image([] { return ui::AnyElement(sheet()); }, {1140, 260}, scale);
    // The cast gives "account_card_x1" and "account_card_x2". A fractional scale such as 1.5 would
    // be cut to 1 and share the first golden's name.
    const std::string name = "account_card_x" + std::to_string(static_cast<int>(scale));
    const ui::testing::GoldenCheck check =
        ui::testing::check_golden(picture, (checkout::source() / "src/app/editor/goldens").string(), name);
    // EXPECT rather than ASSERT, so a mismatch at scale 1 still lets scale 2 be compared.
    EXPECT_TRUE(check.matched) << name << ": " << check.message;
  }
}

}  // namespace
}  // namespace corvelin::app::editor
