/*
 * Applies a look, save or removal to a store, then reads the name again, so the reported state is
 * what the store answers and not what the write promised. Moving a key between names works the
 * same way: write, read back, and only then drop one of the two entries.
 */
#include "assets/keys/stored_key.h"

#include "core/text/unicode_text.h"

namespace corvelin {

Result<KeyState, SecretError> stored_key(SecretStore& store, std::string_view name, const KeyChange& change) {
  if (SecretWriter* writer = store.as_writer()) return provider_key(*writer, name, change);
  if (!std::holds_alternative<KeyChange::Look>(change.value)) {
    return unexpected(SecretError{"Keys can't be changed in this run."});
  }
  return store.secret(name) ? KeyState::Stored : KeyState::Missing;
}

Result<KeyState, SecretError> provider_key(SecretWriter& writer, std::string_view name, const KeyChange& change) {
  if (const auto* save = std::get_if<KeyChange::Save>(&change.value)) {
    std::string_view trimmed = trim_whitespace_and_newlines(save->text);
    if (trimmed.empty()) return unexpected(SecretError{"Paste a key first."});
    TRY(writer.set_secret(name, trimmed));
  } else if (std::holds_alternative<KeyChange::Remove>(change.value)) {
    TRY(writer.remove_secret(name));
  }
  return writer.secret(name) ? KeyState::Stored : KeyState::Missing;
}

std::optional<std::string> secret_moving_from(SecretStore& store, std::string_view name, std::string_view older_name) {
  if (auto current = store.secret(name)) return current;
  auto older = store.secret(older_name);
  if (!older) return std::nullopt;
  SecretWriter* writer = store.as_writer();
  if (!writer) return older;
  // A refused write leaves the older entry in place, and the caller still gets its key.
  if (!writer->set_secret(name, *older)) return older;
  // Only an equal copy lets the older entry go. A differing one is removed, or the first lookup
  // would return it on the next call.
  if (store.secret(name) == older) {
    (void)writer->remove_secret(older_name);
  } else {
    (void)writer->remove_secret(name);
  }
  return older;
}

}  // namespace corvelin
