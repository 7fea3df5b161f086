/*
 * Sends keystrokes and actions through small element trees and compares the log their listeners
 * leave with the expected one, so both the order of the steps and the place where the way ends are
 * checked. Listeners and text handlers belong to a drawn frame, so each test focuses a handle and
 * draws before it dispatches. The log and the focus handles are declared ahead of the window,
 * because its elements refer to them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/elements/canvas.h"
#include "ui/input/keymap.h"
#include "ui/testing/test_window.h"
#include "ui/window/app_actions.h"
#include "ui/window/interceptor.h"

namespace corvelin::ui {
namespace {

// Listeners are matched by the action's type; the name shows up in the log only where a listener
// writes `action.name()`.
struct Ping : UnitAction<Ping> {
  static constexpr std::string_view kName = "test::Ping";
};
struct RailNext : UnitAction<RailNext> {
  static constexpr std::string_view kName = "test::RailNext";
};
struct FocusRail : UnitAction<FocusRail> {
  static constexpr std::string_view kName = "test::FocusRail";
};
struct HoldBefore : UnitAction<HoldBefore> {
  static constexpr std::string_view kName = "test::HoldBefore";
};

// Keeps a reference, so the log must outlive every frame that still holds the handler.
struct TypedText final : TextInputHandler {
  explicit TypedText(Log& log) : log(log) {}
  void insert_text(std::string_view text, Window&) override { log.push_back("typed " + std::string(text)); }
  Log& log;
};

// An element that takes the text typed while `focus` has the keyboard.
AnyElement text_field(const FocusHandle& focus, Log& log) {
  // Registers anew at each paint, since a new frame starts with no text handlers.
  return canvas([focus, &log](const Bounds&, PaintContext& cx) {
    cx.window()->handle_text_input(focus, std::make_shared<TypedText>(log));
  });
}

TEST(KeyDispatch, AKeystrokeTakesItsWayInOrderAndAnyStepMayEndIt) {
  // Which listeners let the keystroke or action go on.
  struct Passes {
    bool interceptor = true;
    bool root_capture = true;
    // Action listeners handle what they hear unless they call `propagate`. This one has to pass by
    // default, or `Ping` would end in the capture phase and never reach the field.
    bool capture_action = true;
    // False here means the field handles the action, which also ends the keystroke: no bubble key
    // listener runs and nothing is typed.
    bool field_action = false;
    bool root_action = false;
    bool app_action = false;
    bool field_bubble = true;
  };
  struct Case {
    const char* keystroke;
    Passes passes;
    Log log;
  };
  // What a bound "p" logs before the action reaches the field. It is also the whole log when the
  // capture action listener handles it.
  const Log start = {"interceptor", "root capture", "field capture", "root capture action"};
  const auto then = [&](Log more) {
    Log log = start;
    log.insert(log.end(), more.begin(), more.end());
    return log;
  };
  // With only `field_action` passing, the field logs and lets go, the root logs and handles, and
  // the application's handler stays silent. "x" has no binding, so its log skips the action steps;
  // "ctrl-x" ends without typing because it carries no character.
  const Case cases[] = {
      {"p", {}, then({"field action"})},
      {"p", {.field_action = true}, then({"field action", "root action"})},
      {"p", {.field_action = true, .root_action = true}, then({"field action", "root action", "app action"})},
      // Nobody handles the bound action: the keystroke goes on, and types last.
      {"p",
       {.field_action = true, .root_action = true, .app_action = true},
       then({"field action", "root action", "app action", "field bubble", "root bubble", "typed p"})},
      {"p", {.interceptor = false}, {"interceptor"}},
      {"p", {.root_capture = false}, {"interceptor", "root capture"}},
      {"p", {.capture_action = false}, start},
      {"x", {}, {"interceptor", "root capture", "field capture", "field bubble", "root bubble", "typed x"}},
      {"x", {.field_bubble = false}, {"interceptor", "root capture", "field capture", "field bubble"}},
      {"ctrl-x", {}, {"interceptor", "root capture", "field capture", "field bubble", "root bubble"}},
  };
  for (const Case& c : cases) {
    // The case number is the distance from the start of the array, which works only because `c` is
    // a reference into it.
    SCOPED_TRACE(::testing::Message() << c.keystroke << " case " << (&c - cases));
    Log log;
    const Passes passes = c.passes;
    const FocusHandle field;
    // Each step logs itself, then lets the keystroke go on or not as the case says.
    const auto step = [&log](const char* name, bool passes) {
      return [&log, name, passes](const auto&, Window& window) {
        log.emplace_back(name);
        if (!passes) window.stop_propagation();
      };
    };
    // The reverse of `step`: `run_action` clears the propagate flag before each listener, so going
    // on takes a call and silence means handled.
    const auto action = [&log](const char* name, bool passes) {
      return [&log, name, passes](const Ping&, Window& window) {
        log.emplace_back(name);
        if (passes) window.propagate();
      };
    };
    // A fresh window for each case, so no binding or registration carries over to the next.
    TestWindow window([&](Window&) {
      return AnyElement(div()
                            .size_full()
                            .key_context("Root")
                            .capture_key_down(step("root capture", passes.root_capture))
                            .on_key_down(step("root bubble", true))
                            .capture_action<Ping>(action("root capture action", passes.capture_action))
                            .on_action<Ping>(action("root action", passes.root_action))
                            .child(div()
                                       .key_context("Editor")
                                       .track_focus(field)
                                       .capture_key_down(step("field capture", true))
                                       .on_key_down(step("field bubble", passes.field_bubble))
                                       .on_action<Ping>(action("field action", passes.field_action))
                                       .child(text_field(field, log))));
    });
    // Holds only where "Editor" is on the focus path, which is why the field needs the focus.
    bind_keys(window.app(), {*KeyBinding::make<Ping>("p", "Editor")});
    // Both subscriptions are kept in variables because an interceptor runs only while its
    // subscription lives.
    const Subscription interceptor = intercept_keystrokes(window.app(), step("interceptor", passes.interceptor));
    const Subscription app_action = on_app_action<Ping>(window.app(), action("app action", passes.app_action));
    window->focus(field);
    window.draw();
    // Expected true even where the interceptor stops the keystroke, so the log alone tells the
    // cases apart.
    ASSERT_TRUE(window->dispatch_keystroke(*parse_keystroke(c.keystroke)));
    EXPECT_EQ(log, c.log);
  }
}

TEST(KeyDispatch, OneListenerForASetOfActionsKeepsTheOrderOfSingleOnes) {
  // The shared listener sits between single ones on the root, and the field's own listener comes first
  // on the way back; each listener passes the action on, so the whole way shows.
  Log log;
  const FocusHandle field;
  const auto single = [&log](const char* name) {
    return [&log, name](const Ping&, Window& window) {
      log.emplace_back(name);
      window.propagate();
    };
  };
  // Only the nodes are walked backwards in the bubble phase; the entries of one node run in the
  // order they were registered. `Ping` is second in the set, so its entry borrows the listener
  // kept by the first, `RailNext`, yet keeps its own place between the two single ones.
  TestWindow window([&](Window&) {
    return AnyElement(div()
                          .size_full()
                          .on_action<Ping>(single("root before"))
                          .on_actions<RailNext, Ping, FocusRail>([&log](const Action& action, Window& window) {
                            log.push_back("shared " + std::string(action.name()));
                            window.propagate();
                          })
                          .on_action<Ping>(single("root after"))
                          .child(div().track_focus(field).on_action<Ping>(single("field"))));
  });
  // No element listens for `HoldBefore`, so it gets past the whole focus path and ends at this
  // handler.
  const Subscription app_action =
      on_app_action<HoldBefore>(window.app(), [&](const HoldBefore&, Window&) { log.emplace_back("app hold before"); });
  window->focus(field);
  window.draw();
  struct Case {
    std::unique_ptr<Action> action;
    Log log;
  };
  Case cases[] = {
      {std::make_unique<Ping>(), {"field", "root before", "shared test::Ping", "root after"}},
      {std::make_unique<RailNext>(), {"shared test::RailNext"}},
      {std::make_unique<FocusRail>(), {"shared test::FocusRail"}},
      {std::make_unique<HoldBefore>(), {"app hold before"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action->name());
    // One window and one log serve all the cases here, so the previous case's entries have to go.
    log.clear();
    // Expected true for `Ping` as well, though each of its listeners passes it on; the result does
    // not tell whether anything handled the action.
    ASSERT_TRUE(window->dispatch_action(*c.action));
    EXPECT_EQ(log, c.log);
  }
}

TEST(KeyDispatch, BindingsFollowTheFocusPathsContexts) {
  // The editor holding the library's rail, and the recording room holding its script editor, as the
  // application's main view has them.
  Log log;
  const FocusHandle editor, rail, room, script;
  const auto record = recorder(log);
  // The action listeners all sit on the outermost element, within reach of any focus, so the log
  // shows which binding was chosen and not where its listener is.
  TestWindow window([&](Window&) {
    return AnyElement(
        div()
            .size_full()
            .key_context("Main")
            .on_action<FocusRail>(record("focus rail"))
            .on_action<RailNext>(record("rail next"))
            .on_action<HoldBefore>(record("hold before"))
            .child(div().key_context("Editor").track_focus(editor).child(
                div().key_context("LibraryRail").track_focus(rail)))
            .child(div()
                       .key_context("RecordRoom")
                       .track_focus(room)
                       .child(div().key_context("RecordTyping").track_focus(script).child(text_field(script, log)))));
  });
  // "tab" is bound in both "Editor" and "LibraryRail". With the rail focused the contexts are
  // Main, Editor, LibraryRail: both bindings hold, the inner one is tried first, and once it is
  // handled the outer one is not tried.
  bind_keys(window.app(), {
                              *KeyBinding::make<FocusRail>("tab", "Editor"),
                              *KeyBinding::make<FocusRail>("shift-tab", "Editor"),
                              *KeyBinding::make<HoldBefore>("h", "Editor"),
                              *KeyBinding::make<RailNext>("tab", "LibraryRail"),
                              *KeyBinding::make<HoldBefore>("h", "RecordRoom && !RecordTyping"),
                              *KeyBinding::make<FocusRail>("escape", "Main"),
                          });
  struct Case {
    const FocusHandle* focus;
    const char* keystroke;
    Log log;
  };
  const FocusHandle gone;  // no element of the frame tracks it: the focus path is the root alone
  // "h" in the script editor has the contexts Main, RecordRoom, RecordTyping, so `!RecordTyping`
  // rules the binding out and the letter is typed; in the room itself the binding holds. The rail
  // has no "shift-tab" of its own and falls back to the editor's.
  const Case cases[] = {
      {&editor, "tab", {"focus rail"}},
      {&rail, "tab", {"rail next"}},
      {&rail, "shift-tab", {"focus rail"}},
      {&editor, "h", {"hold before"}},
      {&room, "h", {"hold before"}},
      {&script, "h", {"typed h"}},
      {&gone, "tab", {}},
      {&gone, "escape", {"focus rail"}},
      {&rail, "escape", {"focus rail"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.keystroke << " case " << (&c - cases));
    log.clear();
    window->focus(*c.focus);
    window.draw();
    ASSERT_TRUE(window->dispatch_keystroke(*parse_keystroke(c.keystroke)));
    EXPECT_EQ(log, c.log);
  }
  // The loop left the rail focused. The script editor lies inside the room's element, so the room
  // contains the focus without having it, while the editor is in a separate branch.
  window->focus(script);
  window.draw();
  EXPECT_TRUE(script.is_focused(*window));
  EXPECT_TRUE(room.contains_focused(*window));
  EXPECT_FALSE(editor.contains_focused(*window));
}

}  // namespace
}  // namespace corvelin::ui
