#pragma once
// What an inspector change comes to: nothing to do, an edit to apply as one undo step, an edit to apply
// only once the person agrees to send their voice to the sound clean-up service, or an action the caller
// carries out itself. A refusal is not a change: the functions that make one give the sentence instead.

#include <cstdint>
#include <string>
#include <variant>

#include "api/ops/visuals/camera_move_ops.h"
#include "app/timeline/edits.h"

namespace corvelin::app::inspector {

struct Change {
  // Nothing to do: no batch, no message.
  struct Unchanged {
    friend bool operator==(const Unchanged&, const Unchanged&) = default;
  };
  // Made into a batch with `edit::step` and applied.
  struct Apply {
    timeline::Edit edit;
    friend bool operator==(const Apply&, const Apply&) = default;
  };
  struct AddCaptions {
    friend bool operator==(const AddCaptions&, const AddCaptions&) = default;
  };
  // Make the captions again with this many words each.
  struct RemakeCaptions {
    std::int64_t words = 0;
    friend bool operator==(const RemakeCaptions&, const RemakeCaptions&) = default;
  };
  // Show this file of the project folder in the file manager.
  struct Reveal {
    std::string path;
    friend bool operator==(const Reveal&, const Reveal&) = default;
  };
  // Open the prompt that downloads the person matte's model.
  struct MatteModel {
    friend bool operator==(const MatteModel&, const MatteModel&) = default;
  };
  // Open the page of the video extensions that decode HEVC.
  struct HevcExtensions {
    friend bool operator==(const HevcExtensions&, const HevcExtensions&) = default;
  };
  struct LookAgain {
    friend bool operator==(const LookAgain&, const LookAgain&) = default;
  };
  // Save the voice chain into the brand kit.
  struct SaveVoiceToKit {
    friend bool operator==(const SaveVoiceToKit&, const SaveVoiceToKit&) = default;
  };
  // Land the graphic template with this full id at the playhead.
  struct PlaceTemplate {
    std::string template_id;
    friend bool operator==(const PlaceTemplate&, const PlaceTemplate&) = default;
  };
  // Put a camera move on a take, or take it off, through the camera-move service.
  struct CameraMove {
    ApplyCameraMoveRequest request;
    friend bool operator==(const CameraMove&, const CameraMove&) = default;
  };
  // Open the save-as-template sheet for this clip.
  struct SaveTemplate {
    std::string clip;
    friend bool operator==(const SaveTemplate&, const SaveTemplate&) = default;
  };
  // Apply only after the person agrees to send audio to the sound clean-up service.
  struct AskAuphonic {
    timeline::Edit edit;
    friend bool operator==(const AskAuphonic&, const AskAuphonic&) = default;
  };
  // Record consent for this project.
  struct AuphonicAllow {
    friend bool operator==(const AuphonicAllow&, const AuphonicAllow&) = default;
  };
  // Dismiss the consent question.
  struct AuphonicNotNow {
    friend bool operator==(const AuphonicNotNow&, const AuphonicNotNow&) = default;
  };
  // Run the service's job again.
  struct AuphonicRetry {
    friend bool operator==(const AuphonicRetry&, const AuphonicRetry&) = default;
  };
  struct AuphonicCancel {
    friend bool operator==(const AuphonicCancel&, const AuphonicCancel&) = default;
  };
  // Open the privacy settings.
  struct AuphonicPrivacy {
    friend bool operator==(const AuphonicPrivacy&, const AuphonicPrivacy&) = default;
  };

  std::variant<Unchanged, Apply, AddCaptions, RemakeCaptions, Reveal, MatteModel, HevcExtensions, LookAgain,
               SaveVoiceToKit, PlaceTemplate, CameraMove, SaveTemplate, AskAuphonic, AuphonicAllow, AuphonicNotNow,
               AuphonicRetry, AuphonicCancel, AuphonicPrivacy>
      value;

  friend bool operator==(const Change&, const Change&) = default;
};

}  // namespace corvelin::app::inspector
