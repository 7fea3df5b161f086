#pragma once
// The application's font set: Funnel Display, the interface face, in its six static weights 300 to 800,
// and Sometype Mono Regular, the monospace face, compiled into the program and registered with the text
// system at start. Both are published under the SIL Open Font License 1.1.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/text/font.h"

namespace corvelin::ui {
class TextSystem;
}

namespace corvelin::app::fonts {

inline constexpr std::string_view kInterfaceFamily = "Funnel Display";
inline constexpr std::string_view kMonospaceFamily = "Sometype Mono";

// The face a text system picks for a family at a weight: its id and the family the face belongs to.
struct Face {
  std::uint32_t id = 0;
  std::string family;
};

// What `described` asks of a text system.
class FaceLookup {
 public:
  virtual ~FaceLookup() = default;
  // The face picked for the family at the weight, normal style; none when the system has no font at all.
  virtual std::optional<Face> face(std::string_view family, float weight) = 0;
};

// The seven files in order (Funnel Display Light to ExtraBold, then Sometype Mono), by reference to the
// compiled bytes; files the build did not have are missing.
std::vector<ui::FontFile> files();

// Hands the files to the text system in one call (a refusal is logged under "corvelin_app::fonts" and
// start-up goes on), then writes "corvelin-app: fonts: {}" with `described`, in every case.
void register_files(ui::TextSystem& text_system);

// How the set resolves, in one line; with the whole set registered:
// "Funnel Display 6 of 6 weights resolve (6 faces), Sometype Mono yes". A weight resolves when the face
// picked belongs to Funnel Display itself; faces counts the distinct faces among them, two neighbouring
// weights landing on one face counting once. Sometype Mono says "fell back" when another family answers.
std::string described(FaceLookup& faces);
std::string described(ui::TextSystem& text_system);

}  // namespace corvelin::app::fonts
