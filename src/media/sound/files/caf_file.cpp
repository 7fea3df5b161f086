/*
 * Passes samples on to the CAF writer until the first finish; after that, write and finish both
 * return an error text.
 */
#include "media/sound/files/caf_file.h"

namespace corvelin::av::audio {

Result<void, std::string> CafFile::write(std::span<const float> samples) {
  if (!writer_) return unexpected(std::string("the file is already finished"));
  if (auto written = writer_->write(samples); !written) return unexpected(written.error().message());
  return {};
}

Result<void, std::string> CafFile::finish() {
  if (!writer_) return unexpected(std::string("the file is already finished"));
  auto finished = writer_->finish();
  // Dropped even when finishing failed, so a failed finish cannot be retried.
  writer_.reset();
  if (!finished) return unexpected(finished.error().message());
  return {};
}

}  // namespace corvelin::av::audio
