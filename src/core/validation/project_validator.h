#pragma once
// The whole-project check run after every edit batch, for dry runs and for previews. A pure function of
// the project: it changes nothing, does no I/O and always returns its list. The order of the list is
// part of the contract, since a refused batch carries the message of the first error.

#include <string>
#include <vector>

#include "core/model/project.h"
#include "core/model/track.h"
#include "core/validation/validation_issue.h"

namespace corvelin::project_validator {

// Every finding, in the order of the checks: settings, duplicate ids, each track's clips and then its
// transitions, transition sounds, link groups, then the look, pointer and motion-blur checks.
std::vector<ValidationIssue> validate(const Project& project);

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
