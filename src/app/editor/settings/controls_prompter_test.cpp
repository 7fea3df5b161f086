/*
 * Checks three helpers behind the prompter page: whether one step would change the settings, the
 * words for a matching value, and the display button's walk through the screens. The step cases
 * put one setting at a chosen value, ask about one step down and one up, and compare both answers
 * with the row. The helpers are called directly with plain values, so no editor or window is made.
 */
#include "app/editor/settings/controls_prompter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvelin::app::editor {
namespace {

using prompter::Tweak;

TEST(PrompterPageControls, StepperButtonsAreEnabledOnlyWhenTheChangeChangesSomething) {
  struct Case {
    const char* name;
    void (*set)(prompter::PrompterSettings&);
    Tweak (*make)(int);
    bool down;
    bool up;
  };
  // Each row sets a value where one direction has no effect left. At margin 0.4 a step up would
  // leave the settings as they are, so `up` is false; at margin 0 the same holds for a step down.
  const Case cases[] = {
      {"margin at 0.4", [](prompter::PrompterSettings& s) { s.look.margin = 0.4; },
       [](int n) { return Tweak{Tweak::Margin{n}}; }, true, false},
      {"margin at 0", [](prompter::PrompterSettings& s) { s.look.margin = 0; },
       [](int n) { return Tweak{Tweak::Margin{n}}; }, false, true},
      {"speed at 10", [](prompter::PrompterSettings& s) { s.speed = 10; }, [](int n) { return Tweak{Tweak::Speed{n}}; },
       true, false},
      {"speed at 0.25", [](prompter::PrompterSettings& s) { s.speed = 0.25; },
       [](int n) { return Tweak{Tweak::Speed{n}}; }, false, true},
      {"multiplier at 0.5", [](prompter::PrompterSettings& s) { s.look.fontMultiplier = 0.5; },
       [](int n) { return Tweak{Tweak::FontScale{n}}; }, false, true},
      {"cue at 0.1", [](prompter::PrompterSettings& s) { s.look.cuePosition = 0.1; },
       [](int n) { return Tweak{Tweak::CuePosition{n}}; }, false, true},
      {"cue at 0.9", [](prompter::PrompterSettings& s) { s.look.cuePosition = 0.9; },
       [](int n) { return Tweak{Tweak::CuePosition{n}}; }, true, false},
  };
  for (const Case& c : cases) {
    prompter::PrompterSettings settings;
    c.set(settings);
    const prompter::PrompterSettings before = settings;
    EXPECT_EQ(tweak_changes(settings, c.make(-1)), c.down) << c.name;
    EXPECT_EQ(tweak_changes(settings, c.make(1)), c.up) << c.name;
    EXPECT_EQ(settings, before) << c.name << ": tried on a copy";
  }
}

TEST(PrompterPageControls, MatchingWords) {
  // Both edges belong to Balanced: 0.35 and 0.65 still get that word. The number is printed with
  // two decimals, so 0.5 reads 0.50.
  for (const auto& [value, words] : std::vector<std::pair<double, std::string>>{{0.30, "Strict 0.30"},
                                                                                {0.35, "Balanced 0.35"},
                                                                                {0.5, "Balanced 0.50"},
                                                                                {0.65, "Balanced 0.65"},
                                                                                {0.70, "Loose 0.70"}}) {
    EXPECT_EQ(matching_words(value), words);
  }
}

TEST(PrompterPageControls, TheDisplayButtonMovesThroughTheListedDisplaysAndBackToAuto) {
  // The ids 1 and 5 are not neighbours, so the next display has to come from its place in the list
  // and not from counting ids up.
  std::vector<prompter::Screen> screens(2);
  screens[0].id = 1;
  screens[0].name = "Built-in";
  screens[1].id = 5;
  screens[1].name = "Prompter";
  const auto pin = [](std::uint32_t id, std::string name) {
    return std::optional<prompter::DisplayPin>(prompter::DisplayPin{std::nullopt, id, std::move(name)});
  };
  EXPECT_EQ(next_display(std::nullopt, screens), 1u);
  EXPECT_EQ(next_display(pin(1, "Built-in"), screens), 5u);
  EXPECT_EQ(next_display(pin(5, "Prompter"), screens), std::nullopt);
  EXPECT_EQ(next_display(pin(9, "Gone"), screens), std::nullopt);  // no longer connected: unpins
  // With no screens listed there is nothing to move to, so Auto stays Auto.
  EXPECT_EQ(next_display(std::nullopt, {}), std::nullopt);
  // The label is made from the pin alone, without the screen list, so a display that is gone still
  // shows the name it was pinned with.
  EXPECT_EQ(display_label(pin(9, "Gone")), "Gone");
  EXPECT_EQ(display_label(std::nullopt), "Auto (the Elgato, else another display)");
}

}  // namespace
}  // namespace corvelin::app::editor
