/*
 * Decides whether animations should be reduced and provides a shared elapsed-time clock.
 * `reduce_motion` asks three sources in turn: an answer set by `set_reduce_motion`, the
 * environment variable, then the desktop setting. The last two are consulted once and the result
 * is kept in a static, while the set answer is read on each call.
 */
#include "app/shell/model/motion.h"

#include <gio/gio.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/json/utf8.h"
#include "core/text/ascii_text.h"
#include "core/text/unicode_text.h"

namespace corvelin::app::motion {
namespace {

constexpr const char* kSchema = "org.gnome.desktop.interface";
constexpr const char* kAnimationsKey = "enable-animations";

std::optional<bool> environment_override() {
  const char* value = std::getenv("CORVELIN_REDUCE_MOTION");
  // Bytes that are not UTF-8 count as no override, so the text helpers in `override_from` only get
  // valid text.
  if (!value || !utf8::is_valid(value)) return std::nullopt;
  return override_from(std::string_view(value));
}

// What `set_reduce_motion` set: -1 none, 0 or 1.
std::atomic<int> answer_set{-1};

}  // namespace

// Leaves the cached decision alone, so passing none brings back the earlier answer instead of
// deciding afresh.
void set_reduce_motion(std::optional<bool> answer) { answer_set.store(answer ? (*answer ? 1 : 0) : -1); }

bool reduce_motion() {
  if (const int set = answer_set.load(); set >= 0) return set == 1;
  // A function-local static: concurrent first calls decide once, the others wait for the answer.
  static const bool reduce = [] {
    if (auto chosen = environment_override()) return *chosen;
    return desktop_reduces_motion();
  }();
  return reduce;
}

std::optional<bool> override_from(std::optional<std::string_view> value) {
  if (!value) return std::nullopt;
  // Trimming and lower-casing come first so that " Yes " matches "yes"; white space inside a word
  // stays, so "y es" matches nothing.
  const std::string word = ascii_lowered(trim_whitespace_and_newlines(*value));
  if (word == "1" || word == "on" || word == "yes" || word == "true") return true;
  if (word == "0" || word == "no" || word == "off" || word == "false") return false;
  return std::nullopt;
}

bool desktop_reduces_motion() {
  // GSettings aborts the process for a schema that is not installed, so it is looked up first.
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (!source) return false;
  std::unique_ptr<GSettingsSchema, decltype(&g_settings_schema_unref)> schema(
      g_settings_schema_source_lookup(source, kSchema, TRUE), g_settings_schema_unref);
  // The key is checked too, since GSettings also aborts when asked for a key its schema lacks.
  if (!schema || !g_settings_schema_has_key(schema.get(), kAnimationsKey)) return false;
  std::unique_ptr<GSettings, decltype(&g_object_unref)> settings(g_settings_new_full(schema.get(), nullptr, nullptr),
                                                                 g_object_unref);
  // Inverted because the setting says animations are on, while the caller asks whether they are
  // off.
  return !g_settings_get_boolean(settings.get(), kAnimationsKey);
}

std::chrono::steady_clock::duration since_launch() {
  // Set before the second clock reading, so even the first call gives a duration that is not
  // negative.
  static const auto zero = std::chrono::steady_clock::now();
  return std::chrono::steady_clock::now() - zero;
}

}  // namespace corvelin::app::motion
