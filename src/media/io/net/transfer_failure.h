#pragma once
// What a failed transfer's sentence tells of. URLSession hands back this system's HTTP library's own sentence
// ("Could not resolve host: …", "Failed to connect to … Couldn't connect to server"), which reads as the
// library's and not as the person's; callers turn the kind into a sentence of their own.

#include <string_view>

namespace corvelin::net {

enum class TransferFailure {
  cut_short,    // the connection was lost part way
  timed_out,    // no answer in time
  no_host,      // the server's name was not found (no network at all looks like this too)
  unreachable,  // the server was found but refused, or this computer is offline
  insecure,     // the secure connection could not be made (a certificate, TLS)
  too_large,    // the answer was larger than the caller allows (kTooLarge)
  other,
};

// The kind of a transfer's failure sentence. The phrases of this system's HTTP library sit beside those of
// the platform the wording was first written for; letter case is ignored.
TransferFailure transfer_failure(std::string_view text);

}  // namespace corvelin::net
