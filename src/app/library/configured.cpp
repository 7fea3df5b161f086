/*
 * Holds one process-wide set of values behind a reader-writer lock: apply swaps in a whole new set
 * under the exclusive lock, and now copies the set out under the shared one.
 */
#include "app/library/configured.h"

#include <mutex>
#include <shared_mutex>
#include <utility>

#include "app/library/settings.h"

namespace corvelin::app {
namespace {

struct Held {
  std::shared_mutex lock;
  Configured values;
};

Held& held() {
  static Held instance;
  return instance;
}

}  // namespace

Configured Configured::of(const Settings& settings) {
  return Configured{settings.scriptVault, settings.agentModel, settings.agentPermissions};
}

void Configured::apply(const Settings& settings) {
  // Built before locking, so readers wait only for the move.
  Configured copy = of(settings);
  std::unique_lock hold(held().lock);
  held().values = std::move(copy);
}

Configured Configured::now() {
  std::shared_lock hold(held().lock);
  return held().values;
}

}  // namespace corvelin::app
