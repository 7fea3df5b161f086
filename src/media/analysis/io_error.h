#pragma once
// The error a job reports when it cannot write its result: Failed with the system's sentence for the I/O
// error, without its number ("No such file or directory").

#include <system_error>

#include "media/io/facts/error_text.h"
#include "media/io/facts/media_error.h"

namespace corvelin {

inline MediaError io_error(const std::error_code& error) { return MediaError::failed(media_probe::strerror(error)); }

}  // namespace corvelin
