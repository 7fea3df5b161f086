#pragma once
// One encoded picture as compression sessions hand it over and movie writers take it: the bytes as the file
// stores them (length-prefixed NAL units for H.264 and HEVC, one whole frame for ProRes), its times in flicks,
// its key flag and the stream's shared format record.

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include "core/time/time.h"
#include "media/io/mux/portable_format.h"

namespace corvelin::av {

// A video format as an input of a movie writer: an encoder's description, or the portable record itself.
struct EncodedFormat {
  struct Described {
    std::shared_ptr<const FormatDescription> description;
  };
  struct Portable {
    std::shared_ptr<const PortableFormat> format;
  };
  std::variant<Described, Portable> value;

  // Anywhere here a null handle stands for an empty description or record; these fill one in.
  static EncodedFormat described(std::shared_ptr<const FormatDescription> description);
  static EncodedFormat portable(std::shared_ptr<const PortableFormat> format);

  // The portable record: its own for a portable format, a new one converted from a description.
  std::shared_ptr<const PortableFormat> to_portable() const;
};

// What an encoded sample is made of, taken apart.
struct SampleParts {
  std::vector<std::uint8_t> data;
  Time presentation;
  Time decode;
  Time duration;
  bool is_key = false;

  friend bool operator==(const SampleParts&, const SampleParts&) = default;
};

// Move-only: a picture can be megabytes, so a copy is asked for by name (`duplicate`).
class EncodedSample {
 public:
  // A null format stands for an empty record.
  EncodedSample(SampleParts parts, std::shared_ptr<const PortableFormat> format);

  EncodedSample(EncodedSample&&) noexcept = default;
  EncodedSample& operator=(EncodedSample&&) noexcept = default;
  EncodedSample(const EncodedSample&) = delete;
  EncodedSample& operator=(const EncodedSample&) = delete;

  // Moves the bytes and times out; the format is released.
  SampleParts into_parts() &&;

  const std::vector<std::uint8_t>& data() const { return parts_.data; }
  Time presentation_time() const { return parts_.presentation; }
  Time decode_time() const { return parts_.decode; }
  Time duration() const { return parts_.duration; }
  bool is_key() const { return parts_.is_key; }
  const std::shared_ptr<const PortableFormat>& portable_format() const { return format_; }
  EncodedFormat format() const { return EncodedFormat::portable(format_); }

  // A copy presented at `presentation` for `duration`, its decode time moved by the same amount so the
  // distance between decoding and presenting stays.
  EncodedSample retimed(Time presentation, Time duration) const;

  // The bytes copied, the format shared.
  EncodedSample duplicate() const;

 private:
  SampleParts parts_;
  std::shared_ptr<const PortableFormat> format_;
};

}  // namespace corvelin::av
