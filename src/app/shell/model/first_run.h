#pragma once
// What a first start needs: the texts that ship beside the executable (each with a copy built in, used when
// the file is missing, unreadable, not UTF-8, not a regular file or unreasonably large), the welcome script
// seeded once per installation into an empty script vault, and the three intro cards of the first-run sheet.
// "{app}" in a shipped text stands for the product name.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/time/date.h"
#include "format/values/uuid.h"

namespace corvelin::app {

struct Settings;

namespace first_run {

using Executable = std::optional<std::filesystem::path>;

// The running executable; none when the system can't tell.
Executable running_executable();

// A text and the file it came from; no path for the built-in copy.
struct ShippedText {
  std::string text;
  std::optional<std::filesystem::path> path;
};

// The named file where the program's resources lie beside the executable ("../Resources", then the
// executable's own folder), when it is a regular file.
std::optional<std::filesystem::path> bundled_path(std::string_view name,
                                                  const Executable& executable = running_executable());

// The file's text and its path, lexically normalised; none without an executable or when the file can't be
// used.
struct Bundled {
  std::string text;
  std::filesystem::path path;
};
std::optional<Bundled> bundled(std::string_view name, const Executable& executable);

// Every "{app}" replaced by the product name.
std::string with_product_name(std::string_view text);

// "WelcomeScript.md" beside the executable, else the built-in copy; "{app}" replaced.
ShippedText welcome_text(const Executable& executable);

// How seeding went. Its text form is the case's name, with the id or the quoted message in parentheses:
// Seeded("0A1B..."), AlreadyDone, VaultNotEmpty, Failed("Permission denied").
struct Seeded {
  enum class Case { seeded, already_done, vault_not_empty, failed };
  Case outcome = Case::already_done;
  std::string detail;  // the new script's id, or the error's message

  std::string text() const;
  friend bool operator==(const Seeded&, const Seeded&) = default;
};

// Once per installation: when `welcomeScriptSeeded` is not yet true it becomes true (saving the settings is
// the caller's business), and an empty vault receives one script "Welcome to Nimbrello" with the text's
// chapters. A vault that holds any script file is left alone.
Seeded seed_welcome_script(Settings& settings, const std::filesystem::path& vault, std::string_view text,
                           const format::UuidMaker& make_id = format::Uuid::new_v4, DateClock clock = Date::clock());

struct IntroCard {
  std::string icon;  // an asset name
  std::string title;
  std::string body;

  friend bool operator==(const IntroCard&, const IntroCard&) = default;
};

// The first-run sheet's three cards; the last names the projects folder and the vault folder.
std::array<IntroCard, 3> blocks(std::string_view projects_folder, std::string_view vault_folder);

}  // namespace first_run
}  // namespace corvelin::app
