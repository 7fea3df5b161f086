/*
 * Looks up a take's matte state and builds the download button's row.
 */
#include "app/inspector/read/mattes.h"

namespace corvelin::app::inspector::read {

bool has_matte(const std::optional<Mattes>& mattes, std::string_view media) {
  if (!mattes) return true;
  // The map's keys are strings, so the view is copied for the search.
  const auto found = mattes->find(std::string(media));
  return found != mattes->end() && found->second.made();
}

Row matte_model_row() { return Row{Row::Action{"Download the matte model\u2026", std::nullopt, Field::MatteModel}}; }

}  // namespace corvelin::app::inspector::read
