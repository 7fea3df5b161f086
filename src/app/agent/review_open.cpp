/*
 * Does nothing: both parameters are unnamed and left untouched.
 */
#include "app/agent/review_open.h"

namespace corvelin::app::agent {

void review_open(editor::Editor&, ui::Context<editor::Editor>&) {}

}  // namespace corvelin::app::agent
