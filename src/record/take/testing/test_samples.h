#pragma once
// For tests: encoded pictures of a made-up H.264 stream, with a few bytes each and one shared format record, as
// a picture source hands them to a movie queue.

#include <memory>

#include "core/time/time.h"
#include "media/io/mux/encoded_sample.h"
#include "media/io/quicktime/atoms.h"

namespace corvelin::record {

inline std::shared_ptr<const av::PortableFormat> test_picture_format() {
  static const auto format = [] {
    auto made = std::make_shared<av::PortableFormat>();
    made->subtype = av::quicktime::fourcc("avc1");
    return std::shared_ptr<const av::PortableFormat>(std::move(made));
  }();
  return format;
}

// A picture presented (and decoded) at `at`; without a format it names no codec.
inline av::EncodedSample test_picture(Time at, Time duration, bool key, bool with_format = true) {
  return av::EncodedSample(av::SampleParts{{0, 0, 0, 1, 9}, at, at, duration, key},
                           with_format ? test_picture_format() : nullptr);
}

}  // namespace corvelin::record
