// Window goldens of the page capture sheet over the start view, at scales 1 and 2: the consent card, the
// fields sheet for a still, and for a scroll with a refusal on its error line.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/editor/editor.h"
#include "app/editor/testing/headless_editor.h"
#include "app/editor/testing/window_goldens.h"
#include "app/shell/testing/qt_application.h"
#include "core/testing/checkout.h"
#include "ui/text_input/text_field.h"

namespace corvelin::app::editor {
namespace {

using testing::HeadlessEditor;

std::string goldens() { return (checkout::source() / "src/app/create/goldens").string(); }

class PageCaptureGolden : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { corvelin::app::shell::testing::ensure_qt_application(); }
  void SetUp() override {
    h_.home().set("SV_ENGINE_ASSETS_ROOT", (h_.home().root() / "assets").string());
    h_.start();
    h_.with([](Editor& e) {
      e.show_first_run = false;
      e.library_override = "/nowhere/Library";  // the scratch home's path changes from run to run
      e.refresh_library();
    });
  }
  HeadlessEditor h_;
};

TEST_F(PageCaptureGolden, TheConsentCard) {
  h_.with([](Editor& e) { e.page_capture.ui.sheet = create::new_page_sheet(false); });
  testing::expect_window_goldens(h_, goldens(), "page_consent");
}

TEST_F(PageCaptureGolden, AStillWithItsAddressTyped) {
  h_.with([](Editor& e) {
    create::PageSheet sheet = create::new_page_sheet(true);
    sheet.url_input = std::make_shared<ui::TextField>(false, "https://example.com/field-notes");
    sheet.fields.full_page = true;
    e.page_capture.ui.sheet = std::move(sheet);
  });
  testing::expect_window_goldens(h_, goldens(), "page_still");
}

TEST_F(PageCaptureGolden, AScrollWithARefusal) {
  h_.with([](Editor& e) {
    create::PageSheet sheet = create::new_page_sheet(true);
    sheet.fields.scroll = true;
    sheet.fields.from_heading = true;
    sheet.fields.layout.reset();
    sheet.fields.colour = "green";
    sheet.url_input = std::make_shared<ui::TextField>(false, "https://example.com/field-notes");
    sheet.travel_input = std::make_shared<ui::TextField>(false, "three");
    sheet.error = "Travel: \"three\" isn't a number of seconds.";
    e.page_capture.ui.sheet = std::move(sheet);
  });
  testing::expect_window_goldens(h_, goldens(), "page_scroll_refusal");
}

}  // namespace
}  // namespace corvelin::app::editor
