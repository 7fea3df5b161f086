// The kit sheet's section bodies in a real window over the opened test project: the backdrop chips and
// swatches, the one file chooser with its cancelled, failed, answered and late answers, the framing chips
// and bars, captions on and off, the motion chips and Replay, the delivery presets, the font picker's
// toggling and mark names, the logo rows and their colour proposal; and each section pictured at scales 1
// and 2, the preview at the end of its animation.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/kits/kit_edit_files.h"
#include "api/kits/kit_library.h"
#include "app/editor/editor.h"
#include "app/editor/library_host_of.h"
#include "app/editor/main_view/kit_editor_host.h"
#include "app/editor/testing/opened_editor.h"
#include "app/editor/testing/window_goldens.h"
#include "app/inspector/read/caption_cards.h"
#include "app/kit_editor/brands_actions.h"
#include "app/kit_editor/kit_rows.h"
#include "app/kit_editor/kit_section_rules.h"
#include "app/kit_editor/kit_sheet_rules.h"
#include "app/shell/testing/qt_application.h"
#include "core/look/canvas_style.h"
#include "core/testing/checkout.h"
#include "media/text/font_families.h"
#include "ui/desktop/path_prompt.h"
#include "ui/image/png_bytes.h"
#include "ui/input/platform_input.h"
#include "ui/paint/bitmap.h"
#include "ui/text_input/text_field.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

namespace fs = std::filesystem;
using kit_editor::BrandsUi;
using kit_editor::KitEditor;
using kit_editor::KitSection;

// Opens a headless editor on the Brands tab and drives it through a real window. Tests press
// elements by the names of their marks and then read the kit's state through sheet() and brands().
// Marks come from drawing, so each helper that changes what is shown ends with draw(), and the
// next press finds current positions.
class KitSections : public ::testing::Test {
 protected:
  // The order matters: the Qt application comes first, then the editor, then the variables that
  // point it at the test's own folders, and only then the Brands tab and the window that draws it.
  void SetUp() override {
    corvelin::app::shell::testing::ensure_qt_application();
    opened.emplace();
    // library() opens the kits folder under this same assets root.
    h().home().set("SV_ENGINE_ASSETS_ROOT", (h().home().root() / "assets").string());
    h().home().set("CORVELIN_APP_SUPPORT", h().support().string());
    h().act([](Editor& e, ui::Context<Editor>& cx) {
      e.show_first_run = false;
      rail_click(e, library_tabs::Tab::Brands, cx);
    });
    ui::WindowOptions options;
    options.size = testing::kGoldenWindow;
    window = std::make_unique<ui::Window>(*h().test_app().app, options, *h().weak().upgrade());
    draw();
  }

  testing::HeadlessEditor& h() { return opened->h(); }
  KitLibrary library() { return KitLibrary(h().home().root() / "assets" / "kits"); }
  fs::path scratch() { return h().home().root(); }

  // One pass isn't enough, because a draw or the work it sets off can change what the next draw
  // shows. Each pass draws, runs an empty act on the editor and moves the clock on by 200 ms, so
  // every call to draw() costs 400 ms of test time. Tests that depend on the animation have to
  // count that in.
  void draw() {
    for (int i = 0; i < 2; ++i) {
      (void)window->draw_now();
      h().act([](Editor&, ui::Context<Editor>&) {});
      h().advance(std::chrono::milliseconds(200));
    }
  }
  // What the call writes to stderr is captured and dropped. GoogleTest allows one stderr capture
  // at a time, so each capture has to be closed before another begins.
  void open_new() {
    ::testing::internal::CaptureStderr();
    h().act([&](Editor& e, ui::Context<Editor>&) {
      const KitLibrary kits = library();
      kit_editor::new_kit(e.kit_editor.brands, &kits);
    });
    (void)::testing::internal::GetCapturedStderr();
    draw();
  }
  // A saved kit whose version holds these pictures as its logos, the first the main one.
  void open_with_logos(const std::vector<fs::path>& logos) {
    KitDraft draft;
    draft.name = "Harbor";
    // Each file is a pair of the source path and its place inside the kit, while the main logo is
    // given by its bare file name. For mark.png the pair ends in "logos/mark.png" and draft.logo
    // is "mark.png". An empty list leaves the draft without a main logo.
    for (const fs::path& logo : logos) draft.files.emplace_back(logo, "logos/" + logo.filename().string());
    if (!logos.empty()) draft.logo = logos.front().filename().string();
    auto written = library().write(draft, std::nullopt);
    // A failed ASSERT returns from this helper only, not from the test that called it. It also
    // requires the helper to return void.
    ASSERT_TRUE(written) << written.error().message;
    ::testing::internal::CaptureStderr();
    h().act([&](Editor& e, ui::Context<Editor>&) {
      const KitLibrary kits = library();
      kit_editor::edit_kit(e.kit_editor.brands, kits, written->manifest.id, nullptr);
    });
    (void)::testing::internal::GetCapturedStderr();
    draw();
  }
  // A picture of a dark field with an orange band and a white line, as a PNG file.
  fs::path svg(const std::string& name) {
    const fs::path path = scratch() / name;
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before its path is handed out. The SVG has a size but no shapes, which is enough for a logo
    // row.
    std::ofstream(path) << R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"/>)";
    return path;
  }
  fs::path png(const std::string& name) {
    ui::Bitmap picture(96, 64, 0xFF101014);
    // Pixels are stored row by row, 96 to a row, so the band's first pixel (12, 8) is at index 8 *
    // 96 + 12 = 780. The band is 72 wide and 32 high, and the line below it is one row of 72
    // pixels, which gives the colour picking areas of very different size.
    for (int y = 8; y < 40; ++y)
      for (int x = 12; x < 84; ++x) picture.pixels[static_cast<std::size_t>(y) * 96 + x] = 0xFFF0562A;
    for (int x = 12; x < 84; ++x) picture.pixels[static_cast<std::size_t>(48) * 96 + x] = 0xFFF5F5F5;
    const fs::path path = scratch() / name;
    std::ofstream(path, std::ios::binary) << *ui::png_bytes(picture);
    return path;
  }
  void section(KitSection s) {
    h().with([&](Editor& e) {
      // The section is set directly instead of by a press, so a sheet must already be open. The
      // draw that follows records the marks of the new body.
      e.kit_editor.brands.sheet->section = s;
      return 0;
    });
    draw();
  }
  template <class F>
  auto sheet(F f) {
    // The plain auto return type gives back a copy even when f returns a reference, so no
    // reference into the sheet outlives the call.
    return h().with([&](Editor& e) { return f(*e.kit_editor.brands.sheet); });
  }
  template <class F>
  auto brands(F f) {
    return h().with([&](Editor& e) { return f(e.kit_editor.brands); });
  }
  bool has_mark(const std::string& name) {
    return h().with([&](Editor& e) { return e.marks->contains(name); });
  }
  ui::Bounds bounds(const std::string& name) {
    // Gives the place from the latest draw. click() makes sure the mark exists before it asks.
    return h().with([&](Editor& e) { return e.marks->at(name); });
  }
  // Sends the whole gesture: the pointer moves there, then presses, then releases at the same
  // point. The draw afterwards lets the next helper see what the click changed.
  void click_at(ui::Point p) {
    (void)window->dispatch(ui::MouseMoveEvent{p, std::nullopt, {}});
    (void)window->dispatch(ui::MouseDownEvent{p, ui::MouseButton::left, 1, {}});
    (void)window->dispatch(ui::MouseUpEvent{p, ui::MouseButton::left, 1, {}});
    draw();
  }
  void click(const std::string& name) {
    ASSERT_TRUE(has_mark(name)) << name;
    // Aims at the middle of the mark: one that starts at x 100 and is 40 wide is pressed at 120.
    const ui::Bounds b = bounds(name);
    click_at({b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2});
  }
  // A press on the bar's track at its left or right end.
  void press_bar_end(const std::string& key, bool right) {
    const ui::Bounds b = bounds("kit-bar-" + key);
    // Half a pixel inside the edge keeps the press on the bar. For one at x 100 and 200 wide, the
    // ends are pressed at 100.5 and 299.5. The tests still expect the exact end value, so the bar
    // has to settle on it from there.
    click_at({right ? b.origin.x + b.size.width - 0.5f : b.origin.x + 0.5f, b.origin.y + b.size.height / 2});
  }
  std::string token(const std::string& name) {
    // Reads the draft made by current(), so edits not yet saved are included.
    return sheet([&](KitEditor& k) { return kit_editor::token_text(k.current().tokens, name); });
  }

  // The window is declared after the editor because members are destroyed in reverse order: the
  // window goes first, while the app it was built on still exists.
  std::optional<testing::OpenedEditor> opened;
  std::unique_ptr<ui::Window> window;
};

TEST_F(KitSections, BackdropChipsAndSwatches) {
  open_new();
  section(KitSection::backdrop);
  // Joins kind and detail with a space, so a backdrop without detail reads "none " with the space
  // at the end.
  const auto backdrop = [&] {
    return sheet([](KitEditor& k) {
      const auto [kind, detail] = k.backdrop();
      return std::string(kind) + " " + detail;
    });
  };
  ASSERT_EQ(backdrop(), "none ");
  click("kit-backdrop-gradient");
  EXPECT_EQ(backdrop(), "gradient midnight");
  // The second preset is looked up instead of spelled out. It differs from the one the chip starts
  // with, so the swatch's press has to change something.
  const std::string second = BackdropGradient::presets().at(1).id;
  click("kit-gradient-" + second);
  EXPECT_EQ(backdrop(), "gradient " + second);
  click("kit-backdrop-solid");
  // Solid starts from the kit's own background colour, not from a fixed one.
  EXPECT_EQ(backdrop(), "solid " + token("brand.background"));
  // Picture as a chip changes nothing: only the button sets a picture.
  click("kit-backdrop-picture");
  EXPECT_EQ(backdrop(), "solid " + token("brand.background"));
  // An error is planted here to show that choosing a backdrop clears what an earlier action left
  // behind.
  h().with([](Editor& e) {
    e.kit_editor.brands.sheet->error = "old";
    return 0;
  });
  click("kit-backdrop-none");
  EXPECT_EQ(backdrop(), "none ");
  EXPECT_FALSE(sheet([](KitEditor& k) { return k.error; }));
}

TEST_F(KitSections, TheChooserAsksForOneFileAndDropsWhatCannotLand) {
  open_new();
  section(KitSection::backdrop);
  const fs::path picture = png("field.png");
  // Cancelled, then failed: nothing changes and nothing is said.
  click("kit-backdrop-picture");
  // Nothing was queued for the first press, which stands for the cancel. The error queued here is
  // the answer to the second.
  h().prompt().queue_paths(unexpected(std::string("the portal went away")));
  click("kit-backdrop-picture");
  EXPECT_EQ(sheet([](KitEditor& k) { return std::string(k.backdrop().first); }), "none");
  EXPECT_FALSE(sheet([](KitEditor& k) { return k.error; }));
  // Two recorded questions prove that both presses reached the chooser, so the unchanged backdrop
  // isn't the result of a click that missed.
  ASSERT_EQ(h().prompt().asked_paths().size(), 2u);
  EXPECT_EQ(h().prompt().asked_paths().back(),
            (ui::PathPromptOptions{.files = true, .directories = false, .multiple = false, .prompt = "Use Picture"}));

  // Only the first path counts; the picture is the backdrop.
  h().prompt().queue_paths(ui::ChosenPaths{std::vector<fs::path>{picture, scratch() / "other.png"}});
  click("kit-backdrop-picture");
  // The kit refers to the picture by its place inside the kit, not by the path that was chosen.
  // The second path was never written to disk, so using it could not give this result.
  EXPECT_EQ(sheet([](KitEditor& k) { return k.backdrop().second; }), "images/field.png");

  // An answer that comes once the sheet has closed goes nowhere.
  h().prompt().queue_paths(ui::ChosenPaths{std::vector<fs::path>{picture}});
  ::testing::internal::CaptureStderr();
  // The question and the closing happen inside one act, so the queued answer finds no sheet. The
  // action would add a logo to an open kit; with none open it must not run, and the sheet must
  // stay closed.
  h().act([](Editor& e, ui::Context<Editor>& cx) {
    KitEditorHostOf host(e, cx);
    e.kit_editor.kit_choose_file(
        "Add Logo", [](KitEditor& k, const fs::path& path) { k.add_logo(path); }, host);
    kit_editor::close_sheet(e.kit_editor.brands);
  });
  (void)::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(brands([](BrandsUi& ui) { return ui.sheet.has_value(); }));
}

TEST_F(KitSections, FramingChipsAndBars) {
  open_new();
  section(KitSection::framing);
  const auto bubble = [&] { return sheet([](KitEditor& k) { return k.bubble(); }); };
  // A new kit shows its bubble, so the first press on this toggle hides it.
  click("kit-bubble-shown");
  EXPECT_FALSE(bubble().visible);
  // The hidden bubble keeps its shape; a corner shows it there.
  click("kit-bubble-shape-circle");
  EXPECT_EQ(bubble().shape, LayoutShape::circle);
  EXPECT_FALSE(bubble().visible);
  click("kit-bubble-top-left");
  EXPECT_TRUE(bubble().visible);
  EXPECT_EQ(bubble().center, *kits::corner_centre("top-left"));
  // The edit itself must hold the same bubble that bubble() reports, which shows that the presses
  // were stored in the kit.
  EXPECT_EQ(sheet([](KitEditor& k) { return k.edit.bubble; }), bubble());

  // The bars stop at their own ends, inside what the model would take.
  press_bar_end("bubble-size", false);
  EXPECT_DOUBLE_EQ(bubble().relativeHeight, 0.08);
  press_bar_end("bubble-size", true);
  EXPECT_DOUBLE_EQ(bubble().relativeHeight, 0.6);
  press_bar_end("screen-scale", false);
  EXPECT_DOUBLE_EQ(sheet([](KitEditor& k) { return k.screen().scale; }), 0.5);

  click("kit-layout-split-r");
  EXPECT_EQ(sheet([](KitEditor& k) { return k.layout(); }), "split-r");
  // The scene chip, like the project chip below, clears the choice: the kit then holds an empty
  // optional, not a value of that name.
  click("kit-layout-scene");
  EXPECT_EQ(sheet([](KitEditor& k) { return k.layout(); }), std::nullopt);
  click("kit-aspect-9x16");
  EXPECT_EQ(sheet([](KitEditor& k) { return k.aspect(); }), CanvasAspect::ratio9x16);
  click("kit-aspect-project");
  EXPECT_EQ(sheet([](KitEditor& k) { return k.aspect(); }), std::nullopt);
}

TEST_F(KitSections, CaptionsComeBackWithTheirDefaults) {
  open_new();
  section(KitSection::captions);
  const auto captions = [&] { return sheet([](KitEditor& k) { return k.captions(); }); };
  ASSERT_FALSE(captions());
  click("kit-captions-on");
  EXPECT_EQ(captions(), (KitCaptionStyle{"caption", 1.0, 0.88}));
  press_bar_end("caption-size", false);
  EXPECT_DOUBLE_EQ(captions()->fontScale, 0.5);  // the model would take 0.4
  press_bar_end("caption-position", true);
  EXPECT_DOUBLE_EQ(captions()->verticalPosition, 0.95);
  // The last preset in the list is taken, so the test doesn't depend on a particular name.
  const std::string other = inspector::read::caption_presets().back().key;
  click("kit-caption-" + other);
  EXPECT_EQ(captions()->preset, other);
  // Switching captions off drops the style altogether. Switching them on again gives scale 1.0 and
  // position 0.88, not the 0.5 and 0.95 set above.
  click("kit-captions-on");
  EXPECT_FALSE(captions());
  click("kit-captions-on");
  EXPECT_EQ(captions(), (KitCaptionStyle{"caption", 1.0, 0.88}));
}

TEST_F(KitSections, MotionChipsSpeedAndReplay) {
  open_new();
  section(KitSection::motion);
  click("kit-ease-linear");
  EXPECT_EQ(token("motion.ease"), "linear");
  press_bar_end("speed", false);
  // Tokens are text, so the speed at the bar's low end is compared as "0.5" and not as a number.
  EXPECT_EQ(token("motion.speed"), "0.5");
  // Changing the ease or the speed doesn't start the animation; only Replay sets the start time.
  EXPECT_FALSE(brands([](BrandsUi& ui) { return ui.motion_started.has_value(); }));
  click("kit-replay");
  EXPECT_TRUE(brands([](BrandsUi& ui) { return ui.motion_started.has_value(); }));
  EXPECT_EQ(sheet([](KitEditor& k) { return k.motion_replays; }), 1u);
}

TEST_F(KitSections, DeliveryAddsTheOwnPresetsAndRemovesByPlace) {
  fs::create_directories(h().support());
  // The presets file is written before the kit opens, so it is there when the delivery section is
  // first drawn. Its order gives the add buttons their numbers: web is 0 and square is 1.
  std::ofstream(h().support() / "export-presets.json")
      << R"([{"id":"web","name":"Web 1080p"},{"id":"square","name":"Square"}])";
  open_new();
  section(KitSection::delivery);
  const auto names = [&] {
    return sheet([](KitEditor& k) {
      std::vector<std::string> out;
      for (const Json& preset : k.presets()) out.push_back(kits::preset_name(preset));
      return out;
    });
  };
  // Pressed against the file's order on purpose: the kit keeps presets in the order they were
  // added, so Square comes before Web 1080p.
  click("kit-preset-add-1");
  click("kit-preset-add-0");
  // A preset already in the kit (by its id) is not added again.
  click("kit-preset-add-0");
  EXPECT_EQ(names(), (std::vector<std::string>{"Square", "Web 1080p"}));
  // Remove buttons count places in the kit, not in the file. Place 0 is Square here, although add
  // button 0 is Web 1080p.
  click("kit-preset-remove-0");
  EXPECT_EQ(names(), (std::vector<std::string>{"Web 1080p"}));
}

TEST_F(KitSections, TheFontPickerTogglesAndMarksItsRows) {
  open_new();
  section(KitSection::fonts);
  const auto picker = [&] {
    // A dash stands for no open picker, so one string comparison covers both the role and the
    // closed state.
    return brands([](BrandsUi& ui) { return ui.font_pick ? ui.font_pick->role : std::string("-"); });
  };
  click("kit-font-heading");
  EXPECT_EQ(picker(), "heading");
  // Pressing another role moves the picker there in one step; pressing the role that is already
  // open closes it.
  click("kit-font-body");
  EXPECT_EQ(picker(), "body");
  click("kit-font-body");
  EXPECT_EQ(picker(), "-");

  // A picker with two fixed families replaces the real one, so the rows don't depend on the fonts
  // installed on the machine. "My Font: Two" tests the mark names: both spaces and the colon each
  // become an underscore, giving My_Font__Two.
  h().with([](Editor& e) {
    e.kit_editor.brands.font_pick = kit_editor::FontPick{
        "heading", std::make_shared<const text::FontFamilies>(text::FontFamilies::from({}, {"My Font: Two", "Plain"})),
        std::make_shared<ui::TextField>(false, "")};
    return 0;
  });
  draw();
  // The first name ends in a dash because its row has no family; it is the row that clears the
  // font.
  for (const char* mark :
       {"kit-font-heading-", "kit-font-heading-My_Font__Two", "kit-font-heading-Plain", "kit-font-search-heading"}) {
    EXPECT_TRUE(has_mark(mark)) << mark;
  }
  // A row's press picks it and closes the picker; the first row clears the font.
  click("kit-font-heading-My_Font__Two");
  EXPECT_EQ(picker(), "-");
  // The kit gets the family's real name, not the altered form used in the mark.
  EXPECT_EQ(sheet([](KitEditor& k) { return k.font("heading"); }), "My Font: Two");

  // A file that is no font is refused with the kit's sentence.
  const fs::path notes = scratch() / "notes.txt";
  std::ofstream(notes) << "not a font";
  h().prompt().queue_paths(ui::ChosenPaths{std::vector<fs::path>{notes}});
  click("kit-font-file-body");
  EXPECT_EQ(h().prompt().asked_paths().back().prompt, "Add Font");
  EXPECT_EQ(sheet([](KitEditor& k) { return k.error; }),
            notes.string() + " isn't a font file (.ttf, .otf, .ttc, .woff, .woff2).");
  // Checked along with the message, so a file that was reported as refused but still added would
  // fail the test.
  EXPECT_TRUE(sheet([](KitEditor& k) { return k.font_files().empty(); }));
}

TEST_F(KitSections, LogoRowsAndTheirProposal) {
  const fs::path main = png("mark.png");
  const fs::path second = png("wide.png");
  open_with_logos({main, second, svg("line.svg")});
  section(KitSection::logos);
  // The button that makes a logo the main one is offered for wide.png but not for mark.png, which
  // is the main logo already.
  EXPECT_TRUE(has_mark("kit-logo-main-wide.png"));
  EXPECT_FALSE(has_mark("kit-logo-main-mark.png"));

  click("kit-logo-pick-line.svg");
  EXPECT_FALSE(sheet([](KitEditor& k) { return k.proposal.has_value(); }));
  EXPECT_EQ(sheet([](KitEditor& k) { return k.error; }),
            "An SVG logo can't be read for colours yet: add a PNG or JPEG of it to pick from.");

  click("kit-logo-pick-mark.png");
  ASSERT_TRUE(sheet([](KitEditor& k) { return k.proposal.has_value(); }));
  // A second pick replaces the open proposal; the first needn't be dismissed.
  click("kit-logo-pick-wide.png");
  EXPECT_EQ(sheet([](KitEditor& k) { return k.proposal->logo; }), "wide.png");
  // Removing another logo keeps the proposal; "Not these" leaves the colours.
  click("kit-logo-remove-line.svg");
  // The accent is noted before the dismissal, so the comparison afterwards shows that it was left
  // alone.
  const std::string accent = token("brand.accent");
  click("kit-proposal-dismiss");
  EXPECT_FALSE(sheet([](KitEditor& k) { return k.proposal.has_value(); }));
  EXPECT_EQ(token("brand.accent"), accent);

  click("kit-logo-pick-mark.png");
  // A copy is taken because using the proposal also removes it, and the tokens are compared with
  // it afterwards.
  const kit_colours::LogoColours proposed = sheet([](KitEditor& k) { return k.proposal->colours; });
  click("kit-proposal-use");
  EXPECT_FALSE(sheet([](KitEditor& k) { return k.proposal.has_value(); }));
  EXPECT_EQ(token("brand.accent"), proposed.accent);
  EXPECT_EQ(token("brand.text"), proposed.text);

  click("kit-logo-main-wide.png");
  // Making a logo the main one also puts it first in logos().
  EXPECT_TRUE(sheet([](KitEditor& k) { return k.logos().front().name; }) == "wide.png");
}

class KitSectionsGolden : public KitSections {
 protected:
  void expect_goldens(const std::string& name) {
    // Only the sheet is compared, as for the sheet's own pictures.
    const float width = testing::kGoldenWindow.width, height = testing::kGoldenWindow.height;
    // The sheet's edges in the window, which leave an area of 1178 by 758 to compare. The four
    // rectangles below are given as x, y, width and height and cover the rest; they overlap at the
    // corners, which does no harm.
    const float left = 81, top = 51, right = 1259, bottom = 809;
    testing::expect_window_goldens(h(), (checkout::source() / "src/app/kit_editor_view/goldens").string(), name,
                                   {{0, 0, width, top},
                                    {0, bottom, width, height - bottom},
                                    {0, 0, left, height},
                                    {right, 0, width - right, height}});
  }
};

TEST_F(KitSectionsGolden, ColoursWithTheContrastLine) {
  // No section is chosen here, so the picture relies on a new sheet opening on colours.
  open_new();
  h().with([](Editor& e) {
    (void)e.kit_editor.brands.sheet->set_token("brand.accent", "#1E90FF");
    (void)e.kit_editor.brands.sheet->set_token("brand.text", "#6A6A6A");
    return 0;
  });
  // The tokens were set without a press, so the window has to be drawn before it is pictured.
  draw();
  expect_goldens("kit_colours");
}

TEST_F(KitSectionsGolden, BackdropGradients) {
  open_new();
  section(KitSection::backdrop);
  click("kit-backdrop-gradient");
  expect_goldens("kit_backdrop");
}

TEST_F(KitSectionsGolden, FramingOnATallFrame) {
  open_new();
  h().with([](Editor& e) {
    // The aspect, the corner and the captions are all set before one draw, so a single picture
    // shows the bubble and the caption line placed in a tall frame.
    kit_editor::KitEditor& k = *e.kit_editor.brands.sheet;
    k.section = KitSection::framing;
    kit_editor::press_aspect(k, CanvasAspect::ratio9x16);
    kit_editor::press_corner(k, "top-left");
    k.set_captions_on(true);
    return 0;
  });
  draw();
  expect_goldens("kit_framing");
}

TEST_F(KitSectionsGolden, FontsWithThePickerOpen) {
  open_new();
  h().with([](Editor& e) {
    e.kit_editor.brands.sheet->section = KitSection::fonts;
    // The family lists are fixed so that the picture doesn't change with the machine's fonts. The
    // picker is built by hand, so its search field needs its placeholder set here too.
    e.kit_editor.brands.font_pick =
        kit_editor::FontPick{"body",
                             std::make_shared<const text::FontFamilies>(text::FontFamilies::from(
                                 {"Sometype Mono"}, {"DejaVu Sans", "DejaVu Serif", "Noto Sans"})),
                             std::make_shared<ui::TextField>(false, "")};
    e.kit_editor.brands.font_pick->search->placeholder = "Search fonts";
    return 0;
  });
  draw();
  expect_goldens("kit_fonts");
}

TEST_F(KitSectionsGolden, LogosWithAProposal) {
  open_with_logos({png("mark.png"), svg("line.svg")});
  section(KitSection::logos);
  // The picture needs the PNG: a pick from the SVG gives an error instead of a proposal.
  click("kit-logo-pick-mark.png");
  expect_goldens("kit_logos");
}

TEST_F(KitSectionsGolden, ThePreviewAtTheEndOfItsAnimation) {
  open_new();
  section(KitSection::motion);
  click("kit-replay");
  // The click's own draw() has already used 400 ms, so after this step the next frame is drawn
  // 1400 ms after Replay and the last one at 1600 ms. The plate is then at rest and the picture
  // comes out the same each time.
  h().advance(std::chrono::milliseconds(1000));
  draw();
  expect_goldens("kit_motion");
}

}  // namespace
}  // namespace corvelin::app::editor
