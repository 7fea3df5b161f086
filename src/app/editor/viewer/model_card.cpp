/*
 * Maps the prompt's stage to the card's text and buttons, and changes the prompt when one of those
 * buttons is pressed. card_view and card_shown only read the prompt, so they can be called on
 * every draw. The end of a download is not noticed here: the stage stays Downloading until the
 * prompt is polled.
 */
#include "app/editor/viewer/model_card.h"

#include <algorithm>
#include <variant>

#include <fmt/format.h>

#include "media/jobs/model_store.h"

namespace corvelin::app::editor {

using transcript::model_download::ModelPrompt;

CardView card_view(const ModelPrompt& prompt) {
  CardView view;
  if (const auto* downloading = std::get_if<ModelPrompt::Downloading>(&prompt.stage)) {
    // One snapshot feeds both the text and the share, so the two agree.
    const transcript::model_download::DownloadProgress progress = downloading->download.progress();
    view.heading = "Downloading the speech model";
    view.paragraph = progress.text();
    view.progress = true;
    // An unknown or zero total leaves the share empty, which also rules out a division by zero.
    // 256 of 512 gives 0.5, and a count past the total stays at 1.
    if (progress.total && *progress.total > 0)
      view.share = std::clamp(static_cast<double>(progress.received) / static_cast<double>(*progress.total), 0.0, 1.0);
    view.buttons = {{"model-cancel", "Cancel", false}};
  } else if (const auto* failed = std::get_if<ModelPrompt::Failed>(&prompt.stage)) {
    view.heading = "The speech model didn't download";
    view.paragraph = failed->message;
    view.buttons = {{"model-retry", "Retry", true}, {"model-not-now", "Not Now", false}};
  } else {
    view.heading = "Download the speech model?";
    view.privacy_link = true;
    view.paragraph = fmt::format(
        "Transcripts, the Script tab and captions need it. {} MB, once, kept on this computer. The project plays "
        "without it.",
        kSpeechModelMegabytes);
    view.buttons = {{"model-download", fmt::format("Download ({} MB)", kSpeechModelMegabytes), true},
                    {"model-not-now", "Not Now", false}};
  }
  return view;
}

bool card_shown(const ModelPrompt& prompt, bool takes_need_model) {
  if (!std::holds_alternative<ModelPrompt::Asking>(prompt.stage)) return true;
  return takes_need_model && !prompt.not_now;
}

void start_download(ModelPrompt& prompt, const std::function<transcript::model_download::Download()>& start) {
  prompt.not_now = false;
  // The flag is cleared before this check, so a press during a running download also takes back an
  // earlier "Not Now".
  if (std::holds_alternative<ModelPrompt::Downloading>(prompt.stage)) return;
  prompt.stage = ModelPrompt::Downloading{start()};
}

void cancel_download(ModelPrompt& prompt) {
  const auto* downloading = std::get_if<ModelPrompt::Downloading>(&prompt.stage);
  if (!downloading) return;
  set_speech_model_download_allowed(false);
  // Only a request: the stage is left as it is, so the card keeps showing progress until a poll
  // finds the end.
  downloading->download.cancel();
}

void put_off(ModelPrompt& prompt) {
  prompt.not_now = true;
  // card_shown ignores the flag for a failure, so the card would stay up if the stage did not go
  // back to Asking.
  if (std::holds_alternative<ModelPrompt::Failed>(prompt.stage)) prompt.stage = ModelPrompt::Asking{};
}

}  // namespace corvelin::app::editor
