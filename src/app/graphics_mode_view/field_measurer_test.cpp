/*
 * Exercises reading a composition, making a scratch folder and the whole measure, all against real
 * files in temporary folders. Where a project is needed it sits in "Talk" below the test's own
 * folder, so a file beside it counts as outside. The first two tests call the free functions
 * directly; the last runs the browser-backed measurer from another thread while the main thread
 * serves the web views, then checks that its scratch parent is empty again.
 */
#include "app/graphics_mode_view/field_measurer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/model/project.h"
#include "media/io/testing/scratch_folder_test_support.h"
#include "media/web/testing/web_test_support.h"
#include "media/web/web_bridge.h"

namespace corvelin::app::graphics_mode_view {
namespace {

namespace fs = std::filesystem;

TEST(FieldMeasurer, TheCompositionIsReadOnlyFromAFileOfTheProjectFolder) {
  testing_support::ScratchFolder scratch("composition-read");
  const fs::path project = scratch / "Talk";
  fs::create_directories(project / "assets");
  std::ofstream(project / "assets/card.html") << "<html>card</html>";
  std::ofstream(scratch / "outside.html") << "<html>secret</html>";
  // The link's own name lies inside the project and only its target doesn't, so this case passes
  // only if links are followed before the folder check.
  fs::create_symlink(scratch / "outside.html", project / "assets/away.html");
  fs::create_symlink(project / "assets/card.html", project / "assets/near.html");
  fs::create_directories(project / "assets/folder.html");
  { std::ofstream big(project / "assets/big.html"); }
  // Resizing grows the empty file without writing its content: 16,777,217 bytes here, one over the
  // limit, and exactly 16,777,216 for the edge file below, which must still be read. The added
  // bytes read as zeros.
  fs::resize_file(project / "assets/big.html", (16u << 20) + 1);
  { std::ofstream edge(project / "assets/edge.html"); }
  fs::resize_file(project / "assets/edge.html", 16u << 20);

  struct Case {
    std::string stored;
    std::string outcome;  // the text's first bytes, or the error's end
  };
  const std::vector<Case> cases = {
      {"assets/card.html", "<html>card"},
      {"assets/near.html", "<html>card"},  // a link that stays inside
      {(project / "assets/card.html").string(), "<html>card"},
      {"assets/edge.html", std::string(4, '\0')},  // exactly 16 MiB
      {"assets/away.html", "! it isn't inside the project folder"},
      {"../outside.html", "! it isn't inside the project folder"},
      {(scratch / "outside.html").string(), "! it isn't inside the project folder"},
      {"assets/big.html", "! it's larger than 16 MiB"},
      {"assets/folder.html", "! it isn't a file"},
      {"assets/missing.html", "! No such file or directory"},
  };
  for (const Case& c : cases) {
    const auto read = read_composition(project, c.stored);
    // A leading "! " marks an expected failure. It is cut off, and the rest must equal the whole
    // message after the fixed prefix, while a success compares just the first bytes.
    if (c.outcome.starts_with("! ")) {
      ASSERT_FALSE(read) << c.stored;
      EXPECT_EQ(read.error(), "can't read the graphic's composition: " + c.outcome.substr(2)) << c.stored;
    } else {
      ASSERT_TRUE(read) << c.stored << ": " << read.error();
      EXPECT_EQ(read->substr(0, c.outcome.size()), c.outcome) << c.stored;
    }
  }
}

TEST(FieldMeasurer, TheScratchFolderIsNewAndPrivateAndPassesOverTakenNames) {
  testing_support::ScratchFolder scratch("fieldboxes");
  const auto first = make_scratch_folder(scratch.path());
  ASSERT_TRUE(first) << first.error();
  // Searching backwards from position 0 can match only at the start, so this is a prefix check.
  // The number after it isn't fixed, because the counter is shared by the whole process.
  EXPECT_EQ(first->filename().string().rfind("nimbrello-fieldboxes-" + std::to_string(::getpid()) + "-", 0), 0u);
  struct stat facts {};
  // lstat doesn't follow links, so a link to a folder would fail the next check.
  ASSERT_EQ(::lstat(first->c_str(), &facts), 0);
  EXPECT_TRUE(S_ISDIR(facts.st_mode));
  EXPECT_EQ(facts.st_mode & 0777, 0700u);

  // The next two names are taken by someone else, by a link and by a file: both are passed over.
  const std::string stem = first->filename().string();
  // The counter goes up by one per attempt. If the first folder ended in 0, names 1 and 2 are
  // taken below and the next call must land on 3.
  const std::uint64_t n = std::stoull(stem.substr(stem.rfind('-') + 1));
  const auto name = [&](std::uint64_t k) {
    return scratch / ("nimbrello-fieldboxes-" + std::to_string(::getpid()) + "-" + std::to_string(k));
  };
  // The link's target doesn't exist; the check further down shows that passing over the link
  // didn't create it.
  fs::create_directory_symlink(scratch / "elsewhere", name(n + 1));
  std::ofstream(name(n + 2)) << "taken";
  const auto next = make_scratch_folder(scratch.path());
  ASSERT_TRUE(next) << next.error();
  EXPECT_EQ(*next, name(n + 3));
  EXPECT_FALSE(fs::exists(scratch / "elsewhere"));

  // A missing parent isn't a taken name, so the call gives up at its first attempt.
  EXPECT_FALSE(make_scratch_folder(scratch / "no-such-folder"));
}

// The real thing: a composition of the project measured in the headless browser.
TEST(FieldMeasurer, TheWebViewMeasuresTheFieldsAndLeavesNoScratchFolder) {
  CORVELIN_REQUIRE_BROWSER();
  // The test's main thread stands for the application's, which serves the web views; as it was afterwards.
  struct Serving {
    // Initialised before the constructor's body runs, so it holds the old setting for the
    // destructor to put back.
    bool before = web::main_thread_serves();
    Serving() { web::set_main_thread_serves(true); }
    ~Serving() { web::set_main_thread_serves(before); }
  } serving;
  testing_support::ScratchFolder scratch("web-measure");
  const fs::path project = scratch / "Talk";
  fs::create_directories(project / "assets");
  // With no body margin and absolute positions, the expected boxes are simply the numbers in the
  // styles.
  std::ofstream(project / "assets/card.html") << R"(<html><head><style>body { margin: 0; } div { position: absolute; }
</style></head><body><div data-composition-id="c" data-width="1280" data-height="720">
<div id="title" style="left: 40px; top: 60px; width: 500px; height: 80px"></div>
<div class="item" style="left: 40px; top: 300px; width: 400px; height: 30px"></div>
<div class="item" style="left: 40px; top: 340px; width: 300px; height: 30px"></div>
</div></body></html>)";
  fs::create_directories(scratch / "tmp");
  MeasureJob job;
  job.clip = "clip_card";
  job.project_folder = project;
  job.composition = "assets/card.html";
  job.variables = "{}";
  job.selectors = {"#title", ".item"};
  job.project = std::make_shared<const Project>(Project::create("Talk"));
  job.scratch_parent = scratch / "tmp";
  const auto measured = web::testing_support::off_main([&] { return web_view_measurer()->measure(job); });
  ASSERT_TRUE(measured) << measured.error();
  EXPECT_EQ(measured->width, 1280);
  EXPECT_EQ(measured->height, 720);
  // Each entry is selector index, match index, left, top, width, height: {1, 1, ...} is the second
  // element matching ".item".
  EXPECT_EQ(measured->boxes, (std::vector<graphics_mode::Measurement>{
                                 {0, 0, 40, 60, 500, 80}, {1, 0, 40, 300, 400, 30}, {1, 1, 40, 340, 300, 30}}));
  EXPECT_TRUE(fs::is_empty(scratch / "tmp"));

  // A composition that can't be read is never handed to the browser.
  job.composition = "../outside.html";
  // Reading comes before the scratch folder is made, so a refusal leaves nothing to remove.
  const auto refused = web::testing_support::off_main([&] { return web_view_measurer()->measure(job); });
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().rfind("can't read the graphic's composition: ", 0), 0u);
  EXPECT_TRUE(fs::is_empty(scratch / "tmp"));
}

}  // namespace
}  // namespace corvelin::app::graphics_mode_view
