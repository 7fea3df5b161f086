#include "api/schema/format_g.h"

#include <fmt/format.h>

namespace corvelin {

// fmt's "g" follows printf's rules for the general conversion, NaN, infinities and negative zero included.
std::string format_g(double x) { return fmt::format("{:g}", x); }

}  // namespace corvelin
