#include "app/editor/editor.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "app/drive/guards.h"
#include "app/drive/named_marks.h"
#include "app/editor/actions.h"
#include "app/editor/open_project.h"
#include "app/editor/stand_in_keys.h"
#include "app/editor/start_up.h"
#include "app/library/configured.h"
#include "app/shell/model/log.h"
#include "app/shell/model/product_name.h"
#include "core/files/app_support.h"
#include "ui/core/app.h"
#include "ui/core/host_clock.h"
#include "ui/desktop/window_calls.h"
#include "ui/elements/canvas.h"
#include "ui/elements/text_element.h"
#include "ui/platform/status_item.h"
#include "ui/theme/theme.h"

namespace corvelin::app::editor {

OpenProject* State::open_project() const {
  const auto* open = std::get_if<Open>(&value);
  return open ? open->project.get() : nullptr;
}

Surroundings Surroundings::of_process(SecretStore& secrets) {
  Surroundings surroundings;
  surroundings.secrets = &secrets;
  surroundings.support = app_support::folder();
  surroundings.executable = first_run::running_executable();
  return surroundings;
}

Editor::Editor() = default;
Editor::Editor(Editor&&) noexcept = default;
Editor::~Editor() = default;

Editor Editor::create(Launch launch, ui::WindowHandle window, ui::Context<Editor>& cx, Surroundings surroundings) {
  Editor editor;
  editor.surroundings = std::move(surroundings);
  editor.window = window;
  start_up(editor, std::move(launch), cx);
  return editor;
}

void Editor::refresh_library() {
  const std::filesystem::path folder = library_override ? *library_override : settings.library();
  entries = library::list_packages(folder);
}

void Editor::save_settings() {
  Configured::apply(settings);
  if (auto saved = Settings::save(settings, support, *surroundings.secrets); !saved) {
    log::warn("corvelin_app::editor", fmt::format("{}'s settings didn't save: {}", kProductName, saved.error()));
  }
}

namespace {

// f(Editor&, Context&) in an update of the editor, from an action listener.
template <class A, class F>
std::function<void(const A&, ui::Window&)> on_editor(ui::WeakEntity<Editor> editor, F f) {
  return [editor = std::move(editor), f = std::move(f)](const A&, ui::Window&) {
    (void)editor.update([&](Editor& e, ui::Context<Editor>& cx) { f(e, cx); });
  };
}

}  // namespace

ui::AnyElement Editor::render(ui::Window& window, ui::Context<Editor>& cx) {
  const ui::Theme& theme = ui::theme(&window);
  // A driver script aims only at what the frame about to be drawn paints.
  marks->clear();
  pacing->frame_began = ui::host_now();
  std::vector<ui::AnyElement> layers;
  if (driving || launch.drive) {
    // Painted first, so its listeners hear every pointer event before any element's.
    layers.emplace_back(ui::canvas([](const ui::Bounds&, ui::PaintContext& paint) {
                          if (paint.window()) drive::guard_mouse(*paint.window());
                        }).absolute());
  }
  std::vector<ui::AnyElement> listed;
  listed.reserve(entries.size());
  for (std::size_t n = 0; n < entries.size(); ++n) {
    std::string id = fmt::format("library-entry-{}", n);
    listed.emplace_back(
        ui::div().id(id).relative().child(ui::text(entries[n].name).text_size(14)).child(drive::named_mark(id, marks)));
  }
  layers.emplace_back(ui::text(std::string(kProductName)).text_size(30).font_weight(600));
  layers.emplace_back(ui::div().flex().flex_col().items_center().gap(6).children(std::move(listed)));
  // Painted last: the frame is done.
  layers.emplace_back(ui::canvas([pacing = pacing](const ui::Bounds&, ui::PaintContext&) {
                        const double ms =
                            std::chrono::duration<double, std::milli>(ui::host_now() - pacing->frame_began).count();
                        if (ms > 25) ++pacing->late;
                        pacing->worst_ms = std::max(pacing->worst_ms, ms);
                      }).absolute());
  return ui::AnyElement(ui::div()
                            .size_full()
                            .flex()
                            .flex_col()
                            .items_center()
                            .justify_center()
                            .gap(10)
                            .key_context(std::string(kEditorContext))
                            .track_focus(focus)
                            .on_action<actions::Open>(on_editor<actions::Open>(
                                cx.weak_entity(), [](Editor& e, ui::Context<Editor>& cx) { e.open_dialog(cx); }))
                            .on_action<actions::CloseProject>(on_editor<actions::CloseProject>(
                                cx.weak_entity(),
                                [](Editor& e, ui::Context<Editor>& cx) {
                                  e.close_project();
                                  e.refresh_library();
                                  if (ui::Window* w = e.window.get()) ui::set_window_title(*w, kProductName);
                                  cx.notify();
                                }))
                            .on_action<actions::Undo>(on_editor<actions::Undo>(
                                cx.weak_entity(), [](Editor& e, ui::Context<Editor>& cx) { e.undo(cx); }))
                            .on_action<actions::Redo>(on_editor<actions::Redo>(
                                cx.weak_entity(), [](Editor& e, ui::Context<Editor>& cx) { e.redo(cx); }))
                            .bg(theme.background)
                            .font_family(theme.font_family)
                            .text_colour(theme.foreground)
                            .children(std::move(layers)));
}

}  // namespace corvelin::app::editor
