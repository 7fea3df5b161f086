/*
 * Finds a shipped text beside the executable, with the built-in copy as fallback, and puts one
 * welcome script into an empty vault. `bundled_path` picks the file, `bundled` limits and checks
 * its bytes, and `welcome_text` fills in the product name. `seed_welcome_script` takes its text as
 * an argument, so the caller joins the two halves. The flag in `Settings` carries the result of
 * seeding from one start to the next.
 */
#include "app/shell/model/first_run.h"

#include <system_error>

#include <fmt/format.h>

#include "app/library/settings.h"
#include "app/shell/model/built_in_texts.h"
#include "app/shell/model/product_name.h"
#include "core/files/read_whole_file.h"
#include "core/json/utf8.h"
#include "core/params/debug_text.h"
#include "format/package/package_layout.h"
#include "format/script/chapter_parser.h"
#include "format/script/local_script_storage.h"
#include "media/text/fonts/resource_folders.h"

namespace corvelin::app::first_run {
namespace {

namespace fs = std::filesystem;

// The shipped texts are a few kilobytes; anything far larger is not one of them and is not read whole.
constexpr std::size_t kLargestShippedText = 1 << 20;

// The overload with an error code gives false for a path that can't be examined instead of
// throwing. It follows symbolic links, so a link to a device such as /dev/zero is refused before
// anything reads from it.
bool names_regular_file(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

}  // namespace

Executable running_executable() { return text::resource_folders::executable(); }

std::optional<fs::path> bundled_path(std::string_view name, const Executable& executable) {
  for (const fs::path& folder : text::resource_folders::beside_executable(executable)) {
    fs::path candidate = folder / name;
    // The first regular file wins. If `bundled` then refuses its contents, the later folders are
    // not tried and the caller falls back to the built-in copy.
    if (names_regular_file(candidate)) return candidate;
  }
  return std::nullopt;
}

std::optional<Bundled> bundled(std::string_view name, const Executable& executable) {
  const auto path = bundled_path(name, executable);
  if (!path) return std::nullopt;
  // One byte more than the limit is asked for, so that a file of exactly 1,048,576 bytes is
  // accepted while a longer one shows by its size.
  auto bytes = read_file_up_to(*path, kLargestShippedText + 1);
  if (!bytes || bytes->size() > kLargestShippedText || !utf8::is_valid(*bytes)) return std::nullopt;
  return Bundled{std::move(*bytes), format::standardized(*path)};
}

std::string with_product_name(std::string_view text) {
  constexpr std::string_view kPlaceholder = "{app}";
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  // `at` stands just past the last placeholder replaced, so the inserted name is never searched
  // itself. For "{app}{app}" the second match is at 5, where `at` already is, and an empty piece
  // goes between the two names.
  for (std::size_t found; (found = text.find(kPlaceholder, at)) != std::string_view::npos;
       at = found + kPlaceholder.size()) {
    out.append(text.substr(at, found - at));
    out.append(kProductName);
  }
  // Adds what follows the last placeholder, or the whole text when there was none. With `at` equal
  // to the size, `substr` gives an empty view and does not throw.
  out.append(text.substr(at));
  return out;
}

ShippedText welcome_text(const Executable& executable) {
  if (auto file = bundled("WelcomeScript.md", executable)) return {with_product_name(file->text), file->path};
  return {with_product_name(built_in_text("WelcomeScript.md")), std::nullopt};
}

std::string Seeded::text() const {
  switch (outcome) {
    case Case::seeded: return fmt::format("Seeded({})", debug_quoted(detail));
    case Case::already_done: return "AlreadyDone";
    case Case::vault_not_empty: return "VaultNotEmpty";
    case Case::failed: return fmt::format("Failed({})", debug_quoted(detail));
  }
  // Reached only by a value outside the enumerators, as each case above returns.
  return {};
}

Seeded seed_welcome_script(Settings& settings, const fs::path& vault, std::string_view text,
                           const format::UuidMaker& make_id, DateClock clock) {
  // A flag that was never stored counts as not yet seeded.
  if (settings.welcomeScriptSeeded.value_or(false)) return {Seeded::Case::already_done, {}};
  // Set before anything is written, so a failed write is not tried again at every start.
  settings.welcomeScriptSeeded = true;
  // The flag is already set here, so a vault that holds scripts also settles the matter: emptying
  // it later does not bring the welcome script.
  if (!format::json_files(vault).empty()) return {Seeded::Case::vault_not_empty, {}};
  // Only the id, the title and the chapters: every other field of the record stays empty.
  const format::Script script{make_id(), fmt::format("Welcome to {}", kProductName),
                              format::parse(text, {format::ChapterBreak::heading, format::ChapterBreak::rule})};
  const format::LocalScriptStorage storage{vault, std::move(clock)};
  // The id is made before the save, but it is reported only on success; a failure carries the
  // error's message in its place.
  if (auto saved = storage.save(script); !saved) return {Seeded::Case::failed, saved.error().message()};
  return {Seeded::Case::seeded, script.id.text()};
}

// Both folder names go into the last card exactly as given, so the caller passes them in the form
// to be shown, such as "~/Scripts".
std::array<IntroCard, 3> blocks(std::string_view projects_folder, std::string_view vault_folder) {
  return {{
      {"icons/camera.svg", "The Recording room",
       "Pick a screen, a camera and a mic, put your script on the prompter, and press Record. Every take lands "
       "in a project."},
      {"icons/scissors.svg", "The Editing room",
       "Cut, zoom, caption, grade and mix, then export. The agent beside the timeline can take the busywork."},
      {"icons/folder.svg", "Your library",
       fmt::format("Projects live in {}, shared with Scrivala. Scripts live in your vault, {}.", projects_folder,
                   vault_folder)},
  }};
}

}  // namespace corvelin::app::first_run
