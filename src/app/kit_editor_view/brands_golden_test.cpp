// The Brands tab in the Editing room at 1340 × 860, scales 1 and 2, compared with the goldens under
// src/app/kit_editor_view/goldens (rewrite them with CORVELIN_UPDATE_GOLDENS=1 after looking at the new
// pictures): the list with the project's own kit and the others, an open row with its apply preview; the
// same row with the project's graphics panel; and with the export sheet listing a font.

#include <gtest/gtest.h>

#include <string>

#include "api/kits/kit_library.h"
#include "app/drawing/testing/golden_canvas.h"
#include "app/editor/editor.h"
#include "app/editor/library_host_of.h"
#include "app/editor/open_project.h"
#include "app/editor/testing/opened_editor.h"
#include "app/editor/testing/window_goldens.h"
#include "app/kit_editor/brands_actions.h"
#include "core/testing/checkout.h"
#include "media/text/testing/test_fonts.h"

namespace corvelin::app::editor {
namespace {

KitDraft kit_of(std::string name, std::string accent, std::string surface) {
  KitDraft draft;
  draft.name = std::move(name);
  draft.tokens.emplace("brand.accent", ParamValue::string(std::move(accent)));
  draft.tokens.emplace("brand.surface", ParamValue::string(std::move(surface)));
  draft.tokens.emplace("type.heading", ParamValue::string("DejaVu Sans"));
  return draft;
}

class BrandsGolden : public drawing::testing::GoldenCanvas {
 protected:
  // The standard kit library is the scratch home's; the project follows Acme through a real apply.
  void SetUp() override {
    GoldenCanvas::SetUp();
    opened_.emplace();
    opened_->h().home().set("SV_ENGINE_ASSETS_ROOT", (opened_->h().home().root() / "assets").string());
    const KitLibrary library(opened_->h().home().root() / "assets" / "kits");
    KitDraft acme = kit_of("Acme", "#F0562A", "#1C1C22");
    acme.files.emplace_back(text::test_fonts::kDejaVuFolder / "DejaVuSans.ttf", "fonts/DejaVuSans.ttf");
    auto written = library.write(acme, std::nullopt);
    ASSERT_TRUE(written) << written.error().message;
    acme_ = written->manifest.id;
    ASSERT_TRUE(library.write(kit_of("Plain", "#3C9A5F", "#202020"), std::nullopt));
    ASSERT_TRUE(library.write(kit_of("Nordlicht: Winter", "#7FB2F0", "#101820"), std::nullopt));
    opened_->h().act([&](Editor& e, ui::Context<Editor>& cx) {
      e.show_first_run = false;
      kit_editor::apply_kit(e.kit_editor.brands, *e.state.open_project()->host->service(), acme_);
      e.kit_editor.brands.message.reset();
      rail_click(e, library_tabs::Tab::Brands, cx);
    });
  }

  void expect_goldens(const std::string& name) {
    testing::expect_window_goldens(opened_->h(), (checkout::source() / "src/app/kit_editor_view/goldens").string(),
                                   name, {testing::kStatusBarMask});
  }

  std::optional<testing::OpenedEditor> opened_;
  std::string acme_;
};

TEST_F(BrandsGolden, TheListWithAnOpenRowAndItsPreview) {
  opened_->h().act([&](Editor& e, ui::Context<Editor>&) {
    kit_editor::click_row(e.kit_editor.brands, acme_);
    e.kit_editor.brands.apply_preview = kit_editor::ApplyPreview{
        acme_, std::vector<std::string>{"accent #F0562A", "heading font DejaVu Sans", "lower third bar"}};
  });
  expect_goldens("brands_list");
}

TEST_F(BrandsGolden, TheProjectsOwnGraphics) {
  opened_->h().act([&](Editor& e, ui::Context<Editor>&) {
    kit_editor::click_row(e.kit_editor.brands, acme_);
    e.kit_editor.brands.graphics_here = true;
  });
  expect_goldens("brands_graphics");
}

TEST_F(BrandsGolden, TheExportSheetWithItsFont) {
  opened_->h().act([&](Editor& e, ui::Context<Editor>&) {
    const KitLibrary library(opened_->h().home().root() / "assets" / "kits");
    kit_editor::click_row(e.kit_editor.brands, acme_);
    kit_editor::toggle_export(e.kit_editor.brands, library, acme_);
  });
  expect_goldens("brands_export");
}

}  // namespace
}  // namespace corvelin::app::editor
