/*
 * Answers from an atomic byte and asks the platform for an hvc1 decoder only while it reads 0; a
 * "no" is remembered too.
 */
#include "app/inspector/playable.h"

#include "media/io/probe/file_facts.h"
#include "media/io/quicktime/atoms.h"

namespace corvelin::app::playable {

std::atomic<std::uint8_t> HEVC{0};

bool hevc_plays() {
  std::uint8_t known = HEVC.load();
  if (known == 0) {
    known = av::platform::has_decoder(av::quicktime::fourcc("hvc1")) ? 2 : 1;
    HEVC.store(known);
  }
  return known == 2;
}

}  // namespace corvelin::app::playable
