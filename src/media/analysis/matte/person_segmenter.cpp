/*
 * Offers no system segmenter, so callers of system() must handle null.
 */
#include "media/analysis/matte/person_segmenter.h"

namespace corvelin {

std::unique_ptr<PersonSegmenter> PersonSegmenter::system() { return nullptr; }

}  // namespace corvelin
