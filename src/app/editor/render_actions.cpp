/*
 * Carries out what is pressed on timeline render rows and in the graphics renderer's prompts.
 * render_act turns a row's action into a call on the render queue, or into the same download and
 * not-now helpers the prompt's own functions use. State lives in the Editor: the timeline panel
 * holds the queue and its keys, graphics_renderer the prompt and the download. Handlers that
 * change something end with a notify, so the views redraw.
 */
#include "app/editor/render_actions.h"

#include <fmt/format.h>

#include "app/editor/editor.h"
#include "core/log/log.h"
#include "ui/core/context.h"

namespace corvelin::app::editor {
namespace {

using graphics_renderer::AddonState;
using graphics_renderer::GraphicsRenderer;
using graphics_renderer::RendererPrompt;

// Does nothing without a store, during a running download or with the renderer present, so
// repeated presses start one download.
void start_renderer_download(GraphicsRenderer& renderer) {
  if (!renderer.store || renderer.downloading() || std::holds_alternative<AddonState::Present>(renderer.state.value)) {
    return;
  }
  log::diagnostic("downloading the graphics renderer");
  renderer.download();
}

// Remembered both in the running state and in the saved settings. A failed prompt goes back to
// idle; other prompts, a running download among them, are left as they are.
void put_renderer_off(Editor& e) {
  e.graphics_renderer.put_off = true;
  if (std::holds_alternative<RendererPrompt::Failed>(e.graphics_renderer.prompt.value)) {
    e.graphics_renderer.prompt.value = RendererPrompt::Idle{};
  }
  e.settings.graphicsRendererNotNow = true;
  e.save_settings();
  log::diagnostic("the graphics renderer: not now");
}

}  // namespace

void render_act(Editor& e, std::string_view key, timeline::RenderAction action, ui::Context<Editor>& cx) {
  switch (action) {
    case timeline::RenderAction::Stop:
    case timeline::RenderAction::Retry:
    case timeline::RenderAction::Render: {
      TimelinePanelState& panel = e.timeline_panel_state;
      const auto keys = panel.render_keys.find(key);
      // A row that has no key, or a panel without a queue, ends the call with no log line and no
      // redraw.
      if (keys == panel.render_keys.end() || !panel.render_queue) return;
      // The queue works by cache key: every row sharing a key follows.
      if (action == timeline::RenderAction::Stop) {
        panel.render_queue->stop(keys->second);
      } else {
        // Render and Retry are the same to the queue; they differ in the word logged.
        panel.render_queue->retry(keys->second);
      }
      const char* word = action == timeline::RenderAction::Stop    ? "stop"
                         : action == timeline::RenderAction::Retry ? "retry"
                                                                   : "render";
      log::diagnostic(fmt::format("render {} {}", word, key));
      break;
    }
    case timeline::RenderAction::Download: start_renderer_download(e.graphics_renderer); break;
    case timeline::RenderAction::NotNow: put_renderer_off(e); break;
  }
  cx.notify();
}

void renderer_download(Editor& e, ui::Context<Editor>& cx) {
  start_renderer_download(e.graphics_renderer);
  cx.notify();
}

void renderer_not_now(Editor& e, ui::Context<Editor>& cx) {
  put_renderer_off(e);
  cx.notify();
}

void renderer_cancel_download(Editor& e, ui::Context<Editor>& cx) {
  // Acts only on a running download that has a watch. The prompt itself isn't changed here.
  if (const auto* running = std::get_if<RendererPrompt::Downloading>(&e.graphics_renderer.prompt.value);
      running && running->watch) {
    running->watch->cancel();
  }
  cx.notify();
}

void renderer_ask_removal(Editor& e, ui::Context<Editor>& cx) {
  // Just raises the question; the files go in renderer_remove.
  e.graphics_renderer.confirming_removal = true;
  cx.notify();
}

void renderer_cancel_removal(Editor& e, ui::Context<Editor>& cx) {
  e.graphics_renderer.confirming_removal = false;
  cx.notify();
}

// Removes the renderer, then forgets where it was found and starts a build, in that order, so the
// build doesn't go by the old location.
void renderer_remove(Editor& e, ui::Context<Editor>& cx) {
  GraphicsRenderer& renderer = e.graphics_renderer;
  if (auto removed = renderer.remove(); removed) {
    log::diagnostic("the graphics renderer was removed");
  } else {
    log::diagnostic(fmt::format("the graphics renderer wasn't removed: {}", removed.error()));
  }
  // What was found before may be what was just removed, even when the removal stopped half-way.
  GraphicsRenderer::forget_cached_location();
  // Started after a failed removal too.
  e.start_build(cx);
  cx.notify();
}

}  // namespace corvelin::app::editor
