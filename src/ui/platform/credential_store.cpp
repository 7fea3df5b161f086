/*
 * Turns a URL or user name that is not storable text into a Failed error carrying the caller's
 * operation; the URL is checked first, so its message wins when both are bad.
 */
#include "ui/platform/credential_store.h"

#include "core/secrets/secret_service.h"

namespace corvelin::ui {

Result<void, KeyStoreError> check_key_text(KeyStoreOperation operation, std::string_view url,
                                           std::optional<std::string_view> user) {
  if (!secret_service::is_attribute_text(url)) {
    return unexpected(KeyStoreError::failed(operation, "the URL is not UTF-8 text without NUL characters"));
  }
  if (user && !secret_service::is_attribute_text(*user)) {
    return unexpected(KeyStoreError::failed(operation, "the user name is not UTF-8 text without NUL characters"));
  }
  return {};
}

}  // namespace corvelin::ui
