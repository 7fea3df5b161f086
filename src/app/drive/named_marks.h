#pragma once
// The registry of named elements the driver aims at; the widget kit keeps it, beside the mark that fills it.

#include "app/controls/named_mark.h"

namespace corvelin::app::drive {

using NamedMarks = controls::NamedMarks;

}  // namespace corvelin::app::drive
