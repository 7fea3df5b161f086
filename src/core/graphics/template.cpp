/*
 * Defines the JSON codecs of the template types, none of which carries data yet. Each read ignores
 * its input and returns a DecodeError saying "not built yet", so a caller has to handle the
 * failure. Each write ignores its value and returns a default-constructed Json.
 */
#include "core/graphics/template.h"

namespace corvelin {

Result<TemplateField, DecodeError> JsonCodec<TemplateField>::read(const Json&) {
  return unexpected(DecodeError::create("not built yet"));
}
Json JsonCodec<TemplateField>::write(const TemplateField&) { return Json(); }
Result<TemplateClip, DecodeError> JsonCodec<TemplateClip>::read(const Json&) {
  return unexpected(DecodeError::create("not built yet"));
}
Json JsonCodec<TemplateClip>::write(const TemplateClip&) { return Json(); }
Result<TemplateTransition, DecodeError> JsonCodec<TemplateTransition>::read(const Json&) {
  return unexpected(DecodeError::create("not built yet"));
}
Json JsonCodec<TemplateTransition>::write(const TemplateTransition&) { return Json(); }
Result<Template, DecodeError> JsonCodec<Template>::read(const Json&) {
  return unexpected(DecodeError::create("not built yet"));
}
Json JsonCodec<Template>::write(const Template&) { return Json(); }

}  // namespace corvelin
