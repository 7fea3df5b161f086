/*
 * Checks the preset catalogue, the fitting of a preset to the project's bubble, the resolution of
 * a choice into the arrangement to draw, and the one-line summaries. Expected arrangements are
 * built from base_only, default-constructed parts or catalogue entries and compared whole, so a
 * stray overlay, frame or split fails as surely as a wrong value. Choices go through the choice
 * helper, and the constants below say which sources exist. The tests share one read-only catalogue
 * and copy an entry's arrangement before changing it, so none depends on another having run.
 */
#include "core/look/layout_presets.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace corvelin {
namespace {

using S = LayoutSource;
// The flags run screen, camera, visual, so {true, false, false} is a project with a screen
// recording alone.
const AvailableSources kAll{true, true, true};
const AvailableSources kScreenCamera{true, true, false};
const AvailableSources kScreenOnly{true, false, false};
const AvailableSources kCameraOnly{false, true, false};
const AvailableSources kVisualOnly{false, false, true};

LayoutArrangement base_only(S s) {
  LayoutArrangement a;
  a.base = s;
  return a;
}

LayoutChoice choice(std::optional<std::string> preset, std::optional<LayoutKind> kind = std::nullopt,
                    std::optional<LayoutArrangement> arrangement = std::nullopt) {
  // The aggregate's order is preset, arrangement, kind, while the helper takes the kind second
  // because more cases need a kind than an arrangement. Swapping the two here would not compile,
  // as their types differ.
  return LayoutChoice{std::move(preset), std::move(arrangement), kind};
}

TEST(LayoutPresets, Catalogue) {
  const auto& all = LayoutPresetCatalog::built_in();
  ASSERT_EQ(all.size(), 26u);
  EXPECT_EQ(all.front().id, "split-r");
  EXPECT_EQ(all[12].id, "bubble-pill");
  EXPECT_EQ(all.back().id, "visual-full");
  // The set drops repeats, so its size reaches 26 only if no two entries share an id.
  std::set<std::string> ids;
  for (const LayoutPresetEntry& e : all) {
    ids.insert(e.id);
    // Sanitising must change nothing, compared exactly. A preset written with a split ratio of
    // 0.85 would fail here, since sanitising pulls it down to 0.8.
    EXPECT_EQ(e.arrangement, e.arrangement.sanitized()) << e.id;
    EXPECT_EQ(e.arrangement.problem(), std::nullopt) << e.id;
    // Overlay bubbles take their frame's shape.
    if (e.arrangement.overlay) {
      EXPECT_EQ(e.arrangement.overlay->bubble.shape, e.arrangement.overlay->frame->shape) << e.id;
    }
  }
  EXPECT_EQ(ids.size(), 26u);
  // A fresh build is compared with the shared one entry by entry, so building must give the same
  // values in the same order each time.
  EXPECT_EQ(LayoutPresetCatalog::make_built_in(), all);

  const LayoutPresetEntry* pill = LayoutPresetCatalog::entry("bubble-pill");
  ASSERT_NE(pill, nullptr);
  EXPECT_EQ(pill->name, "Portrait inset");
  // 0.5625 is 9/16, which a double holds exactly, so the direct comparison is sound.
  EXPECT_EQ(pill->arrangement.overlay->frame->aspectRatio, 0.5625);
  EXPECT_EQ(pill->arrangement.overlay->frame->fit, LayoutFit::fill);
  EXPECT_EQ(LayoutPresetCatalog::entry("split-l")->arrangement.split->ratio, 0.38);
  EXPECT_EQ(LayoutPresetCatalog::entry("present-l")->arrangement.overlay->frame->anchor, LayoutAnchor::centerRight);
}

TEST(LayoutPresets, CatalogueIsSharedAcrossThreads) {
  const std::vector<LayoutPresetEntry>* seen[4] = {};
  std::vector<std::thread> threads;
  // Each lambda captures a reference to its own array element, not to the loop variable, so the
  // threads write to separate slots and the references outlive the loop.
  for (auto& slot : seen) threads.emplace_back([&slot] { slot = &LayoutPresetCatalog::built_in(); });
  // The slots may be read only after the joins, which order the threads' writes before the
  // comparisons below.
  for (auto& t : threads) t.join();
  for (auto* p : seen) EXPECT_EQ(p, &LayoutPresetCatalog::built_in());
}

TEST(LayoutPresets, LookupAndAvailability) {
  ASSERT_NE(LayoutPresetCatalog::entry("SPLIT-R"), nullptr);
  EXPECT_EQ(LayoutPresetCatalog::entry("SPLIT-R")->id, "split-r");
  // Lookup ignores case but nothing else: an underscore does not stand for a hyphen.
  EXPECT_EQ(LayoutPresetCatalog::entry("split_r"), nullptr);
  EXPECT_EQ(LayoutPresetCatalog::entry(""), nullptr);

  EXPECT_FALSE(LayoutPresetCatalog::entry("present-r")->is_available(kScreenOnly));
  EXPECT_TRUE(LayoutPresetCatalog::entry("present-r")->is_available(kScreenCamera));
  EXPECT_TRUE(LayoutPresetCatalog::entry("visual-split")->is_available(kVisualOnly));
  EXPECT_FALSE(LayoutPresetCatalog::entry("camera-card")->is_available(kScreenOnly));
  // With no needed sources the preset is available even when nothing is. The extra parentheses
  // stop the macro from splitting its argument at the commas inside the braces.
  EXPECT_TRUE((LayoutPresetEntry{"x", "X", {}, {}}.is_available(AvailableSources{})));
}

TEST(LayoutPresets, FittedToTheBubble) {
  // These values are picked to show which side wins: centre, height and mirroring should come from
  // the project, while visible and shape should be overridden, since the preset's frame is a
  // circle and a fitted overlay shows.
  LayoutBubble project;
  project.center = Point{0.5, 0.5};
  project.relativeHeight = 0.3;
  project.mirrored = true;
  project.visible = false;
  project.shape = LayoutShape::pill;

  const LayoutArrangement a = LayoutPresetCatalog::entry("bubble-br")->fitted_arrangement(project);
  EXPECT_EQ(a.base, S::screen);
  ASSERT_TRUE(a.overlay.has_value());
  EXPECT_EQ(a.overlay->source, S::camera);
  EXPECT_EQ(a.overlay->frame, LayoutPresetCatalog::entry("bubble-br")->arrangement.overlay->frame);
  const LayoutBubble& b = a.overlay->bubble;
  EXPECT_EQ(b.center, (Point{0.5, 0.5}));
  EXPECT_EQ(b.relativeHeight, 0.3);
  EXPECT_EQ(b.shape, LayoutShape::circle);
  EXPECT_TRUE(b.visible);
  EXPECT_TRUE(b.mirrored);

  // A screen overlay is never mirrored; the result is sanitised.
  project.relativeHeight = 5;
  // The project still asks for mirroring and now for a height of 5. This preset overlays the
  // screen, so the mirroring is refused, and sanitising brings the height down to 1.
  const LayoutArrangement p = LayoutPresetCatalog::entry("present-r")->fitted_arrangement(project);
  EXPECT_FALSE(p.overlay->bubble.mirrored);
  EXPECT_EQ(p.overlay->bubble.relativeHeight, 1);
  // Without an overlay the arrangement is the preset's own.
  EXPECT_EQ(LayoutPresetCatalog::entry("stack")->fitted_arrangement(project),
            LayoutPresetCatalog::entry("stack")->arrangement);
}

TEST(LayoutPresets, Resolved) {
  LayoutBubble project;
  project.center = Point{0.5, 0.5};
  project.relativeHeight = 0.3;
  project.mirrored = true;
  const LayoutBubble hidden = [] {
    LayoutBubble b;
    b.visible = false;
    return b;
  }();

  LayoutArrangement scene = base_only(S::screen);
  // The scene takes the project's bubble whole, mirroring included, and has no frame.
  scene.overlay = LayoutOverlay{S::camera, project, std::nullopt};
  LayoutArrangement custom = base_only(S::visual);
  custom.overlay = LayoutOverlay{S::screen, LayoutBubble{}, std::nullopt};
  LayoutArrangement swap = base_only(S::camera);
  swap.overlay = LayoutOverlay{S::screen, LayoutBubble{}, std::nullopt};
  // Swap takes only the centre and height from the project. The rest stays at the bubble's
  // defaults, so the project's mirroring does not reach the screen overlay.
  swap.overlay->bubble.center = project.center;
  swap.overlay->bubble.relativeHeight = project.relativeHeight;
  LayoutArrangement side_by_side;
  side_by_side.split = LayoutSplit{};

  struct Case {
    const char* label;
    LayoutChoice choice;
    LayoutBubble bubble;
    AvailableSources av;
    LayoutArrangement expected;
  };
  // The cases pin the order of precedence. With a usable preset, an arrangement beats the kind,
  // and the kind beats the preset's own arrangement. An unavailable preset gives the scene even
  // when an arrangement is present, whereas an unknown id is treated as no preset, so its kind
  // still counts. Missing sources are dealt with last: the scene with only a camera becomes the
  // camera as base, and with no sources at all the arrangement is empty.
  const Case cases[] = {
      {"preset fitted", choice("bubble-br"), project, kScreenCamera,
       LayoutPresetCatalog::entry("bubble-br")->fitted_arrangement(project)},
      {"preset, camera missing", choice("bubble-br"), project, kScreenOnly, base_only(S::screen)},
      {"preset, screen missing: the scene without a screen", choice("bubble-br"), project, kCameraOnly,
       base_only(S::camera)},
      {"preset with kind, no arrangement", choice("split-r", LayoutKind::screenFull), project, kScreenCamera,
       base_only(S::screen)},
      {"preset with arrangement", choice("split-r", LayoutKind::screenFull, custom), project, kAll, custom},
      {"preset unavailable wins over its arrangement", choice("split-r", std::nullopt, custom), project, kScreenOnly,
       base_only(S::screen)},
      {"unknown preset", choice("nope"), project, kScreenCamera, scene},
      {"unknown preset with a kind", choice("nope", LayoutKind::cameraFull), project, kScreenCamera,
       base_only(S::camera)},
      {"nothing", choice(std::nullopt), project, kScreenCamera, scene},
      {"nothing, bubble hidden", choice(std::nullopt), hidden, kScreenCamera, base_only(S::screen)},
      {"kind outranks an arrangement", choice(std::nullopt, LayoutKind::sideBySide, custom), project, kScreenCamera,
       side_by_side},
      {"custom kind takes the arrangement", choice(std::nullopt, LayoutKind::custom, custom), project, kAll, custom},
      {"arrangement alone", choice(std::nullopt, std::nullopt, custom), project, kAll, custom},
      {"scene", choice(std::nullopt, LayoutKind::scene), project, kScreenCamera, scene},
      {"cameraFull", choice(std::nullopt, LayoutKind::cameraFull), project, kScreenCamera, base_only(S::camera)},
      {"screenFull without a screen", choice(std::nullopt, LayoutKind::screenFull), project, kCameraOnly,
       base_only(S::camera)},
      {"swap", choice(std::nullopt, LayoutKind::swap), project, kScreenCamera, swap},
      {"swap without a screen", choice(std::nullopt, LayoutKind::swap), project, kCameraOnly, base_only(S::camera)},
      {"sideBySide without a screen", choice(std::nullopt, LayoutKind::sideBySide), project, kCameraOnly,
       base_only(S::camera)},
      {"visual preset without a camera", choice("visual-bubble"), project, kVisualOnly, base_only(S::visual)},
      {"nothing available", choice("split-r"), project, AvailableSources{}, LayoutArrangement{}},
  };
  for (const Case& c : cases) EXPECT_EQ(resolved(c.choice, c.bubble, c.av), c.expected) << c.label;
}

TEST(LayoutPresets, Summaries) {
  LayoutArrangement ratio_changed = LayoutPresetCatalog::entry("stack")->arrangement;
  ratio_changed.split->ratio = 0.6;
  LayoutBubble elsewhere;
  elsewhere.center = Point{0.2, 0.3};
  elsewhere.relativeHeight = 0.5;
  // Only the bubble's place and size differ from the preset here, which must not count as
  // customised. The changed anchor in the copy below must.
  const LayoutArrangement moved_bubble = LayoutPresetCatalog::entry("bubble-br")->fitted_arrangement(elsewhere);
  LayoutArrangement reshaped = moved_bubble;
  reshaped.overlay->frame->anchor = LayoutAnchor::topLeft;

  struct Case {
    LayoutChoice choice;
    const char* expected;
  };
  // The id is echoed as the choice spells it, hence the upper-case result. An unknown id gets no
  // suffix even with an arrangement, as there is no preset to compare it with.
  const Case cases[] = {
      {choice("stack"), "stack"},
      {choice("stack", std::nullopt, ratio_changed), "stack, customised"},
      {choice("stack", std::nullopt, LayoutPresetCatalog::entry("stack")->arrangement), "stack"},
      {choice("bubble-br", std::nullopt, moved_bubble), "bubble-br"},
      {choice("BUBBLE-BR", std::nullopt, reshaped), "BUBBLE-BR, customised"},
      {choice("nope", std::nullopt, ratio_changed), "nope"},
      {choice(std::nullopt, LayoutKind::sideBySide), "sideBySide"},
      {choice(std::nullopt, LayoutKind::cameraFull, ratio_changed), "cameraFull"},
      {choice(std::nullopt, LayoutKind::custom), "custom"},
      {choice(std::nullopt), "custom"},
  };
  for (const Case& c : cases) EXPECT_EQ(summary(c.choice), c.expected) << c.expected;

  struct RegionCase {
    LayoutTransitionStyle style;
    std::int64_t flicks;
    const char* expected;
  };
  // A second is 705'600'000 ticks, so 282'240'000 is 0.4 s. Multiplying before dividing keeps 5/4
  // and 5/2 exact. Trailing zeros are dropped, a cut prints no duration although one is stored,
  // and 2.5 s is printed in full although a transition plays for 2 s at most.
  const RegionCase regions[] = {
      {LayoutTransitionStyle::ease, 282'240'000, "layout split-r, ease 0.4 s"},
      {LayoutTransitionStyle::dissolve, Time::per_second * 5 / 4, "layout split-r, dissolve 1.25 s"},
      {LayoutTransitionStyle::dissolve, Time::per_second * 5 / 2, "layout split-r, dissolve 2.5 s"},
      {LayoutTransitionStyle::ease, 2 * Time::per_second, "layout split-r, ease 2 s"},
      {LayoutTransitionStyle::cut, Time::per_second, "layout split-r, cut"},
  };
  for (const RegionCase& r : regions) {
    LayoutRegion region;
    region.preset = "split-r";
    region.transition = LayoutTransition{r.style, Time{r.flicks}};
    EXPECT_EQ(summary(region), r.expected);
  }
  // A default region has neither preset nor kind, so it reads as custom, with the default
  // transition.
  EXPECT_EQ(summary(LayoutRegion{}), "layout custom, ease 0.4 s");
}

}  // namespace
}  // namespace corvelin
