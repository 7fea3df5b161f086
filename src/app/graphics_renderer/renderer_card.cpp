/*
 * Turns the renderer's state into the finished card, without changing that state. The checks run
 * in order of precedence and return at once, so a failed download is shown even while the put-off
 * mark is set. The question is what remains when no earlier state holds.
 */
#include "app/graphics_renderer/renderer_card.h"

#include <utility>
#include <variant>

namespace corvelin::app::graphics_renderer {

RendererCard renderer_card(const GraphicsRenderer& renderer) {
  using View = RendererCard::View;
  RendererCard card;
  // Decided first: without a store, neither the prompt nor the put-off mark is looked at.
  if (!renderer.store) {
    card.view = View::later;
    card.body =
        "Visuals drawn by HyperFrames don't play on this computer yet: the graphics renderer for it comes in a later "
        "update. The visual stays on the timeline and plays once the renderer is installed.";
    return card;
  }
  if (const auto* failed = std::get_if<RendererPrompt::Failed>(&renderer.prompt.value)) {
    card.view = View::failed;
    card.heading = "The graphics renderer didn't download";
    card.body = failed->message;
    card.buttons = {{"renderer-retry", "Try Again", true}, {"renderer-not-now", "Not now", false}};
    return card;
  }
  if (renderer.downloading()) {
    card.view = View::downloading;
    card.heading = "Downloading the graphics renderer";
    // Set before progress is asked for, so a download with none to report still has a bar, at
    // zero.
    card.progress = 0.0;
    if (const auto shown = renderer.progress()) {
      card.body = shown->first;
      card.progress = shown->second;
    }
    card.buttons = {{"renderer-cancel", "Cancel", false}};
    return card;
  }
  // No buttons here, since the body sends the person to Settings.
  if (renderer.put_off) {
    card.view = View::put_off;
    card.heading = "Needs the graphics renderer";
    card.body =
        "It needs the graphics renderer, which isn't downloaded. Download it in Settings > Library and storage > "
        "Graphics renderer.";
    return card;
  }
  card.view = View::asking;
  card.heading = renderer.question();
  card.body = renderer.explanation();
  card.buttons = {{"renderer-download", "Download", true}, {"renderer-not-now", "Not now", false}};
  card.privacy = true;
  return card;
}

}  // namespace corvelin::app::graphics_renderer
