// The Cloud Link pane of the export sheet: what the link will be, the one job with its words, bar and the
// buttons its step allows, the message line, the kept masters and stopped uploads offered again, and the
// account's links with Copy and Delete behind a confirmation. The pane only chooses what to show; every
// button is one of the pane's actions. Also the sheet's Cloud Link entry and the opening of the pane.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "app/cloud_link_view/cloud_actions.h"
#include "app/cloud_link_view/cloud_link_host.h"
#include "app/cloud_link_view/cloud_link_pane.h"
#include "app/controls/buttons.h"
#include "app/controls/named_mark.h"
#include "app/export_view/export_indicators.h"
#include "app/export_view/export_widgets.h"
#include "app/shell/fonts.h"
#include "core/files/suite_names.h"
#include "ui/core/context.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"
#include "ui/window/window.h"

#ifndef CORVELIN_LINK_SITE_DOMAIN
// A build may define the domain beforehand. Here it only fills the two texts that name the site;
// the links themselves come whole from the job and from the account's list.
#define CORVELIN_LINK_SITE_DOMAIN "watch.cloud.invalid"
#endif

namespace corvelin::app::cloud_link_view {

namespace {

namespace cl = cloud_link;
using Step = cl::job::Step;

constexpr std::string_view kSiteDomain = CORVELIN_LINK_SITE_DOMAIN;
// Colours are 0xRRGGBB, as ui::rgb takes them. kWarm is kept for the message line, kRed for the
// words of a failed or cancelled job and for the Delete that confirms.
constexpr std::uint32_t kBright = 0xEDEDED;
constexpr std::uint32_t kGrey = 0x8A8A8A;
constexpr std::uint32_t kSoft = 0xA1A1A1;
constexpr std::uint32_t kWarm = 0xF0D48A;
constexpr std::uint32_t kRed = 0xFFB3A3;
constexpr std::uint32_t kAccent = 0xF0562A;
constexpr std::uint32_t kBox = 0x171717;
constexpr std::uint32_t kLine = 0x181818;
// Serves both as the list's greatest height and as the view link_window counts rows for, so the
// two must stay one value. At a pitch of 46 + 6 = 52 it holds five rows.
constexpr float kListHeight = 260;
// Every link row has the same height, so the list can build only the rows in view (an account may hold
// thousands): the rest are two spacers of the height they would take.
constexpr float kRowHeight = 46;
constexpr float kRowGap = 6;
constexpr float kRowPitch = kRowHeight + kRowGap;
constexpr std::size_t kRowsBeyond = 2;  // built above and below the view, so a wheel step shows no gap

// Goes to the process's standard error, not to the pane; the message line a user reads is ui.note.
void say(const std::string& line) { std::fprintf(stderr, "corvelin-app: cloud link: %s\n", line.c_str()); }

// Turns an action on pane and host into a click handler. The redraw is asked for after f whatever
// f did, so an action that returns early or only changes ui.confirm needs no notify of its own.
// The handler's lambda is not mutable, so f is called as const and must allow that.
template <class F>
auto click(CloudLinkHost& host, F f) {
  return host.reach().on<ui::ClickEvent>([f = std::move(f)](CloudLinkPane& v, ui::Window&, CloudLinkHost& h) {
    f(v, h);
    h.notify();
  });
}

// A small button with its mark, so the driver finds it by id.
template <class F>
ui::AnyElement button(CloudLinkHost& host, const std::string& id, std::string label, F f,
                      std::optional<std::uint32_t> colour = std::nullopt) {
  // One id names both the element and its mark, so ids must differ across the pane. Buttons of
  // listed items carry the item's place counted from 1, while the job's own have no number:
  // "cloud-discard-kept" beside "cloud-discard-kept-1".
  ui::Div b = exporting::btn_sm(ui::ElementId(id), std::move(label)).relative();
  if (colour) b.text_colour(ui::rgb(*colour));
  b.on_click(click(host, std::move(f)));
  b.child(controls::named_mark(id, host.marks()));
  return ui::AnyElement(std::move(b));
}

ui::Div line(std::string text, float size, std::uint32_t colour) {
  return ui::div().text_size(size).text_colour(ui::rgb(colour)).child(ui::text(std::move(text)));
}

ui::Div buttons_row() { return ui::div().flex().flex_row().items_center().gap(6); }

// Returns the box with its sentence only, which takes the free width; the caller adds its buttons
// afterwards, so they stand to the right of it.
ui::Div offer_box(std::string sentence) {
  return ui::div()
      .flex()
      .flex_row()
      .items_center()
      .gap(8)
      .padding(10)
      .rounded(8)
      .bg(ui::rgb(kBox))
      .child(ui::div()
                 .flex_1()
                 .min_w(0)
                 .text_size(11.5f)
                 .text_colour(ui::rgb(kSoft))
                 .child(ui::text(std::move(sentence))));
}

std::string_view shown_status(cl::LinkStatus status) {
  // There is no default case, so a compiler can warn when a status is added without its word. The
  // return after the switch answers for a value outside the enumerators.
  switch (status) {
    case cl::LinkStatus::Uploading: return "Uploading";
    case cl::LinkStatus::Processing: return "Processing";
    case cl::LinkStatus::Ready: return "Ready";
    case cl::LinkStatus::Failed: return "Failed";
    case cl::LinkStatus::Deleting: return "Deleting";
    case cl::LinkStatus::DeleteFailed: return "Delete failed";
  }
  return "Uploading";
}

// The bar's fraction for a step, none where the step shows no bar.
std::optional<double> bar_of(const Step& step) {
  // The steps share one bar, so it does not start over between them: rendering fills 0 to 0.2,
  // uploading 0.2 to 0.95, and the steps after it stand at 0.97. A render half done gives 0.1.
  if (const auto* r = step.as<Step::Rendering>()) return 0.2 * r->fraction;
  if (step.is<Step::Preparing>()) return 0.2;
  if (const auto* u = step.as<Step::Uploading>()) {
    // An upload whose total is still 0 stays where rendering ended instead of dividing by zero.
    if (u->bytes_total == 0) return 0.2;
    // With 1,000 of 4,000 bytes sent this is 0.2 + 0.75 * 0.25 = 0.3875.
    return 0.2 + 0.75 * static_cast<double>(u->bytes_sent) / static_cast<double>(u->bytes_total);
  }
  if (step.is<Step::Completing>() || step.is<Step::Processing>()) return 0.97;
  return std::nullopt;
}

ui::AnyElement copy_button(CloudLinkPane& v, CloudLinkHost& host, const std::string& id, const std::string& link) {
  // Compares the link itself rather than the button, so a link shown both under the job and in the
  // list reads "Copied" in both places.
  const bool copied = v.ui.copied == link;
  return button(host, id, copied ? "Copied" : "Copy",
                [link](CloudLinkPane& pane, CloudLinkHost& h) { pane.copy(link, h); });
}

ui::Div job_section(CloudLinkPane& v, CloudLinkHost& host) {
  ui::Div section = ui::div().flex().flex_col().gap(8);
  // One snapshot of the job serves the whole section, so words, bar and buttons agree even if the
  // job moves on meanwhile. `step` below refers into it, so it has to outlive every use of `step`.
  const std::optional<cl::job::View> view = v.ui.job_view();
  if (!view) {
    section.child(v.create_button("Create Link", host));
    return section;
  }
  const Step& step = view->step;
  const bool bad = step.is<Step::Failed>() || step.is<Step::Cancelled>();
  section.child(line(step.words(), 12, bad ? kRed : kBright));
  if (const std::optional<double> bar = bar_of(step)) section.child(exporting::progress_bar(*bar, 4.0f));
  ui::Div row = buttons_row();
  bool any = false;
  // The only way into the row, so that `any` tells whether the row holds a button. An empty row
  // would still take up a gap in the column.
  const auto add = [&](ui::AnyElement b) {
    row.child(std::move(b));
    any = true;
  };
  const auto pause = [&] {
    add(button(host, "cloud-pause", "Pause", [](CloudLinkPane& pane, CloudLinkHost& h) { cloud_pause(pane, h); }));
  };
  const auto cancel = [&] {
    add(button(host, "cloud-cancel", "Cancel", [](CloudLinkPane& pane, CloudLinkHost& h) { cloud_cancel(pane, h); }));
  };
  // The branches decide what each step allows. Processing matches none of them, so it shows its
  // words and bar without a button.
  if (step.is<Step::Rendering>() || step.is<Step::Completing>()) {
    cancel();
  } else if (step.is<Step::Preparing>() || step.is<Step::Uploading>()) {
    pause();
    cancel();
  } else if (step.is<Step::Paused>()) {
    add(button(host, "cloud-resume", "Resume",
               [](CloudLinkPane& pane, CloudLinkHost& h) { pane.resume(std::nullopt, h); }));
    // Has the id and label of the other Cancel but a different action: here the paused upload is
    // discarded through cloud_discard_paused, not stopped through cloud_cancel.
    add(button(host, "cloud-cancel", "Cancel",
               [](CloudLinkPane& pane, CloudLinkHost& h) { cloud_discard_paused(pane, h); }));
  } else if (step.is<Step::Ready>() || step.is<Step::StillProcessing>()) {
    // The link is shown only if the job has one; the button for another link follows either way.
    if (view->url) {
      section.child(ui::div()
                        .flex()
                        .flex_row()
                        .items_center()
                        .gap(8)
                        .child(ui::div().flex_1().min_w(0).child(ui::text(*view->url)
                                                                     .font_family(std::string(fonts::kMonospaceFamily))
                                                                     .text_size(12)
                                                                     .text_colour(ui::rgb(kAccent))
                                                                     .truncate()))
                        .child(copy_button(v, host, "cloud-copy", *view->url)));
    }
    add(v.create_button("Make another link", host));
  } else if (bad) {
    // While a master is kept, Try again and Discard take the place of a new link. The job's own
    // master is meant by passing nullopt to try_again, whereas the offers further down pass
    // theirs.
    if (view->kept) {
      add(button(host, "cloud-try-again", "Try again",
                 [](CloudLinkPane& pane, CloudLinkHost& h) { pane.try_again(std::nullopt, h); }));
      // The master's record is copied into the handler, because the snapshot it comes from ends
      // with this function, long before a click.
      add(button(host, "cloud-discard-kept", "Discard",
                 [kept = *view->kept](CloudLinkPane& pane, CloudLinkHost& h) { pane.discard_kept(kept, h); }));
    } else {
      add(v.create_button("Make another link", host));
    }
  }
  if (any) section.child(std::move(row));
  return section;
}

// The rows [first, end) that lie in the list's view at `scrolled` pixels down, with a few beyond either edge.
struct LinkWindow {
  std::size_t first = 0;
  std::size_t end = 0;
};
LinkWindow link_window(std::size_t count, float scrolled) {
  // A position that is not finite, or lies above the top, counts as the top.
  const float top = std::isfinite(scrolled) ? std::max(scrolled, 0.0f) : 0.0f;
  // The cap comes before the cast, since converting a float too large for size_t is undefined.
  const auto row_at = [](float y) { return static_cast<std::size_t>(std::min(y / kRowPitch, 1e9f)); };
  const std::size_t first = row_at(top) > kRowsBeyond ? row_at(top) - kRowsBeyond : 0;
  // One past the last row built, so the row at the lower edge is counted in by the 1. At 520
  // pixels down the edges fall on rows 10 and 15, which gives [8, 18); at the top it is [0, 8).
  const std::size_t end = row_at(top + kListHeight) + 1 + kRowsBeyond;
  // Both ends are cut to the count, and first stays at or below end, so the caller's count - end
  // cannot wrap below zero. An empty list gives [0, 0), and a position past a shortened list gives
  // no rows.
  return {std::min(first, count), std::min(end, count)};
}

ui::AnyElement link_row(CloudLinkPane& v, CloudLinkHost& host, const cl::LinkItem& item, std::size_t number) {
  const cl::CloudUi& cloud = v.ui;
  // A link counts as being deleted from either side: cloud.deleting holds those confirmed in this
  // pane, even while the list still gives them another status, and status() covers those the list
  // itself reports. Either way the row loses its Copy and Delete.
  const bool deleting = cloud.deleting.contains(item.id) || item.status() == cl::LinkStatus::Deleting;
  const std::string_view state = cloud.deleting.contains(item.id) ? "Deleting" : shown_status(item.status());
  ui::Div row =
      ui::div()
          .flex()
          .flex_row()
          .flex_none()
          .h(kRowHeight)
          .items_center()
          .gap(8)
          .padding(8)
          .rounded(8)
          .border(1)
          .border_colour(ui::rgb(kLine))
          .child(ui::div()
                     .flex()
                     .flex_col()
                     .flex_1()
                     .min_w(0)
                     .gap(2)
                     .child(ui::text(item.title).text_size(12).text_colour(ui::rgb(kBright)).truncate())
                     .child(line(fmt::format("{} \u00B7 {}", cl::date_words(item.created_at), state), 10.5f, kGrey)));
  if (item.link && !deleting) row.child(copy_button(v, host, fmt::format("cloud-link-copy-{}", number), *item.link));
  if (!deleting) {
    // Only opens the confirmation, by naming this link in ui.confirm. That field holds one id, so
    // asking about another link closes the first box. The id is captured by value because the list
    // may be read again before the click.
    row.child(button(host, fmt::format("cloud-link-delete-{}", number), "Delete\u2026",
                     [id = item.id](CloudLinkPane& pane, CloudLinkHost&) { pane.ui.confirm = id; }));
  }
  return ui::AnyElement(std::move(row));
}

ui::AnyElement confirm_box(CloudLinkHost& host, const cl::LinkItem& item, std::size_t number) {
  ui::Div box = ui::div()
                    .flex()
                    .flex_col()
                    .gap(8)
                    .padding(10)
                    .rounded(8)
                    .bg(ui::rgb(kBox))
                    .child(line("Delete this link? It stops playing at once: anyone who opens it sees \"This video is "
                                "no longer available.\"",
                                11.5f, kSoft));
  ui::Div row = buttons_row();
  row.child(button(
      host, fmt::format("cloud-link-confirm-{}", number), "Delete",
      [id = item.id](CloudLinkPane& pane, CloudLinkHost& h) {
        // Without a token nothing has changed yet, so the confirmation stays open and can be
        // clicked again.
        std::optional<std::string> token = h.cloud_link_token();
        if (!token) return;
        cl::CloudUi& cloud = pane.ui;
        // Both changes come before the request starts: from the next redraw the box is gone and
        // the row reads "Deleting" without its buttons, so the deletion is not offered a second
        // time while it runs.
        cloud.confirm.reset();
        cloud.deleting.insert(id);
        say("deleting a link");
        pane.delete_link(std::move(*token), id, h);
      },
      kRed));
  row.child(button(host, fmt::format("cloud-link-keep-{}", number), "Keep",
                   [](CloudLinkPane& pane, CloudLinkHost&) { pane.ui.confirm.reset(); }));
  box.child(std::move(row));
  return ui::AnyElement(std::move(box));
}

ui::Div links_section(CloudLinkPane& v, CloudLinkHost& host) {
  const cl::CloudUi& cloud = v.ui;
  ui::Div section = ui::div().flex().flex_col().gap(8);
  section.child(ui::div()
                    .flex()
                    .flex_row()
                    .items_end()
                    .justify_between()
                    .child(exporting::group("Your links"))
                    .child(button(host, "cloud-refresh", "Refresh",
                                  [](CloudLinkPane& pane, CloudLinkHost& h) { pane.refresh(h); })));
  // A failed read shows its message above whatever links are already held; the rows below are
  // built in every case. The loading words appear only while there are no links, so a refresh does
  // not replace a list on screen.
  if (const auto* failed = std::get_if<cl::LinkListState::Failed>(&cloud.list.value)) {
    section.child(exporting::hint(failed->message));
  } else if (cloud.links.empty()) {
    section.child(
        exporting::hint(cloud.list.is<cl::LinkListState::Loading>() ? "Reading your links\u2026" : "No links yet."));
  }
  // The scroll position lives in the pane's links_scroll, not in this element, which is built anew
  // at each redraw; that is how the position outlasts it.
  ui::Div rows = ui::div()
                     .id("cloud-links")
                     .relative()
                     .flex()
                     .flex_col()
                     .gap(kRowGap)
                     .max_h(kListHeight)
                     .overflow_y_scroll()
                     .track_scroll(v.links_scroll);
  // The offset's y goes negative as the list moves up under the view, hence the minus sign: an
  // offset of -520 means 520 pixels down.
  const LinkWindow shown = link_window(cloud.links.size(), -v.links_scroll.offset().y);
  const auto spacer = [&](std::size_t count) {
    // The column adds one gap beside the spacer, so the spacer leaves one out: ten rows take 10 *
    // 52 - 6 = 514, and with the gap the next row starts at 520, as if all ten were there. For no
    // rows it must be left out altogether, or the height would be negative.
    if (count > 0) rows.child(ui::div().flex_none().h(static_cast<float>(count) * kRowPitch - kRowGap));
  };
  spacer(shown.first);
  for (std::size_t i = shown.first; i < shown.end; ++i) {
    const cl::LinkItem& item = cloud.links[i];
    // The number is the place in the whole list, not in the window, so a row keeps its button ids
    // while the list scrolls.
    rows.child(link_row(v, host, item, i + 1));
    if (cloud.confirm == item.id) rows.child(confirm_box(host, item, i + 1));
  }
  spacer(cloud.links.size() - shown.end);
  rows.child(controls::named_mark("cloud-links", host.marks()));
  section.child(std::move(rows));
  return section;
}

}  // namespace

// Used by the three places in job_section that offer a new link. They lie in branches that exclude
// each other, so the one id "cloud-create" appears at most once in a drawing.
ui::AnyElement CloudLinkPane::create_button(std::string label, CloudLinkHost& host) {
  ui::Div row = buttons_row();
  row.child(
      button(host, "cloud-create", std::move(label), [](CloudLinkPane& pane, CloudLinkHost& h) { pane.create(h); }));
  return ui::AnyElement(std::move(row));
}

std::optional<ui::AnyElement> CloudLinkPane::render(CloudLinkHost& host) {
  cl::CloudUi& cloud = ui;
  // Asked at every drawing, so the pane disappears as soon as Cloud Link may not show, even while
  // ui.open is still true until poll closes it.
  if (!cloud.open || !cl::visible_now()) return std::nullopt;
  ui::Div column =
      ui::div()
          .id("cloud-link-pane")
          .flex()
          .flex_col()
          .gap(10)
          .padding(16)
          .min_h(0)
          .overflow_y_scroll()
          .child(ui::div().text_size(15).font_weight(600).text_colour(ui::rgb(kBright)).child(ui::text("Cloud Link")))
          .child(exporting::hint(fmt::format("Uploads this edit and makes a private link on {}: anyone with "
                                             "the link can watch; only you can delete it.",
                                             kSiteDomain)))
          .child(exporting::hint(fmt::format("Made for the link: H.264 up to {}, at most {} Mbps, sound and "
                                             "captions as set here.",
                                             "4K", 20)))
          .child(job_section(*this, host));
  if (cloud.note) column.child(line(*cloud.note, 11.5f, kWarm));
  for (std::size_t i = 0; i < cloud.kept.size(); ++i) {
    // Only a reference into the list; the handlers below copy the whole record, so a click still
    // acts on the master it was drawn for even if ui.kept has been refilled.
    const cl::kept::Kept& kept = cloud.kept[i];
    ui::Div box = offer_box(kept.row_words());
    box.child(button(host, fmt::format("cloud-retry-{}", i + 1), "Try again",
                     [kept](CloudLinkPane& v, CloudLinkHost& h) { v.try_again(kept, h); }));
    box.child(button(host, fmt::format("cloud-discard-kept-{}", i + 1), "Discard",
                     [kept](CloudLinkPane& v, CloudLinkHost& h) { v.discard_kept(kept, h); }));
    column.child(std::move(box));
  }
  for (std::size_t i = 0; i < cloud.interrupted.size(); ++i) {
    const cl::upload::Checkpoint& checkpoint = cloud.interrupted[i];
    // Counts the parts recorded as sent against all the parts: an upload of 10,000,001 bytes in
    // parts of 5,000,000 with one sent reads "1 of 3 parts sent".
    ui::Div box = offer_box(fmt::format("An upload stopped: {} ({} of {} parts sent).", checkpoint.title,
                                        checkpoint.completed_parts.size(), checkpoint.part_count()));
    box.child(button(host, fmt::format("cloud-resume-{}", i + 1), "Resume",
                     [checkpoint](CloudLinkPane& v, CloudLinkHost& h) { v.resume(checkpoint, h); }));
    box.child(button(host, fmt::format("cloud-discard-{}", i + 1), "Discard",
                     [checkpoint](CloudLinkPane& v, CloudLinkHost& h) { v.discard(checkpoint, h); }));
    column.child(std::move(box));
  }
  column.child(links_section(*this, host));
  return ui::AnyElement(std::move(column));
}

void CloudLinkPane::open(CloudLinkHost& host) {
  // Checked here as well as in render, so a click on an entry that is still drawn does no reading
  // or sweeping once Cloud Link may not show.
  if (!cl::visible_now()) return;
  cl::CloudUi& cloud = ui;
  cloud.open = true;
  cloud.note.reset();
  const std::optional<cl::job::View> view = cloud.job_view();
  const bool running = view && view->step.running();
  // The sweep deletes files from disk, so it waits for an opening at which no job is running.
  if (!running) {
    const std::size_t swept = cl::kept::sweep(suite_names::application_support() / "cloud-links", cl::kept::kSweepAge);
    if (swept > 0) say(fmt::format("the sweep removed {} files nothing refers to", swept));
  }
  // The upload the current job still owns, running or paused, is already handled by the job
  // section. For a failed or cancelled job this is none, so a checkpoint it left in the store is
  // offered like the others.
  const std::optional<std::string> own_upload =
      view && (running || view->step.is<Step::Paused>()) ? view->upload_id : std::nullopt;
  // Opening can happen again while the pane is open, so both lists are emptied before they are
  // filled; otherwise each click on the entry would add the same offers once more.
  cloud.interrupted.clear();
  for (cl::upload::Checkpoint& c :
       cl::upload::Store(cl::cloud_link_view::store()).load_all(cl::CloudClient::standard().base())) {
    if (own_upload && c.upload_id == *own_upload) continue;
    cloud.interrupted.push_back(std::move(c));
  }
  cloud.kept.clear();
  for (cl::kept::Kept& k : cl::kept::load_all(cl::cloud_link_view::masters())) {
    // The job's own kept master already has its buttons in the job section and is not offered
    // twice.
    if (view && view->kept && view->kept->id == k.id) continue;
    cloud.kept.push_back(std::move(k));
  }
  // Last, after the offers on disk have been read, the account's links are asked for; the offers
  // do not depend on that answer.
  refresh(host);
  host.notify();
}

ui::AnyElement CloudLinkPane::entry(CloudLinkHost& host) {
  const bool open = ui.open;
  ui::Div row = ui::div()
                    .id("export-cloud-link")
                    .relative()
                    .flex()
                    .flex_row()
                    .items_center()
                    .gap(10)
                    .padding(8)
                    .rounded(8)
                    .border(1)
                    .border_colour(ui::rgb(0x2C2C2C))
                    .cursor(ui::CursorStyle::pointing_hand)
                    .child(ui::div()
                               .size(26)
                               .flex_none()
                               .rounded(6)
                               .bg(ui::rgb(0x111111))
                               .flex()
                               .items_center()
                               .justify_center()
                               .child(controls::icon("icons/link.svg", ui::rgb(open ? kAccent : kGrey)).size(14)))
                    .child(ui::div()
                               .flex()
                               .flex_col()
                               .flex_1()
                               .min_w(0)
                               .gap(2)
                               .child(line("Cloud Link", 12, kBright))
                               .child(ui::text(fmt::format("A private link on {}", kSiteDomain))
                                          .text_size(11)
                                          .text_colour(ui::rgb(kGrey))
                                          .truncate()));
  // The hover colour is set only while the pane is closed, so the open entry keeps its steady
  // background.
  if (open) {
    row.bg(ui::rgb(0x1A1A1A));
  } else {
    ui::StyleRefinement hovered;
    hovered.bg(ui::rgb(0x151515));
    row.hover_style(std::move(hovered));
  }
  // A click opens and never closes: on an open pane it clears the message, reads the offers again
  // and reloads the links.
  row.on_click(click(host, [](CloudLinkPane& pane, CloudLinkHost& h) { pane.open(h); }));
  row.child(controls::named_mark("cloud-link-row", host.marks()));
  return ui::AnyElement(std::move(row));
}

}  // namespace corvelin::app::cloud_link_view
