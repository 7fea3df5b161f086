#pragma once
// The rules every provider shares for a key entered in a settings view: saving, looking and removing, and
// moving a key from an item name an earlier version used.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "assets/keys/secret_store.h"
#include "core/result.h"

namespace corvelin {

// Whether a key is stored under the name once the change is done.
enum class KeyState { Stored, Missing };

struct KeyChange {
  struct Look {
    friend bool operator==(const Look&, const Look&) = default;
  };
  struct Save {
    std::string text;  // as pasted
    friend bool operator==(const Save&, const Save&) = default;
  };
  struct Remove {
    friend bool operator==(const Remove&, const Remove&) = default;
  };
  std::variant<Look, Save, Remove> value;
};

// Through the store's writer when it has one; a store without one only answers `Look`.
Result<KeyState, SecretError> stored_key(SecretStore& store, std::string_view name, const KeyChange& change);
Result<KeyState, SecretError> provider_key(SecretWriter& writer, std::string_view name, const KeyChange& change);
// The key under `name`, else the one under `older_name`, moved to `name` on a writable store when it reads
// back there (otherwise it stays only under the older name).
std::optional<std::string> secret_moving_from(SecretStore& store, std::string_view name, std::string_view older_name);

}  // namespace corvelin
