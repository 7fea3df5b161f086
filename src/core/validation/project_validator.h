#pragma once
// The whole-project check run after every edit batch, for dry runs and for previews. A pure function of
// the project: it changes nothing, does no I/O and always returns its list. The order of the list is
// part of the contract, since a refused batch carries the message of the first error.

#include <cstddef>
#include <string>
#include <vector>

#include "core/model/project.h"
#include "core/model/track.h"
#include "core/validation/validation_issue.h"

namespace corvelin::project_validator {

// Every finding, in the order of the checks: settings, duplicate ids, each track's clips and then its
// transitions, transition sounds, link groups, then the look, pointer and motion-blur checks.
// Of the project's own canvas style only whether it has a problem is read.
std::vector<ValidationIssue> validate(const Project& project);

// What validate found, with each video and audio track's own findings (its clips', then its transitions')
// told apart, so that validating a later revision can take them over for the tracks it shares.
struct Findings {
  struct TrackPart {
    const Track* track;
    std::size_t first;  // its findings are issues[first, first + count)
    std::size_t count;
  };
  std::vector<ValidationIssue> issues;
  std::vector<TrackPart> tracks;
};

// The same list as validate, as findings. Given the findings of an earlier project, a track `project`
// shares with it (the very track, see TrackList) keeps its findings instead of being checked again, when
// the media and the frame rate those checks read are the same in both. The earlier project must still be
// alive: tracks are told apart by address.
Findings validate_findings(const Project& project, const Project* earlier = nullptr,
                           const Findings* earlier_findings = nullptr);

// The messages of the warnings in `issues` that `previous` did not already have for the same object.
std::vector<std::string> new_warnings(const std::vector<ValidationIssue>& issues, const Project& previous);
// The same against the issues `validate` already gave for the previous project, for a caller that keeps
// them and so need not validate that project again.
std::vector<std::string> new_warnings(const std::vector<ValidationIssue>& issues,
                                      const std::vector<ValidationIssue>& previous_issues);

// The look tracks (at most one Layout and one Zoom track, their regions) and the project's look
// (per-format settings, canvas styles, default layouts, follow, fade).
std::vector<ValidationIssue> look_issues(const Project& project);
// The checks of one Zoom track and its regions; look_issues runs it on every Zoom track.
std::vector<ValidationIssue> zoom_issues(const Track& track);
// Pointer logs of media, the project's pointer style and the pointer styles of clips.
std::vector<ValidationIssue> pointer_issues(const Project& project);
// One error when the look's motion blur is out of range; empty otherwise.
std::vector<ValidationIssue> motion_blur_issues(const Project& project);

}  // namespace corvelin::project_validator
