#pragma once
// Where the person is in a matte movie, for anchoring a camera move on them.

#include <filesystem>
#include <optional>

#include "core/geometry/point.h"
#include "core/time/time.h"

namespace corvelin {

struct DecodedFrame;
namespace av {
class Decoder;
}

// The centre of the matte's bright part (fractions from the left and the top), read from every second row and
// column; none when nothing is bright enough or the plane is shorter than its rows claim.
std::optional<Point> frame_centre(const DecodedFrame& frame);

// The mean matte centre of five frames spread over [start, end] of the movie (its own time); none when the movie
// cannot be read or no frame shows the person.
std::optional<Point> person_centre(av::Decoder& decoder, const std::filesystem::path& path, Time start, Time end);
// The same through the shared decoder.
std::optional<Point> person_centre(const std::filesystem::path& path, Time start, Time end);

}  // namespace corvelin
