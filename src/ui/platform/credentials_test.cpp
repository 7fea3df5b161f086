/*
 * Checks the credential tasks from both ends: a store that notes the thread of each call, and a
 * log written by the awaiting coroutine after each result. The first test runs a chain of
 * operations on one URL, where each result depends on the calls before it. The second drops a task
 * once its write has been handed over and looks in the store for the item.
 */
#include "ui/platform/credentials.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/platform/memory_credential_store.h"
#include "ui/testing/test_app.h"

namespace corvelin::ui {
namespace {

// A memory store that notes on which side each call ran.
class WatchedStore final : public CredentialStore {
 public:
  // Keeps a reference, so the dispatcher must outlive the store.
  explicit WatchedStore(Dispatcher& dispatcher) : dispatcher_(dispatcher) {}

  // Each override notes its thread before forwarding, so a call that fails, such as the second
  // remove, is listed as well.
  Result<std::optional<Credentials>, KeyStoreError> read(std::string_view url) override {
    note("read");
    return inner_.read(url);
  }
  Result<void, KeyStoreError> write(std::string_view url, std::string_view user, const SecretBytes& secret) override {
    note("write");
    return inner_.write(url, user, secret);
  }
  Result<bool, KeyStoreError> write_if_absent(std::string_view url, std::string_view user,
                                              const SecretBytes& secret) override {
    note("write_if_absent");
    return inner_.write_if_absent(url, user, secret);
  }
  Result<void, KeyStoreError> remove(std::string_view url) override {
    note("remove");
    return inner_.remove(url);
  }

  // Filled without a lock: the test awaits each operation before starting the next and reads the
  // list after run_until_parked.
  std::vector<std::string> calls;

 private:
  void note(std::string name) {
    calls.push_back(name + (dispatcher_.is_main_thread() ? " on main" : " in background"));
  }

  Dispatcher& dispatcher_;
  MemoryCredentialStore inner_;
};

// The conditional write must answer false and leave "ann" in place, which the read after it
// confirms. The second delete finds nothing and must bring the store's own error text back through
// the task.
TEST(Credentials, OperationsRunInTheBackgroundAndResolveOnTheMainThread) {
  TestApp t;
  auto store = std::make_shared<WatchedStore>(*t.dispatcher);
  std::vector<std::string> log;
  auto task = t.app->spawn([&](App& app) -> Task<void> {
    auto bg = app.background();
    // Empty on the main thread, so the expected log carries no suffix; a coroutine resumed
    // elsewhere would add one and fail the comparison.
    auto on_main = [&] { return app.dispatcher().is_main_thread() ? "" : " (off the main thread)"; };
    auto wrote = co_await write_credentials(bg, store, "https://a.example", "ann", SecretBytes("pw"));
    log.push_back(std::string("write ") + (wrote ? "ok" : wrote.error().to_string()) + on_main());
    auto again = co_await write_credentials_if_not_exists(bg, store, "https://a.example", "bo", SecretBytes("x"));
    log.push_back(std::string("write if absent ") + (*again ? "true" : "false") + on_main());
    auto read = co_await read_credentials(bg, store, "https://a.example");
    log.push_back("read " + (*read)->user + on_main());
    auto deleted = co_await delete_credentials(bg, store, "https://a.example");
    log.push_back(std::string("delete ") + (deleted ? "ok" : "failed") + on_main());
    auto missing = co_await delete_credentials(bg, store, "https://a.example");
    log.push_back("delete " + missing.error().to_string() + on_main());
  });
  // Nothing has been logged until the dispatcher runs; this drives both the background calls and
  // the resumptions until no work is left.
  t.dispatcher->run_until_parked();
  EXPECT_TRUE(task.is_done());
  EXPECT_EQ(log, (std::vector<std::string>{"write ok", "write if absent false", "read ann", "delete ok",
                                           "delete key store Delete failed: no item is stored for this URL"}));
  EXPECT_EQ(store->calls,
            (std::vector<std::string>{"write in background", "write_if_absent in background", "read in background",
                                      "remove in background", "remove in background"}));
}

// The store is held here as well as by the job, so it can be read directly after the task is gone.
TEST(Credentials, TheStoreCallFinishesWhenTheTaskIsDropped) {
  TestApp t;
  auto store = std::make_shared<MemoryCredentialStore>();
  std::optional<Task<Result<void, KeyStoreError>>> task =
      t.app->foreground().spawn(write_credentials(t.app->background(), store, "u", "ann", SecretBytes("pw")));
  ASSERT_TRUE(t.dispatcher->run_one());  // the task starts and hands the write to the background
  // Destroys the task while the test still holds the store; the run that follows lets the write
  // finish.
  task.reset();
  t.dispatcher->run_until_parked();
  auto read = store->read("u");
  // Two layers are checked: the read succeeded, and it found an item.
  ASSERT_TRUE(read && *read);
  EXPECT_EQ((*read)->user, "ann");
}

}  // namespace
}  // namespace corvelin::ui
