/*
 * Strips the number tag from a system error's message and can add it back once, in one form.
 */
#include "media/io/facts/error_text.h"

#include <fmt/format.h>

namespace corvelin::media_probe {

std::string strerror(const std::error_code& error) {
  std::string text = error.message();
  const std::size_t cut = text.rfind(" (os error ");
  if (cut != std::string::npos) text.resize(cut);
  return text;
}

std::string strerror_numbered(const std::error_code& error) {
  // std::errc codes carry the generic category, errno values often the system one, so both count.
  const bool system = error.category() == std::system_category() || error.category() == std::generic_category();
  if (!system) return strerror(error);
  return fmt::format("{} (os error {})", strerror(error), error.value());
}

}  // namespace corvelin::media_probe
