/*
 * Builds the author text for a caller and for a request's own "author" field. Both end in
 * edit_author::agent, except when an agent names the person or the system.
 */
#include "api/service/call_context.h"

#include "core/review/edit_author.h"
#include "core/text/unicode_text.h"

namespace corvelin {

CallContext CallContext::create(std::string_view name) { return CallContext{edit_author::agent(name), nullptr}; }

std::string CallContext::author_field(std::string_view name) const {
  if (author.starts_with(edit_author::agent_prefix)) {
    const std::string_view trimmed = trim_whitespace_and_newlines(name);
    // The comparison uses the trimmed name, so " user " from "agent:bot" gives "agent:user".
    if (trimmed == edit_author::user || trimmed == edit_author::system) {
      return std::string(edit_author::agent_prefix) + std::string(trimmed);
    }
  }
  return edit_author::agent(name);
}

}  // namespace corvelin
