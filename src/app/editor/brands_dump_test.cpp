/*
 * Pins the full dump text for one Brands state, first at its defaults and then on the same object
 * with nearly every part filled in, so a changed word, order or separator fails here.
 */
#include "app/editor/brands_dump.h"

#include <gtest/gtest.h>

#include "app/kit_editor/brands_ui.h"
#include "core/kit/kit_tokens.h"

namespace corvelin::app::editor {
namespace {

using namespace kit_editor;

TEST(BrandsDescribe, DumpLine) {
  BrandsUi ui;
  EXPECT_EQ(describe_brands(ui, Tokens{}),
            "brands not read yet picked - confirm-delete - apply-preview  export-plan  imported  note \"\" drafted - "
            "graphics-here closed set []");
  // No rows are added, so an empty list after a read prints as brands [], distinct from "brands
  // not read yet".
  ui.rows_read = true;
  ui.open_row = "acme";
  ui.pending_delete = "acme";
  ui.apply_preview = ApplyPreview{"acme", std::vector<std::string>{"accent #F0562A", "font Inter"}};
  ui.export_sheet = ExportSheet{"acme", std::string("no such kit")};
  ui.last_import = LastImport{"refused", "-"};
  // The quotes must come out escaped inside the quoted note.
  ui.message = "Said \"it\"";
  ui.graphics_here = true;
  Tokens overrides;
  overrides.values.emplace("graphics.shadow", ParamValue::string("soft"));
  EXPECT_EQ(describe_brands(ui, overrides),
            "brands [] picked acme confirm-delete acme apply-preview acme [accent #F0562A; font Inter] export-plan "
            "acme error no such kit imported refused - note \"Said \\\"it\\\"\" drafted - graphics-here open "
            "set [graphics.shadow=soft]");
}

}  // namespace
}  // namespace corvelin::app::editor
