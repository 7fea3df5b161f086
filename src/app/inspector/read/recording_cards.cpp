/*
 * Builds the leading cards for camera and screen recordings out of the project's look, falling
 * back to defaults where the look or the needed part of it is absent. camera_cards and
 * screen_cards each assemble a fixed list of cards, sharing framing_of for the stored framing and
 * framing_rows for its controls. The found clips reach only the crop card; the other cards take
 * the project alone, so they do not change with the selection.
 */
#include "app/inspector/read/recording_cards.h"

#include <utility>

#include "app/inspector/read/picture_cards.h"
#include "app/inspector/read/pointer_card.h"
#include "app/inspector/read/rows.h"
#include "core/model/project.h"

namespace corvelin::app::inspector::read {
namespace {

constexpr std::string_view kRecording = "whole recording";

// A recording's framing in the look, the default framing without one.
ItemFraming framing_of(const Project& project, ItemFraming CanvasStyle::*source) {
  // The member pointer picks the camera's or the screen's framing; the look and its canvas must
  // both exist before it is applied.
  return project.look && project.look->canvas ? (*project.look->canvas).*source : ItemFraming{};
}

Card bubble_card(const Project& project) {
  const LayoutBubble bubble = project.look ? project.look->bubble() : LayoutBubble::defaults();
  std::vector<Row> rows;
  rows.push_back(segmented({Choice::create("rect", "Rect"), Choice::create("rounded", "Rounded"),
                            Choice::create("circle", "Circle"), Choice::create("pill", "Pill")},
                           std::nullopt, std::string(word_of(bubble.shape)), Field::BubbleShape));
  rows.push_back(slider("Size", Field::BubbleSize, bubble.relativeHeight, 0.08, 1, 0.01, Format{Format::Percent{0}}));
  // A single flag gives toggle_state only 0 or 1, so this toggle and the next never show as mixed.
  rows.push_back(Row{Row::Toggle{"Mirror", Field::BubbleMirror, false, toggle_state({bubble.mirrored})}});
  rows.push_back(Row{Row::Toggle{"Show the Bubble", Field::BubbleVisible, false, toggle_state({bubble.visible})}});
  return Card::scoped("Bubble", "project-wide", std::move(rows));
}

}  // namespace

std::vector<Card> camera_cards(const Project& project, const std::vector<Found>& found) {
  std::vector<Card> cards;
  cards.push_back(Card::scoped("Framing", kRecording,
                               framing_rows(LayoutSource::camera, framing_of(project, &CanvasStyle::camera))));
  cards.push_back(bubble_card(project));
  cards.push_back(crop_card(found));
  return cards;
}

std::vector<Card> screen_cards(const Project& project, const std::vector<Found>& found) {
  std::vector<Row> framing;
  // Goes in first, so the fit or fill choice leads the card, and the scale, added last, ends it.
  framing.push_back(reframe_row(project));
  for (Row& row : framing_rows(LayoutSource::screen, framing_of(project, &CanvasStyle::screen)))
    framing.push_back(std::move(row));
  // Without a placement the scale is 1, shown as 100 %; a stored 0.75 shows as 75 %.
  const double scale = project.look && project.look->screen ? project.look->screen->scale : 1;
  framing.push_back(slider("Scale", Field::ScreenScale, scale, 0.25, 2, 0.01, Format{Format::Percent{0}}));

  std::vector<Card> cards;
  cards.push_back(Card::scoped("Framing", kRecording, std::move(framing)));
  cards.push_back(pointer_card(project));
  cards.push_back(motion_card(project));
  cards.push_back(crop_card(found));
  return cards;
}

}  // namespace corvelin::app::inspector::read
