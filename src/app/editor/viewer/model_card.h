#pragma once
// The speech-model card: the offer to download the on-device speech model, its progress with a way to
// cancel, and the failure with a retry; "Not Now" puts the offer off. What the card says and which buttons
// it has follow from the prompt's stage alone, so they are worked out here apart from the drawing.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/transcript/model_download.h"

namespace corvelin::app::editor {

inline constexpr int kSpeechModelMegabytes = 661;

struct CardButton {
  std::string id;
  std::string label;
  bool primary = false;

  friend bool operator==(const CardButton&, const CardButton&) = default;
};

struct CardView {
  std::string heading;
  std::string paragraph;
  bool privacy_link = false;    // beside the heading of the offer
  bool progress = false;        // the progress track, while downloading
  std::optional<double> share;  // of the current file, once its size is known
  std::vector<CardButton> buttons;
};

CardView card_view(const transcript::model_download::ModelPrompt& prompt);

// Always while a download runs or failed; the offer only when the project's takes need the model and it was
// not put off.
bool card_shown(const transcript::model_download::ModelPrompt& prompt, bool takes_need_model);

// "Download" and "Retry": the put-off flag goes, and a download starts unless one runs.
void start_download(transcript::model_download::ModelPrompt& prompt,
                    const std::function<transcript::model_download::Download()>& start);
// Background downloads stop being allowed and the running download is asked to stop.
void cancel_download(transcript::model_download::ModelPrompt& prompt);
// "Not Now": put off; a failure goes back to the offer; a running download is left alone.
void put_off(transcript::model_download::ModelPrompt& prompt);

}  // namespace corvelin::app::editor
