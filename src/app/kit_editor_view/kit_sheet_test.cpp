// The kit editor sheet in a real window over the opened test project, with the standard kit library in the
// scratch home: drawn only while a kit editor is open; Esc by its modifiers and with the font picker open;
// the drag of a value bar by the sheet's moves and releases; the font picker's Enter; a field that commits
// when a press on the sheet takes its keyboard, with the picker closing and the press guard keeping it;
// Cancel and Save; and the sheet pictured at scales 1 and 2.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/kits/kit_library.h"
#include "app/drive/guards.h"
#include "app/editor/editor.h"
#include "app/editor/library_host_of.h"
#include "app/editor/main_view/kit_editor_host.h"
#include "app/editor/testing/opened_editor.h"
#include "app/editor/testing/window_goldens.h"
#include "app/kit_editor/brands_actions.h"
#include "app/kit_editor/kit_sheet_rules.h"
#include "app/kit_editor_view/kit_editor_view.h"
#include "app/shell/testing/qt_application.h"
#include "core/testing/checkout.h"
#include "media/text/font_families.h"
#include "ui/input/platform_input.h"
#include "ui/text_input/text_field.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

using kit_editor::BrandsUi;

// Each test gets its own opened editor and a window drawn on it. Tests either send events through
// the window or call the view directly, then read the editor's state and its marks.
class KitSheet : public ::testing::Test {
 protected:
  // The order matters: the Qt application exists before the editor opens, the assets root is set
  // before the Brands tab is picked, and the window comes last so that its first draw already
  // shows that tab.
  void SetUp() override {
    corvelin::app::shell::testing::ensure_qt_application();
    opened.emplace();
    h().home().set("SV_ENGINE_ASSETS_ROOT", (h().home().root() / "assets").string());
    h().act([](Editor& e, ui::Context<Editor>& cx) {
      e.show_first_run = false;
      rail_click(e, library_tabs::Tab::Brands, cx);
    });
    ui::WindowOptions options;
    options.size = testing::kGoldenWindow;
    // The window is built on the very editor that h() reaches, so a state changed through act or
    // with is what the next draw paints.
    window = std::make_unique<ui::Window>(*h().test_app().app, options, *h().weak().upgrade());
    draw();
  }

  testing::HeadlessEditor& h() { return opened->h(); }
  // Made anew on each call over the kits folder under the assets root set in SetUp, so tests read
  // and write the same files as the editor.
  KitLibrary library() { return KitLibrary(h().home().root() / "assets" / "kits"); }

  // Two rounds, because the first frame and the clock step after it can change what the next frame
  // shows. The empty act gives the app a turn in between. Together the rounds advance the clock by
  // 400 ms.
  void draw() {
    for (int i = 0; i < 2; ++i) {
      (void)window->draw_now();
      h().act([](Editor&, ui::Context<Editor>&) {});
      // The sheet takes the pointer once it has risen into place.
      h().advance(std::chrono::milliseconds(200));
    }
  }
  // The log of opening is captured and thrown away. GoogleTest allows one stderr capture at a
  // time, so do not call this while a test has its own running.
  void open_new() {
    ::testing::internal::CaptureStderr();
    h().act([&](Editor& e, ui::Context<Editor>&) {
      const KitLibrary kits = library();
      kit_editor::new_kit(e.kit_editor.brands, &kits);
    });
    (void)::testing::internal::GetCapturedStderr();
    draw();
  }
  // The return type is a plain auto, so the result comes back as a value and no reference into the
  // editor's state leaves the call.
  template <class F>
  auto brands(F f) {
    return h().with([&](Editor& e) { return f(e.kit_editor.brands); });
  }
  // Marks come from painting, so after a change of state a draw has to run before the answer means
  // anything.
  bool has_mark(const std::string& name) {
    return h().with([&](Editor& e) { return e.marks->contains(name); });
  }
  // The mark must have been painted. Bounds at 400, 300 sized 200 by 18 give the point 500, 309.
  ui::Point centre(const std::string& name) {
    const ui::Bounds b = h().with([&](Editor& e) { return e.marks->at(name); });
    return {b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2};
  }
  // A move without a button goes first, so the pointer is already over the target when the press
  // comes. All three events meet the frame painted before the call; the redraw follows them.
  void click(ui::Point p) {
    (void)window->dispatch(ui::MouseMoveEvent{p, std::nullopt, {}});
    (void)window->dispatch(ui::MouseDownEvent{p, ui::MouseButton::left, 1, {}});
    (void)window->dispatch(ui::MouseUpEvent{p, ui::MouseButton::left, 1, {}});
    draw();
  }
  // Whatever the name suggests, the key sent is always Escape; only the modifiers vary.
  void key(ui::Modifiers modifiers = {}) {
    (void)window->dispatch(ui::KeyDownEvent{ui::Keystroke{modifiers, "escape", {}}, false});
    draw();
  }
  // Puts a picker for the heading font straight into the state, with an invented list of families
  // so that results do not depend on the fonts installed on the machine. It does not draw; a test
  // that needs the picker on screen must do that itself.
  void open_picker() {
    h().with([](Editor& e) {
      e.kit_editor.brands.font_pick =
          kit_editor::FontPick{"heading",
                               std::make_shared<const text::FontFamilies>(text::FontFamilies::from(
                                   {"Sometype Mono"}, {"Inter", "Inter Display", "Noto Sans", "noto serif"})),
                               std::make_shared<ui::TextField>(false, "")};
      return 0;
    });
  }
  // Gives "-" both when the token was never edited and when the edit holds no value, so the two
  // cannot be told apart here. The sheet must be open.
  std::string heading_font() {
    return h().with([](Editor& e) {
      const auto found = e.kit_editor.brands.sheet->edit.tokens.find("type.heading");
      return found != e.kit_editor.brands.sheet->edit.tokens.end() && found->second ? *found->second->as_string()
                                                                                    : std::string("-");
    });
  }

  // Members are destroyed in reverse order, so the window goes before the editor it draws. Keep
  // the two in this order.
  std::optional<testing::OpenedEditor> opened;
  std::unique_ptr<ui::Window> window;
};

TEST_F(KitSheet, DrawnOnlyWhileAKitEditorIsOpen) {
  EXPECT_FALSE(has_mark("kit-sheet"));
  open_new();
  for (const char* name :
       {"kit-sheet", "kit-section-Colours", "kit-section-Direction", "kit-field-name", "kit-cancel", "kit-save"}) {
    EXPECT_TRUE(has_mark(name)) << name;
  }
  // The rail picks the section and nothing else.
  click(centre("kit-section-Motion"));
  EXPECT_EQ(brands([](BrandsUi& ui) { return ui.sheet->section; }), kit_editor::KitSection::motion);
  // An empty token edit shows that choosing a section does not count as a change to the kit.
  EXPECT_TRUE(brands([](BrandsUi& ui) { return ui.sheet->edit.tokens.empty(); }));
}

TEST_F(KitSheet, EscapeWithoutModifiersClosesThePickerThenTheSheet) {
  open_new();
  // Each modifier is held alone in turn, and none of the four combinations may close the sheet.
  for (const ui::Modifiers held :
       {ui::Modifiers{true, false, false, false}, ui::Modifiers{false, true, false, false},
        ui::Modifiers{false, false, true, false}, ui::Modifiers{false, false, false, true}}) {
    key(held);
    EXPECT_TRUE(brands([](BrandsUi& ui) { return ui.sheet.has_value(); })) << ui::Keystroke{held, "escape", {}}.text();
  }
  // With the picker open, the first plain Escape closes only the picker and leaves the sheet; it
  // takes a second one to close the sheet.
  open_picker();
  key();
  EXPECT_TRUE(brands([](BrandsUi& ui) { return ui.sheet.has_value() && !ui.font_pick; }));
  // The unsaved name is there to show that Escape closes the sheet at once even with changes
  // pending.
  h().with([](Editor& e) {
    e.kit_editor.brands.sheet->set_name("Unsaved");
    return 0;
  });
  ::testing::internal::CaptureStderr();
  // The log is compared whole, not searched, so any further line written while closing fails the
  // test.
  key();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "corvelin-app: kit editor: closed\n");
  EXPECT_FALSE(brands([](BrandsUi& ui) { return ui.sheet.has_value(); }));
}

TEST_F(KitSheet, ABarFollowsMovesWithTheButtonAndEndsWithoutIt) {
  open_new();
  // Shared ownership, because the setter that fills the list is stored in the editor's state and
  // may outlive a local variable.
  auto values = std::make_shared<std::vector<double>>();
  const auto start = [&] {
    // No such bar is drawn: its bounds are written into the marks by hand, under "kit-bar-" plus
    // the drag's id. The bar spans x 400 to 600 and stands for 0 to 4. A fresh drag is needed for
    // each part, since every ending clears it.
    h().with([&](Editor& e) {
      (*e.marks)["kit-bar-speed"] = ui::Bounds{{400, 300}, {200, 18}};
      e.kit_editor.brands.bar_drag =
          kit_editor::BarDrag{"speed", 0, 4,
                              std::make_shared<const std::function<void(kit_editor::KitEditor&, double)>>(
                                  [values](kit_editor::KitEditor&, double v) { values->push_back(v); })};
      return 0;
    });
  };
  const auto dragging = [&] { return brands([](BrandsUi& ui) { return ui.bar_drag.has_value(); }); };
  start();
  (void)window->dispatch(ui::MouseMoveEvent{{450, 120}, ui::MouseButton::left, {}});  // far above the bar
  (void)window->dispatch(ui::MouseMoveEvent{{1300, 120}, ui::MouseButton::left, {}});
  // x 450 is a quarter of the way along, so 50 / 200 * 4 = 1. x 1300 lies past the right end and
  // is held at 4. The height of the pointer plays no part.
  EXPECT_EQ(*values, (std::vector<double>{1, 4}));
  (void)window->dispatch(ui::MouseMoveEvent{{300, 120}, std::nullopt, {}});
  EXPECT_FALSE(dragging());
  // The move without a button ended the drag but set nothing; had it been taken as a value, x 300
  // would have added a 0.
  EXPECT_EQ(values->size(), 2u);

  start();
  (void)window->dispatch(ui::MouseUpEvent{{20, 20}, ui::MouseButton::left, 1, {}});
  EXPECT_FALSE(dragging());

  // While a script drives the program, a move it did not dispatch leaves the drag as it was.
  start();
  h().with([](Editor& e) {
    e.driving = true;
    return 0;
  });
  h().act([](Editor& e, ui::Context<Editor>& cx) {
    KitEditorHostOf host(e, cx);
    e.kit_editor.kit_bar_move(ui::MouseMoveEvent{{600, 0}, std::nullopt, {}}, host);
  });
  // This move has no button and would have ended the drag a moment ago. With driving set and no
  // Dispatching in scope it is ignored.
  EXPECT_TRUE(dragging());
  {
    // While this object lives, moves count as the script's own. The block bounds its life, so the
    // call has to stay inside.
    const drive::Dispatching by_script;
    h().act([](Editor& e, ui::Context<Editor>& cx) {
      KitEditorHostOf host(e, cx);
      e.kit_editor.kit_bar_move(ui::MouseMoveEvent{{500, 0}, ui::MouseButton::left, {}}, host);
    });
  }
  // x 500 is the middle of the bar: 100 / 200 * 4 = 2.
  EXPECT_EQ(values->back(), 2);
}

// The range is 0 to 10 throughout. On the wide bar x 200 is halfway, giving 5, and far-off
// positions are held at the ends. The flat bar has no width, yet 0.5 past its start gives 5, as a
// width of 1 would, so there is no division by zero. A bar without a mark has no value.
TEST_F(KitSheet, TheBarValueReadsThePaintedBounds) {
  h().with([](Editor& e) {
    (*e.marks)["kit-bar-wide"] = ui::Bounds{{100, 0}, {200, 18}};
    (*e.marks)["kit-bar-flat"] = ui::Bounds{{100, 0}, {0, 18}};
    return 0;
  });
  struct Case {
    std::string id;
    float x;
    std::optional<double> value;
  };
  for (const Case& c : std::vector<Case>{{"wide", 200, 5},
                                         {"wide", -1e12f, 0},
                                         {"wide", 1e12f, 10},
                                         {"flat", 100.5f, 5},
                                         {"flat", 50, 0},
                                         {"unpainted", 200, std::nullopt}}) {
    EXPECT_EQ(h().with([&](Editor& e) { return kit_editor_view::kit_bar_value(*e.marks, c.id, c.x, 0, 10); }), c.value)
        << c.id << " " << c.x;
  }
}

TEST_F(KitSheet, ThePickersEnterTakesTheBestFamily) {
  open_new();
  struct Case {
    std::string typed;
    std::string picked;  // "-": nothing picked, the picker stays
  };
  // Blank text and text that matches nothing pick nothing. Case is ignored; "inter" takes the
  // family of exactly that name before "Inter Display"; "display" matches inside a name; and
  // "noto", which fits two families, takes "Noto Sans".
  for (const Case& c : std::vector<Case>{{"", "-"},
                                         {"   ", "-"},
                                         {"zzz", "-"},
                                         {"NOTO SERIF", "noto serif"},
                                         {"inter", "Inter"},
                                         {"display", "Inter Display"},
                                         {"noto", "Noto Sans"}}) {
    // Cleared on each round, otherwise the font picked by the row before could pass for this row's
    // result.
    h().act([](Editor& e, ui::Context<Editor>&) { e.kit_editor.brands.sheet->edit.tokens.clear(); });
    open_picker();
    // The host is made from the editor and context of this one call, so it is built inside each
    // act and not kept.
    h().act([&](Editor& e, ui::Context<Editor>& cx) {
      KitEditorHostOf host(e, cx);
      e.kit_editor.kit_font_pick(c.typed, host);
    });
    EXPECT_EQ(heading_font(), c.picked) << c.typed;
    EXPECT_EQ(brands([](BrandsUi& ui) { return ui.font_pick.has_value(); }), c.picked == "-") << c.typed;
  }
  // A row press closes the picker and sets its value; the special row's empty value clears the font.
  open_picker();
  h().act([](Editor& e, ui::Context<Editor>& cx) {
    KitEditorHostOf host(e, cx);
    e.kit_editor.kit_font_list("heading", "", host);
  });
  // An empty value from a row does close the picker, unlike empty typed text given to
  // kit_font_pick, which leaves it open.
  EXPECT_FALSE(brands([](BrandsUi& ui) { return ui.font_pick.has_value(); }));
}

TEST_F(KitSheet, APressOnTheSheetTakesTheKeyboardAndTheFieldCommits) {
  open_new();
  open_picker();
  // The name field keeps its press: the picker stays open and the field has the keyboard.
  click(centre("kit-field-name"));
  EXPECT_TRUE(brands([](BrandsUi& ui) { return ui.font_pick.has_value(); }));
  // The text goes into the field's buffer without key events, so nothing has been committed yet.
  // The lookup relies on the field having been drawn.
  h().with([](Editor& e) {
    e.kit_editor.brands.inputs.at("name")->buffer.set_text("  Harbor ");
    return 0;
  });
  // Typed text is never overwritten while the field is focused.
  draw();
  // The header hands the kit's name to this field on every draw, and that would replace the typed
  // text if focus did not protect it.
  EXPECT_EQ(brands([](BrandsUi& ui) { return ui.inputs.at("name")->buffer.text(); }), "  Harbor ");
  // A press on the sheet away from the fields: the picker closes, the field leaves and commits.
  click(centre("kit-section-body"));
  EXPECT_FALSE(brands([](BrandsUi& ui) { return ui.font_pick.has_value(); }));
  // The commit trims the spaces: "  Harbor " is stored as "Harbor", and the field then shows the
  // trimmed text as well.
  EXPECT_EQ(brands([](BrandsUi& ui) { return ui.sheet->edit.name; }), std::optional<std::string>("Harbor"));
  EXPECT_EQ(brands([](BrandsUi& ui) { return ui.inputs.at("name")->buffer.text(); }), "Harbor");
}

TEST_F(KitSheet, SaveThenCancel) {
  open_new();
  ::testing::internal::CaptureStderr();
  // A new kit can be saved with no edit made. The log is searched rather than compared whole, so
  // other lines may stand beside the expected one.
  click(centre("kit-save"));
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("corvelin-app: brands: Saved New kit v1."), std::string::npos) << log;
  EXPECT_EQ(brands([](BrandsUi& ui) { return kit_editor::save_button(*ui.sheet).label; }), "Saved");
  // Save is disabled now: a second click writes nothing.
  click(centre("kit-save"));
  // The kit is read back from disk, not from the sheet, so this checks what was really written.
  EXPECT_EQ(
      library().read(brands([](BrandsUi& ui) { return ui.sheet->saved->manifest.id; }), std::nullopt)->manifest.version,
      1);
  ::testing::internal::CaptureStderr();
  click(centre("kit-cancel"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "corvelin-app: kit editor: closed\n");
  EXPECT_FALSE(brands([](BrandsUi& ui) { return ui.sheet.has_value(); }));
  // A setter run after the sheet closed changes nothing and does not fail.
  h().act([](Editor& e, ui::Context<Editor>& cx) {
    KitEditorHostOf host(e, cx);
    e.kit_editor.kit_commit("name", "Late", host);
    e.kit_editor.kit_direction_text("Pace", "Late", host);
    e.kit_editor.kit_font_list("heading", "Inter", host);
  });
  EXPECT_FALSE(brands([](BrandsUi& ui) { return ui.sheet.has_value(); }));
}

// Adds picture comparison to the same fixture; only the inside of the card counts.
class KitSheetGolden : public KitSheet {
 protected:
  void expect_goldens(const std::string& name) {
    // Only the sheet is compared: the dimmed window around it depends on what earlier tests of the process
    // left behind (hovers, fonts), which these pictures are not about.
    const float width = testing::kGoldenWindow.width, height = testing::kGoldenWindow.height;
    // The kept rectangle is 1178 by 758, two less each way than the card's 1180 by 760, which fits
    // leaving out its one-unit border. If the size of the card or of the golden window changes,
    // these four numbers must change too.
    const float left = 81, top = 51, right = 1259, bottom = 809;
    testing::expect_window_goldens(h(), (checkout::source() / "src/app/kit_editor_view/goldens").string(), name,
                                   {{0, 0, width, top},
                                    {0, bottom, width, height - bottom},
                                    {0, 0, left, height},
                                    {right, 0, width - right, height}});
  }
};

TEST_F(KitSheetGolden, ANewKitOnColours) {
  open_new();
  expect_goldens("kit_sheet_new");
}

TEST_F(KitSheetGolden, ASavedKitWithChangesAndItsCutSummary) {
  KitDraft draft;
  draft.name = "Harbor";
  // The kit is written to the library first, so that the sheet opens on a saved version and the
  // edits below show up as changes against it.
  const std::string kit = library().write(draft, std::nullopt)->manifest.id;
  h().act([&](Editor& e, ui::Context<Editor>&) {
    const KitLibrary kits = library();
    ::testing::internal::CaptureStderr();
    kit_editor::edit_kit(e.kit_editor.brands, kits, kit, nullptr);
    (void)::testing::internal::GetCapturedStderr();
    kit_editor::KitEditor& sheet = *e.kit_editor.brands.sheet;
    const char* tokens[] = {"brand.accent", "brand.background", "brand.surface", "brand.text"};
    const char* colours[] = {"#2255DD", "#101014", "#1C1C22", "#F5F5F5"};
    // Tokens and colours are paired by index, so both lists need to stay as long as the loop's
    // bound of 4.
    for (int i = 0; i < 4; ++i) (void)sheet.set_token(tokens[i], colours[i]);
    (void)sheet.set_token("motion.speed", "1.5");
    for (const char* heading : {"Pace", "Cuts", "Fillers", "Graphics", "B-roll", "Music", "Do", "Don't"})
      sheet.set_direction(heading, "Brisk and plain.");
    sheet.set_name("Harbor North");
    sheet.set_font("heading", "DejaVu Sans");
    sheet.set_font("body", "DejaVu Serif");
    sheet.set_graphics("graphics.surface", ParamValue::string("glass"));
    sheet.set_graphics("graphics.shadow", ParamValue::string("lifted"));
    sheet.set_graphics("graphics.lowerThird", ParamValue::string("card"));
    sheet.set_graphics("graphics.motion", ParamValue::string("slide"));
    sheet.set_captions_on(true);
    // Set by hand so that the project note is in the picture without any project having to follow
    // the kit.
    sheet.notice = kit_editor::KitNotice{"Talk", 1};
  });
  // Guards the picture's purpose: if the edits above no longer exceeded kSummaryLines, the summary
  // would have nothing to cut.
  EXPECT_GT(brands([](BrandsUi& ui) { return ui.sheet->changes().size(); }), kit_editor::kSummaryLines);
  expect_goldens("kit_sheet_changes");
}

TEST_F(KitSheetGolden, TheWarningBox) {
  open_new();
  // "blue" is offered as a colour so that the edit is refused and its message fills the warning
  // box. The section stays as it was, since the commit goes straight to the view.
  h().act([](Editor& e, ui::Context<Editor>& cx) {
    KitEditorHostOf host(e, cx);
    e.kit_editor.kit_commit("backdrop-colour", "blue", host);
  });
  expect_goldens("kit_sheet_warning");
}

}  // namespace
}  // namespace corvelin::app::editor
