/*
 * Checks the override's wording, the easing curves, the desktop setting and the once-only
 * decision. Two tests change environment variables of the whole process, and the decision itself
 * is kept for the process's lifetime, so the tests are written to hold whatever ran before them.
 */
#include "app/shell/model/motion.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace corvelin::app::motion {
namespace {

TEST(Motion, TheOverrideReadsYesAndNoWordsOnly) {
  struct Case {
    std::optional<std::string_view> value;
    std::optional<bool> reading;
  };
  const Case cases[] = {
      {" Yes ", true},
      {"1", true},
      {"ON", true},
      {"true\n", true},
      {"OFF", false},
      {"0", false},
      {"no", false},
      {" False", false},
      {"2", std::nullopt},
      {"enabled", std::nullopt},
      {"", std::nullopt},
      {"y es", std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(override_from(c.value), c.reading) << (c.value ? *c.value : "unset");
}

// `ease_out_back` crosses 1 where 2.2u + 1.2 = 0 with u = t - 1, at t of about 0.4545; the checks
// at 0.44 and 0.46 lie on either side of that point.
TEST(Motion, EasingsStartAtZeroEndAtOneAndBackOvershoots) {
  for (auto ease : {linear, ease_out_quad, ease_out_cubic, ease_out_back}) {
    EXPECT_FLOAT_EQ(ease(0), 0);
    EXPECT_FLOAT_EQ(ease(1), 1);
  }
  struct Case {
    float (*ease)(float);
    float t, eased;
  };
  const Case cases[] = {
      {linear, 0.5f, 0.5f},
      {ease_out_quad, 0.5f, 0.75f},
      {ease_out_cubic, 0.5f, 0.875f},
      {ease_out_back, 0.5f, 1.025f},
      {ease_out_back, 0.25f, 0.7469f},
      {ease_out_back, 0.75f, 1.0406f},
      {ease_out_back, 0.636f, 1.0533f},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.ease(c.t), c.eased, 5e-4) << c.t;
  EXPECT_LT(ease_out_back(0.44f), 1.0f);
  EXPECT_GT(ease_out_back(0.46f), 1.0f);
}

// The desktop's setting through GIO's in-memory backend, so the user's own settings are never read or
// written.
TEST(Motion, TheDesktopSaysWhetherAnimationsAreOff) {
  // Has to come before the first GSettings object, because GIO picks its default backend once per
  // process.
  setenv("GSETTINGS_BACKEND", "memory", 1);
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  GSettingsSchema* schema =
      source ? g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE) : nullptr;
  if (!schema) {
    // A missing schema fails the test where CI is set, so it cannot go unnoticed there, and only
    // skips it elsewhere.
    if (std::getenv("CI")) FAIL() << "the desktop's settings schemas are missing (gsettings-desktop-schemas)";
    GTEST_SKIP() << "the desktop's settings schemas are not installed";
  }
  std::unique_ptr<GSettings, decltype(&g_object_unref)> settings(g_settings_new_full(schema, nullptr, nullptr),
                                                                 g_object_unref);
  // The settings object holds its own reference to the schema, so the one from the lookup can be
  // dropped here.
  g_settings_schema_unref(schema);
  g_settings_set_boolean(settings.get(), "enable-animations", FALSE);
  // `desktop_reduces_motion` creates its own settings object and sees this write because both
  // share the in-memory backend.
  EXPECT_TRUE(desktop_reduces_motion());
  g_settings_set_boolean(settings.get(), "enable-animations", TRUE);
  EXPECT_FALSE(desktop_reduces_motion());
}

TEST(Motion, ThePreferenceIsDecidedOnce) {
  setenv("CORVELIN_REDUCE_MOTION", "yes", 1);
  // Compared with itself below and not with true, since an earlier call in this process may
  // already have decided.
  const bool first = reduce_motion();
  setenv("CORVELIN_REDUCE_MOTION", "no", 1);
  EXPECT_EQ(reduce_motion(), first);
  unsetenv("CORVELIN_REDUCE_MOTION");
}

}  // namespace
}  // namespace corvelin::app::motion
