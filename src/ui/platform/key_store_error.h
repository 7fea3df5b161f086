#pragma once
// How a credential operation on the key store failed. The texts are what the user sees.

#include <string>
#include <string_view>
#include <variant>

namespace corvelin::ui {

// The key-store step that was running.
enum class KeyStoreOperation { Read, Update, Create, Delete };

// "Read", "Update", "Create", "Delete".
std::string_view operation_name(KeyStoreOperation operation);

struct KeyStoreError {
  // The user dismissed the key store's unlock or confirmation prompt.
  struct UserCanceled {
    KeyStoreOperation operation;
    friend bool operator==(const UserCanceled&, const UserCanceled&) = default;
  };
  // The key store refused or could not be reached; `reason` is its own message.
  struct Failed {
    KeyStoreOperation operation;
    std::string reason;
    friend bool operator==(const Failed&, const Failed&) = default;
  };
  // The key store answered with something other than a credential.
  struct InvalidResponse {
    std::string description;
    friend bool operator==(const InvalidResponse&, const InvalidResponse&) = default;
  };

  std::variant<UserCanceled, Failed, InvalidResponse> value;

  static KeyStoreError user_canceled(KeyStoreOperation operation) { return {UserCanceled{operation}}; }
  static KeyStoreError failed(KeyStoreOperation operation, std::string reason) {
    return {Failed{operation, std::move(reason)}};
  }
  static KeyStoreError invalid_response(std::string description) { return {InvalidResponse{std::move(description)}}; }

  // "Key store access was cancelled.", "key store Delete failed: ...", "invalid key store response: ...".
  std::string to_string() const;

  friend bool operator==(const KeyStoreError&, const KeyStoreError&) = default;
};

}  // namespace corvelin::ui
