// The kit sheet's Graphics, Direction, Sound and Voice sections over a kit with sounds in the scratch home's
// kit library: the sound preview run on the test clock (start, another sound, the same button, Remove,
// a sound without length, a late result, the end, closing), the posters' cache following the kit's look, the
// direction texts against the kit's, the voice switches, and each section pictured at scales 1 and 2.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "api/kits/kit_library.h"
#include "app/editor/editor.h"
#include "app/editor/library_host_of.h"
#include "app/editor/main_view/kit_editor_host.h"
#include "app/editor/testing/opened_editor.h"
#include "app/editor/testing/window_goldens.h"
#include "app/kit_editor/brands_actions.h"
#include "app/kit_editor/kit_section_reads.h"
#include "app/kit_editor/kit_sheet_rules.h"
#include "app/shell/fonts.h"
#include "app/shell/testing/qt_application.h"
#include "core/kit/graphics_tokens.h"
#include "core/testing/checkout.h"
#include "media/auphonic/wav/wav_writer.h"
#include "media/io/testing/still_test_support.h"
#include "ui/text/text_system.h"
#include "ui/text_input/text_field.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

namespace fs = std::filesystem;
using kit_editor::BrandsUi;
using kit_editor::KitSection;

// Each test gets its own editor, scratch home and window. The usual path is open_kit, then click
// on a named mark, then a look at the state through brands(), so the tests go through real pointer
// events wherever a control exists and reach into the sheet directly for the rest.
class KitMediaSections : public ::testing::Test {
 protected:
  void SetUp() override {
    // The Qt application has to exist before the fonts, the editor and the window are made, which
    // is why this comes first.
    corvelin::app::shell::testing::ensure_qt_application();
    // The app's own faces (the bars' mono value text among them), whichever tests ran before.
    fonts::register_files(ui::TextSystem::shared());
    opened.emplace();
    // open_kit writes its kit below this same assets folder, under "kits", so the editor and the
    // test work from one kit library inside the scratch home.
    h().home().set("SV_ENGINE_ASSETS_ROOT", (h().home().root() / "assets").string());
    // The first-run view is turned off and the Brands tab is chosen before the window exists, so
    // the first frame already has the state the tests start from.
    h().act([](Editor& e, ui::Context<Editor>& cx) {
      e.show_first_run = false;
      rail_click(e, library_tabs::Tab::Brands, cx);
    });
    ui::WindowOptions options;
    options.size = testing::kGoldenWindow;
    window = std::make_unique<ui::Window>(*h().test_app().app, options, *h().weak().upgrade());
  }

  testing::HeadlessEditor& h() { return opened->h(); }
  // The plain auto return type hands back a copy, so a result stays good after the editor has
  // moved on. The functions passed in should therefore return values, not pointers into the sheet.
  template <class F>
  auto brands(F f) {
    return h().with([&](Editor& e) { return f(e.kit_editor.brands); });
  }
  fs::path files() { return h().home().root() / "files"; }

  // Writes a mono file at 48000 frames a second, so 96000 frames last 2 s and 24000 last 0.5 s.
  // The checks are EXPECT and not ASSERT because ASSERT returns without a value, which a function
  // returning a path can't do.
  fs::path wav(const std::string& name, std::size_t frames) {
    const fs::path path = files() / name;
    auto writer = auphonic::WavWriter::create(path, 48000, 1);
    EXPECT_TRUE(writer);
    std::vector<float> samples(frames);
    // A quiet square wave: the sign flips every 50 frames, so one full wave is 100 frames, or 480
    // a second. With 0 frames the loop doesn't run and the file is finished without a sample,
    // which one test relies on.
    for (std::size_t i = 0; i < frames; ++i) samples[i] = (i / 50) % 2 ? 0.05f : -0.05f;
    EXPECT_TRUE(writer->write(samples));
    // finish takes the writer as an rvalue and ends its use; the path is returned after that, so
    // callers get a completed file.
    EXPECT_TRUE(std::move(*writer).finish());
    return path;
  }

  // "Harbor": a 2 s bed and a 0.5 s pop saved, opened in the sheet on the section.
  void open_kit(KitSection section) {
    KitDraft draft;
    draft.name = "Harbor";
    draft.tokens["brand.accent"] = ParamValue::string("#2255DD");
    // Each pair is the source file and its place inside the kit. The sound settings below name the
    // second path, so the two must agree.
    draft.files = {{wav("bed.wav", 96000), "sounds/bed.wav"}, {wav("pop.wav", 24000), "sounds/pop.wav"}};
    draft.settings.sounds =
        std::map<std::string, KitSound>{{"bed", {"sounds/bed.wav", -18}}, {"pop", {"sounds/pop.wav", 0}}};
    const KitLibrary library(h().home().root() / "assets" / "kits");
    auto written = library.write(draft, std::nullopt);
    ASSERT_TRUE(written) << written.error().message;
    ::testing::internal::CaptureStderr();
    h().act([&](Editor& e, ui::Context<Editor>&) {
      // The kit is opened by the id that the write gave back. The section is set in the same
      // update, before any frame is drawn, so the other sections don't leave marks behind first.
      kit_editor::edit_kit(e.kit_editor.brands, library, written->manifest.id, nullptr);
      e.kit_editor.brands.sheet->section = section;
    });
    (void)::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(brands([](BrandsUi& ui) { return ui.sheet.has_value(); }));
    draw();
  }

  void draw() {
    // One frame is not enough: the sheet is still rising when it is first drawn, and the marks
    // record where it is at that moment. The second frame comes after the clock has moved 100 ms.
    // The whole helper therefore costs 200 ms of test time, which counts against any sound that is
    // playing.
    for (int i = 0; i < 2; ++i) {
      (void)window->draw_now();
      h().act([](Editor&, ui::Context<Editor>&) {});
      // The sheet takes the pointer once it has risen into place.
      h().advance(std::chrono::milliseconds(100));
    }
  }
  // A mark stays after its control is gone, so a false answer means that the control has not been
  // drawn since the marks were last cleared. To show that something disappeared, clear the marks
  // and draw again first.
  bool has_mark(const std::string& name) {
    return h().with([&](Editor& e) { return e.marks->contains(name); });
  }
  void click(const std::string& name) {
    // Stops here with the name in the message when the control was never drawn, before its bounds
    // are asked for.
    ASSERT_TRUE(has_mark(name)) << name;
    // These are the bounds from the last frame that drew the control. After a change made straight
    // on the sheet, call draw() first, or the click may land where the control used to be.
    const ui::Bounds b = h().with([&](Editor& e) { return e.marks->at(name); });
    // The middle of the control: one that starts at 100 and is 40 wide is clicked at 120. The move
    // goes first so that the pointer is already over the control when the button goes down. The
    // clock is not advanced here, so clicks take no time from a playing sound.
    const ui::Point p{b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2};
    (void)window->dispatch(ui::MouseMoveEvent{p, std::nullopt, {}});
    (void)window->dispatch(ui::MouseDownEvent{p, ui::MouseButton::left, 1, {}});
    (void)window->dispatch(ui::MouseUpEvent{p, ui::MouseButton::left, 1, {}});
    (void)window->draw_now();
    h().act([](Editor&, ui::Context<Editor>&) {});
  }
  std::string preview() {
    return brands([](BrandsUi& ui) { return kit_editor::preview_state(ui.sound); });
  }
  // Gives "-" both when no sheet is open and when the sheet has no error.
  std::string error() {
    return brands([](BrandsUi& ui) { return ui.sheet && ui.sheet->error ? *ui.sheet->error : std::string("-"); });
  }

  // Held in an optional so that SetUp can build it after the Qt application. It is declared before
  // the window, and members are destroyed in reverse order, so the window goes before the editor
  // it shows.
  std::optional<testing::OpenedEditor> opened;
  std::unique_ptr<ui::Window> window;
};

TEST_F(KitMediaSections, TheSoundPreviewRunsOnTheClock) {
  open_kit(KitSection::sound);
  // The bed has a file, so it gets the play, file and remove buttons and a bar. The intro has none
  // and shows its file button alone, which the next loop checks from the other side.
  for (const char* mark : {"kit-sound-play-bed", "kit-sound-file-bed", "kit-sound-remove-bed", "kit-bar-sound-bed",
                           "kit-sound-file-intro", "kit-sound-add-own"})
    EXPECT_TRUE(has_mark(mark)) << mark;
  for (const char* mark : {"kit-sound-play-intro", "kit-sound-remove-intro", "kit-bar-sound-intro"})
    EXPECT_FALSE(has_mark(mark)) << mark;

  // Made ready and played at once, then dropped 0.25 s after its end.
  ::testing::internal::CaptureStderr();
  click("kit-sound-play-bed");
  EXPECT_EQ(preview(), "bed playing");
  // The bed lasts 2 s and is dropped 0.25 s later, at 2.25 s. At 2200 ms it must still be there,
  // and the 100 ms that follow bring the clock to 2300 ms, past that point.
  h().advance(std::chrono::milliseconds(2200));
  EXPECT_EQ(preview(), "bed playing");
  h().advance(std::chrono::milliseconds(100));
  EXPECT_EQ(preview(), "none");
  std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("corvelin-app: kit sound: making bed ready ("), std::string::npos) << log;
  EXPECT_NE(log.find("corvelin-app: kit sound: playing bed (2.00 s)\n"), std::string::npos) << log;
  EXPECT_NE(log.find("corvelin-app: kit sound: bed played to its end\n"), std::string::npos) << log;

  // Another sound replaces the first; the first one's end timer then finds another preview.
  click("kit-sound-play-pop");
  // The pop's timer is due 0.5 + 0.25 = 0.75 s after its click, and the bed's own after 2.25 s.
  // The 1000 ms below lie between the two, so the first timer fires while the bed is the current
  // preview and has to leave it alone.
  click("kit-sound-play-bed");
  EXPECT_EQ(preview(), "bed playing");
  h().advance(std::chrono::milliseconds(1000));
  EXPECT_EQ(preview(), "bed playing") << "the pop's timer left the bed playing";
  // The same button stops it.
  click("kit-sound-play-bed");
  EXPECT_EQ(preview(), "none");

  // Remove while playing: the sound stops, then the kit loses it.
  click("kit-sound-play-pop");
  EXPECT_EQ(preview(), "pop playing");
  click("kit-sound-remove-pop");
  EXPECT_EQ(preview(), "none");
  // Removing the sound empties its row but does not take the row away: the search has to find
  // "pop" without a file, and a missing row would return false and fail the test.
  EXPECT_TRUE(brands([](BrandsUi& ui) {
    for (const kit_editor::SoundRow& row : ui.sheet->sounds())
      if (row.role == "pop") return !row.file.has_value();
    return false;
  }));

  // A result that comes after the preview moved on is dropped without a word.
  ::testing::internal::CaptureStderr();
  h().act([&](Editor& e, ui::Context<Editor>& cx) {
    KitEditorHostOf host(e, cx);
    // The preview is set by hand to the bed, generation 7, with nothing ready yet, which reads as
    // "bed making". The first result below has the right role but generation 6, and the second has
    // generation 7 but the wrong role. Both are dropped, so a result counts when role and
    // generation match together.
    e.kit_editor.brands.sound = kit_editor::SoundPreview{"bed", 7, nullptr};
    e.kit_editor.kit_sound_play(files() / "bed.wav", "bed", 6, host);
    e.kit_editor.kit_sound_play(files() / "bed.wav", "pop", 7, host);
  });
  EXPECT_EQ(preview(), "bed making");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

  // Closing the sheet stops the sound.
  h().with([](Editor& e) {
    // Drops the preview planted above. With it still in place, a click on the bed's button would
    // meet an existing bed preview instead of starting a new one.
    e.kit_editor.brands.sound.reset();
    return 0;
  });
  click("kit-sound-play-bed");
  EXPECT_EQ(preview(), "bed playing");
  ::testing::internal::CaptureStderr();
  // The bed is still within its 2.25 s here, since no time has passed since the click, so "none"
  // below comes from the closing and not from the end timer.
  h().act([](Editor& e, ui::Context<Editor>& cx) {
    KitEditorHostOf host(e, cx);
    (void)e.kit_editor.kit_close(host);
  });
  (void)::testing::internal::GetCapturedStderr();
  EXPECT_EQ(preview(), "none");
}

TEST_F(KitMediaSections, ASoundThatCantPlaySaysWhy) {
  open_kit(KitSection::sound);
  // The three cases fail at different points: a proper sound file without samples, a file that is
  // no sound at all, and a path where no file exists.
  const fs::path silent = wav("silent.wav", 0);
  const fs::path words = files() / "words.wav";
  std::ofstream(words) << "not a sound";
  struct Case {
    fs::path file;
    std::string starts;
  };
  for (const Case& c : std::vector<Case>{{silent, "That sound can't play: "},
                                         {words, "That sound can't play: "},
                                         {files() / "gone.wav", "That sound can't play: "}}) {
    ::testing::internal::CaptureStderr();
    h().act([&](Editor& e, ui::Context<Editor>& cx) {
      KitEditorHostOf host(e, cx);
      // play_click opens the preview and gives it a generation. The next line passes that same
      // generation on, because a result with any other would be dropped silently and no error
      // would show.
      ASSERT_TRUE(kit_editor::play_click(e.kit_editor.brands, "tick", c.file));
      e.kit_editor.kit_sound_play(c.file, "tick", e.kit_editor.brands.sound->generation, host);
    });
    const std::string log = ::testing::internal::GetCapturedStderr();
    // A failure has three effects, all checked here: the preview is gone, the sheet carries the
    // message for the person, and the log has a line naming the sound.
    EXPECT_EQ(preview(), "none") << c.file;
    EXPECT_TRUE(error().starts_with(c.starts)) << error();
    EXPECT_NE(log.find("corvelin-app: kit sound: tick can't play: "), std::string::npos) << log;
  }
}

TEST_F(KitMediaSections, PostersFollowTheKitsLookOnly) {
  open_kit(KitSection::graphics);
  // Counts the log line that kit_graphics_previews writes when it switches the cache to another
  // style. The search resumes one character after the last hit, so no hit is counted twice and the
  // loop ends at npos.
  const auto lines_in = [](const std::string& log) {
    std::size_t n = 0;
    for (std::size_t at = 0; (at = log.find("graphics preview in kit", at)) != std::string::npos; ++at) ++n;
    return n;
  };
  ::testing::internal::CaptureStderr();
  draw();
  // open_kit has already drawn the section and taken the kit's style, and its line came before
  // this capture began.
  EXPECT_EQ(lines_in(::testing::internal::GetCapturedStderr()), 0u) << "the first frame already took the kit";
  EXPECT_TRUE(has_mark("kit-graphics-preview-lower-third"));
  EXPECT_TRUE(has_mark("kit-graphics-preview-stat"));
  const std::string first = brands([](BrandsUi& ui) { return ui.posters_key.value_or("-"); });
  EXPECT_NE(first, "-");

  // Away and back with nothing changed: no new line.
  ::testing::internal::CaptureStderr();
  // While Voice is shown the cache and its key stay in place, so on the way back the key still
  // matches and the style is not set again.
  click("kit-section-Voice");
  click("kit-section-Graphics");
  draw();
  EXPECT_EQ(lines_in(::testing::internal::GetCapturedStderr()), 0u);

  // A new look switches the cache once.
  ::testing::internal::CaptureStderr();
  // The click draws one frame and draw() two more. Three frames but one line: the key differs on
  // the first of them and is stored at once, so the other two find it equal.
  click("kit-graphics-surface-glass");
  draw();
  EXPECT_EQ(lines_in(::testing::internal::GetCapturedStderr()), 1u);
  EXPECT_NE(brands([](BrandsUi& ui) { return ui.posters_key.value_or("-"); }), first);
  const auto shown = [&](const char* token) {
    return brands([&](BrandsUi& ui) { return graphics_shown(Tokens{ui.sheet->current().tokens}, token); });
  };
  EXPECT_EQ(shown("graphics.surface"), "glass");

  // A corner value, then the chip that leaves the corners to each template again.
  h().with([](Editor& e) {
    // Set straight on the sheet, without the slider, so that the chip clicked next has a value to
    // clear. The draw() in between refreshes the marks for that click.
    e.kit_editor.brands.sheet->set_graphics("graphics.radius", ParamValue::number(12));
    return 0;
  });
  draw();
  click("kit-graphics-radius-designed");
  EXPECT_EQ(shown("graphics.radius"), "as designed");
  ::testing::internal::CaptureStderr();
  h().act([](Editor& e, ui::Context<Editor>& cx) {
    KitEditorHostOf host(e, cx);
    (void)e.kit_editor.kit_close(host);
  });
  (void)::testing::internal::GetCapturedStderr();
  // The key and the cache have to go together. A key that outlived its cache would make the next
  // opening of the same kit skip setting the style.
  EXPECT_FALSE(brands([](BrandsUi& ui) { return ui.posters_key.has_value(); }));
  EXPECT_FALSE(h().with([](Editor& e) { return e.library_view.library.posters.has_value(); }));
}

TEST_F(KitMediaSections, DirectionTextsAndReferenceFrames) {
  open_kit(KitSection::direction);
  // The part after "direction:" is the heading itself, and the same text is the key into the areas
  // further down, so the spelling has to match in both, the apostrophe in "Don't" included.
  for (const char* heading : {"Pace", "Cuts", "Fillers", "Graphics", "B-roll", "Music", "Do", "Don't"})
    EXPECT_TRUE(has_mark(std::string("kit-field-direction:") + heading)) << heading;
  EXPECT_TRUE(has_mark("kit-reference-add"));

  // An idle area with only blanks around the kit's text keeps them; one that differs takes the kit's.
  const auto area = [&](const char* heading) {
    // Reads what the text area holds, not what the kit holds; the steps below play the two against
    // each other. The areas exist because open_kit has drawn this section.
    return brands([&](BrandsUi& ui) { return ui.areas.at(heading)->buffer.text(); });
  };
  h().act([](Editor& e, ui::Context<Editor>& cx) {
    KitEditorHostOf host(e, cx);
    e.kit_editor.kit_direction_text("Pace", "Brisk.", host);
  });
  draw();
  EXPECT_EQ(area("Pace"), "Brisk.");
  h().with([](Editor& e) {
    // The area now holds the kit's "Brisk." with a line break and blanks around it. Were the two
    // compared exactly, the draw would overwrite the area and blanks would vanish while someone is
    // writing.
    e.kit_editor.brands.areas.at("Pace")->buffer.set_text("\n Brisk. \n");
    return 0;
  });
  draw();
  EXPECT_EQ(area("Pace"), "\n Brisk. \n");
  h().with([](Editor& e) {
    // Changes the kit without touching the area, so the next draw finds a real difference and
    // fills the area with "Slow.".
    e.kit_editor.brands.sheet->set_direction("Pace", "Slow.");
    return 0;
  });
  draw();
  EXPECT_EQ(area("Pace"), "Slow.");
  // A focused area keeps what is typed.
  h().with([](Editor& e) {
    // The flag is set by hand in place of a click into the field. The kit's text is made to differ
    // as well, so it is the focus alone that protects "Tight" from being replaced by "Loose.".
    e.kit_editor.brands.areas.at("Cuts")->focused = true;
    e.kit_editor.brands.areas.at("Cuts")->buffer.set_text("Tight");
    e.kit_editor.brands.sheet->set_direction("Cuts", "Loose.");
    return 0;
  });
  draw();
  EXPECT_EQ(area("Cuts"), "Tight");

  // Three stills hide the button; removing one brings it back, the note only once none is left.
  std::vector<fs::path> stills;
  for (const char* name : {"a.png", "b.png", "c.png"}) {
    av::platform::testing::PngSpec spec;
    spec.width = 4;
    spec.height = 4;
    // A row list of 4 x 4 = 16 pixels at four bytes each, 64 bytes in all, in one opaque colour.
    // What the picture shows doesn't matter here, just that it is a real PNG.
    for (int i = 0; i < 16; ++i) spec.rows.insert(spec.rows.end(), {40, 90, 200, 255});
    const auto bytes = av::platform::testing::png_bytes(spec);
    stills.push_back(files() / name);
    std::ofstream(stills.back(), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  h().with([&](Editor& e) {
    // The stills go in through the sheet because the button would ask for a path first. The marks
    // are cleared in the same step: "kit-reference-add" was recorded by earlier frames and would
    // otherwise still be found below.
    for (const fs::path& still : stills) e.kit_editor.brands.sheet->add_reference(still);
    e.marks->clear();  // marks outlive the frame that drew them
    return 0;
  });
  draw();
  EXPECT_EQ(brands([](BrandsUi& ui) { return ui.sheet->references().size(); }), 3u);
  EXPECT_FALSE(has_mark("kit-reference-add"));
  // The remove button is named after the still's file name, so the three files need different
  // names to be told apart.
  EXPECT_TRUE(has_mark("kit-reference-remove-b.png"));
  click("kit-reference-remove-b.png");
  draw();
  // Two of three are left, which is below the number that hides the button. The mark proves a new
  // drawing, since it was cleared and then absent a moment ago.
  EXPECT_TRUE(has_mark("kit-reference-add"));
  EXPECT_EQ(brands([](BrandsUi& ui) { return ui.sheet->references().size(); }), 2u);
}

TEST_F(KitMediaSections, TheVoiceSwitchesSetTheChain) {
  open_kit(KitSection::voice);
  EXPECT_TRUE(has_mark("kit-voice-on"));
  // With the voice switched off the steps are not drawn at all, which is why their marks appear
  // after the click and a new draw.
  EXPECT_FALSE(has_mark("kit-voice-auphonic-off"));
  click("kit-voice-on");
  draw();
  for (const char* mark :
       {"kit-voice-auphonic-studioVoice", "kit-voice-dereverb-gentle", "kit-voice-denoise-auto", "kit-voice-deEss",
        "kit-voice-leveler", "kit-voice-eq-off", "kit-voice-eq-thinMicFix", "kit-voice-loudness"})
    EXPECT_TRUE(has_mark(mark)) << mark;
  // The leveler's own switch is there but its bars are not, as the step is still off. The click
  // below turns it on, and the amount and target bars follow.
  EXPECT_FALSE(has_mark("kit-bar-voice-leveler-amount"));
  click("kit-voice-leveler");
  // No draw() is needed between these clicks, because click() draws a frame itself before it
  // returns.
  click("kit-voice-dereverb-full");
  click("kit-voice-eq-warm");
  draw();
  EXPECT_TRUE(has_mark("kit-bar-voice-leveler-amount"));
  EXPECT_TRUE(has_mark("kit-bar-voice-leveler-target"));
  EXPECT_TRUE(has_mark("kit-bar-voice-eq-amount"));
  // Kept as a local copy because voice_step returns a pointer, which must not outlive the setting
  // it was asked about.
  const kit_editor::VoiceSetting setting = brands([](BrandsUi& ui) { return ui.sheet->voice(); });
  EXPECT_NE(kit_editor::voice_step(setting, VoiceStepKind::leveler), nullptr);
  EXPECT_EQ(kit_editor::amount_choice(setting, VoiceStepKind::deReverb), "full");
  EXPECT_EQ(kit_editor::eq_choice(setting), "warm");
  // Off again: the kit leaves chains alone.
  click("kit-voice-on");
  // Switching off leaves the kit without any voice setting, not with a chain whose steps are
  // disabled, even though three steps were changed before.
  EXPECT_FALSE(brands([](BrandsUi& ui) { return ui.sheet->voice().has_value(); }));
}

// Adds the picture comparison to the same fixture, so the sheet is opened and driven just as in
// the tests above.
class KitMediaSectionsGolden : public KitMediaSections {
 protected:
  void expect_goldens(const std::string& name) {
    const float width = testing::kGoldenWindow.width, height = testing::kGoldenWindow.height;
    // The edges of a rectangle 1178 wide (1259 - 81) and 758 high (809 - 51). The four regions
    // passed below are the strips above, below, left and right of it, overlapping at the corners.
    // If the golden window changes size, the strips follow it but these four numbers don't.
    const float left = 81, top = 51, right = 1259, bottom = 809;
    testing::expect_window_goldens(h(), (checkout::source() / "src/app/kit_editor_view/goldens").string(), name,
                                   {{0, 0, width, top},
                                    {0, bottom, width, height - bottom},
                                    {0, 0, left, height},
                                    {right, 0, width - right, height}});
  }
};

// One kit and one sheet serve all four pictures, and each step changes what the step before left
// behind. Reordering the steps or adding a change in the middle can therefore alter the pictures
// that come later.
TEST_F(KitMediaSectionsGolden, Sections) {
  open_kit(KitSection::sound);
  click("kit-sound-play-bed");
  expect_goldens("kit_sound_playing");

  h().with([](Editor& e) {
    // Stops the bed before the other sections are pictured, so no running preview or end timer
    // carries over into them.
    e.kit_editor.brands.sound.reset();
    kit_editor::KitEditor& kit = *e.kit_editor.brands.sheet;
    kit.section = KitSection::voice;
    // Comes before the setters below: a kit whose voice is off has no setting, as the voice test
    // shows, and so no steps to change.
    kit.set_voice_on(true);
    kit.set_auphonic("aligned");
    kit.set_auto_step(1, "0.5");
    kit.set_auto_step(2, "auto");
    // These steps are addressed by position in the chain, so a change in the chain's order changes
    // what this picture shows. The patch fills in `enabled` and nothing else.
    for (const std::size_t step : {3u, 4u, 6u}) {
      voice_chain::StepPatch on;
      on.enabled = true;
      kit.patch_voice(step, on);
    }
    kit.set_eq("broadcast");
    return 0;
  });
  expect_goldens("kit_voice_chain");

  h().with([](Editor& e) {
    kit_editor::KitEditor& kit = *e.kit_editor.brands.sheet;
    kit.section = KitSection::graphics;
    // The look is changed through the sheet and not by clicks, so the section appears for the
    // first time with glass already chosen and the previews are asked for in that style.
    kit.set_graphics("graphics.surface", ParamValue::string("glass"));
    kit.set_graphics("graphics.strokeWidth", ParamValue::number(3));
    return 0;
  });
  expect_goldens("kit_graphics");

  std::vector<fs::path> stills;
  // Two colours tell the stills apart in the picture. The tuple holds plain ints, and the casts
  // below are needed because a braced list of bytes doesn't accept an int variable without one.
  for (const auto& [name, r, g, b] : {std::tuple{"wide.png", 200, 120, 40}, std::tuple{"close.png", 40, 120, 200}}) {
    av::platform::testing::PngSpec spec;
    spec.width = 16;
    spec.height = 9;
    // 16 x 9 = 144 pixels of four bytes, 576 bytes in all; the loop count has to match the width
    // and height given above.
    for (int i = 0; i < 16 * 9; ++i)
      spec.rows.insert(spec.rows.end(),
                       {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b), 255});
    const auto bytes = av::platform::testing::png_bytes(spec);
    stills.push_back(files() / name);
    std::ofstream(stills.back(), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  h().with([&](Editor& e) {
    kit_editor::KitEditor& kit = *e.kit_editor.brands.sheet;
    kit.section = KitSection::direction;
    // Two stills, one fewer than the number that hides the add button, so the picture has the
    // frames and the button together.
    for (const fs::path& still : stills) kit.add_reference(still);
    kit.set_direction("Pace", "Brisk: about 170 words a minute.");
    kit.set_direction("Don't", "No stock footage of handshakes.");
    return 0;
  });
  expect_goldens("kit_direction");
}

}  // namespace
}  // namespace corvelin::app::editor
