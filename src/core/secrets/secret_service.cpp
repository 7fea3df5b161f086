/*
 * Searches, reads, writes and deletes secrets in the desktop's key store through libsecret's
 * blocking calls. Schemas and attributes are checked first, then turned into libsecret's own
 * forms, which borrow the caller's strings for the length of a call. A search hands out items that
 * own their libsecret objects, and later reads and changes go through those items. A Deadline
 * places a cancellable in a thread-local variable, where the blocking calls made on that thread
 * pick it up. Errors become a Failure whose flag sets dismissed prompts and locked items apart
 * from the rest.
 */
#include "core/secrets/secret_service.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <iterator>
#include <mutex>
#include <thread>

#include <fmt/format.h>
#include <libsecret/secret.h>

namespace corvelin::secret_service {
namespace {

// The cancellable of the innermost deadline of this thread, if any.
thread_local GCancellable* t_cancellable = nullptr;

// Null when no Deadline is alive on this thread; GLib takes that as a call that cannot be
// cancelled.
GCancellable* current_cancellable() { return t_cancellable; }

// unique_ptr does not call its deleter for a null pointer, so g_object_unref never receives one
// from here.
struct ObjectRelease {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using Owned = std::unique_ptr<T, ObjectRelease>;

struct TableRelease {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using Table = std::unique_ptr<GHashTable, TableRelease>;

// SecretValue is a reference-counted boxed type and not a GObject, so it needs its own unref.
struct ValueRelease {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using Value = std::unique_ptr<SecretValue, ValueRelease>;

// Where a call leaves its error, and the failure made of it.
class ErrorSlot {
 public:
  ErrorSlot() = default;
  // A copy would free the same GError twice.
  ErrorSlot(const ErrorSlot&) = delete;
  ErrorSlot& operator=(const ErrorSlot&) = delete;
  ~ErrorSlot() {
    if (error_) g_error_free(error_);
  }

  // GLib expects the slot to be null before a call, so it may be passed again only after a call
  // that set no error, as Item::update does.
  GError** out() { return &error_; }
  bool set() const { return error_ != nullptr; }

  // The failure of a call that answered false or nothing. A prompt the user dismissed ends its call
  // without an error, for the calls that can prompt; a collection that stayed locked, or a prompt
  // cancelled, comes as an error.
  Failure failure(bool silent_means_dismissed) const {
    if (!error_) {
      if (silent_means_dismissed) return {true, "the prompt was dismissed"};
      return {false, "the key store gave no answer"};
    }
    // A call stopped by an expired Deadline also ends in G_IO_ERROR_CANCELLED, so it is reported
    // as dismissed too.
    bool dismissed = g_error_matches(error_, G_IO_ERROR, G_IO_ERROR_CANCELLED) ||
                     g_error_matches(error_, SECRET_ERROR, SECRET_ERROR_IS_LOCKED);
    return {dismissed, error_->message ? error_->message : "unknown error"};
  }

 private:
  GError* error_ = nullptr;
};

// libsecret's form of a schema, pointing into ours.
class SchemaView {
 public:
  // The names are borrowed through c_str(), so the schema must stay alive and unchanged as long as
  // this view.
  explicit SchemaView(const Schema& schema) {
    schema_.name = schema.name.c_str();
    schema_.flags = SECRET_SCHEMA_NONE;
    // libsecret's array has a fixed size. refusal has already turned away longer schemas, and the
    // zeroed entries after the last name end a shorter list.
    std::size_t count = std::min(schema.attributes.size(), std::size(schema_.attributes));
    for (std::size_t i = 0; i < count; ++i) {
      schema_.attributes[i] = {schema.attributes[i].c_str(), SECRET_SCHEMA_ATTRIBUTE_STRING};
    }
  }
  SchemaView(const SchemaView&) = delete;
  SchemaView& operator=(const SchemaView&) = delete;

  const SecretSchema* get() const { return &schema_; }

 private:
  SecretSchema schema_{};
};

// libsecret meets attributes outside the schema or text D-Bus cannot carry with a warning and an
// answer that looks like a dismissed prompt: they are refused here first.
std::optional<Failure> refusal(const Schema& schema, const Attributes& attributes) {
  if (schema.name.empty() || schema.attributes.size() > std::size(SecretSchema{}.attributes)) {
    return Failure{false, fmt::format("the schema \"{}\" cannot be used", schema.name)};
  }
  // Attributes of the schema that the caller leaves out are accepted, which lets a search query
  // name just some of them.
  for (const auto& [name, value] : attributes) {
    if (std::find(schema.attributes.begin(), schema.attributes.end(), name) == schema.attributes.end()) {
      return Failure{false, fmt::format("\"{}\" is not an attribute of the schema \"{}\"", name, schema.name)};
    }
    if (!is_attribute_text(value)) {
      return Failure{false, fmt::format("the attribute \"{}\" is not UTF-8 text without NUL characters", name)};
    }
  }
  return std::nullopt;
}

// The table libsecret reads; it points into the attributes, which must outlive it.
Table table_of(const Attributes& attributes) {
  // Created without destroy functions, so releasing the table frees neither keys nor values. That
  // is what makes the const_casts below acceptable.
  Table table(g_hash_table_new(g_str_hash, g_str_equal));
  for (const auto& [name, value] : attributes) {
    g_hash_table_insert(table.get(), const_cast<char*>(name.c_str()), const_cast<char*>(value.c_str()));
  }
  return table;
}

// A copy of the secret in libsecret's locked memory, which it wipes when released.
Value value_of(const SecretBytes& secret) {
  // An empty vector may have a null data pointer, so an empty secret is passed as "" with length
  // 0.
  const char* bytes = secret.empty() ? "" : reinterpret_cast<const char*>(secret.bytes().data());
  // The explicit length keeps NUL bytes inside the secret; a negative one would make libsecret
  // measure it as a C string.
  return Value(secret_value_new(bytes, static_cast<gssize>(secret.size()), "application/octet-stream"));
}

Result<Owned<SecretService>, Failure> connect() {
  ErrorSlot error;
  // Asks for the session together with the service, so a failure to open one is reported here,
  // before any search or store starts.
  Owned<SecretService> service(
      secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, current_cancellable(), error.out()));
  if (!service) return unexpected(error.failure(false));
  return service;
}

}  // namespace

// Shared between the owning thread and the timer thread. The mutex guards done; cancellable is set
// before the thread starts, and outer is used by the owning thread alone.
struct Deadline::State {
  GCancellable* cancellable = g_cancellable_new();
  GCancellable* outer = nullptr;
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  std::thread timer;
};

// Deadlines nest like a stack: each remembers the cancellable it displaced and puts it back when
// it ends. They must therefore end in reverse order, on the thread that made them. Calls see just
// the innermost one.
Deadline::Deadline(double seconds) : state_(std::make_unique<State>()) {
  State* state = state_.get();
  state->outer = t_cancellable;
  t_cancellable = state->cancellable;
  // Zero, negative and NaN limits all become 0, since NaN > 0 is false. The timer then cancels as
  // soon as it runs, unless the Deadline has already ended.
  auto limit = std::chrono::duration<double>(seconds > 0 ? seconds : 0);
  state->timer = std::thread([state, limit] {
    std::unique_lock lock(state->mutex);
    // The predicate ignores spurious wake-ups and also catches a done that was set before the wait
    // began. The result is false only when time ran out with done still unset.
    if (!state->ended.wait_for(lock, limit, [state] { return state->done; })) {
      g_cancellable_cancel(state->cancellable);
    }
  });
}

Deadline::~Deadline() {
  {
    // Setting done under the mutex keeps the timer from missing it between its check and its
    // sleep. The block must close before the join, because the timer needs the mutex to wake and
    // finish.
    std::lock_guard lock(state_->mutex);
    state_->done = true;
  }
  state_->ended.notify_all();
  // The timer may still cancel until it has ended, so the join has to come before the cancellable
  // and the state are released.
  state_->timer.join();
  t_cancellable = state_->outer;
  g_object_unref(state_->cancellable);
}

struct Item::Handle {
  Owned<SecretItem> item;
};

// g_utf8_validate_len also refuses NUL bytes, which would cut the text short once it is passed on
// as a C string. Empty text is accepted first, as an empty view may have a null pointer.
bool is_attribute_text(std::string_view text) {
  return text.empty() || g_utf8_validate_len(text.data(), text.size(), nullptr);
}

Item::Item(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
// The moves and the destructor are defaulted below Handle's definition because unique_ptr needs
// the complete type to delete it. A moved-from Item has no handle, so it may only be assigned to
// or destroyed.
Item::Item(Item&&) noexcept = default;
Item& Item::operator=(Item&&) noexcept = default;
Item::~Item() = default;

Attributes Item::attributes() const {
  Attributes out;
  // The strings belong to this table, so they are copied into the result before it is released.
  Table table(secret_item_get_attributes(handle_->item.get()));
  if (!table) return out;
  GHashTableIter iter;
  gpointer name = nullptr;
  gpointer value = nullptr;
  g_hash_table_iter_init(&iter, table.get());
  while (g_hash_table_iter_next(&iter, &name, &value)) {
    if (name && value) out.emplace(static_cast<const char*>(name), static_cast<const char*>(value));
  }
  return out;
}

bool Item::locked() const { return secret_item_get_locked(handle_->item.get()); }

Result<std::optional<SecretBytes>, Failure> Item::secret() {
  if (locked()) return unexpected(Failure{true, "the item is locked"});
  ErrorSlot error;
  // secret_item_get_secret gives only what has already been loaded, so the load must come first.
  if (!secret_item_load_secret_sync(handle_->item.get(), current_cancellable(), error.out())) {
    return unexpected(error.failure(false));
  }
  Value value(secret_item_get_secret(handle_->item.get()));
  if (!value) return std::optional<SecretBytes>();
  gsize length = 0;
  const gchar* bytes = secret_value_get(value.get(), &length);
  // No value at all gives nullopt, a value without bytes gives an empty secret, and otherwise
  // length bytes are copied before the value is released.
  if (!bytes) return std::optional<SecretBytes>(SecretBytes());
  return std::optional<SecretBytes>(SecretBytes(std::span(reinterpret_cast<const std::uint8_t*>(bytes), length)));
}

Result<void, Failure> Item::update(const Schema& schema, const Attributes& attributes, const SecretBytes& secret) {
  // Secret and attributes are written by two separate calls, so both checks come before the first
  // one; refusing later would leave the new secret stored under the old attributes.
  if (auto refused = refusal(schema, attributes)) return unexpected(std::move(*refused));
  if (locked()) return unexpected(Failure{true, "the item is locked"});
  ErrorSlot error;
  // The temporary value lives until the end of the full expression, so it outlasts the blocking
  // call.
  if (!secret_item_set_secret_sync(handle_->item.get(), value_of(secret).get(), current_cancellable(), error.out())) {
    return unexpected(error.failure(false));
  }
  SchemaView view(schema);
  Table table = table_of(attributes);
  if (!secret_item_set_attributes_sync(handle_->item.get(), view.get(), table.get(), current_cancellable(),
                                       error.out())) {
    return unexpected(error.failure(false));
  }
  return {};
}

Result<void, Failure> Item::remove() {
  if (locked()) return unexpected(Failure{true, "the item is locked"});
  ErrorSlot error;
  // Deleting can prompt, so a false answer without an error counts as dismissed here, unlike in
  // secret and update.
  if (!secret_item_delete_sync(handle_->item.get(), current_cancellable(), error.out()))
    return unexpected(error.failure(true));
  return {};
}

Result<std::vector<Item>, Failure> search(const Schema& schema, const Attributes& query) {
  if (auto refused = refusal(schema, query)) return unexpected(std::move(*refused));
  auto service = connect();
  if (!service) return unexpected(std::move(service).error());
  SchemaView view(schema);
  Table table = table_of(query);
  ErrorSlot error;
  // Asks for all matches, not just the first, and for locked ones to be unlocked, which can
  // prompt. Items that stay locked may still be returned, hence the locked checks in Item's
  // methods.
  auto flags = static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK);
  GList* found =
      secret_service_search_sync(service->get(), view.get(), table.get(), flags, current_cancellable(), error.out());
  std::vector<Item> items;
  for (GList* at = found; at; at = at->next) {
    auto handle = std::make_unique<Item::Handle>();
    // The handle takes over the list's reference to the item, so g_list_free below releases just
    // the list cells.
    handle->item.reset(static_cast<SecretItem*>(at->data));
    items.emplace_back(std::move(handle));
  }
  g_list_free(found);
  // An empty list can mean no match or a failed call, and the slot tells them apart. No match
  // gives an empty vector.
  if (error.set()) return unexpected(error.failure(false));
  return items;
}

Result<void, Failure> create(const Schema& schema, const Attributes& attributes, std::string_view label,
                             const SecretBytes& secret) {
  if (auto refused = refusal(schema, attributes)) return unexpected(std::move(*refused));
  if (!is_attribute_text(label))
    return unexpected(Failure{false, "the label is not UTF-8 text without NUL characters"});
  auto service = connect();
  if (!service) return unexpected(std::move(service).error());
  SchemaView view(schema);
  Table table = table_of(attributes);
  // A string_view need not end in NUL, and libsecret wants a C string.
  std::string label_text(label);
  ErrorSlot error;
  // If an item with the same attributes is already in the default collection, libsecret updates it
  // and adds no second one. Storing can prompt, so a silent false counts as dismissed.
  if (!secret_service_store_sync(service->get(), view.get(), table.get(), SECRET_COLLECTION_DEFAULT, label_text.c_str(),
                                 value_of(secret).get(), current_cancellable(), error.out())) {
    return unexpected(error.failure(true));
  }
  return {};
}

}  // namespace corvelin::secret_service
