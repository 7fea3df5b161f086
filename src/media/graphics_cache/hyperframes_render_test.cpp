/*
 * Exercises the pieces of an outside render one at a time, mostly as plain values: argument lists,
 * parsed lines and text summaries compared with exact expectations. Where behaviour depends on the
 * system, the tests use the real thing: files in scratch folders, a substitute program run through
 * the shell, PNGs written by libpng, and child shells with their own process groups. Expected
 * strings are compared word for word, so rewording a message or reordering sandbox options fails
 * here. The tests share no state.
 */
#include "media/graphics_cache/hyperframes_render.h"

#include <png.h>
#include <sys/stat.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/files/read_whole_file.h"
#include "media/io/ffmpeg/child_process.h"
#include "media/io/testing/scratch_folder_test_support.h"

namespace corvelin::graphics_cache::hyperframes_graphic {
namespace {

namespace fs = std::filesystem;
using corvelin::testing_support::ScratchFolder;

TEST(HyperFramesRenderParts, CapturePresetsAndFrameRates) {
  // Zero and NaN sizes belong in the table because both must yield no preset instead of a
  // meaningless scale. The 2000x2000 row shows the covering rule: 1080 at scale 2 gives 2160, the
  // first whole multiple from 2 up that reaches 2000.
  const struct {
    std::uint32_t target_width, target_height;
    double width, height;
    std::optional<std::string_view> preset;
  } presets[] = {
      {3840, 2160, 1920, 1080, "landscape-4k"},
      {1920, 1080, 1920, 1080, std::nullopt},  // already large enough
      {1920, 1080, 960, 540, "landscape"},
      {1920, 1080, 1000, 1000, std::nullopt},  // no preset is a whole multiple of it
      {1080, 1920, 540, 960, "portrait"},
      {2000, 2000, 1080, 1080, "square-4k"},  // the 2x square is too small, the 4k one covers it
      {1920, 1080, 0, 1080, std::nullopt},
      {1920, 1080, std::nan(""), 540, std::nullopt},
  };
  for (const auto& c : presets)
    EXPECT_EQ(capture_preset(c.target_width, c.target_height, c.width, c.height), c.preset)
        << c.width << "x" << c.height << " for " << c.target_width << "x" << c.target_height;

  // A second holds 705,600,000 flicks, so 23,520,000 of them divide it exactly 30 times. The next
  // duration is 23,520 * 1001, which leaves the reduced fraction 30000/1001.
  EXPECT_EQ(fps_text(23'520'000), "30");
  EXPECT_EQ(fps_text(23'543'520), "30000/1001");
  EXPECT_EQ(fps_text(0), "705600000");  // at least one flick
  // The result depends on the machine's core count, so only its range can be checked.
  EXPECT_GE(frame_threads(), 1u);
  EXPECT_LE(frame_threads(), 4u);
}

TEST(HyperFramesRenderParts, ProgressLines) {
  using Pair = std::optional<std::pair<std::int64_t, std::int64_t>>;
  // Blanks around the line are tolerated, and a negative count or a zero total comes through
  // unchanged, so whoever divides by the total must check it first. A fraction, a number beyond 64
  // bits, a quoted number, cut-off JSON, an array or a lacking marker gives none rather than a
  // partial pair.
  const struct {
    std::string_view line;
    Pair expected;
  } cases[] = {
      {R"(@hf-progress {"code":"capture","done":5,"total":10})", Pair({5, 10})},
      {R"(  @hf-progress {"code":"capture","done":-3,"total":0}  )", Pair({-3, 0})},
      {R"(@hf-progress {"code":"encode","done":5,"total":10})", std::nullopt},
      {R"(@hf-progress {"code":"capture","done":5.5,"total":10})", std::nullopt},
      {R"(@hf-progress {"code":"capture","done":1e30,"total":10})", std::nullopt},
      {R"(@hf-progress {"code":"capture","done":"5","total":10})", std::nullopt},
      {R"(@hf-progress {"code":"capture","done":5)", std::nullopt},
      {R"(@hf-progress [5,10])", std::nullopt},
      {"@hf-progress", std::nullopt},
      {R"(progress {"code":"capture","done":5,"total":10})", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(progress_line(c.line), c.expected) << c.line;
}

TEST(HyperFramesRenderParts, TheTailKeepsThirtyAndSumsUpTheLastSixMeaningful) {
  OutputTail tail;
  for (int i = 0; i < 40; ++i) tail.add("line " + std::to_string(i));
  ASSERT_EQ(tail.lines().size(), 30u);
  EXPECT_EQ(tail.lines().front(), "line 10");
  EXPECT_EQ(tail.summary(), "line 34 / line 35 / line 36 / line 37 / line 38 / line 39");

  // Bars and blanks must not use up the summary's six places: a bar that follows the error leaves
  // the error as the whole summary, trimmed at both ends.
  OutputTail bars;
  bars.add("\u2588\u2588\u2591\u2591 ");
  bars.add("   ");
  EXPECT_EQ(bars.summary(), "");
  bars.add("  Error: no page  ");
  bars.add("\u2588\u2591");
  EXPECT_EQ(bars.summary(), "Error: no page");
}

TEST(HyperFramesRenderParts, ConfinementArguments) {
  // Three different sizes make a mix-up visible: 12288 must reach the work folder, 20480 /tmp and
  // 28672 /dev/shm.
  const ScratchSizes scratch{4096 * 3, 4096 * 5, 4096 * 7};
  const std::vector<std::string> plain =
      sandbox_arguments("/tmp/w", scratch, {"/usr/bin/node", "/opt/hf/bin/hyperframes.mjs"});
  // Finds the words as one unbroken run, so a match proves that an option has its own operands
  // and, for longer runs, that the options follow each other in this order.
  const auto has = [](const std::vector<std::string>& args, std::vector<std::string> run) {
    return std::search(args.begin(), args.end(), run.begin(), run.end()) != args.end();
  };
  // bubblewrap accepts --disable-userns only together with an explicit --unshare-user;
  // --unshare-all merely tries for a user namespace, hence the seemingly repeated option.
  EXPECT_EQ(std::vector<std::string>(plain.begin(), plain.begin() + 7),
            (std::vector<std::string>{"--unshare-all", "--die-with-parent", "--new-session", "--cap-drop", "ALL",
                                      "--unshare-user", "--disable-userns"}));
  EXPECT_TRUE(has(plain, {"--ro-bind", "/usr", "/usr"}));
  // bubblewrap mounts in argument order, so this empty folder hides /usr/local only when it comes
  // after the bind of /usr.
  EXPECT_TRUE(has(plain, {"--tmpfs", "/usr/local"}));
  EXPECT_TRUE(has(plain, {"--ro-bind", "/opt/hf/bin", "/opt/hf/bin"}));
  // What the render writes is in memory of a set size, with only its output and the stand-ins' log on disk;
  // what may lie below /tmp is mounted after it.
  EXPECT_TRUE(has(plain, {"--size", "20480", "--tmpfs", "/tmp", "--size", "28672", "--tmpfs", "/dev/shm"}));
  // The in-memory folder has to be mounted before the four binds inside it; mounted later, it
  // would cover them and the frames would never reach the disk.
  EXPECT_TRUE(has(plain, {"--size", "12288", "--tmpfs", "/tmp/w", "--ro-bind", "/tmp/w/composition",
                          "/tmp/w/composition", "--ro-bind", "/tmp/w/bin", "/tmp/w/bin", "--bind", "/tmp/w/output",
                          "/tmp/w/output", "--bind", "/tmp/w/stub-calls.log", "/tmp/w/stub-calls.log"}));
  EXPECT_TRUE(has(plain, {"--dir", "/tmp/w/home/.cache"}));
  // The root turns read-only near the end, once the mount points below it have been made.
  // --remount-ro affects just the named mount, so the in-memory folders and the output stay
  // writable.
  EXPECT_TRUE(has(plain, {"--remount-ro", "/dev", "--remount-ro", "/", "--chdir", "/tmp/w", "--block-fd", "3",
                          "--seccomp", "4", "--"}));
  // Gives the index of the first match, or the list's length when the word is absent, so an order
  // check means something only for words already known to be present.
  const auto at = [&](std::string_view arg) { return std::find(plain.begin(), plain.end(), arg) - plain.begin(); };
  EXPECT_LT(at("/dev/shm"), at("/opt/hf/bin"));
  // The four are /usr/local, /tmp, /dev/shm and the work folder; a fifth would be a second mount
  // over one of them or a writable place nobody sized.
  EXPECT_EQ(std::count(plain.begin(), plain.end(), "--tmpfs"), 4) << "the system's own /tmp gave way";
  EXPECT_TRUE(has(plain, {"--tmpfs", "/usr/local", "--remount-ro", "/usr/local"}));
  EXPECT_EQ(plain.back(), "--");
  EXPECT_FALSE(has(plain, {"--ro-bind", "/usr/bin", "/usr/bin"})) << "/usr is bound whole";
  // With sh -c, the first word after the script becomes $0 and the rest $@, so the quoted pair
  // rebuilds the command and "a b" stays one argument. exec keeps the process id, and && keeps the
  // command from starting when the limit can't be set.
  EXPECT_EQ(limited_command({"node", "a b"}),
            (std::vector<std::string>{"/bin/sh", "-c", "ulimit -n 1024 && exec \"$0\" \"$@\"", "node", "a b"}));

  // A program under /usr/local keeps it in sight; folders inside one already bound are not bound again.
  const std::vector<std::string> local =
      sandbox_arguments("/w", scratch, {"/usr/local/bin/node", "/a/b/hf.mjs", "/a/b/chrome/shell", "/a/b/other/x"});
  // Hiding /usr/local here would take away the node program that has to run.
  EXPECT_FALSE(has(local, {"--tmpfs", "/usr/local"}));
  EXPECT_TRUE(has(local, {"--ro-bind", "/a/b", "/a/b"}));
  // The folder of hf.mjs is /a/b, which already shows /a/b/chrome and /a/b/other.
  EXPECT_EQ(std::count(local.begin(), local.end(), "/a/b/chrome"), 0);
  // A plain prefix comparison would take /usr/localish for a part of /usr/local and leave the real
  // /usr/local in sight.
  EXPECT_FALSE(has(sandbox_arguments("/w", scratch, {"/usr/localish/node"}), {"--tmpfs", "/usr/localish"}));
  EXPECT_TRUE(has(sandbox_arguments("/w", scratch, {"/usr/localish/node"}), {"--tmpfs", "/usr/local"}));

  // The renderer's script sees its whole package tree: the code beside bin/ and the packages it loads.
  const fs::path script = "/s/Renderer/hyperframes/node_modules/hyperframes/bin/hyperframes.mjs";
  EXPECT_EQ(package_tree(script), fs::path("/s/Renderer/hyperframes/node_modules"));
  EXPECT_EQ(package_tree("/opt/hf/bin/hyperframes.mjs"), fs::path("/opt/hf"));
  // The script's own bin folder lies inside the tree passed along, so the tree is bound and the
  // bin folder is not bound a second time.
  const std::vector<std::string> tree =
      sandbox_arguments("/w", scratch, {"/s/Renderer/node/bin/node", script}, {package_tree(script)});
  EXPECT_TRUE(has(tree, {"--ro-bind", "/s/Renderer/hyperframes/node_modules", "/s/Renderer/hyperframes/node_modules"}));
  EXPECT_EQ(std::count(tree.begin(), tree.end(), "/s/Renderer/hyperframes/node_modules/hyperframes/bin"), 0);
}

TEST(HyperFramesRenderParts, AFontConfigurationOfTheEnvironmentIsBoundWithWhatItNames) {
  ScratchFolder folder{"hf-fonts"};
  const fs::path file = folder.path() / "fonts.conf";
  // Mixes entries to take with entries to pass over: a path padded with blanks is trimmed and
  // kept, while the xdg-prefixed, "~" and relative ones are not absolute and drop out. <directory>
  // guards against matching an element by the start of its name.
  std::ofstream(file) << "<?xml version=\"1.0\"?>\n<fontconfig>\n"
                         "  <include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n"
                         "  <dir> /home/me/decoy </dir>\n"
                         "  <dir prefix=\"xdg\">fonts</dir>\n"
                         "  <dir>~/.fonts</dir>\n"
                         "  <directory>/not/an/element</directory>\n"
                         "  <include>conf.d</include>\n"
                         "  <include ignore_missing=\"yes\">/opt/fonts/conf.d</include>\n"
                         "  <dir>/usr/share/fonts/truetype/dejavu</dir>\n"
                         "</fontconfig>\n";
  const std::vector<fs::path> named = font_configuration(file.string(), "/a/fonts::/b");
  // The order is fixed: search path folders first, without the empty entry between the two colons,
  // then the file itself, its <dir> entries and last its <include> entries.
  EXPECT_EQ(named, (std::vector<fs::path>{"/a/fonts", "/b", file, "/home/me/decoy", "/usr/share/fonts/truetype/dejavu",
                                          "/etc/fonts/fonts.conf", "/opt/fonts/conf.d"}));
  EXPECT_EQ(font_configuration(std::nullopt, std::nullopt), std::vector<fs::path>{}) << "a person's desktop";
  // A file that can't be read is still named; whether it exists is left to the sandbox's bind.
  EXPECT_EQ(font_configuration((folder.path() / "missing.conf").string(), std::nullopt),
            std::vector<fs::path>{folder.path() / "missing.conf"});

  // What lies in sight already, or inside another, is bound once; the rest only where it exists.
  const std::vector<std::string> a =
      sandbox_arguments("/w", {4096, 4096, 4096}, {"/usr/bin/node"}, {"/home/me"}, named);
  const auto count = [&](std::string_view path) { return std::count(a.begin(), a.end(), path); };
  // /home/me covers this one and /usr the next, so neither path may appear as an argument at all.
  EXPECT_EQ(count("/home/me/decoy"), 0);
  EXPECT_EQ(count("/usr/share/fonts/truetype/dejavu"), 0);
  EXPECT_EQ(count("/etc/fonts/fonts.conf"), 0);
  const auto has = [&](std::vector<std::string> run) {
    return std::search(a.begin(), a.end(), run.begin(), run.end()) != a.end();
  };
  // --ro-bind-try skips a source that doesn't exist, where --ro-bind would end the sandbox before
  // the renderer starts.
  EXPECT_TRUE(has({"--ro-bind-try", file.string(), file.string()}));
  EXPECT_TRUE(has({"--ro-bind-try", "/a/fonts", "/a/fonts"}));
  EXPECT_TRUE(has({"--ro-bind-try", "/opt/fonts/conf.d", "/opt/fonts/conf.d"}));
}

TEST(HyperFramesRenderParts, TheSubstituteProgramsAnswerVersionAndRefuseTheRest) {
  ScratchFolder work{"hf-stub"};
  const fs::path program = work.path() / "ffmpeg";
  ASSERT_TRUE(write_program(program));
  struct stat info {};
  ASSERT_EQ(::stat(program.c_str(), &info), 0);
  // The mask drops the file type bits, leaving the permissions alone to compare.
  EXPECT_EQ(info.st_mode & 0777, 0755u);
  const fs::path log = work.path() / "calls.log";
  // The assignment in front sets the log's path for this one command, and the quotes keep each
  // path a single shell word.
  const std::string run = fmt::format("NIMBRELLO_STUB_LOG='{}' '{}'", log.string(), program.string());
  EXPECT_EQ(std::system((run + " -version > /dev/null").c_str()), 0);
  EXPECT_EQ(refused_call(log), std::nullopt) << "asking for the version is allowed";
  EXPECT_NE(std::system((run + " -i clip.mp4 -f rawvideo - 2> /dev/null").c_str()), 0);
  // The log now holds both calls, so the allowed "-version" line has to be skipped to reach this
  // one. It starts with the program's file name, not its full path.
  EXPECT_EQ(refused_call(log), "ffmpeg -i clip.mp4 -f rawvideo -");
  // Carriage returns and empty lines must neither hide an allowed call nor end up in the reported
  // one.
  std::ofstream(work.path() / "crlf.log", std::ios::binary) << "ffprobe -version\r\n\r\nffprobe -show x\r\n";
  EXPECT_EQ(refused_call(work.path() / "crlf.log"), "ffprobe -show x");
  EXPECT_EQ(refused_call(work.path() / "missing.log"), std::nullopt);
  EXPECT_FALSE(write_program(work.path() / "no" / "such" / "folder"));
}

// A PNG of one colour, written by libpng.
void write_png(const fs::path& path, std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 4> rgba) {
  std::vector<std::uint8_t> pixels;
  for (std::uint32_t i = 0; i < width * height; ++i) pixels.insert(pixels.end(), rgba.begin(), rgba.end());
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGBA;
  // libpng returns 0 on failure, and a row stride of 0 means tightly packed rows. A failed ASSERT
  // leaves only this helper, so the calling test carries on.
  ASSERT_NE(png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr), 0);
}

TEST(HyperFramesRenderParts, FramesFromPngsArePremultipliedAndFitted) {
  ScratchFolder work{"hf-png"};
  write_png(work.path() / "half.png", 4, 2, {200, 100, 50, 128});
  const std::uint64_t cap = frame_cap({1, 4, 2});
  // A 4x2 picture fits a 4x4 graphic at its own size, leaving (4 - 2) / 2 = 1 clear row above and
  // below.
  auto frame = frame_from_png(work.path() / "half.png", 4, 4, cap);
  ASSERT_TRUE(frame) << frame.error();
  ASSERT_EQ(frame->size(), 4u * 4 * 4);
  // Letterboxed: a clear band above, the picture (premultiplied) in the middle rows.
  EXPECT_EQ(std::vector<std::uint8_t>(frame->begin(), frame->begin() + 4), (std::vector<std::uint8_t>{0, 0, 0, 0}));
  // Skips one row of 4 pixels at 4 bytes each, to byte 16, the picture's first pixel. Its alpha of
  // 128 scales the colours by 128/255: 200 becomes 100, 100 becomes 50 and 50 becomes 25.
  const std::size_t middle = 4 * 4 * 1;
  EXPECT_EQ(std::vector<std::uint8_t>(frame->begin() + middle, frame->begin() + middle + 4),
            (std::vector<std::uint8_t>{100, 50, 25, 128}));

  // The signature is genuine, so a check of the first bytes alone would let this file through; the
  // decoder has to report the failure.
  std::ofstream(work.path() / "broken.png", std::ios::binary) << "\x89PNG\r\n\x1a\nnot really";
  auto broken = frame_from_png(work.path() / "broken.png", 4, 4, cap);
  ASSERT_FALSE(broken);
  EXPECT_TRUE(
      broken.error().starts_with("HyperFrames' frame " + (work.path() / "broken.png").string() + " can't be read ("))
      << broken.error();
  EXPECT_FALSE(frame_from_png(work.path() / "missing.png", 4, 4, cap));

  // A valid picture followed by a hole to a gibibyte is refused by its length, unread.
  fs::copy_file(work.path() / "half.png", work.path() / "holed.png");
  fs::resize_file(work.path() / "holed.png", std::uint64_t{1} << 30);
  auto holed = frame_from_png(work.path() / "holed.png", 4, 4, cap);
  ASSERT_FALSE(holed);
  EXPECT_EQ(holed.error(), fmt::format("HyperFrames' frame {} can't be read (it is larger than the {} a frame of its "
                                       "size may take)",
                                       (work.path() / "holed.png").string(), size_cap_text(cap)));
}

// Processes of the group that still run (zombies waiting for a reaper don't count).
int living_in_group(pid_t group) {
  int living = 0;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    // A process may end between the listing and the read, and many entries of /proc aren't
    // processes; both fail here and are passed over.
    if (!std::getline(stat, line)) continue;
    // The process name stands in parentheses and may itself hold blanks or ")", so the fields are
    // counted from the last one.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    long parent = 0, pgrp = 0;
    rest >> state >> parent >> pgrp;
    living += pgrp == group && state != 'Z';
  }
  return living;
}

TEST(HyperFramesRenderParts, RunStopsAStubbornChildWithItsGroupOnCancelAndTimeLimit) {
  const auto start = [](std::string script) {
    av::ChildStreams streams;
    streams.input = false;
    // Makes the child the leader of a new process group, so its process id is also the group's id
    // and signals to the group don't reach the test itself.
    streams.own_group = true;
    auto child = av::ChildProcess::spawn("/bin/sh", {"-c", std::move(script)}, streams);
    EXPECT_TRUE(child) << (child ? "" : child.error());
    return std::move(*child);
  };
  // A child that prints lines and fails: the lines reach the callback in order and the tail.
  {
    av::ChildProcess child = start(
        "echo '@hf-progress {\"code\":\"capture\",\"done\":1,\"total\":2}'; echo hello; "
        "echo '[INFO] quiet'; echo oops >&2; exit 3");
    OutputTail tail;
    std::vector<std::string> lines;
    const RunEnd ended = run(
        child, "Thing", std::chrono::seconds(30), [&](std::string_view l) { lines.emplace_back(l); }, {}, tail);
    // Exit code 3 is still a normal end: the run yields a status, and judging it is left to the
    // caller.
    ASSERT_TRUE(ended) << ended.error();
    EXPECT_EQ(ended->code, 3);
    // The two streams are read side by side, so only each one's own order is fixed.
    std::vector<std::string> kept = tail.lines();
    std::sort(kept.begin(), kept.end());
    // The progress marker and the "[INFO]" line are kept out of the tail, though the callback got
    // them.
    EXPECT_EQ(kept, (std::vector<std::string>{"hello", "oops"}));
    EXPECT_EQ(lines.size(), 3u) << "every line of standard output reaches the callback";
    EXPECT_EQ(ended->describe(), "exit status: 3");
  }
  // Cancelled: the whole group goes, the grandchild that ignores SIGTERM too.
  {
    // An ignored signal stays ignored across fork and exec, so both the shell and its sleep shrug
    // off SIGTERM. Only the SIGKILL after the wait of up to 3 s ends them, which makes this block
    // slow.
    av::ChildProcess child = start("trap '' TERM; sleep 60 & trap '' TERM; wait");
    const pid_t group = child.pid();
    OutputTail tail;
    int asked = 0;
    // The first two questions answer no and the third yes, so the cancel arrives while the child
    // is being watched, not before.
    const RunEnd ended = run(
        child, "Thing", std::chrono::seconds(30), {}, [&] { return ++asked > 2; }, tail);
    ASSERT_FALSE(ended);
    EXPECT_EQ(ended.error(), "cancelled");
    EXPECT_EQ(living_in_group(group), 0) << "nothing of the group is left";
  }
  {
    av::ChildProcess child = start("sleep 60");
    OutputTail tail;
    const RunEnd ended = run(child, "Thing", std::chrono::milliseconds(150), {}, {}, tail);
    ASSERT_FALSE(ended);
    // The limit is worded in whole minutes, so 150 ms reads as 0.
    EXPECT_EQ(ended.error(), "Thing took longer than 0 minutes and was stopped");
  }
}

}  // namespace
}  // namespace corvelin::graphics_cache::hyperframes_graphic
