#pragma once
// The application-support folder: where the application keeps its own files (settings, privacy
// switches, presets, account files). It is "Nimbrello" in the XDG data folder, or CORVELIN_APP_SUPPORT
// when that is set and not empty. An older "Corvelin" folder is used while it is the only one, and is
// moved to the new name once at start-up (`migrate_at_launch`), before anything reads the folder.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace corvelin {

// What moving the older folder came to. The application writes `log_line` to standard error.
struct Migration {
  struct Moved {
    std::filesystem::path from, to;
    friend bool operator==(const Moved&, const Moved&) = default;
  };
  // The rename failed; the new folder was made and the older settings file copied into it.
  struct SettingsCopied {
    std::filesystem::path from, to;
    std::string reason;
    friend bool operator==(const SettingsCopied&, const SettingsCopied&) = default;
  };
  // The rename failed and so did making the new folder or copying the settings file.
  struct Failed {
    std::filesystem::path from, to;
    std::string message;
    friend bool operator==(const Failed&, const Failed&) = default;
  };
  // Both folders exist: the new one is used, the older one left alone.
  struct BothPresent {
    std::filesystem::path from, to;
    friend bool operator==(const BothPresent&, const BothPresent&) = default;
  };
  struct Nothing {
    friend bool operator==(const Nothing&, const Nothing&) = default;
  };

  std::variant<Moved, SettingsCopied, Failed, BothPresent, Nothing> outcome = Nothing{};

  std::optional<std::string> log_line() const;
  friend bool operator==(const Migration&, const Migration&) = default;
};

namespace app_support {

// resolve(CORVELIN_APP_SUPPORT, the XDG data folder).
std::filesystem::path folder();
// The override when present and not empty; else base/"Corvelin" when nothing exists at base/"Nimbrello"
// and the older one is a folder; else base/"Nimbrello". Creates nothing.
std::filesystem::path resolve(std::optional<std::string_view> override_text, const std::filesystem::path& base);
// Moves `older` to `newer` when only the older folder exists; reports every outcome, never fails.
Migration migrate(const std::filesystem::path& older, const std::filesystem::path& newer);
// Nothing with an override or in a test run (test runs never touch the user's folders); else the move
// of "Corvelin" to "Nimbrello" in the XDG data folder.
Migration migrate_at_launch();

}  // namespace app_support

}  // namespace corvelin
