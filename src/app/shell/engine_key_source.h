#pragma once
// The engine's view of the application's key store: the outside voice clean-up reads the person's key through it
// (by its item name), and the engine never writes there.

#include <optional>
#include <string>
#include <string_view>

#include "app/library/secret_store.h"
#include "assets/keys/secret_store.h"

namespace corvelin::app {

class EngineKeySource final : public ::corvelin::SecretStore {
 public:
  // The store must outlive this source.
  explicit EngineKeySource(app::SecretStore& secrets) : secrets_(secrets) {}
  std::optional<std::string> secret(std::string_view name) override { return secrets_.secret(name); }
  SecretWriter* as_writer() override { return nullptr; }

 private:
  app::SecretStore& secrets_;
};

}  // namespace corvelin::app
