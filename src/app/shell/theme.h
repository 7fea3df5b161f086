#pragma once
// The application's look: its fonts, the reduced-motion preference, and the dark theme of the toolkit's
// components with the application's own colours and font families.

namespace corvelin::ui {
class App;
}

namespace corvelin::app::theme {

// Registers the fonts, then sets the application's theme (every window redraws). Once, on the main
// thread, before the first window opens.
void install(ui::App& app);

}  // namespace corvelin::app::theme
