/*
 * Puts the application's look together and hands it to the toolkit in one call. Font files go into
 * the shared text system first, then a copy of the toolkit's dark theme is overridden field by
 * field and moved into the app. Fields not assigned here keep the values of ui::Theme::dark().
 */
#include "app/shell/theme.h"

#include <string>
#include <utility>

#include "app/shell/fonts.h"
#include "app/shell/model/motion.h"
#include "ui/text/text_system.h"
#include "ui/theme/theme.h"

namespace corvelin::app::theme {

void install(ui::App& app) {
  // Registration comes before the theme that names the families, so the redraw set off by
  // set_theme can already find them.
  fonts::register_files(ui::TextSystem::shared());
  ui::Theme theme = ui::Theme::dark();
  theme.reduce_motion = motion::reduce_motion();
  theme.font_family = std::string(fonts::kInterfaceFamily);
  theme.mono_font_family = std::string(fonts::kMonospaceFamily);
  theme.background = ui::rgb(0x0A0A0A);
  theme.foreground = ui::rgb(0xEDEDED);
  theme.muted = ui::rgb(0x171717);
  theme.muted_foreground = ui::rgb(0xA1A1A1);
  theme.border = ui::rgb(0x222222);
  theme.input = ui::rgb(0x222222);
  theme.popover = ui::rgb(0x111111);
  theme.popover_foreground = ui::rgb(0xEDEDED);
  theme.accent = ui::rgb(0x1F1F1F);
  theme.accent_foreground = ui::rgb(0xEDEDED);
  // The same orange serves the selection, the focus ring, the drag border and the hovered primary
  // button, so a change of accent has to touch four lines.
  theme.selection = ui::rgb(0xF0562A);
  theme.caret = ui::rgb(0xEDEDED);
  theme.ring = ui::rgb(0xF0562A);
  theme.secondary = ui::rgb(0x171717);
  theme.secondary_hover = ui::rgb(0x1F1F1F);
  theme.secondary_active = ui::rgb(0x262626);
  theme.secondary_foreground = ui::rgb(0xEDEDED);
  theme.list = ui::rgb(0x111111);
  theme.list_hover = ui::rgb(0x1F1F1F);
  theme.list_active = ui::rgb(0x1F1F1F);
  theme.list_active_border = ui::rgb(0x222222);
  theme.drag_border = ui::rgb(0xF0562A);
  theme.scrollbar = ui::rgb(0x0A0A0A);
  theme.scrollbar_thumb = ui::rgb(0x2E2E2E);
  theme.scrollbar_thumb_hover = ui::rgb(0x262626);
  theme.title_bar = ui::rgb(0x0A0A0A);
  theme.title_bar_border = ui::rgb(0x181818);
  theme.sidebar = ui::rgb(0x111111);
  theme.sidebar_border = ui::rgb(0x181818);
  // The primary button gets lighter under the pointer and darker when pressed, both measured from
  // this resting colour.
  theme.primary = ui::rgb(0xE34611);
  theme.primary_hover = ui::rgb(0xF0562A);
  theme.primary_active = ui::rgb(0xBE3000);
  theme.primary_foreground = ui::rgb(0xFFFFFF);
  ui::set_theme(app, std::move(theme));
}

}  // namespace corvelin::app::theme
