/*
 * Runs the room's kit state against a real kit library in a scratch folder: kits are written, a
 * project may be pinned to one, and follow() is polled as the room would poll it. Two results are
 * told apart throughout: what follow() returns, which says whether the shown state changed, and
 * the `reads` count, which says whether the library was read again. The later tests cover the
 * values made from a kit version, namely the preview look with its backdrop, single tokens and the
 * prompter's colours. Calls to follow() build on the state left by earlier ones, so their order
 * within a test matters.
 */
#include "app/record/kit.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>

#include "api/kits/kit_library.h"
#include "api/kits/kit_pin.h"
#include "core/model/project.h"
#include "media/io/testing/scratch_folder_test_support.h"

namespace corvelin::app::record {
namespace {

namespace fs = std::filesystem;

// The stream is a temporary, so the file is flushed and closed by the end of that statement and
// can be read straight after.
void write_file(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Sets three tokens in different forms: a colour as text, a colour as a value, and a font name
// with stray spaces that must be trimmed later. The background is left out so that tests can see
// the built-in one take its place.
KitDraft draft(std::string name) {
  KitDraft d;
  d.name = std::move(name);
  d.tokens = {{"brand.accent", ParamValue::string("#FF8800")},
              {"brand.text", ParamValue::color({1, 1, 1, 1})},
              {"type.body", ParamValue::string("  Inter ")}};
  return d;
}

// Member order matters: `library_` and `project_folder_` are built from `scratch_`, so it has to
// be declared first, and as members are destroyed in reverse it also outlives them.
class RoomKitTest : public testing::Test {
 protected:
  testing_support::ScratchFolder scratch_{"room-kit"};
  KitLibrary library_{scratch_ / "assets" / "kits"};
  fs::path project_folder_ = scratch_ / "Talk.scrivala" / "engine";

  // Without `kit` this makes a new kit; with the id of an existing one it adds the next version to
  // it. A failed write is reported but does not stop the test, which goes on with an empty
  // version.
  KitVersion write(const KitDraft& d, const std::optional<std::string>& kit = std::nullopt) {
    auto written = library_.write(d, kit);
    EXPECT_TRUE(written) << (written ? "" : written.error().message);
    return written ? *written : KitVersion{};
  }
  // A project pinned to the version, as the kit apply leaves it.
  Project pinned_to(const KitVersion& version) {
    // Does both halves of a pin: the version is pinned into the project's folder, and the ref with
    // the resulting path goes into the project's metadata under the kit key.
    Project project = Project::create("Talk");
    auto path = kits::pin(version, project_folder_);
    EXPECT_TRUE(path);
    KitRef ref{version.manifest.id, version.manifest.name, version.manifest.version, path ? *path : "", {}, "", {}};
    project.metadata[std::string(kKitMetadataKey)] = ref.metadata_value();
    return project;
  }
  // Holds a pointer to the project, so the project must stay alive for as long as the result is
  // used; the tests keep it in a local variable.
  KitProject into(const Project& project) const { return KitProject{&project, project_folder_}; }
};

// A spoken choice beats the project's kit, and a blank one counts as no choice. The word for no
// kit is matched exactly after trimming: " plain " clears the pick, while "Plain" with a capital
// is taken as a kit's name.
TEST_F(RoomKitTest, ThePickInForce) {
  const struct {
    std::optional<std::string> choice;
    std::optional<std::string> project_kit;
    std::optional<std::string> pick;
  } cases[] = {
      {" plain ", "kit-a", std::nullopt}, {"Plain", std::nullopt, "Plain"},           {"  ", "kit-a", "kit-a"},
      {std::nullopt, "kit-a", "kit-a"},   {std::nullopt, std::nullopt, std::nullopt}, {" Acme ", "kit-a", "Acme"},
  };
  for (const auto& c : cases) EXPECT_EQ(default_pick(c.choice, c.project_kit), c.pick) << c.choice.value_or("-");

  // The same rule on the RoomKit itself: a choice not yet made falls back to the kit passed in,
  // plain overrides it with nothing, and a named kit replaces it.
  RoomKit kit;
  EXPECT_EQ(kit.pick_with("kit-a"), "kit-a");
  kit.choice = {KitChoice::Kind::plain, {}};
  EXPECT_EQ(kit.pick_with("kit-a"), std::nullopt);
  kit.choice = {KitChoice::Kind::named, "Acme"};
  EXPECT_EQ(kit.pick_with("kit-a"), "Acme");
}

// Walks one RoomKit through a whole take: nothing read yet, plain, a kit picked, rolled, another
// pick made, landed.
TEST_F(RoomKitTest, ANewProjectShowsThePickedKitAndRollsOnIt) {
  const KitVersion acme = write(draft("Acme"));
  RoomKit kit;
  EXPECT_EQ(kit.roll(), std::nullopt) << "before the first re-read the take rolls plain";
  EXPECT_EQ(kit.describe(),
            "roomkit pick - shown \"Plain\" plain newest - id - live reads 0 watching false overlays true drawn [-] "
            "prompter-colours off rolled - landed \"-\" kits []");

  // The first call returns true although Plain is what the chip showed anyway, because the state
  // goes from unset to Plain.
  EXPECT_TRUE(kit.follow(std::nullopt, std::nullopt, &library_));
  EXPECT_EQ(kit.shown, Shown{shown::Plain{}});
  EXPECT_FALSE(kit.look);
  EXPECT_FALSE(kit.follow(std::nullopt, std::nullopt, &library_)) << "nothing changed";
  EXPECT_EQ(kit.reads, 1u);

  // A changed choice is enough to trigger a re-read; nothing in the library has changed since the
  // last call.
  kit.choice = {KitChoice::Kind::named, acme.manifest.id};
  EXPECT_TRUE(kit.follow(std::nullopt, std::nullopt, &library_));
  ASSERT_TRUE(kit.shown);
  EXPECT_EQ(kit.shown->kind(), "chosen");
  EXPECT_EQ(kit.shown->title(), "Acme v1");
  EXPECT_EQ(kit.shown->line(),
            "The new project starts on Acme v1: its look, captions, presets and voice chain, set as the take lands.");
  ASSERT_TRUE(kit.look);
  EXPECT_EQ(kit.look->accent, "#FF8800");
  EXPECT_EQ(kit.look->background, "#101014") << "the built-in token";
  const auto colours = prompter_colours(kit);
  ASSERT_TRUE(colours);
  // The hashes are gone, the white colour value has become "FFFFFF", and the spaces around the
  // font's name are trimmed.
  EXPECT_EQ(*colours, (PrompterColours{"101014", "FFFFFF", "FF8800", "Inter", {}}));

  // Rolling also stores the result in `kit.rolled`, which the following lines rely on. The false
  // at the end says the kit came from the pick and not from a project.
  const auto rolled = kit.roll();
  EXPECT_EQ(rolled, (RolledKit{acme.manifest.id, "Acme", 1, false}));
  kit.choice = {KitChoice::Kind::plain, {}};
  EXPECT_TRUE(kit.follow(std::nullopt, std::nullopt, &library_));
  EXPECT_EQ(kit.rolled, rolled) << "a take keeps what it rolled on whatever is picked after";
  kit.landed = "Kit Acme v1 applied as the take landed: \"Talk\" (3 changes).";
  // Three reads are counted: the first call, the pick of the kit and the change to plain; the
  // repeated call added none. Quotes inside the landed text are escaped, so the dump stays
  // readable as one line.
  EXPECT_EQ(kit.describe(),
            "roomkit pick plain shown \"Plain\" plain newest - id - live reads 3 watching true overlays true drawn [-] "
            "prompter-colours off rolled \"Acme v1\" landed \"Kit Acme v1 applied as the take landed: \\\"Talk\\\" (3 "
            "changes).\" kits [Acme v1]");

  // The request is made from what was rolled, not from the current choice, which is plain by now.
  const KitApplyRequest request = landing_request(*rolled, library_);
  EXPECT_EQ(request.kit, acme.manifest.id);
  EXPECT_EQ(request.version, 1);
  EXPECT_EQ(request.apply, true);
  EXPECT_EQ(request.author, "user");
  EXPECT_EQ(request.library, (scratch_ / "assets").string()) << "the folder the kit library lies in";
  EXPECT_EQ(request.newProject, true);
  // These three stay unset, so the request carries no label, no revision to check against and no
  // intro setting.
  EXPECT_FALSE(request.label || request.expectedRevision || request.intro);
}

// Covers a kit id that the library doesn't know, and then no library at all; both end in the same
// Missing state, which keeps the name that was asked for.
TEST_F(RoomKitTest, APickThatIsNotInTheLibraryStartsPlain) {
  RoomKit kit;
  kit.choice = {KitChoice::Kind::named, "Gone"};
  EXPECT_TRUE(kit.follow(std::nullopt, std::nullopt, &library_));
  EXPECT_EQ(kit.shown, Shown{shown::Missing{"Gone"}});
  EXPECT_EQ(kit.shown->line(), "The kit chosen (Gone) isn't in the library: the take starts plain.");
  EXPECT_EQ(kit.shown->title(), "Plain");
  // A missing kit rolls nothing, in line with the sentence shown to the user.
  EXPECT_EQ(kit.roll(), std::nullopt);

  RoomKit without;
  without.choice = {KitChoice::Kind::named, "Gone"};
  EXPECT_TRUE(without.follow(std::nullopt, std::nullopt, nullptr));
  EXPECT_EQ(without.shown, Shown{shown::Missing{"Gone"}});
  EXPECT_FALSE(without.watch) << "no library, nothing to watch";
}

// Version 2 is written before the project is pinned to version 1, so the project starts out behind
// the library.
TEST_F(RoomKitTest, TheOpenProjectAlwaysShowsItsOwnKit) {
  const KitVersion v1 = write(draft("Acme"));
  const KitVersion v2 = write(draft("Acme"), v1.manifest.id);
  const KitVersion other = write(draft("Other"));
  const Project project = pinned_to(v1);

  RoomKit kit;
  EXPECT_TRUE(kit.follow(into(project), v1.manifest.id, &library_));
  ASSERT_TRUE(kit.shown);
  // Must be an ASSERT, since std::get on the next line throws when the variant holds another
  // state.
  ASSERT_TRUE(std::holds_alternative<shown::Project>(kit.shown->value));
  const auto& own = std::get<shown::Project>(kit.shown->value);
  EXPECT_EQ(own.newer, 2);
  ASSERT_TRUE(own.pinned);
  EXPECT_EQ(own.pinned->manifest.version, 1);
  EXPECT_EQ(kit.shown->title(), "Acme v1");
  EXPECT_EQ(kit.shown->line(),
            "This project's kit: Acme v1. Change it in Brands. v2 available: the preview shows v1 until the project is "
            "updated.");
  ASSERT_TRUE(kit.look) << "the preview shows the version the project is on";
  EXPECT_EQ(kit.look->accent, "#FF8800");

  // Another pick changes the inputs and re-reads, but the project's kit stays what is shown.
  const std::uint64_t reads = kit.reads;
  kit.choice = {KitChoice::Kind::named, other.manifest.id};
  // False although the library was read again: the return value is about what is shown, and a pick
  // cannot change that while the project is open.
  EXPECT_FALSE(kit.follow(into(project), v1.manifest.id, &library_));
  EXPECT_EQ(kit.reads, reads + 1);
  // The true marks a kit that came from the project, which the dump below prints as "(project)".
  EXPECT_EQ(kit.roll(), (RolledKit{v1.manifest.id, "Acme", 1, true}));
  EXPECT_TRUE(kit.describe().find("newest v2 id " + v1.manifest.id) != std::string::npos) << kit.describe();
  EXPECT_TRUE(kit.describe().find("rolled \"Acme v1\"(project)") != std::string::npos) << kit.describe();

  const Project plain = Project::create("Plain");
  RoomKit bare;
  bare.choice = {KitChoice::Kind::named, other.manifest.id};
  EXPECT_TRUE(bare.follow(into(plain), std::nullopt, &library_));
  // A project without a kit does not fall back to the pick, even though the picked kit exists in
  // the library.
  EXPECT_EQ(bare.shown, Shown{shown::ProjectPlain{}});
  EXPECT_EQ(bare.shown->line(), "This project has no kit: the take goes in plain. Apply one in Brands.");
  EXPECT_FALSE(bare.look);
  bare.choice = {KitChoice::Kind::plain, {}};
  // Choosing plain changes the choice but not the state shown, so this too returns false.
  EXPECT_FALSE(bare.follow(into(plain), std::nullopt, &library_));
  (void)v2;
}

// The inputs to follow() stay the same throughout, so a re-read here can come just from the
// watcher's signals.
TEST_F(RoomKitTest, ChangesInTheLibraryFolderReReadWithTheSameKey) {
  write(draft("Acme"));
  RoomKit kit;
  kit.follow(std::nullopt, std::nullopt, &library_);
  ASSERT_TRUE(kit.watch && kit.watch->folder);
  EXPECT_EQ(*kit.watch->folder, library_.root());
  const std::uint64_t reads = kit.reads;
  EXPECT_FALSE(kit.follow(std::nullopt, std::nullopt, &library_));
  EXPECT_EQ(kit.reads, reads);

  // What the watcher's thread sends for a change anywhere below the folder.
  auto [sender, signals] = make_unbounded_channel<std::monostate>();
  // Swapping in a channel of the test's own makes the signals predictable; it needs the watch that
  // the first follow() set up, and no longer depends on when the system reports a change.
  kit.watch->receiver = std::move(signals);
  sender.send({});
  sender.send({});
  write(draft("Zeta"));
  // Two signals are waiting, and both must be taken in this one call, or the later call would read
  // once more.
  EXPECT_FALSE(kit.follow(std::nullopt, std::nullopt, &library_)) << "still plain";
  EXPECT_EQ(kit.reads, reads + 1) << "one re-read for the signals waiting";
  EXPECT_EQ(kit.kits.size(), 2u) << "the new kit is listed";
  EXPECT_FALSE(kit.follow(std::nullopt, std::nullopt, &library_));
  EXPECT_EQ(kit.reads, reads + 1);
  // The kits are listed by name, so index 1 is Zeta, the one written after the watch was started.
  EXPECT_TRUE(kit.watch->watched.contains(library_.kit_folder(kit.kits[1].id))) << "its folder is watched too";
}

// Goes through three stages: no parent folder, a parent without the library, then the library
// itself.
TEST_F(RoomKitTest, ALibraryFolderThatIsNotThereYetIsWatchedOnceItIs) {
  const KitLibrary nowhere(scratch_ / "missing" / "assets" / "kits");
  RoomKit kit;
  kit.follow(std::nullopt, std::nullopt, &nowhere);
  ASSERT_TRUE(kit.watch);
  EXPECT_FALSE(kit.watch->folder) << "its parent isn't there either";

  const KitLibrary later(scratch_ / "later" / "kits");
  fs::create_directories(scratch_ / "later");
  RoomKit waiting;
  waiting.follow(std::nullopt, std::nullopt, &later);
  ASSERT_TRUE(waiting.watch && waiting.watch->folder);
  EXPECT_EQ(*waiting.watch->folder, scratch_ / "later") << "the parent, for the folder to appear";
  // While waiting, the watch covers the parent without being a watch on the whole library, so
  // `whole` is what tells the two stages apart when the folder appears.
  EXPECT_FALSE(waiting.watch->whole);
  const std::uint64_t reads = waiting.reads;
  EXPECT_FALSE(waiting.follow(std::nullopt, std::nullopt, &later));
  EXPECT_EQ(waiting.reads, reads);

  // Nothing but the folder's existence changes here; follow() has to notice it and move the watch
  // from the parent to the library.
  fs::create_directories(later.root());
  waiting.follow(std::nullopt, std::nullopt, &later);
  EXPECT_EQ(waiting.watch->folder, later.root());
  EXPECT_TRUE(waiting.watch->whole);
  EXPECT_EQ(waiting.reads, reads + 1) << "watching it anew re-reads";
}

// Feeds in a padding that is too large, a negative radius and a NaN radius, and expects 0.2, 0 and
// 0. The numbers are held when the look is made, before the preview clamps them again.
TEST_F(RoomKitTest, ThePreviewLookHoldsItsNumbersInRange) {
  KitDraft d = draft("Acme");
  CanvasStyle canvas;
  canvas.padding = 0.3;
  canvas.camera.cornerRadius = -1;
  canvas.screen.cornerRadius = std::numeric_limits<double>::quiet_NaN();
  KitLook look;
  look.canvas = canvas;
  look.aspect = CanvasAspect::ratio9x16;
  look.screen = ScreenPlacement{{0.25, 0.75}, 0.8};
  d.settings.look = look;
  const KitVersion version = write(d);
  const RoomLook room = RoomLook::of(version);
  EXPECT_EQ(room.padding, 0.2);
  EXPECT_EQ(room.camera_radius, 0);
  EXPECT_EQ(room.screen_radius, 0);
  EXPECT_EQ(room.aspect, (std::pair{std::string("9:16"), 0.5625}));
  EXPECT_EQ(room.screen_centre, (Point{0.25, 0.75}));
  EXPECT_EQ(room.screen_scale, 0.8);
  // The kit has no layout of its own, so the bubble falls back to the standard one.
  EXPECT_EQ(room.bubble, LayoutBubble::defaults());

  // A kit with tokens but no look settings still gives a usable look: no padding, no backdrop, no
  // aspect and the screen at full size.
  const RoomLook bare = RoomLook::of(write(draft("Bare")));
  EXPECT_EQ(bare.padding, 0);
  EXPECT_EQ(bare.backdrop, Backdrop{backdrop::None{}});
  EXPECT_EQ(bare.aspect, std::nullopt);
  EXPECT_EQ(bare.screen_scale, 1.0);
}

// A backdrop that can't be resolved, whether a preset id or a picture, falls back to a solid in
// the background colour; "#101014" is the built-in one, as the draft sets none.
TEST_F(RoomKitTest, BackdropsAndTheirFallbacks) {
  const fs::path outside = scratch_ / "elsewhere" / "sky.png";
  write_file(outside, "png");
  // Writes a kit whose look holds just the given backdrop, so the result depends on that and on
  // the built-in colours.
  const auto with = [&](CanvasBackdrop backdrop, std::string name) {
    KitDraft d = draft(std::move(name));
    CanvasStyle canvas;
    canvas.backdrop = std::move(backdrop);
    d.settings.look = KitLook{canvas, {}, {}, {}, {}};
    return write(d);
  };
  const RGBA red{1, 0, 0, 1};
  const RGBA blue{0, 0, 1, 1};
  // Taking the first preset from the list, with its own colours as the expected ones, keeps the
  // test valid when the presets change.
  const BackdropGradient& first = BackdropGradient::presets().front();
  const struct {
    const char* name;
    CanvasBackdrop backdrop;
    Backdrop expected;
  } cases[] = {
      {"solid", {CanvasBackdrop::Solid{red}}, backdrop::Solid{"#FF0000"}},
      {"preset", {CanvasBackdrop::Gradient{first.id}}, backdrop::Gradient{first.start.hex(), first.end.hex(), 0}},
      {"unknown preset", {CanvasBackdrop::Gradient{"no-such"}}, backdrop::Solid{"#101014"}},
      {"custom", {CanvasBackdrop::GradientCustom{red, blue, 45}}, backdrop::Gradient{"#FF0000", "#0000FF", 45}},
      {"absolute outside the kit", {CanvasBackdrop::Image{outside.string(), 0}}, backdrop::Image{outside}},
      {"missing", {CanvasBackdrop::Image{(scratch_ / "none.png").string(), 0}}, backdrop::Solid{"#101014"}},
      {"relative and not in the kit", {CanvasBackdrop::Image{"images/none.png", 0}}, backdrop::Solid{"#101014"}},
  };
  int n = 0;
  for (const auto& c : cases) {
    // The counter gives each case a kit name of its own.
    const KitVersion version = with(c.backdrop, "Kit " + std::to_string(++n));
    EXPECT_EQ(RoomLook::of(version).backdrop, c.expected) << c.name;
  }

  // A copy in the kit's images folder wins over the path as written.
  const KitVersion copied = with({CanvasBackdrop::Image{outside.string(), 0}}, "Copied");
  // The picture is added after the version was written and is still found, because it is looked up
  // when the look is made. It matches by file name, "sky.png", although the original outside the
  // kit also exists.
  write_file(copied.folder / "images" / "sky.png", "png");
  EXPECT_EQ(RoomLook::of(copied).backdrop, Backdrop{backdrop::Image{copied.folder / "images" / "sky.png"}});
}

// A token's text depends on its type: numbers keep a decimal, so 2 reads "2.0", and colours become
// hex, where 0.5 rounds to 80. Booleans and points have no text here.
TEST_F(RoomKitTest, TokensAndPrompterColours) {
  const std::map<std::string, ParamValue> tokens = {
      {"n", ParamValue::number(2)},       {"half", ParamValue::number(0.5)}, {"c", ParamValue::color({0, 0.5, 1, 1})},
      {"s", ParamValue::string("Inter")}, {"b", ParamValue::boolean(true)},  {"p", ParamValue::point({1, 2})},
  };
  const std::pair<const char*, const char*> cases[] = {
      {"n", "2.0"},
      {"half", "0.5"},
      {"c", "#0080FF"},
      {"s", "Inter"},
      {"b", ""},
      {"p", ""},
      {"brand.surface", "#1C1C22"},
      {"nowhere", ""},
  };
  // "brand.surface" is not in the map and gets a built-in value, while an unknown name gives an
  // empty text and no error.
  for (const auto& [name, text] : cases) EXPECT_EQ(token(tokens, name), text) << name;

  RoomKit kit;
  EXPECT_EQ(prompter_colours(kit), std::nullopt);
  kit.look = RoomLook{};
  // Hashes at both ends are stripped, however many there are, while the accent below has none and
  // is taken as it is.
  kit.look->background = "##101014#";
  kit.look->text = "#FFFFFF";
  kit.look->accent = "E34611";
  // A font name of nothing but whitespace must become no font, not an empty name.
  kit.look->body_font = " \t ";
  kit.look->font_files = {"/kits/a/fonts/Brand.ttf"};
  EXPECT_EQ(prompter_colours(kit),
            (PrompterColours{"101014", "FFFFFF", "E34611", std::nullopt, {"/kits/a/fonts/Brand.ttf"}}));
  // One bad colour withdraws the whole set, fonts included, so the prompter is not left with a mix
  // of kit colours and its own.
  kit.look->accent = "orange";
  EXPECT_EQ(prompter_colours(kit), std::nullopt) << "not a hex colour";
}

}  // namespace
}  // namespace corvelin::app::record
