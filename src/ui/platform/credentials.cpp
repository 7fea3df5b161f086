#include "ui/platform/credentials.h"

#include <utility>

namespace corvelin::ui {

// The background work owns its store and arguments: it may outlive the task that started it. The job
// is started in a statement of its own: g++ 12 mishandles temporaries that own memory inside a
// `co_await` expression (it frees them twice).

Task<Result<std::optional<Credentials>, KeyStoreError>> read_credentials(BackgroundExecutor background,
                                                                         std::shared_ptr<CredentialStore> store,
                                                                         std::string url) {
  auto job = background.spawn([store = std::move(store), url = std::move(url)] { return store->read(url); });
  co_return co_await job;
}

Task<Result<void, KeyStoreError>> write_credentials(BackgroundExecutor background,
                                                    std::shared_ptr<CredentialStore> store, std::string url,
                                                    std::string user, SecretBytes secret) {
  auto job = background.spawn([store = std::move(store), url = std::move(url), user = std::move(user),
                               secret = std::move(secret)] { return store->write(url, user, secret); });
  co_return co_await job;
}

Task<Result<bool, KeyStoreError>> write_credentials_if_not_exists(BackgroundExecutor background,
                                                                  std::shared_ptr<CredentialStore> store,
                                                                  std::string url, std::string user,
                                                                  SecretBytes secret) {
  auto job = background.spawn([store = std::move(store), url = std::move(url), user = std::move(user),
                               secret = std::move(secret)] { return store->write_if_absent(url, user, secret); });
  co_return co_await job;
}

Task<Result<void, KeyStoreError>> delete_credentials(BackgroundExecutor background,
                                                     std::shared_ptr<CredentialStore> store, std::string url) {
  auto job = background.spawn([store = std::move(store), url = std::move(url)] { return store->remove(url); });
  co_return co_await job;
}

}  // namespace corvelin::ui
