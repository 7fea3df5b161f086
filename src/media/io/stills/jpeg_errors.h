#pragma once
// libjpeg's error handling for the decoder and the encoder here: an error jumps back to the caller's jump point
// instead of ending the process, and warnings are not printed. Functions holding the jump point keep no C++
// objects, so the jump skips no destructor.

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace corvelin::av::platform {

struct JpegFailure {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

[[noreturn]] inline void jpeg_fail(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegFailure*>(info->err)->jump, 1);
}

inline void jpeg_quiet(j_common_ptr, int) {}

// Points the codec's error handling at `failure`.
inline jpeg_error_mgr* jpeg_failure_handling(JpegFailure& failure) {
  jpeg_error_mgr* manager = jpeg_std_error(&failure.manager);
  manager->error_exit = jpeg_fail;
  manager->emit_message = jpeg_quiet;
  return manager;
}

}  // namespace corvelin::av::platform
