#pragma once
// The timeline's two lighter answers: a short read-out with the project's counts, its markers and one aligned
// row per track, for finding the part of a long project to read in full; and the project itself cut down to a
// time range, without its production block.

#include <cstdint>
#include <optional>
#include <string>

#include "core/model/project.h"
#include "core/time/time.h"

namespace corvelin::timeline_dump {

// The short read-out, each line ended by a line feed.
std::string summary(const Project& project, bool with_revision, std::uint64_t revision);

// Without a range an unchanged copy. With one: the clips that overlap it (the range's ends strict), the
// transitions whose named clips all remain on their track, the markers that overlap it, the media the
// remaining video and audio clips play, and no production block; everything else unchanged.
Project filtered(const Project& project, std::optional<Time> from, std::optional<Time> to);

}  // namespace corvelin::timeline_dump
