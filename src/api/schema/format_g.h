#pragma once
// Numbers written the way C's "%g" writes them: six significant digits, trailing zeros dropped, exponent form
// below 1e-4 and from 1e6 on ("1.23457e+06", "1e-05", "0.0001", "100000", "-0", "nan", "-inf").

#include <string>

namespace corvelin {

std::string format_g(double x);

}  // namespace corvelin
