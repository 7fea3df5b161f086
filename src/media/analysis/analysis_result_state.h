#pragma once
// How one analysis of one media item stands, as the facade answers it and the engine passes it on.

#include <string>
#include <variant>

namespace corvelin {

struct MediaAnalysisResultState {
  // The kind does not apply to the item (a waveform of a silent video).
  struct NotApplicable {
    friend bool operator==(const NotApplicable&, const NotApplicable&) = default;
  };
  // The item's file cannot be read, so there is no key.
  struct Unavailable {
    friend bool operator==(const Unavailable&, const Unavailable&) = default;
  };
  // Nothing cached and no job waiting or running (a job that ended done or cancelled without a result included).
  struct NotStarted {
    friend bool operator==(const NotStarted&, const NotStarted&) = default;
  };
  struct Queued {
    friend bool operator==(const Queued&, const Queued&) = default;
  };
  struct Running {
    double progress = 0;  // 0 to 1
    friend bool operator==(const Running&, const Running&) = default;
  };
  // Cached and needing no rebuild.
  struct Ready {
    friend bool operator==(const Ready&, const Ready&) = default;
  };
  // The last job failed; "failed" when it said nothing.
  struct Failed {
    std::string message;
    friend bool operator==(const Failed&, const Failed&) = default;
  };

  std::variant<NotApplicable, Unavailable, NotStarted, Queued, Running, Ready, Failed> value;

  template <class Case>
  bool is() const {
    return std::holds_alternative<Case>(value);
  }

  friend bool operator==(const MediaAnalysisResultState&, const MediaAnalysisResultState&) = default;
};

}  // namespace corvelin
