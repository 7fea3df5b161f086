#pragma once
// The toolkit's credential operations: each runs its store call on the background executor (the key
// store can block on an unlock prompt) and resolves on the main thread. The store call runs to its end
// even when the task is dropped; its result is then discarded.

#include <memory>
#include <optional>
#include <string>

#include "core/result.h"
#include "ui/core/executor.h"
#include "ui/core/task.h"
#include "ui/platform/credential_store.h"

namespace corvelin::ui {

Task<Result<std::optional<Credentials>, KeyStoreError>> read_credentials(BackgroundExecutor background,
                                                                         std::shared_ptr<CredentialStore> store,
                                                                         std::string url);

Task<Result<void, KeyStoreError>> write_credentials(BackgroundExecutor background,
                                                    std::shared_ptr<CredentialStore> store, std::string url,
                                                    std::string user, SecretBytes secret);

// True when the item was created, false when one existed (it is left as it was).
Task<Result<bool, KeyStoreError>> write_credentials_if_not_exists(BackgroundExecutor background,
                                                                  std::shared_ptr<CredentialStore> store,
                                                                  std::string url, std::string user,
                                                                  SecretBytes secret);

Task<Result<void, KeyStoreError>> delete_credentials(BackgroundExecutor background,
                                                     std::shared_ptr<CredentialStore> store, std::string url);

}  // namespace corvelin::ui
