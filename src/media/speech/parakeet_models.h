#pragma once
// The store of the on-device speech model's files, handed through to the transcript engine. It holds nothing
// yet: this build has no on-device recogniser to give files to.

namespace corvelin {

struct ParakeetModels {
  // The standard set, as the media analysis hands it to every transcript job.
  static ParakeetModels standard() { return {}; }

  friend bool operator==(const ParakeetModels&, const ParakeetModels&) = default;
};

}  // namespace corvelin
