#include "media/io/facts/error_text.h"

namespace corvelin::media_probe {

std::string strerror(const std::error_code& error) {
  std::string text = error.message();
  const std::size_t cut = text.rfind(" (os error ");
  if (cut != std::string::npos) text.resize(cut);
  return text;
}

}  // namespace corvelin::media_probe
