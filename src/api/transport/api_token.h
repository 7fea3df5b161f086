#pragma once
// The bearer token of a project's local API, and who a request says it comes from. The token is the only
// thing that keeps other local processes out, so it comes from the kernel's random source or not at all,
// and is compared in time that does not depend on where a guess first goes wrong.

#include <string>
#include <string_view>

#include "api/errors/service_error.h"
#include "core/result.h"

namespace corvelin::api_token {

// 32 random bytes from getrandom(2) as 64 lower-case hexadecimal digits. When the system gives none,
// "unavailable" with "The API server couldn't start: {reason}".
Result<std::string, ServiceError> make();

// True when the "authorization" value is "Bearer " (exactly so) followed by the token. Every byte is
// looked at whatever the first difference.
bool bearer_matches(std::string_view authorization, std::string_view token);

// The edit author of a request's "x-vantle-author" header. A caller from another process cannot speak as
// the person or the system: "user" and "system" (after trimming) become "agent:user" and "agent:system".
std::string caller_author(std::string_view header);

}  // namespace corvelin::api_token
