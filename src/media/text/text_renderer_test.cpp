/*
 * Exercises face selection, measuring, drawing and caching with real DejaVu fonts. Sizes are
 * compared with the layout arithmetic done by hand, and drawings are judged by where pixels of a
 * given colour lie, not by stored pictures. The cache tests tell a reused picture from a redrawn
 * one by comparing image nodes. The last test starts this same program again in an environment
 * without fonts. Tests that need faces set up the test font configuration first, since the
 * expected names and widths depend on it.
 */
#include "media/text/text_renderer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "media/text/fonts/font_lookup.h"
#include "media/text/testing/test_font_config.h"

// POSIX leaves it to the program to declare this. The last test reads it to choose what its child
// process inherits.
extern char** environ;

namespace corvelin::text {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(MakeFont, FallBackChain) {
  test_fonts::use_test_font_config();
  struct Case {
    const char* name;
    double weight;
    const char* postscript_name;
  };
  const Case cases[] = {
      {"SF Mono", 400, "DejaVuSansMono"},       // the system's monospaced face
      {"DejaVu Sans", 700, "DejaVuSans-Bold"},  // installed
      {"System", 400, "DejaVuSans"},            // a system name goes straight to the system face
      {"No Such Family", 700, "DejaVuSans-Bold"},
  };
  for (const auto& c : cases) {
    const auto font = make_font(c.name, 18, c.weight);
    ASSERT_TRUE(font) << c.name;
    EXPECT_EQ(font->postscript_name, c.postscript_name) << c.name;
    EXPECT_EQ(font->size, 18);
  }
}

TEST(MakeFont, SystemNames) {
  for (const char* name :
       {"", "system", "SYSTEM-UI", "-apple-system", "SF Pro", "sf pro text", "SF Pro Display", "San Francisco"})
    EXPECT_TRUE(is_system_name(name)) << name;
  // Names are matched whole, so a leading space is enough to make one an ordinary family name. The
  // monospaced names are handled apart from these.
  for (const char* name : {"sf mono", "Helvetica", " system"}) EXPECT_FALSE(is_system_name(name)) << name;
}

const std::vector<double> kWhite{1, 1, 1, 1}, kRed{1, 0, 0, 1}, kBlue{0, 0, 1, 1};

TextRendererRequest request(std::string text, double size = 40) {
  TextRendererRequest r;
  r.text = std::move(text);
  r.font = "DejaVu Sans";
  r.size = size;
  r.color = kWhite;
  // Wide enough that nothing wraps unless a test narrows it.
  r.max_width = 100000;
  return r;
}

// DejaVu Sans's ascent plus descent at a size, as every line without `line_height` is high.
double line_of(double size) {
  const auto m = make_font("DejaVu Sans", size, 400)->metrics();
  return double(m.ascent) + double(m.descent);
}

class TextLayoutTest : public testing::Test {
 protected:
  void SetUp() override { test_fonts::use_test_font_config(); }

  static TextLayout measure(const TextRendererRequest& r) {
    const auto layout = TextRenderer::lay_out(r, false);
    // A helper that returns a value cannot use the ASSERT macros, so a failure is recorded and an
    // empty layout is returned for the test to go on with.
    EXPECT_TRUE(layout) << r.text;
    return layout.value_or(TextLayout{});
  }
};

TEST_F(TextLayoutTest, Measures) {
  const double s = 40, line = line_of(s);
  const auto plain = measure(request("Narrated"));
  EXPECT_DOUBLE_EQ(plain.text_height, line);
  // Without stroke, shadow or fixed height the margin is ceil(0 + 2) = 2 on each side, 4 in all.
  EXPECT_EQ(plain.height, std::ceil(line + 4)) << "a margin of 2 pixels";

  auto boxed = request("Narrated");
  boxed.background_color = kBlue;
  const auto box = measure(boxed);
  // The default vertical padding is 0.18 of the size above and below: 2 * 0.18 * 40 = 14.4.
  EXPECT_EQ(box.height, std::ceil(line + 0.36 * s + 4)) << "default padding";
  // Both widths are rounded up separately, so their difference may be off by up to a pixel.
  EXPECT_NEAR(double(box.width) - plain.width, 0.7 * s, 1);
  boxed.box_padding = std::vector<double>{};
  EXPECT_EQ(measure(boxed).height, box.height) << "an empty padding list is the default";
  // Three values show that the middle one is ignored: 0.5 * 40 = 20 on the left and right, 0.25 *
  // 40 = 10 above and below.
  boxed.box_padding = std::vector<double>{0.5, 9, 0.25};
  EXPECT_EQ(measure(boxed).height, std::ceil(line + 0.5 * s + 4)) << "the last value is vertical";
  EXPECT_NEAR(double(measure(boxed).width) - plain.width, 1.0 * s, 1) << "the first value is horizontal";

  auto outlined = request("Narrated");
  outlined.stroke_width = 3;
  outlined.shadow = true;
  // The margin is 3 + 12 + 2 = 17 a side.
  EXPECT_EQ(measure(outlined).height, std::ceil(line + 2 * std::ceil(3 + 0.3 * s + 2)));
  outlined.line_height = 1;
  // The fixed height adds 0.15 * 40 = 6 to the margin, making 23 a side and 40 + 46 = 86 in all.
  EXPECT_EQ(measure(outlined).height, std::ceil(s + 2 * std::ceil(3 + 0.3 * s + 0.15 * s + 2)));

  auto fixed = request("one\ntwo\nthree", 50);
  fixed.line_height = 1.2;
  // 3 lines * 50 * 1.2, with no part played by the font's own metrics.
  EXPECT_DOUBLE_EQ(measure(fixed).text_height, 180);

  auto spaced = request("one\ntwo");
  spaced.line_spacing = 0.5;
  EXPECT_DOUBLE_EQ(measure(spaced).text_height, 2 * line + 0.5 * s);
  EXPECT_DOUBLE_EQ(measure(request("one\n")).text_height, 2 * line) << "an empty last line of font 0";
  // Each line feed ends an empty line, and the text's closing one opens a third.
  EXPECT_DOUBLE_EQ(measure(request("\n\n")).text_height, 3 * line);
}

TEST_F(TextLayoutTest, FirstLineScaleNeedsALineFeed) {
  const double line = line_of(40);
  auto two = request("Title\nSubtitle");
  const auto plain = measure(two);
  two.first_line_scale = 0.55;
  const auto scaled = measure(two);
  // The line feed that ends the first line is drawn in font 0, so that line keeps the main font's metrics.
  EXPECT_DOUBLE_EQ(scaled.text_height, 2 * line);
  EXPECT_EQ(scaled.width, plain.width) << "the wider second line sets the width";
  // Now the wider line comes first, so its smaller scale shows in the total width.
  two.text = "Subtitle\nTitle";
  EXPECT_LT(measure(two).width, plain.width) << "the first line is drawn smaller";

  // The same words without a line feed: the second line comes from wrapping, so the scale must
  // change nothing.
  auto wrapped = request("Title Subtitle");
  wrapped.max_width = 200;
  const auto unscaled = measure(wrapped);
  wrapped.first_line_scale = 0.55;
  const auto ignored = measure(wrapped);
  EXPECT_DOUBLE_EQ(ignored.text_height, 2 * line) << "wrapping makes two lines";
  EXPECT_EQ(ignored.width, unscaled.width);
  EXPECT_EQ(ignored.height, unscaled.height);
}

TEST_F(TextLayoutTest, WrapsNeverNarrowerThanTheSize) {
  const double line = line_of(40);
  auto r = request("a b c d");
  r.max_width = 40;
  const auto at_size = measure(r);
  EXPECT_GT(at_size.text_height, 3 * line) << "a word to a line";
  // Each of these is raised to the size, 40, and so must wrap exactly like the request above.
  for (const double narrow : {0.0, -5.0, 1.0, kNaN}) {
    r.max_width = narrow;
    const auto m = measure(r);
    EXPECT_EQ(m.width, at_size.width) << narrow;
    EXPECT_DOUBLE_EQ(m.text_height, at_size.text_height) << narrow;
  }
}

TEST_F(TextLayoutTest, RequestsThatGiveNothing) {
  // Each copy is spoiled in one field only, so a refusal can come from that field alone. Both
  // modes are tried because measuring must refuse whatever drawing refuses.
  std::vector<TextRendererRequest> cases(11, request("Narrated"));
  cases[0].text.clear();
  cases[1].size = 0;
  cases[2].size = -3;
  cases[3].size = kNaN;
  cases[4].size = kInf;
  cases[5].first_line_scale = kNaN;
  cases[6].stroke_width = kInf;
  cases[7].line_spacing = kNaN;
  cases[8].line_height = kNaN;
  cases[9].box_padding = std::vector<double>{0.2, kInf};
  cases[10].size = 20000;  // taller than 16,383 pixels
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_FALSE(TextRenderer::lay_out(cases[i], false)) << i;
    EXPECT_FALSE(TextRenderer::lay_out(cases[i], true)) << i;
  }

  std::string words;
  for (int i = 0; i < 1000; ++i) words += "word ";
  auto wide = request(words, 20);
  EXPECT_FALSE(TextRenderer::lay_out(wide, false)) << "wider than 16,383 pixels";
  // Lines of at most 16000 plus a margin of 2 on each side stay within the limit.
  wide.max_width = 16000;
  const auto wrapped = TextRenderer::lay_out(wide, false);
  ASSERT_TRUE(wrapped);
  EXPECT_LE(wrapped->width, 16383u);
}

// Where pixels of one kind lie in a drawing: columns and rows, from the top.
struct Ink {
  // The bounds start inside out, so the first pixel found sets all four. With no pixel they stay
  // that way, so `count` has to be checked before they are relied on.
  long left = LONG_MAX, right = -1, top = LONG_MAX, bottom = -1, count = 0;
};

template <typename Kind>
Ink ink(const Bitmap& b, Kind kind, long from_row = 0, long to_row = LONG_MAX) {
  Ink found;
  for (long y = from_row; y < std::min<long>(to_row, b.height); ++y) {
    for (long x = 0; x < long(b.width); ++x) {
      // Four bytes per pixel, row after row from the top.
      const std::uint8_t* p = &b.data[(std::size_t(y) * b.width + std::size_t(x)) * 4];
      if (!kind(p)) continue;
      found.left = std::min(found.left, x);
      found.right = std::max(found.right, x);
      found.top = std::min(found.top, y);
      found.bottom = std::max(found.bottom, y);
      ++found.count;
    }
  }
  return found;
}

const auto any_ink = [](const std::uint8_t* p) { return p[3] > 0; };
// The alpha limit leaves out the faint pixels at smoothed edges, which `any_ink` does count.
const auto reddish = [](const std::uint8_t* p) { return p[3] > 128 && p[0] > 200 && p[1] < 60; };
// Testing green is enough to tell white from the red and blue used here, as both have none.
const auto whitish = [](const std::uint8_t* p) { return p[3] > 128 && p[1] > 200; };
const auto bluish = [](const std::uint8_t* p) { return p[3] > 128 && p[2] > 200 && p[0] < 60; };

Bitmap drawn(const TextRendererRequest& r) {
  const auto layout = TextRenderer::lay_out(r, true);
  EXPECT_TRUE(layout && layout->bitmap) << r.text;
  // The expectation above does not stop the helper, so it must return before reading an absent
  // bitmap.
  if (!layout || !layout->bitmap) return {};
  EXPECT_EQ(layout->bitmap->width, layout->width);
  EXPECT_EQ(layout->bitmap->height, layout->height);
  return *layout->bitmap;
}

TEST_F(TextLayoutTest, HighlightColoursItsUnitsOnly) {
  auto r = request("abcdefghijk");  // eleven units
  r.highlight_color = kRed;
  r.highlight = Utf16Range{2, 3};
  const auto b = drawn(r);
  const auto red = ink(b, reddish), white = ink(b, whitish);
  ASSERT_GT(red.count, 0);
  EXPECT_GT(red.left, white.left) << "a and b stay white";
  EXPECT_LT(red.right, white.right) << "f to k stay white";

  // With eleven units, the first range runs one unit past the end, the second is empty and the
  // third starts beyond the text. None of them may colour anything.
  for (const Utf16Range ignored : {Utf16Range{9, 3}, Utf16Range{4, 0}, Utf16Range{12, 1}}) {
    r.highlight = ignored;
    EXPECT_EQ(ink(drawn(r), reddish).count, 0) << ignored.start << "+" << ignored.length;
  }
}

TEST_F(TextLayoutTest, RevealAndOutline) {
  auto r = request("abcdefghijk");
  const auto full = drawn(r);
  r.visible_length = 0;
  const auto hidden = drawn(r);
  // Hidden text is still laid out, so the picture keeps its size while a title is being typed.
  EXPECT_EQ(hidden.width, full.width);
  EXPECT_EQ(hidden.height, full.height);
  EXPECT_EQ(ink(hidden, any_ink).count, 0);
  r.visible_length = 3;
  // Three of eleven letters are shown, so the ink must end well short of the full text's right
  // edge.
  EXPECT_LT(ink(drawn(r), any_ink).right, ink(full, any_ink).right - 100);

  auto outlined = request("H");
  outlined.stroke_width = 3;
  EXPECT_EQ(ink(drawn(outlined), reddish).count, 0) << "no outline without a stroke colour";
  outlined.stroke_color = kRed;
  const auto b = drawn(outlined);
  const auto red = ink(b, reddish), white = ink(b, whitish);
  ASSERT_GT(red.count, 0);
  // The stroke is drawn 6 wide and centred on the edge. The white fill hides the inner 3, leaving
  // 3 of red outside.
  EXPECT_NEAR(double(white.left - red.left), 3, 1) << "the outline shows the stroke width outside the glyph";
  EXPECT_NEAR(double(red.right - white.right), 3, 1);
}

TEST_F(TextLayoutTest, AlignmentWords) {
  struct Case {
    const char* word;
    int side;  // -1 left, 0 centre, 1 right
  };
  for (const Case c : {Case{"left", -1}, Case{"LEADING", -1}, Case{"Trailing", 1}, Case{"right", 1}, Case{"center", 0},
                       Case{"justified", 0}, Case{"", 0}}) {
    // The wide first line sets the width of the block, so only the short second line can move with
    // the alignment.
    auto r = request("WWWWWW\nii");
    r.alignment = c.word;
    const auto b = drawn(r);
    // Both lines are equally high, so the middle row separates them.
    const long middle = long(b.height) / 2;
    const auto wide = ink(b, any_ink, 0, middle), narrow = ink(b, any_ink, middle);
    const double wide_centre = (wide.left + wide.right) / 2.0, narrow_centre = (narrow.left + narrow.right) / 2.0;
    if (c.side < 0) {
      // The tolerance allows for the different blank space that W and i have beside their ink.
      EXPECT_NEAR(double(narrow.left), double(wide.left), 6) << c.word;
    } else if (c.side > 0) {
      EXPECT_NEAR(double(narrow.right), double(wide.right), 6) << c.word;
    } else {
      EXPECT_NEAR(narrow_centre, wide_centre, 3) << c.word;
    }
  }
}

TEST_F(TextLayoutTest, NarrowBoxIsCentredAndKeepsTheLines) {
  auto r = request("Narrated video");
  r.background_color = kBlue;
  const auto wide = drawn(r);
  r.max_box_width = 60;
  const auto narrow = drawn(r);
  EXPECT_EQ(narrow.width, wide.width);
  EXPECT_EQ(narrow.height, wide.height);
  const auto box = ink(narrow, bluish);
  EXPECT_NEAR(double(box.right - box.left + 1), 60, 2);
  // The 1 is added because `right` is the last pixel inside the box, while the centre is measured
  // between edges.
  EXPECT_NEAR((box.left + box.right + 1) / 2.0, narrow.width / 2.0, 1);
  EXPECT_EQ(ink(narrow, whitish).right, ink(wide, whitish).right) << "the text is not rewrapped";
}

TEST_F(TextLayoutTest, ShadowFallsBelowTheText) {
  auto r = request("H");
  // Red text can be told from the black shadow, so the glyph and everything drawn can be measured
  // separately.
  r.color = kRed;
  const auto plain = ink(drawn(r), reddish);
  r.shadow = true;
  const auto b = drawn(r);
  const auto text = ink(b, reddish), all = ink(b, any_ink);
  EXPECT_GT(all.bottom, text.bottom + 2) << "the shadow reaches below the glyph";
  EXPECT_NEAR(double(text.bottom - text.top), double(plain.bottom - plain.top), 1);
}

// Each number gives a different text and so a different key. The small size keeps a hundred
// drawings quick.
TextRendererRequest numbered(int i) { return request("caption " + std::to_string(i), 12); }

bool is_placeholder(const TextImage& image) {
  const auto* source = image.image.as<image::Node::Source>();
  return source && std::holds_alternative<image::SourcePixels::Placeholder>(source->pixels.kind);
}

TEST_F(TextLayoutTest, DrawingsLeaveInTheOrderTheyCame) {
  TextRenderer renderer;
  std::vector<TextImage> first;
  // Fills the cache to exactly `kDrawings`, so the next new drawing must push one out.
  for (int i = 0; i < 96; ++i) first.push_back(*renderer.image(numbered(i)));
  // The same node means the stored picture itself came back. A new drawing would have a node of
  // its own, even with equal pixels.
  EXPECT_EQ(renderer.image(numbered(0))->image.shared_node(), first[0].image.shared_node()) << "a hit";
  ASSERT_TRUE(renderer.image(numbered(96)));
  // The first drawing leaves although it was just used; the second stays.
  EXPECT_TRUE(is_placeholder(*renderer.stand_in(numbered(0))));
  // A request whose drawing is still held gets the real picture, not a placeholder.
  EXPECT_EQ(renderer.stand_in(numbered(1))->image.shared_node(), first[1].image.shared_node());
  EXPECT_NE(renderer.image(numbered(0))->image.shared_node(), first[0].image.shared_node());

  // After this even drawing 1, which had stayed so far, has to be made again.
  renderer.forget_drawings();
  EXPECT_TRUE(is_placeholder(*renderer.stand_in(numbered(1))));
  EXPECT_NE(renderer.image(numbered(1))->image.shared_node(), first[1].image.shared_node());
}

TEST_F(TextLayoutTest, DrawingsBeyondTheByteBudgetLeaveOldestFirst) {
  // Two-digit numbers draw alike wide, so every drawing holds the same bytes.
  TextRenderer measuring;
  ASSERT_TRUE(measuring.image(numbered(10)));
  const std::uint64_t one = measuring.drawings_held();
  EXPECT_EQ(one, drawing_bytes(measuring.image(numbered(10))->image));
  ASSERT_GT(one, 0u);

  TextRenderer renderer(3 * one);
  for (int i = 10; i < 15; ++i) ASSERT_TRUE(renderer.image(numbered(i)));
  EXPECT_EQ(renderer.drawings_held(), 3 * one);
  // Five drawings went into room for three, so 10 and 11 have left while 12, 13 and 14 remain.
  for (int i = 10; i < 15; ++i) EXPECT_EQ(is_placeholder(*renderer.stand_in(numbered(i))), i < 12) << i;
}

TEST_F(TextLayoutTest, StandInsHaveTheDrawingsSize) {
  TextRenderer renderer;
  auto r = request("Spoken words");
  // None of these three settings may affect the size, so the placeholder is measured without them
  // and must still match the full drawing.
  r.highlight = Utf16Range{0, 6};
  r.visible_length = 4;
  r.subpixel_offset = std::vector<double>{0.25, 0.5};
  const auto stand_in = renderer.stand_in(r);
  ASSERT_TRUE(stand_in);
  EXPECT_TRUE(is_placeholder(*stand_in));
  const auto real = renderer.image(r);
  ASSERT_TRUE(real);
  EXPECT_EQ(stand_in->image.extent(), real->image.extent());
  EXPECT_DOUBLE_EQ(stand_in->text_height, real->text_height);
  EXPECT_EQ(renderer.stand_in(r)->image.shared_node(), real->image.shared_node()) << "the real drawing once made";

  r.text.clear();
  EXPECT_FALSE(renderer.stand_in(r));
}

// A size cached is answered until the caches are forgotten, an absent one too: a face registered later
// changes what a fresh layout measures, not what the stand-in answers.
TEST_F(TextLayoutTest, StandInSizesAreCachedUntilForgotten) {
  const auto condensed = test_fonts::kDejaVuFolder / "DejaVuSansCondensed.ttf";
  auto r = request(std::string(20, 'M'), 100);
  r.font = "DejaVuSansCondensed";
  // The test needs the face to be absent at first. If it is already installed, the wide
  // measurement would not come from the fall-back face.
  if (platform::installed_font(r.font, 12, 400)) GTEST_SKIP() << "registered by an earlier test of this process";
  ASSERT_TRUE(platform::register_file(condensed));
  const double narrow = measure(r).width;
  ASSERT_TRUE(platform::unregister(condensed));
  const double wide = measure(r).width;
  // Both were measured at size 100 and include a margin of 4. Taking 4 off their mean gives the
  // width to scale to 16383, so the condensed text ends up below the limit and the fall-back text
  // above it.
  ASSERT_LT(narrow, wide) << "the fall-back face is wider";
  // A size at which the fall-back face is too wide for a drawing and the condensed face is not.
  r.size = 100 * 16383 / ((narrow + wide) / 2 - 4);

  TextRenderer renderer;
  EXPECT_FALSE(renderer.stand_in(r));
  ASSERT_TRUE(platform::register_file(condensed));
  // A fresh layout sees the new face and fits, which shows that the refusal that follows comes
  // from the cache.
  EXPECT_TRUE(TextRenderer::lay_out(r, false));
  EXPECT_FALSE(renderer.stand_in(r)) << "the absence is cached";
  renderer.forget_drawings();
  EXPECT_TRUE(renderer.stand_in(r));
  EXPECT_TRUE(platform::unregister(condensed));
  EXPECT_TRUE(renderer.stand_in(r)) << "the size is cached";
}

// No face anywhere: fontconfig without fonts and an executable with no built-in fonts folder beside it, which
// takes a process of its own started from a link to this test program in a folder of its own.
constexpr const char* kChildVariable = "CORVELIN_TEST_NO_FONTS_CHILD";
constexpr std::string_view kNoFaceLine = "no face to draw text with";

TEST(TextRendererWithoutFonts, DrawsNothingAndSaysSoOnce) {
  // The same test body serves both processes: the variable, which the parent sets for the child,
  // selects this branch.
  if (std::getenv(kChildVariable)) {
    EXPECT_FALSE(make_font("", 24, 400));
    EXPECT_FALSE(make_font("SF Mono", 24, 400));
    // This call and the two after it each reach the layout and find no face, yet the parent
    // expects one line of output from them all.
    EXPECT_FALSE(TextRenderer::lay_out(request("Narrated"), true));
    EXPECT_FALSE(TextRenderer::shared().image(request("Narrated")));
    EXPECT_FALSE(TextRenderer::shared().stand_in(request("Narrated video")));
    return;
  }
  namespace fs = std::filesystem;
  const auto executable = fs::read_symlink("/proc/self/exe");
  // The process id keeps runs going on at the same time out of each other's folders.
  const auto root = executable.parent_path() / ("no-fonts-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "bin");
  const auto child = root / "bin" / executable.filename();
  std::error_code linked;
  // A hard link gives the program a path of its own. Through a symbolic link, /proc/self/exe would
  // lead back to the real folder and any fonts beside it. Where linking is refused, a copy does
  // the same job.
  fs::create_hard_link(executable, child, linked);
  if (linked) fs::copy_file(executable, child);
  // The configuration names no font folder, so fontconfig finds nothing, and its cache stays
  // inside the test's folder.
  std::ofstream(root / "fonts.conf") << "<?xml version=\"1.0\"?>\n<fontconfig><cachedir>" << (root / "cache").string()
                                     << "</cachedir></fontconfig>\n";

  // The child's environment is built from nothing and takes over only a few variables, so the
  // machine's own font settings cannot reach it.
  std::vector<std::string> environment{"FONTCONFIG_FILE=" + (root / "fonts.conf").string(),
                                       std::string(kChildVariable) + "=1", "CORVELIN_TESTING=1", "TZ=UTC"};
  for (char** e = environ; *e; ++e) {
    const std::string_view entry(*e);
    for (const char* kept : {"ASAN_OPTIONS=", "UBSAN_OPTIONS=", "LSAN_OPTIONS=", "HOME=", "PATH="})
      if (entry.starts_with(kept)) environment.emplace_back(entry);
  }
  std::vector<char*> envp;
  // These pointers lead into the strings of `environment`, which must not change until the child
  // has been started. The list has to end with a null pointer.
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  // The filter limits the child to this test, which takes the branch at the top and so starts no
  // further process.
  std::string program = child.string(), filter = "--gtest_filter=TextRendererWithoutFonts.*";
  char* argv[] = {program.data(), filter.data(), nullptr};

  const auto log = root / "stderr.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  // `posix_spawn` returns an error number instead of setting errno, and 0 means the child was
  // started.
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  // The log is complete only once the child has ended, so the wait must come before the reading.
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  std::ifstream in(log);
  const std::string errors{std::istreambuf_iterator<char>(in), {}};
  // The child exits with 0 only if its own expectations held. Otherwise its messages are shown
  // here.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << errors;
  std::size_t lines = 0;
  for (auto at = errors.find(kNoFaceLine); at != std::string::npos; at = errors.find(kNoFaceLine, at + 1)) ++lines;
  EXPECT_EQ(lines, 1u) << errors;
  fs::remove_all(root);
}

}  // namespace
}  // namespace corvelin::text
