#pragma once
// The person mattes of a frame's camera clips, for drawing chosen clips behind the person.

#include <map>
#include <string>

#include "media/image/image.h"

namespace corvelin {

struct SubjectMattes {
  std::map<std::string, image::Image, std::less<>> mattes;  // each camera clip's matte, placed like its picture
  bool background = false;                                  // some clip of the frame draws at the background
};

}  // namespace corvelin
