#include <gtest/gtest.h>

#include <string>

#include "app/editor/editor.h"
#include "app/editor/testing/headless_editor.h"

namespace corvelin::app::editor {
namespace {

using library_view::LibraryPlace;

TEST(SetMode, GraphicsModeBringsTheLibrarysGraphicsTabAndGivesBackWhatItShowedBefore) {
  testing::HeadlessEditor h;
  h.start();
  const auto to = [&](Mode m) { h.act([m](Editor& e, ui::Context<Editor>& cx) { e.set_mode(m, cx); }); };
  const auto place = [&] { return h.with([](Editor& e) { return e.library.place(); }); };
  ASSERT_EQ(place(), (LibraryPlace{1, "Words"}));

  // First time in: the Graphics tab on "Templates"; out again: the Script tab's words, and the Graphics tab
  // remembers no group it did not have before.
  to(Mode::graphics);
  EXPECT_EQ(place(), (LibraryPlace{4, "Templates"}));
  to(Mode::edit);
  EXPECT_EQ(place(), (LibraryPlace{1, "Words"}));
  EXPECT_FALSE(h.with([](Editor& e) { return e.library.groups.contains(4); }));

  // What was shown while in the mode comes back next time; between other modes nothing moves.
  to(Mode::graphics);
  h.with([](Editor& e) { e.library.go_to(2, "Lower thirds"); return 0; });
  to(Mode::colour);
  EXPECT_EQ(place(), (LibraryPlace{1, "Words"}));
  EXPECT_EQ(h.with([](Editor& e) { return e.library.groups.at(2); }), "Lower thirds");
  to(Mode::sound);
  EXPECT_EQ(place(), (LibraryPlace{1, "Words"}));
  to(Mode::graphics);
  EXPECT_EQ(place(), (LibraryPlace{2, "Lower thirds"}));
  to(Mode::graphics);  // the same mode again: nothing
  EXPECT_EQ(place(), (LibraryPlace{2, "Lower thirds"}));

  // Leaving back to the tab the mode showed keeps that tab's group as the mode left it.
  h.with([](Editor& e) { e.library.go_to(1, "Lines"); return 0; });
  to(Mode::edit);
  EXPECT_EQ(place(), (LibraryPlace{1, "Words"}));
  EXPECT_EQ(h.with([](Editor& e) { return e.library.groups.at(2); }), "Lower thirds");
}

}  // namespace
}  // namespace corvelin::app::editor
