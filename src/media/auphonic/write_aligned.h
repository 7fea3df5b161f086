#pragma once
// "aligned.wav", the file the mix uses: the checked result moved by the report's shift and cut or padded with
// silence to exactly the upload's length, at the result's rate and channel count.

#include <cstdint>
#include <filesystem>

#include "core/files/io_error.h"
#include "core/result.h"

namespace corvelin::auphonic {

// Writes `frames` frames to `aligned`: a positive shift drops the result's first `shift` frames, a negative one
// puts -shift frames of silence first; silence also fills in where the result runs out. The file is written beside
// the target as "{stem}.tmp{pid}.wav" and renamed into place, so a previous file stays whole until the new one
// is complete; on failure the temporary file is removed. The frames written.
Result<std::uint64_t, IoError> write_aligned(const std::filesystem::path& result, const std::filesystem::path& aligned,
                                             std::int64_t shift, std::uint64_t frames);

}  // namespace corvelin::auphonic
