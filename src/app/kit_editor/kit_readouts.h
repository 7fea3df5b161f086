#pragma once
// What the cards of the kit editor sheet list: the logos and reference stills, the sound slots, and the
// font roles with the tokens they set. The read-outs themselves are methods of KitEditor.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace corvelin::app::kit_editor {

// One logo (or reference still) of the kit.
struct LogoItem {
  std::string name;            // the file name inside the kit
  std::filesystem::path path;  // where the file is now: in the saved version, or the file the person added
  bool main = false;           // the kit's main logo; never for a reference still
  bool added = false;          // the saved version has no file of this name (always, for a new kit)

  friend bool operator==(const LogoItem&, const LogoItem&) = default;
};

// One sound slot of the kit.
struct SoundRow {
  std::string role;
  std::string label;                          // sound_role_words of the role
  std::optional<std::string> file;            // the file name of the draft's sound for the role
  std::optional<std::filesystem::path> path;  // that file's source path
  double level = 0;                           // dB; the role's default level without a sound
  bool changed = false;                       // differs from the saved version
  bool own = false;                           // not one of the six built-in slots

  friend bool operator==(const SoundRow&, const SoundRow&) = default;
};

// "type.heading", "type.body" and "type.captions" for the roles "heading", "body" and "captions"; none for
// any other role.
std::optional<std::string_view> font_role_token(std::string_view role);

// The text as the dump lines write a name bare (ids, file names, preset names): as it is, but each control
// character as its escape ("\n", "\u{1}"), so a line never breaks whatever a name holds.
std::string bare_text(std::string_view text);

// The hint under a direction heading, for the headings spelt exactly as the kit writes them ("Pace",
// "B-roll", "Don't"); "" for any other.
std::string_view direction_hint(std::string_view heading);

// How far the motion preview has got, 0 to 1: it lasts 0.6 s at speed 1 (the speed held to 0.25 to 4, a NaN
// speed counting as 1 and a NaN elapsed time as 0), eased by "linear", "easeIn", "easeOut" or, for any other
// name, in and out.
double motion_progress(std::string_view ease, double speed, double elapsed);

}  // namespace corvelin::app::kit_editor
