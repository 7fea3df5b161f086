#pragma once
// The desktop key store through libsecret's Secret Service client: items of a schema of string
// attributes, each holding one secret. No Qt and nothing of the UI, so every keeper of secrets in the
// program (the toolkit's credentials, the engine's service keys) goes through this one file.
//
// Every call blocks: it speaks D-Bus to the key store's daemon and may wait on an unlock prompt, so it
// belongs on a background thread. Without a session bus or a Secret Service it fails at once with
// GLib's message; a daemon that never answers fails when the D-Bus call times out. Nothing falls back
// to a file.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "core/secrets/secret_bytes.h"

namespace corvelin::secret_service {

struct Failure {
  // The user dismissed the prompt, or the collection stayed locked.
  bool dismissed = false;
  std::string message;
};

using Attributes = std::map<std::string, std::string, std::less<>>;

// A dotted name and the names of its attributes, all text. Items carry the schema's name, and a search
// finds only items of its schema.
struct Schema {
  std::string name;
  std::vector<std::string> attributes;
};

// Bounds the calls this thread makes while it lives: a call still waiting for the key store when the time
// is up is cancelled and fails. An inner deadline stands in for an outer one until it ends.
class Deadline {
 public:
  explicit Deadline(double seconds);
  ~Deadline();
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

// D-Bus carries attribute values as text: valid UTF-8 without NUL.
bool is_attribute_text(std::string_view text);

// One stored item, as a search found it.
class Item {
 public:
  struct Handle;
  explicit Item(std::unique_ptr<Handle> handle);
  Item(Item&&) noexcept;
  Item& operator=(Item&&) noexcept;
  ~Item();

  Attributes attributes() const;
  bool locked() const;
  // The item's secret; none when the service gives none. A locked item fails as dismissed.
  Result<std::optional<SecretBytes>, Failure> secret();
  // Replaces the secret, then the attributes.
  Result<void, Failure> update(const Schema& schema, const Attributes& attributes, const SecretBytes& secret);
  Result<void, Failure> remove();

 private:
  std::unique_ptr<Handle> handle_;
};

// The items of the schema whose attributes hold every pair of the query, in every collection. Locked
// items are unlocked first, which may prompt; one the user left locked comes back locked.
Result<std::vector<Item>, Failure> search(const Schema& schema, const Attributes& query);

// Adds an item to the default collection (unlocking or creating it as needed). An item of the schema
// with exactly these attributes is replaced: callers that must not replace one search first.
Result<void, Failure> create(const Schema& schema, const Attributes& attributes, std::string_view label,
                             const SecretBytes& secret);

}  // namespace corvelin::secret_service
