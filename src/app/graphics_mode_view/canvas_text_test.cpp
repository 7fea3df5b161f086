// Typing into graphics on the picture, on a project opened through a real engine host and drawn on a test
// window, with field boxes from a measurer the test controls: a checklist graphic fills the picture, its
// title and two steps measured where the test says.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/canvas_view/canvas_item.h"
#include "app/editor/editor.h"
#include "app/editor/graphics_mode_host_of.h"
#include "app/editor/main_view/key_context.h"
#include "app/editor/open_project.h"
#include "app/editor/testing/opened_editor.h"
#include "app/editor/window/install.h"
#include "app/graphics_mode/testing/template_graphic.h"
#include "app/graphics_mode_view/field_measurer.h"
#include "app/shell/testing/qt_application.h"
#include "app/timeline/edits.h"
#include "core/commands/edit_batch.h"
#include "core/coordinator/project_coordinator.h"
#include "media/plan/template_drawers.h"
#include "media/render/renderers/graphic_renderers.h"
#include "ui/input/keystroke.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

using graphics_mode::Measurement;
using graphics_mode_view::FieldMeasurer;
using graphics_mode_view::MeasuredBoxes;
using graphics_mode_view::MeasureJob;
using testing::notice_of;
using testing::OpenedEditor;

// Answers what the test set, and counts the measurements asked for.
struct ScriptedMeasurer final : FieldMeasurer {
  Result<MeasuredBoxes, std::string> measure(const MeasureJob& job) const override {
    asked->push_back(job.clip);
    return *answer;
  }
  std::shared_ptr<std::vector<std::string>> asked = std::make_shared<std::vector<std::string>>();
  std::shared_ptr<Result<MeasuredBoxes, std::string>> answer = std::make_shared<Result<MeasuredBoxes, std::string>>(
      MeasuredBoxes{1920,
                    1080,
                    {Measurement{0, 0, 200, 200, 800, 100},    // the title
                     Measurement{1, 0, 200, 500, 900, 60},     // step 1
                     Measurement{1, 1, 200, 600, 100, 20}}});  // step 2: narrow and short
};

class CanvasText : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { corvelin::app::shell::testing::ensure_qt_application(); }
  // The canvas places an HTML graphic where a renderer says it draws the template; the web view says so
  // only where a browser runs, so the tests stand in for it, and hand the question back afterwards.
  static void TearDownTestSuite() {
    graphics::set_template_test(
        [](std::string_view name) { return graphics::GraphicRenderers::shared().draws_template(name); });
  }

  void SetUp() override {
    graphics::set_template_test([](std::string_view name) { return name == composition::kVisualTemplate; });
    testing::HeadlessEditor& h = opened.h();
    h.with([](Editor& e) { e.show_first_run = false; });
    const auto measurer = std::make_shared<ScriptedMeasurer>();
    asked = measurer->asked;
    answer = measurer->answer;
    h.act([&](Editor& e, ui::Context<Editor>& cx) {
      e.graphics_mode.ui.measurer = measurer;
      e.apply_edit(EditBatch::create("Add checklist",
                                     {AddTrackArgs{.kind = TrackKind::video, .name = "Graphics", .id = "trk_gfx"},
                                      InsertClipArgs{.trackID = "trk_gfx",
                                                     .clip = graphics_mode::testing::template_clip(
                                                         "clip_list", 0, 3, "checklist",
                                                         {{"title", ParamValue::string("Plan")},
                                                          {"items", ParamValue::string("One\nTwo\nThree")}})}}),
                   cx);
      e.start_build(cx);
    });
    ASSERT_TRUE(open().snapshot->clip("clip_list")) << notice_of(open()).value_or("");
    h.with([](Editor& e) { e.marks->clear(); });
    ASSERT_TRUE(install(*h.test_app().app));
    ui::WindowOptions options;
    options.title = "main";
    options.size = {1340, 860};
    window = std::make_unique<ui::Window>(*h.test_app().app, options, *h.weak().upgrade());
    draw();
    draw();
  }

  void draw() {
    opened.h().act([](Editor&, ui::Context<Editor>&) {});
    (void)window->draw_now();
    opened.h().act([](Editor&, ui::Context<Editor>&) {});
  }
  void to(Mode m) {
    opened.h().act([m](Editor& e, ui::Context<Editor>& cx) { e.set_mode(m, cx); });
    draw();
  }
  OpenProject& open() { return opened.open(); }
  Editor& editor() {
    return *opened.h().with([](Editor& e) { return &e; });
  }
  canvas::GraphicsUi& graphics() { return editor().graphics_mode.ui; }

  // The window point over composition pixels (x, y) of the graphic.
  ui::Point at(double x, double y) {
    const Rect stage = *editor().canvas.stage;
    const auto items = canvas_view::items(*open().snapshot, *open().player->composition(),
                                          player::Player::current_time(open().player->transport()));
    EXPECT_FALSE(items.empty());
    const Rect hit = items.empty() ? Rect{0, 0, 1, 1} : items.front().hit;
    return {static_cast<float>(stage.x + stage.width * (hit.x + hit.width * x / 1920)),
            static_cast<float>(stage.y + stage.height * (hit.y + hit.height * y / 1080))};
  }
  void double_click(ui::Point p) {
    (void)window->dispatch(ui::MouseMoveEvent{p, std::nullopt, {}});
    for (int clicks : {1, 2}) {
      (void)window->dispatch(ui::MouseDownEvent{p, ui::MouseButton::left, clicks, {}});
      (void)window->dispatch(ui::MouseUpEvent{p, ui::MouseButton::left, clicks, {}});
    }
    draw();
  }
  void key(const std::string& keystroke) {
    (void)window->dispatch_keystroke(*ui::parse_keystroke(keystroke));
    draw();
  }
  void type(const std::string& text) {
    for (char c : text) key(c == ' ' ? "space" : std::string(1, c));
  }
  std::optional<ui::Bounds> mark(const std::string& name) {
    const auto found = editor().marks->find(name);
    if (found == editor().marks->end()) return std::nullopt;
    return found->second;
  }
  std::string box_text() {
    return *graphics().text->input.read([](const ui::TextInput& v) { return v.value(); });
  }
  std::string title() {
    return *std::get<GraphicContent>(open().snapshot->clip("clip_list")->content.value).props.at("title").as_string();
  }
  // Graphics mode with the checklist's boxes measured.
  void measured() {
    to(Mode::graphics);
    draw();
    ASSERT_EQ(*asked, std::vector<std::string>{"clip_list"});
    ASSERT_TRUE(graphics().boxes.contains("clip_list"));
  }

  OpenedEditor opened;
  std::unique_ptr<ui::Window> window;
  std::shared_ptr<std::vector<std::string>> asked;
  std::shared_ptr<Result<MeasuredBoxes, std::string>> answer;
};

TEST_F(CanvasText, TypingIntoTheTitleCommitsOneStepAndEscapeOrTheSameWordsMakeNone) {
  measured();
  const std::string said = testing::stderr_of([&] { double_click(at(600, 250)); });
  ASSERT_TRUE(graphics().text);
  EXPECT_NE(said.find("corvelin-app: graphics mode: typing into field-0 of clip_list on the canvas"), std::string::npos)
      << said;
  EXPECT_EQ(box_text(), "Plan");
  EXPECT_TRUE(open().timeline.selection.contains("clip_list"));
  // The editor's single-key shortcuts stay out of the typing.
  EXPECT_EQ(key_context(key_context_input(editor())), kEditorTypingContext);

  // Escape leaves the words; Enter with the same words, give or take spaces around them, makes no step.
  type("Later");
  key("escape");
  EXPECT_FALSE(graphics().text);
  EXPECT_EQ(title(), "Plan");
  double_click(at(600, 250));
  key("end");
  key("space");
  key("enter");
  EXPECT_FALSE(graphics().text);
  EXPECT_EQ(open().undo_name, "Add checklist");

  // New words are one step.
  double_click(at(600, 250));
  type("Today");
  key("enter");
  EXPECT_FALSE(graphics().text);
  EXPECT_EQ(title(), "Today");
  EXPECT_EQ(open().undo_name, "Change Title");
}

TEST_F(CanvasText, LeavingTheModeCommitsAndTheLibraryComesBack) {
  const auto place = [&] { return editor().library_view.library.place(); };
  const library_view::LibraryPlace before = place();
  measured();
  EXPECT_EQ(place(), (library_view::LibraryPlace{library_view::kGraphicsTab, "Templates"}));
  double_click(at(300, 530));  // step 1
  ASSERT_TRUE(graphics().text);
  EXPECT_EQ(graphics().text->target.id(), "item-1-0");
  type("Uno");
  const std::int64_t revision = open().timeline.revision;
  to(Mode::edit);
  EXPECT_FALSE(graphics().text);
  EXPECT_EQ(open().timeline.revision, revision + 1) << notice_of(open()).value_or("");
  EXPECT_EQ(open().undo_name, "Change Steps");
  EXPECT_EQ(place(), before);
  EXPECT_EQ(graphics_mode_dump(editor()), "");
}

TEST_F(CanvasText, ADoubleClickBeforeTheBoxesWaitsForThemAndOpensAtTheSpot) {
  const ui::Point step = at(300, 530);
  // The mode's first tick starts the measurement; the double click comes while it runs and waits.
  opened.h().act([&](Editor& e, ui::Context<Editor>& cx) {
    e.set_mode(Mode::graphics, cx);
    GraphicsModeHostOf host(e, cx);
    e.graphics_mode.tick(nullptr, host);
    ASSERT_TRUE(e.graphics_mode.ui.measuring);
    EXPECT_TRUE(e.graphics_mode.canvas_text_double_click(step.x, step.y, nullptr, host));
    ASSERT_TRUE(e.graphics_mode.ui.pending);
    EXPECT_FALSE(e.graphics_mode.ui.text);
  });
  // The next frame after the boxes came opens the box where the click was.
  draw();
  ASSERT_TRUE(graphics().text);
  EXPECT_FALSE(graphics().pending);
  EXPECT_EQ(graphics().text->target.id(), "item-1-0");
  EXPECT_EQ(box_text(), "One");
  EXPECT_EQ(asked->size(), 1u);
}

TEST_F(CanvasText, MissesFailuresAndLockedTracksActAsPresses) {
  measured();
  // Outside every field box: a press, which selects the graphic.
  opened.h().act([](Editor& e, ui::Context<Editor>&) { e.state.open_project()->timeline.clear_selection(); });
  double_click(at(1700, 950));
  EXPECT_FALSE(graphics().text);
  EXPECT_FALSE(graphics().pending);
  EXPECT_TRUE(open().timeline.selection.contains("clip_list"));

  // A graphic that could not be measured says so and is not measured again for the same key.
  *answer = unexpected(std::string("the system's web view can't measure here"));
  opened.h().act([](Editor& e, ui::Context<Editor>&) { e.graphics_mode.ui.boxes.clear(); });
  draw();
  draw();
  ASSERT_EQ(asked->size(), 2u);
  double_click(at(600, 250));
  EXPECT_FALSE(graphics().text);
  EXPECT_EQ(notice_of(open()),
            "Can't type on this graphic here (the system's web view can't measure here). Its card in the inspector "
            "takes the words.");
  EXPECT_EQ(asked->size(), 2u);
  EXPECT_NE(graphics_mode_dump(editor()).find("boxes [clip_list=failed]"), std::string::npos)
      << graphics_mode_dump(editor());

  // Measured again, but on a locked track: no box opens and nothing waits.
  *answer = ScriptedMeasurer{}.answer->value();
  opened.h().act([](Editor& e, ui::Context<Editor>& cx) {
    e.graphics_mode.ui.boxes.clear();
    e.apply_edit(timeline::update_track("trk_gfx", "Lock", "locked", JSONValue(true))
                     .batch(e.state.open_project()->timeline.revision),
                 cx);
  });
  draw();
  ASSERT_TRUE(open().snapshot->track_containing_clip("clip_list")->locked);
  ASSERT_TRUE(std::holds_alternative<graphics_mode::TemplateBoxes>(graphics().boxes.at("clip_list").result));
  double_click(at(600, 250));
  EXPECT_FALSE(graphics().text);
  EXPECT_FALSE(graphics().pending);
}

TEST_F(CanvasText, TheBoxsPlaceOverNarrowShortAndSizelessFields) {
  measured();
  const Rect stage = *editor().canvas.stage;
  double_click(at(250, 610));  // step 2: 100 × 20 composition pixels
  ASSERT_TRUE(graphics().text);
  EXPECT_EQ(graphics().text->target.id(), "item-1-1");
  const Rect field = graphics().text->rect;
  const double fy = stage.y + stage.height * field.y, fh = stage.height * field.height;
  ASSERT_LT(fh, 38);
  const std::optional<ui::Bounds> box = mark("canvas-text");
  ASSERT_TRUE(box);
  // The mark lies inside the box's 1 px border.
  EXPECT_FLOAT_EQ(box->size.width, 180 - 2);  // never narrower
  EXPECT_NEAR(box->origin.x, stage.x + stage.width * field.x - 6 + 1, 0.5);
  EXPECT_NEAR(box->origin.y, fy + (fh - 38) / 2 - 4 + 1, 0.5);  // centred on the short field
  key("escape");

  // A composition measured as 0 × 0 is taken as 1 × 1: its one box then spans the whole graphic.
  *answer = MeasuredBoxes{0, 0, {Measurement{0, 0, 0, 0, 1, 1}}};
  opened.h().act([](Editor& e, ui::Context<Editor>&) { e.graphics_mode.ui.boxes.clear(); });
  draw();
  draw();
  opened.h().act([&](Editor& e, ui::Context<Editor>& cx) {
    const OpenProject& o = *e.state.open_project();
    const auto items =
        canvas_view::items(*o.snapshot, *o.player->composition(), player::Player::current_time(o.player->transport()));
    ASSERT_FALSE(items.empty());
    const Rect hit = items.front().hit;
    GraphicsModeHostOf host(e, cx);
    ASSERT_TRUE(e.graphics_mode.open_canvas_text_at("clip_list", hit.x, hit.y, nullptr, host));
    EXPECT_EQ(e.graphics_mode.ui.text->rect, hit);
  });
}

TEST_F(CanvasText, AnEditMadeMeanwhileRefusesTheTyping) {
  measured();
  double_click(at(600, 250));
  ASSERT_TRUE(graphics().text);
  type("Mine");
  // An agent renames the track through the engine while the box is open.
  EditBatch agent = timeline::update_track("trk_gfx", "Rename", "name", JSONValue(std::string("Cards")))
                        .batch(open().timeline.revision);
  agent.author = "agent:helper";
  ASSERT_TRUE(open().host->apply(std::move(agent)));
  draw();
  key("enter");
  EXPECT_FALSE(graphics().text);
  EXPECT_EQ(title(), "Plan");
  EXPECT_TRUE(notice_of(open())) << "the refusal shows on the status line";
}

TEST_F(CanvasText, OneMeasurementAtATimeAndAClosedProjectDropsItsResult) {
  // A second graphic under the playhead waits for the first's measurement to finish.
  opened.h().act([](Editor& e, ui::Context<Editor>& cx) {
    e.apply_edit(
        EditBatch::create("Add third", {AddTrackArgs{.kind = TrackKind::video, .name = "Titles", .id = "trk_titles"},
                                        InsertClipArgs{.trackID = "trk_titles",
                                                       .clip = graphics_mode::testing::template_clip("clip_third", 0, 3,
                                                                                                     "lower-third")}}),
        cx);
    e.set_mode(Mode::graphics, cx);
    GraphicsModeHostOf host(e, cx);
    e.graphics_mode.tick(nullptr, host);
    const auto first = e.graphics_mode.ui.measuring;
    ASSERT_TRUE(first);
    e.graphics_mode.tick(nullptr, host);
    EXPECT_EQ(e.graphics_mode.ui.measuring, first);
  });
  draw();
  ASSERT_EQ(asked->size(), 2u);
  EXPECT_NE(asked->front(), asked->back());
  EXPECT_EQ(graphics().measured, 2u);
  EXPECT_EQ(graphics().boxes.size(), 2u);

  const std::string dump = opened.h().with([](Editor& e) { return e.dump(); });
  EXPECT_NE(dump.find(" || graphics library Graphics/Templates lead - guides off safe 0.1000,0.1000,0.8000,0.8000 "),
            std::string::npos)
      << dump;
  EXPECT_NE(dump.find("text - at - pending - measuring - measured 2 boxes [clip_list=[field-0@200,200,800,100,"
                      "item-1-0@200,500,900,60,item-1-1@200,600,100,20] clip_third=["),
            std::string::npos)
      << dump;

  // Measuring when the project closes: the result is nobody's.
  opened.h().act([](Editor& e, ui::Context<Editor>& cx) {
    e.graphics_mode.ui.boxes.clear();
    GraphicsModeHostOf host(e, cx);
    e.graphics_mode.tick(nullptr, host);
    ASSERT_TRUE(e.graphics_mode.ui.measuring);
    (void)e.close_project();
  });
  EXPECT_EQ(asked->size(), 3u);
  EXPECT_EQ(graphics().measured, 2u);
  EXPECT_TRUE(graphics().boxes.empty());
  EXPECT_FALSE(graphics().measuring);
}

}  // namespace
}  // namespace corvelin::app::editor
