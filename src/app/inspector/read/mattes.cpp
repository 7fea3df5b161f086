#include "app/inspector/read/mattes.h"

namespace corvelin::app::inspector::read {

bool has_matte(const std::optional<Mattes>& mattes, std::string_view media) {
  if (!mattes) return true;
  const auto found = mattes->find(std::string(media));
  return found != mattes->end() && found->second.made();
}

}  // namespace corvelin::app::inspector::read
