#include <gtest/gtest.h>

#include <string>

#include "app/editor/editor.h"
#include "app/editor/testing/headless_editor.h"
#include "ui/core/host_clock.h"

namespace corvelin::app::editor {
namespace {

using library_view::LibraryPlace;

TEST(SetMode, GraphicsModeBringsTheLibrarysGraphicsTabAndGivesBackWhatItShowedBefore) {
  testing::HeadlessEditor h;
  h.start();
  const auto to = [&](Mode m) { h.act([m](Editor& e, ui::Context<Editor>& cx) { e.set_mode(m, cx); }); };
  const auto place = [&] { return h.with([](Editor& e) { return e.library_view.library.place(); }); };
  using library_tabs::Tab;
  const auto go = [&](Tab tab, std::string_view sub) {
    h.with([&](Editor& e) {
      e.library_view.library.go_to(tab, sub, ui::host_now(), false);
      return 0;
    });
  };
  go(Tab::Script, "Words");
  ASSERT_EQ(place(), (LibraryPlace{Tab::Script, "Words"}));

  // First time in: the Graphics tab on "Templates"; out again: the Script tab's words, and the Graphics tab
  // remembers no group it did not have before.
  to(Mode::graphics);
  EXPECT_EQ(place(), (LibraryPlace{Tab::Graphics, "Templates"}));
  to(Mode::edit);
  EXPECT_EQ(place(), (LibraryPlace{Tab::Script, "Words"}));
  EXPECT_FALSE(h.with([](Editor& e) { return e.library_view.library.sub_tabs.contains(Tab::Graphics); }));

  // What was shown while in the mode comes back next time; between other modes nothing moves.
  to(Mode::graphics);
  go(Tab::Text, "Captions");
  to(Mode::colour);
  EXPECT_EQ(place(), (LibraryPlace{Tab::Script, "Words"}));
  EXPECT_EQ(h.with([](Editor& e) { return e.library_view.library.sub_tabs.at(Tab::Text); }), "Captions");
  to(Mode::sound);
  EXPECT_EQ(place(), (LibraryPlace{Tab::Script, "Words"}));
  to(Mode::graphics);
  EXPECT_EQ(place(), (LibraryPlace{Tab::Text, "Captions"}));
  to(Mode::graphics);  // the same mode again: nothing
  EXPECT_EQ(place(), (LibraryPlace{Tab::Text, "Captions"}));

  // Leaving back to the tab the mode showed keeps that tab's group as the mode left it.
  go(Tab::Script, "Lines");
  to(Mode::edit);
  EXPECT_EQ(place(), (LibraryPlace{Tab::Script, "Words"}));
  EXPECT_EQ(h.with([](Editor& e) { return e.library_view.library.sub_tabs.at(Tab::Text); }), "Captions");
}

}  // namespace
}  // namespace corvelin::app::editor
