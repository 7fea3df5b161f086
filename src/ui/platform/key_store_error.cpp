/*
 * Builds the texts for key store errors: to_string() picks a sentence by the variant's alternative
 * and takes the operation's word from operation_name().
 */
#include "ui/platform/key_store_error.h"

#include <fmt/format.h>

#include "core/overloaded.h"

namespace corvelin::ui {

std::string_view operation_name(KeyStoreOperation operation) {
  switch (operation) {
    case KeyStoreOperation::Read: return "Read";
    case KeyStoreOperation::Update: return "Update";
    case KeyStoreOperation::Create: return "Create";
    case KeyStoreOperation::Delete: return "Delete";
  }
  // Reached only for a value outside the enum.
  return "Read";
}

std::string KeyStoreError::to_string() const {
  // Every lambda must return the same type, hence the explicit std::string for the literal.
  return std::visit(
      Overloaded{
          [](const UserCanceled&) -> std::string { return "Key store access was cancelled."; },
          [](const Failed& e) { return fmt::format("key store {} failed: {}", operation_name(e.operation), e.reason); },
          [](const InvalidResponse& e) { return fmt::format("invalid key store response: {}", e.description); },
      },
      value);
}

}  // namespace corvelin::ui
