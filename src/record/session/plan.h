#pragma once
// Turning the room's choice into a take's plan: the plan's fields from the facts of the chosen sources, the
// opening of those sources through an opener, and the facts to plan with before anything is opened.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "record/package/package_writer.h"
#include "record/session/choice.h"
#include "record/session/take_opener.h"

namespace corvelin::record::session {

// A fresh id and the current date; nothing is opened.
RecordingPlan plan(const PlanFacts& facts, std::string_view title, std::string_view app_version);

struct Assembled {
  RecordingPlan plan;
  PlanFacts facts;  // of what was opened
  MovieWriterFactory movies;
  TakeSources sources;
};

// Opens what was chosen, camera, microphone, screen, system sound then pointer; the first failure ends it with
// its text and drops whatever was opened before.
Result<Assembled, std::string> assemble(const Choice& choice, Opener& opener, const std::shared_ptr<TakeClock>& clock,
                                        std::string_view title, std::string_view app_version);

// The rate a screen records at beside an opened camera: numerator over denominator (below 1 counts as 1).
double screen_rate_of(const FrameRate& rate);

// Facts to plan with when no live feed can tell better; none when nothing is chosen.
std::optional<PlanFacts> assumed_facts(const Choice& choice, std::optional<Size> screen_size);

// The manifest's word for a capture kind: "display", "area", "window", "application".
std::string_view capture_kind_word(CaptureKind kind);

}  // namespace corvelin::record::session
