#pragma once
// Inside the toolkit only: texts handed to Qt's windows and menus. Text from anywhere may hold NUL
// characters, which the system's title bars and menus end at; they are left out. In a menu entry's
// title, Qt takes "&" for the mark of a keyboard mnemonic, so a literal one is written twice.

#include <QString>

#include <string>
#include <string_view>

namespace corvelin::ui {

QString qt_text(std::string_view text);
QString qt_menu_text(std::string_view text);
// Valid UTF-8, with U+FFFD for a lone surrogate.
std::string from_qt(const QString& text);

}  // namespace corvelin::ui
