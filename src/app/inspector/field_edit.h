#pragma once
// An inspector field being typed into; none at start.

namespace corvelin::app::inspector {

struct FieldEdit {};

}  // namespace corvelin::app::inspector
