// Dragging and typing into the inspector in a real window over the opened test project: a slider press
// jumps to the pointer and holds the value, moves preview it, the release commits it once (nothing when
// it did not move); typing opens one input at a time, commits by the field's rules and cancels on
// Escape; a template field commits 1.2 s after its last keystroke; one font pick at a time.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/controls/named_mark.h"
#include "app/editor/editor.h"
#include "app/editor/inspector_view/action_row.h"
#include "app/editor/inspector_view/panel_head.h"
#include "app/editor/inspector_view/slider_drag.h"
#include "app/editor/open_project.h"
#include "app/editor/testing/opened_editor.h"
#include "app/editor/testing/window_goldens.h"
#include "app/inspector/field_input.h"
#include "app/inspector/panel.h"
#include "app/shell/testing/qt_application.h"
#include "core/model/project.h"
#include "media/render/scene/live_overrides.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

using inspector::Field;
using inspector::Panel;
using inspector::Row;
using testing::OpenedEditor;

constexpr double kNotNumber = std::numeric_limits<double>::quiet_NaN();
// The camera's left crop: 0 to 45 % in steps of half a percent, previewed live.
const Field kCrop = Field::crop(inspector::Edge::Left);
const std::string kBar = "slider-Crop(Left)";
const std::string kValue = "value-Crop(Left)";

TEST(SliderFraction, ReadsThePointerAgainstThePaintedBar) {
  controls::NamedMarks marks;
  marks["slider-Opacity"] = ui::Bounds{{100, 10}, {200, 26}};
  marks["slider-Scale"] = ui::Bounds{{100, 10}, {0.5f, 26}};
  inspector::Slider s;
  s.min = 0;
  s.max = 100;
  s.step = 1;
  struct Case {
    Field field;
    double x;
    std::optional<double> fraction;
    double value;
  };
  const std::vector<Case> cases = {
      {Field::Opacity, 150, 0.25, 25},          {Field::Opacity, 50, -0.25, 0},
      {Field::Opacity, 400, 1.5, 100},          {Field::Scale, 100.5, 0.5, 50},  // narrower than 1 px: divided by 1
      {Field::PositionX, 150, std::nullopt, 0}, {Field::Opacity, kNotNumber, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    const std::optional<double> f = inspector_view::slider_fraction(marks, c.field, c.x);
    EXPECT_EQ(f, c.fraction) << c.field.id() << " " << c.x;
    if (f) {
      EXPECT_EQ(s.value_at(*f), c.value) << c.x;
    }
  }
  s.min = -40;
  s.max = 12;
  s.step = 0.5;
  // -39.75 and -39.25 are halves of the step: away from zero.
  EXPECT_EQ(s.value_at(*inspector_view::slider_fraction(marks, Field::Opacity, 100 + 200 * (0.25 / 52))), -40);
  EXPECT_EQ(s.value_at(*inspector_view::slider_fraction(marks, Field::Opacity, 100 + 200 * (0.75 / 52))), -39.5);
}

TEST(SliderBar, FillsFromTheReferenceOnlyWithAValue) {
  inspector::Slider s;
  s.min = 0;
  s.max = 2;
  s.defaults = 1;
  EXPECT_FALSE(inspector_view::bar_fill(s, false, 1.5));
  const auto fill = inspector_view::bar_fill(s, true, 0.5);
  ASSERT_TRUE(fill);
  EXPECT_DOUBLE_EQ(fill->value, 0.25);
  EXPECT_DOUBLE_EQ(fill->reference, 0.5);
  s.max = 0;  // no range: everything at the left end
  EXPECT_EQ(inspector_view::bar_fill(s, true, 5)->value, 0);
  s.max = 2;
  s.defaults.reset();
  EXPECT_EQ(inspector_view::bar_fill(s, true, kNotNumber)->value, 0);
  EXPECT_EQ(inspector_view::bar_fill(s, true, 7)->reference, 0);
}

TEST(ActionsAndHead, LockedCardsAndMixedPanels) {
  EXPECT_TRUE(inspector_view::action_live(Field::SaveTemplate, false));
  for (Field live : {Field(Field::Reveal), Field(Field::HevcExtensions), Field(Field::LookAgain)}) {
    EXPECT_TRUE(inspector_view::action_live(live, true)) << live.id();
  }
  EXPECT_FALSE(inspector_view::action_live(Field::SaveTemplate, true));
  EXPECT_FALSE(inspector_view::action_live(Field::MatteModel, true));
  inspector::Head head;
  EXPECT_FALSE(inspector_view::all_linked_shown(head, inspector::Kind::Camera));
  EXPECT_TRUE(inspector_view::all_linked_shown(head, inspector::Kind::Mixed));
  head.common = true;
  EXPECT_TRUE(inspector_view::all_linked_shown(head, inspector::Kind::Camera));
}

class InspectorInput : public ::testing::Test {
 protected:
  void SetUp() override {
    corvelin::app::shell::testing::ensure_qt_application();
    opened.emplace();
    camera = pick_camera();
    ui::WindowOptions options;
    options.size = testing::kGoldenWindow;
    window = std::make_unique<ui::Window>(*h().test_app().app, options, *h().weak().upgrade());
    draw();
  }

  testing::HeadlessEditor& h() { return opened->h(); }

  std::string pick_camera() {
    std::string clip;
    h().with([&](Editor& e) {
      e.show_first_run = false;
      OpenProject& open = *e.state.open_project();
      for (const Track& t : open.snapshot->videoTracks) {
        if (t.name != "Camera" || t.clips.empty()) continue;
        clip = t.clips.front().id;
        open.timeline.selection = {clip};
        open.timeline.primary = clip;
        break;
      }
    });
    EXPECT_FALSE(clip.empty());
    return clip;
  }

  void draw() {
    for (int i = 0; i < 2; ++i) {
      (void)window->draw_now();
      h().act([](Editor&, ui::Context<Editor>&) {});
    }
  }

  std::int64_t revision() {
    return h().with([](Editor& e) { return e.state.open_project()->host->snapshot().revision; });
  }
  double crop() {
    return h().with([&](Editor& e) {
      const Clip* clip = e.state.open_project()->host->snapshot().project->clip(camera);
      // A clip without picture settings of its own shows the whole picture.
      if (!clip) return kNotNumber;
      return clip->video ? clip->video->crop.left : 0.0;
    });
  }
  std::optional<double> held() {
    return h().with([](Editor& e) -> std::optional<double> {
      const auto& hold = e.state.open_project()->inspector.hold;
      return hold ? std::optional(hold->value) : std::nullopt;
    });
  }
  ui::Bounds mark(const std::string& name) {
    return h().with([&](Editor& e) {
      EXPECT_TRUE(e.marks->contains(name)) << name;
      return e.marks->contains(name) ? e.marks->at(name) : ui::Bounds{};
    });
  }
  // The point at the fraction of the named element's width, on its middle line.
  ui::Point at(const std::string& name, double fraction) {
    const ui::Bounds b = mark(name);
    return {static_cast<float>(b.origin.x + b.size.width * fraction), b.origin.y + b.size.height / 2};
  }
  void down(ui::Point p) {
    (void)window->dispatch(ui::MouseMoveEvent{p, std::nullopt, {}});
    (void)window->dispatch(ui::MouseDownEvent{p, ui::MouseButton::left, 1, {}});
    draw();
  }
  void drag(ui::Point p) {
    (void)window->dispatch(ui::MouseMoveEvent{p, ui::MouseButton::left, {}});
    draw();
  }
  void up(ui::Point p) {
    (void)window->dispatch(ui::MouseUpEvent{p, ui::MouseButton::left, 1, {}});
    draw();
  }
  void click(const std::string& name) {
    const ui::Point p = at(name, 0.5);
    down(p);
    up(p);
  }
  // Replaces the text of the open inline edit, as typing would, and tells the editor of the change.
  void type(const std::string& text) {
    h().act([&](Editor& e, ui::Context<Editor>& cx) {
      ASSERT_TRUE(e.field_edit);
      (void)e.field_edit->input.update([&](ui::TextInput& view, ui::Context<ui::TextInput>&) { view.set_value(text); });
      e.field_typed(cx);
    });
  }
  void finish(bool commit) {
    h().act([&](Editor& e, ui::Context<Editor>& cx) { e.finish_field_edit(commit, window.get(), cx); });
    draw();
  }

  std::optional<OpenedEditor> opened;
  std::string camera;
  std::unique_ptr<ui::Window> window;
};

TEST_F(InspectorInput, ADragPreviewsThenCommitsOnceAtTheRelease) {
  const std::int64_t before = revision();
  const double start = crop();
  down(at(kBar, 0.5));
  ASSERT_TRUE(held());
  EXPECT_NEAR(*held(), 0.225, 0.0051);
  drag(at(kBar, -1));
  EXPECT_EQ(held(), 0);
  drag(at(kBar, 0.25));
  EXPECT_NEAR(*held(), 0.1125, 0.0051);
  // The viewer's overrides carry the held value; the project does not.
  const bool previewed = h().with([&](Editor& e) {
    const auto video = e.state.open_project()->live->video(camera);
    return video && std::abs(video->crop.left - e.state.open_project()->inspector.hold->value) < 1e-9;
  });
  EXPECT_TRUE(previewed);
  EXPECT_EQ(revision(), before);
  EXPECT_EQ(crop(), start);
  up(at(kBar, 0.25));
  EXPECT_FALSE(held());
  EXPECT_EQ(revision(), before + 1);
  EXPECT_NEAR(crop(), 0.1125, 0.0051);
}

TEST_F(InspectorInput, AReleaseCommitsOnlyAMovedOrMixedValue) {
  struct Case {
    std::optional<double> before;
    double value;
    std::string targets;
    bool commits;
  };
  const double start = crop();
  const std::vector<Case> cases = {
      {start, start, camera, false},          // pressed where it was
      {start, start + 1e-13, camera, false},  // a movement below 1e-12
      {std::nullopt, 0.1, camera, true},      // mixed: always commits
      {start, 0.3, "clip_gone", false},       // refused: nothing moved
  };
  for (const Case& c : cases) {
    const std::int64_t before = revision();
    h().act([&](Editor& e, ui::Context<Editor>& cx) {
      OpenProject& open = *e.state.open_project();
      inspector::live::Hold hold;
      hold.before = c.before;
      hold.value = c.value;
      hold.field = kCrop;
      hold.targets = inspector::Targets::clip(c.targets);
      open.inspector.hold = hold;
      std::map<std::string, VideoProperties> videos;
      videos[camera] = VideoProperties{};
      open.live->set(videos);
      e.slider_release(cx);
    });
    EXPECT_EQ(revision() > before, c.commits) << c.value << " " << c.targets;
    const bool cleared = h().with([&](Editor& e) {
      const OpenProject& open = *e.state.open_project();
      return !open.live->video(camera) && !open.clear_preview_at;
    });
    // Without a commit the preview goes at once; with one it waits for the committed picture.
    EXPECT_EQ(cleared, !c.commits);
    EXPECT_FALSE(held());
  }
}

TEST_F(InspectorInput, APanelChangeMidDragKeepsTheLastHeldValue) {
  const std::int64_t before = revision();
  down(at(kBar, 0.2));
  const std::optional<double> value = held();
  ASSERT_TRUE(value);
  // The panel loses the slider: moves change nothing, the release commits what was held.
  h().with([](Editor& e) {
    OpenProject& open = *e.state.open_project();
    Panel bare = *open.inspector.cache->second;
    bare.cards.clear();
    open.inspector.cache->second = std::make_shared<const Panel>(std::move(bare));
  });
  (void)window->dispatch(ui::MouseMoveEvent{at(kBar, 0.9), ui::MouseButton::left, {}});
  EXPECT_EQ(held(), value);
  h().act([](Editor& e, ui::Context<Editor>& cx) { e.slider_release(cx); });
  EXPECT_EQ(revision(), before + 1);
  EXPECT_NEAR(crop(), *value, 1e-9);
  // A move without the button down is a release; with no hold, nothing happens.
  (void)window->dispatch(ui::MouseMoveEvent{at(kBar, 0.9), std::nullopt, {}});
  EXPECT_EQ(revision(), before + 1);
}

TEST_F(InspectorInput, ALockedBarTakesNoPress) {
  h().act([&](Editor& e, ui::Context<Editor>&) {
    OpenProject& open = *e.state.open_project();
    Panel locked = *open.inspector.cache->second;
    locked.locked = "The Camera track is locked.";
    open.inspector.cache->second = std::make_shared<const Panel>(std::move(locked));
  });
  draw();
  down(at(kBar, 0.5));
  EXPECT_FALSE(held());
}

TEST_F(InspectorInput, TypingCommitsByTheFieldsRulesAndEscapeCancels) {
  click(kValue);
  ASSERT_TRUE(h().with([](Editor& e) { return e.field_edit.has_value(); }));
  type("25");
  // Enter, as the input tells it.
  finish(true);
  EXPECT_NEAR(crop(), 0.25, 1e-9);
  EXPECT_EQ(h().with([](Editor& e) { return e.field_edit.has_value(); }), false);

  // Out of range is held to it; letters say so and commit nothing; Escape leaves the value.
  click(kValue);
  type("250");
  finish(true);
  EXPECT_NEAR(crop(), 0.45, 1e-9);
  const std::int64_t before = revision();
  click(kValue);
  type("abc");
  finish(true);
  EXPECT_EQ(revision(), before);
  EXPECT_EQ(h().with([](Editor& e) { return testing::notice_of(*e.state.open_project()); }),
            std::optional<std::string>("abc isn't a number."));
  click(kValue);
  type("10");
  (void)window->dispatch(ui::KeyDownEvent{ui::Keystroke{{}, "escape", {}}, false});
  draw();
  EXPECT_FALSE(h().with([](Editor& e) { return e.field_edit.has_value(); }));
  EXPECT_EQ(revision(), before);
  EXPECT_NEAR(crop(), 0.45, 1e-9);
}

TEST_F(InspectorInput, AnotherValueClickedCommitsTheOpenEditFirst) {
  const std::int64_t before = revision();
  click(kValue);
  type("40");
  // A press elsewhere in the window commits it.
  down(ui::Point{5, 5});
  up(ui::Point{5, 5});
  EXPECT_FALSE(h().with([](Editor& e) { return e.field_edit.has_value(); }));
  EXPECT_EQ(revision(), before + 1);
  EXPECT_NEAR(crop(), 0.4, 1e-9);
  // Opening a second edit commits the first and leaves only the second open.
  h().act([&](Editor& e, ui::Context<Editor>& cx) {
    e.start_field_edit(kCrop, *e.state.open_project()->inspector.shown()->slider(kCrop), "", nullptr, cx);
  });
  type("30");
  h().act([&](Editor& e, ui::Context<Editor>& cx) {
    e.start_field_edit(Field::CardTitle, std::nullopt, "Title", nullptr, cx);
  });
  EXPECT_EQ(revision(), before + 2);
  EXPECT_NEAR(crop(), 0.3, 1e-9);
  EXPECT_EQ(h().with([](Editor& e) { return e.field_edit->edit.field; }), Field(Field::CardTitle));
}

TEST_F(InspectorInput, ATemplateFieldCommitsOnceTypingPauses) {
  const Field field = Field::template_control(inspector::TemplateControl{inspector::TemplateControl::Field{0}});
  h().act([&](Editor& e, ui::Context<Editor>& cx) { e.start_field_edit(field, std::nullopt, "", nullptr, cx); });
  // The targets name no graphic, so each commit says so on the notice line: a notice is a commit.
  const auto committed = [&] {
    return h().with([](Editor& e) {
      OpenProject& open = *e.state.open_project();
      const bool said = open.timeline.notice.has_value();
      open.timeline.notice.reset();
      return said;
    });
  };
  for (const char* text : {"1", "12", "120"}) {
    type(text);
    h().advance(std::chrono::milliseconds(300));
    h().act([](Editor&, ui::Context<Editor>&) {});
  }
  EXPECT_FALSE(committed());
  h().advance(std::chrono::milliseconds(850));
  h().act([](Editor&, ui::Context<Editor>&) {});
  EXPECT_FALSE(committed());  // 1.15 s after the last key
  h().advance(std::chrono::milliseconds(100));
  h().act([](Editor&, ui::Context<Editor>&) {});
  EXPECT_TRUE(committed());
  h().advance(std::chrono::seconds(5));
  h().act([](Editor&, ui::Context<Editor>&) {});
  EXPECT_FALSE(committed());
  EXPECT_TRUE(h().with([](Editor& e) { return e.field_edit.has_value(); }));
  // Only spaces commit nothing while typing; a wait outliving its edit ends quietly.
  type("   ");
  h().advance(std::chrono::seconds(2));
  h().act([](Editor&, ui::Context<Editor>&) {});
  EXPECT_FALSE(committed());
  type("gone");
  finish(false);
  h().advance(std::chrono::seconds(2));
  h().act([](Editor&, ui::Context<Editor>&) {});
  EXPECT_FALSE(committed());
}

TEST_F(InspectorInput, OneFontPickAtATimeAndOnlyAPickCommits) {
  const Field first = Field::Font;
  const Field second = Field::CardFont;
  const std::int64_t before = revision();
  h().act([&](Editor& e, ui::Context<Editor>& cx) { e.start_font_pick(first, "Anton", nullptr, cx); });
  h().act([&](Editor& e, ui::Context<Editor>& cx) { e.start_font_pick(second, "Inter", nullptr, cx); });
  EXPECT_EQ(revision(), before);
  const auto open_pick = [&] {
    return h().with([](Editor& e) -> std::optional<std::pair<Field, std::string>> {
      if (!e.field_edit || !e.field_edit->edit.fonts) return std::nullopt;
      return std::pair{e.field_edit->edit.field, e.field_edit->edit.fonts->defaults};
    });
  };
  EXPECT_EQ(open_pick(), (std::pair{second, std::string("Inter")}));
  // Closed by a press elsewhere without a commit; a picked entry closes it too (the camera has no font to
  // change, so nothing moves).
  finish(true);
  EXPECT_FALSE(open_pick());
  EXPECT_EQ(revision(), before);
  h().act([&](Editor& e, ui::Context<Editor>& cx) { e.start_font_pick(first, "Anton", nullptr, cx); });
  h().act([&](Editor& e, ui::Context<Editor>& cx) { e.finish_font_pick(std::string(), nullptr, cx); });
  EXPECT_FALSE(open_pick());
  EXPECT_EQ(revision(), before);
}

TEST_F(InspectorInput, HeadChipsFocusAndToggleAllLinked) {
  h().act([&](Editor& e, ui::Context<Editor>&) {
    OpenProject& open = *e.state.open_project();
    Panel panel = *open.inspector.cache->second;
    panel.head =
        inspector::Head{"Camera", "Talk", {inspector::LinkChip{"clip_other", "Screen", false}}, 0xF0562A, false};
    open.inspector.cache->second = std::make_shared<const Panel>(std::move(panel));
  });
  draw();
  click("link-all");
  EXPECT_TRUE(h().with([](Editor& e) { return e.state.open_project()->inspector.common; }));
  h().act([&](Editor& e, ui::Context<Editor>&) {
    OpenProject& open = *e.state.open_project();
    (void)e.inspector_read();
    Panel panel = *open.inspector.cache->second;
    panel.head =
        inspector::Head{"Camera", "Talk", {inspector::LinkChip{"clip_other", "Screen", false}}, 0xF0562A, true};
    open.inspector.cache->second = std::make_shared<const Panel>(std::move(panel));
  });
  draw();
  click("link-Screen");
  const auto state = h().with([](Editor& e) {
    const OpenProject& open = *e.state.open_project();
    return std::pair{open.timeline.primary, open.inspector.common};
  });
  EXPECT_EQ(state.first, std::optional<std::string>("clip_other"));
  EXPECT_FALSE(state.second);
}

}  // namespace
}  // namespace corvelin::app::editor
