#pragma once
// The control column of the Privacy page's rows: what a service talks to and when, with its switch, or
// the fixed words of the rows that have none.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/controls/named_mark.h"
#include "core/online/privacy_switches.h"
#include "ui/elements/styled_element.h"

namespace corvelin::app::editor {

// The information lines of a service's row: hosts, when it goes online, what still works while off.
std::vector<std::string> privacy_info_lines(const online::Entry& entry);

// The control of the row with that key for these switches; none for a key with no control. `attach` gives
// a service's switch its click, told the service and the state the switch shows.
using AttachSwitch = std::function<void(ui::Div& toggle, online::Online service, bool shown)>;
std::optional<ui::Div> privacy_row_control(std::string_view key, const online::Switches& switches,
                                           const std::shared_ptr<controls::NamedMarks>& marks,
                                           const AttachSwitch& attach = {});

}  // namespace corvelin::app::editor
