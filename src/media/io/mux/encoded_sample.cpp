/*
 * Builds, copies and takes apart encoded samples, putting an empty record or description wherever
 * a null handle comes in. Null portable formats share one empty record. The bytes are copied only
 * by retimed and duplicate; the constructor and into_parts move them.
 */
#include "media/io/mux/encoded_sample.h"

#include <utility>

namespace corvelin::av {
namespace {

const std::shared_ptr<const PortableFormat>& empty_format() {
  static const auto format = std::make_shared<const PortableFormat>();
  return format;
}

}  // namespace

EncodedFormat EncodedFormat::described(std::shared_ptr<const FormatDescription> description) {
  if (!description) description = std::make_shared<const FormatDescription>();
  return {Described{std::move(description)}};
}

EncodedFormat EncodedFormat::portable(std::shared_ptr<const PortableFormat> format) {
  return {Portable{format ? std::move(format) : empty_format()}};
}

std::shared_ptr<const PortableFormat> EncodedFormat::to_portable() const {
  // The variant is public and can be filled without the factories, so null handles are checked for
  // again here.
  if (const auto* portable = std::get_if<Portable>(&value)) return portable->format ? portable->format : empty_format();
  const auto& description = std::get<Described>(value).description;
  return av::to_portable(description ? *description : FormatDescription{});
}

EncodedSample::EncodedSample(SampleParts parts, std::shared_ptr<const PortableFormat> format)
    : parts_(std::move(parts)), format_(format ? std::move(format) : empty_format()) {}

SampleParts EncodedSample::into_parts() && {
  format_.reset();
  return std::move(parts_);
}

EncodedSample EncodedSample::retimed(Time presentation, Time duration) const {
  SampleParts parts = parts_;
  parts.presentation = presentation;
  // Presentation 3000 with decode 1000, moved to 10000, decodes at 10000 + (1000 - 3000) = 8000.
  parts.decode = presentation + (parts_.decode - parts_.presentation);
  parts.duration = duration;
  return EncodedSample(std::move(parts), format_);
}

EncodedSample EncodedSample::duplicate() const { return EncodedSample(parts_, format_); }

}  // namespace corvelin::av
