/*
 * Draws the token, checks a request's authorization value against it and names the request's
 * author, in three functions that share no state.
 */
#include "api/transport/api_token.h"

#include <sys/random.h>

#include <cerrno>
#include <system_error>

#include "api/service/call_context.h"
#include "core/hash/sha256.h"
#include "core/review/edit_author.h"

namespace corvelin::api_token {

Result<std::string, ServiceError> make() {
  Sha256Digest bytes{};
  std::size_t filled = 0;
  // One call may give fewer bytes than asked, so each goes on where the last stopped: after 20
  // bytes, the next asks for 12.
  while (filled < bytes.size()) {
    const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // A return of 0 sets no errno, so EIO supplies the reason.
      const int error = got < 0 ? errno : EIO;
      return unexpected(ServiceError::create(
          ServiceErrorCode::unavailable,
          "The API server couldn't start: " + std::error_code(error, std::generic_category()).message()));
    }
    filled += static_cast<std::size_t>(got);
  }
  return lowercase_hex(bytes);
}

bool bearer_matches(std::string_view authorization, std::string_view token) {
  constexpr std::string_view scheme = "Bearer ";
  if (!authorization.starts_with(scheme)) return false;
  const std::string_view given = authorization.substr(scheme.size());
  // Equal lengths keep given[i] in range below; only the length can end the comparison early.
  if (given.size() != token.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < token.size(); ++i) difference |= static_cast<unsigned char>(given[i] ^ token[i]);
  return difference == 0;
}

std::string caller_author(std::string_view header) {
  // The same rule as a request's own "author" field from an agent.
  return CallContext{std::string(edit_author::agent_prefix), nullptr}.author_field(header);
}

}  // namespace corvelin::api_token
