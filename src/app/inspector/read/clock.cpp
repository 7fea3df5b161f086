#include "app/inspector/read/clock.h"

#include <fmt/format.h>

namespace corvelin::app::inspector::read {

std::string clock(Time t) {
  constexpr std::int64_t per_hundredth = Time::per_second / 100;
  if (t.flicks <= 0) return "0:00.00";
  // Rounded as a whole count first, so 59.999 s reads 1:00.00 rather than 0:60.00.
  const std::int64_t hundredths = t.flicks / per_hundredth + (t.flicks % per_hundredth >= per_hundredth / 2 ? 1 : 0);
  return fmt::format("{}:{:02}.{:02}", hundredths / 6000, hundredths % 6000 / 100, hundredths % 100);
}

}  // namespace corvelin::app::inspector::read
