/*
 * Keeps the process's one asset source behind a lock. Readers get a shared handle of their own, so
 * a source replaced in mid-load lives until they let go.
 */
#include "ui/image/asset_source.h"

#include <mutex>

namespace corvelin::ui {
namespace {

std::mutex& source_lock() {
  static std::mutex lock;
  return lock;
}

std::shared_ptr<const AssetSource>& installed() {
  static std::shared_ptr<const AssetSource> source;
  return source;
}

}  // namespace

void set_asset_source(std::shared_ptr<const AssetSource> source) {
  std::lock_guard hold(source_lock());
  installed() = std::move(source);
}

std::shared_ptr<const AssetSource> asset_source() {
  std::lock_guard hold(source_lock());
  return installed();
}

}  // namespace corvelin::ui
