/*
 * Lets tests of waiting code run without analysis work or real time passing. ScriptedAnalysis
 * answers from public containers the test fills and merely records requests, so nothing progresses
 * by itself. SteppedClock supplies the clock for the wait, and its on_sleep callback is the place
 * to edit those containers, so the code under test finds the new state when it looks again after
 * sleeping.
 */
#pragma once
// For tests only: an analysis source whose needs, states, cached results and jobs a test sets, and a wait clock
// that moves only when slept on, calling the test back at each sleep so it can move the work along.

#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "api/ops/wait_ops.h"
#include "api/seams/stand_ins.h"

namespace corvelin::testing_support {

class ScriptedAnalysis final : public seams::EmptyAnalysisSource {
 public:
  std::optional<Transcript> transcript(const MediaItem& item) override {
    auto found = transcripts.find(item.id);
    if (found == transcripts.end()) return std::nullopt;
    return found->second;
  }
  // Independent of states: adding a pair to ready leaves state() answering as before, so a test
  // whose code asks both must set both.
  bool is_ready(AnalysisKind kind, const MediaItem& item) override { return ready.contains({kind, item.id}); }
  std::vector<JobStatus> jobs() override { return job_list; }
  // Appends to requested in call order, duplicates included, and changes neither ready nor states.
  void request(AnalysisKind kind, const MediaItem& item, Qos qos) override { requested.emplace_back(kind, item, qos); }
  void request_needed(const Project&) override { ++needed_requests; }
  std::vector<AnalysisNeedsNeed> needs(const Project&) override { return need_list; }
  bool matte_model_missing() override { return model_missing; }
  std::optional<DenoiseReport> denoise_report(const MediaItem& item) override {
    auto found = denoised.find(item.id);
    if (found == denoised.end()) return std::nullopt;
    return found->second;
  }
  std::optional<DereverbReport> dereverb_report(const MediaItem& item) override {
    auto found = dereverbed.find(item.id);
    if (found == dereverbed.end()) return std::nullopt;
    return found->second;
  }
  // Looks up the need's kind with the item's ID; need.media_id is not consulted. A pair the test
  // has not set counts as not started.
  MediaAnalysisResultState state(const AnalysisNeedsNeed& need, const MediaItem& item) override {
    auto found = states.find({need.kind, item.id});
    if (found == states.end()) return {MediaAnalysisResultState::NotStarted{}};
    return found->second;
  }

  static AnalysisNeedsNeed need(std::string media_id, AnalysisKind kind) {
    AnalysisNeedsNeed n;
    n.media_id = std::move(media_id);
    n.kind = kind;
    return n;
  }

  std::vector<AnalysisNeedsNeed> need_list;
  std::map<std::pair<AnalysisKind, std::string>, MediaAnalysisResultState> states;
  std::set<std::pair<AnalysisKind, std::string>> ready;
  std::map<std::string, Transcript> transcripts;
  std::map<std::string, DenoiseReport> denoised;
  std::map<std::string, DereverbReport> dereverbed;
  std::vector<JobStatus> job_list;
  bool model_missing = false;
  int needed_requests = 0;
  std::vector<std::tuple<AnalysisKind, MediaItem, Qos>> requested;
};

struct SteppedClock {
  std::chrono::steady_clock::time_point at{};
  std::vector<std::chrono::nanoseconds> sleeps;
  std::function<void(std::size_t slept)> on_sleep;  // the number of sleeps so far

  // Both functions hold a pointer to this object, so it must outlive the returned clock and stay
  // where it is.
  wait_ops::WaitClock clock() {
    return {[this] { return at; },
            [this](std::chrono::nanoseconds span) {
              // Time moves and the span is recorded before the callback, so on_sleep sees the
              // clock already advanced and its count starts at 1. Two sleeps of 500 ms call it
              // with 1 at 0.5 s and with 2 at 1 s.
              at += span;
              sleeps.push_back(span);
              if (on_sleep) on_sleep(sleeps.size());
            }};
  }
};

}  // namespace corvelin::testing_support
