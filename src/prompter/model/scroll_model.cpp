#include "prompter/model/scroll_model.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <variant>

#include "core/overloaded.h"
#include "core/text/unicode_text.h"

namespace corvelin::prompter {

namespace {

// Within lo to hi; a value that is not a number counts as lo.
double clamped(double x, double lo, double hi) {
  if (std::isnan(x)) return lo;
  return std::clamp(x, lo, hi);
}

double fraction(double f) { return clamped(f, 0.0, 1.0); }

// At least 0; not a number counts as 0.
double non_negative(double x) { return std::isnan(x) ? 0.0 : std::max(x, 0.0); }

std::uint64_t count_words(const std::vector<std::string>& chapters) {
  std::uint64_t words = 0;
  for (const auto& chapter : chapters) words += split_at_whitespace(chapter).size();
  return words;
}

// The chapter the offset lies in, stored when it is one of the script's; nothing while a jump waits or
// without chapter tops.
void look_up_chapter(PrompterModel& model) {
  if (model.jump || !model.chapter_tops || model.chapter_tops->empty()) return;
  const auto& tops = *model.chapter_tops;
  const double at = std::max(model.offset, 0.0);
  const auto count = static_cast<std::uint64_t>(std::upper_bound(tops.begin(), tops.end(), at) - tops.begin());
  const std::uint64_t found = count == 0 ? 0 : count - 1;
  if (found < model.chapters.size()) model.chapter = found;
}

void close_running_stretch(PrompterModel& model, double now) {
  if (model.playing_since) model.elapsed += std::max(now - *model.playing_since, 0.0);
  model.playing_since.reset();
}

void apply_script(PrompterModel& model, const ToPrompter::Script& script, double now) {
  const bool keep = script.keepPlace && !model.chapters.empty() && !script.chapters.empty();
  model.chapters = script.chapters;
  model.word_count = count_words(model.chapters);
  ++model.generation;
  if (model.countdown) {
    model.countdown.reset();
    model.playing = false;
  }
  model.chapter_tops.reset();
  model.layout_known = false;
  model.jump.reset();
  model.pending_seek.reset();
  model.word_map = PrompterWordMap();
  if (keep) {
    model.chapter = std::min<std::uint64_t>(model.chapter, model.chapters.size() - 1);
    return;
  }
  model.voice_target.reset();
  model.voice_spoken.reset();
  model.chapter = 0;
  model.offset = 0;
  model.deferred_seek.reset();
  model.playing = false;
  if (model.chapters.empty()) {
    model.elapsed = 0;
    model.playing_since.reset();
    ++model.position_revision;
  } else {
    close_running_stretch(model, now);
  }
}

void apply_play(PrompterModel& model, double now) {
  if (model.chapters.empty() || model.playing || model.countdown) return;
  const bool from_top = model.offset == 0 && !model.deferred_seek &&
                        (!model.pending_seek || *model.pending_seek == 0) && (!model.jump || *model.jump == 0);
  if (model.countdown_enabled && from_top) {
    model.countdown = Countdown{3, now + 1};
    return;
  }
  model.playing = true;
  model.playing_since = now;
}

void apply_pause(PrompterModel& model, double now) {
  const bool was_counting = model.countdown.has_value();
  model.countdown.reset();
  if (!was_counting && model.playing && model.playing_since) model.elapsed += std::max(now - *model.playing_since, 0.0);
  model.playing_since.reset();
  model.playing = false;
}

void relayout(PrompterModel& model) {
  ++model.generation;
  model.layout_known = false;
}

void apply_voice(PrompterModel& model, const ToPrompter::Voice& voice) {
  if (voice.on != model.voice_on) {
    model.kernel = VoiceScrollState{};
    model.kernel.y = model.offset;
    if (!voice.on) {
      model.voice_target.reset();
      model.voice_spoken.reset();
    }
  }
  model.voice_on = voice.on;
  model.voice_state = voice.state;
  model.voice_confidence = voice.confidence;
  model.highlight = voice.highlight;
}

std::optional<std::int64_t> word_index(std::optional<std::int64_t> index) {
  if (index && *index >= 0) return index;
  return std::nullopt;
}

}  // namespace

double PrompterModel::max_scroll() const { return std::max(content_height - viewport_height, 0.0); }

bool PrompterModel::apply(const ToPrompter& message, double now) {
  ++applied;
  return std::visit(Overloaded{
                        [&](const ToPrompter::Script& script) {
                          apply_script(*this, script, now);
                          return true;
                        },
                        [&](const ToPrompter::Play&) {
                          apply_play(*this, now);
                          return true;
                        },
                        [&](const ToPrompter::Pause&) {
                          apply_pause(*this, now);
                          return true;
                        },
                        [&](const ToPrompter::Speed& m) {
                          speed = non_negative(m.pointsPerSecond);
                          return true;
                        },
                        [&](const ToPrompter::Seek& m) {
                          const double f = fraction(m.progress);
                          jump.reset();
                          if (layout_known)
                            pending_seek = f;
                          else if (f > 0)
                            deferred_seek = f;
                          else
                            deferred_seek.reset();
                          return true;
                        },
                        [&](const ToPrompter::Chapter& m) {
                          if (m.index >= chapters.size()) return true;
                          chapter = m.index;
                          jump = m.index;
                          pending_seek.reset();
                          deferred_seek.reset();
                          return true;
                        },
                        [&](const ToPrompter::Look& m) {
                          // Only a look that draws differently needs a new layout; the count-down switch never does.
                          if (!(m.look == look)) {
                            look = m.look;
                            relayout(*this);
                          }
                          countdown_enabled = m.countdown;
                          look_received = true;
                          return true;
                        },
                        [&](const ToPrompter::Colours& m) {
                          if (m.colours != colours) {
                            colours = m.colours;
                            relayout(*this);
                          }
                          return true;
                        },
                        [&](const ToPrompter::Overlay& m) {
                          overlay = m.overlay;
                          return true;
                        },
                        [&](const ToPrompter::Place& m) {
                          placement = Placement{m.frame, m.mode};
                          return true;
                        },
                        [&](const ToPrompter::Elapsed& m) {
                          elapsed = non_negative(m.seconds);
                          if (playing_since) playing_since = now;
                          return true;
                        },
                        [&](const ToPrompter::Show&) {
                          shown = true;
                          return true;
                        },
                        [&](const ToPrompter::Voice& m) {
                          apply_voice(*this, m);
                          return true;
                        },
                        [&](const ToPrompter::VoiceTarget& m) {
                          if (!voice_on) return true;
                          voice_target = word_index(m.target);
                          voice_spoken = word_index(m.spoken);
                          return true;
                        },
                        [&](const ToPrompter::Manual& m) {
                          manual = m.direction;
                          return true;
                        },
                        [&](const ToPrompter::Reset&) {
                          countdown.reset();
                          jump.reset();
                          pending_seek.reset();
                          deferred_seek.reset();
                          playing_since.reset();
                          voice_target.reset();
                          voice_spoken.reset();
                          playing = false;
                          offset = 0;
                          chapter = 0;
                          elapsed = 0;
                          ++position_revision;
                          return true;
                        },
                        [&](const ToPrompter::Quit&) { return false; },
                    },
                    message.value);
}

void PrompterModel::update_layout(const ScrollLayout& layout) {
  content_height = non_negative(layout.content_height);
  viewport_height = non_negative(layout.viewport_height);
  layout_known = true;
  const double max = max_scroll();
  if (max > 0 && deferred_seek) {
    offset = max * fraction(*deferred_seek);
    deferred_seek.reset();
  }
  offset = clamped(offset, 0, max);

  chapter_tops.reset();
  const auto& tops = layout.chapter_tops;
  const bool usable = !chapters.empty() && tops.size() == chapters.size() &&
                      std::all_of(tops.begin(), tops.end(), [](double top) { return std::isfinite(top); });
  if (usable) {
    std::vector<double> relative;
    relative.reserve(tops.size());
    double floor = 0;
    for (const double top : tops) {
      floor = std::max(floor, top - tops.front());
      relative.push_back(floor);
    }
    chapter_tops = std::move(relative);
  }
  look_up_chapter(*this);
}

bool PrompterModel::step(double now) {
  bool redraw = false;
  if (countdown && now >= countdown->next_tick) {
    --countdown->left;
    if (countdown->left <= 0) {
      countdown.reset();
      playing = true;
      playing_since = now;
    } else {
      countdown->next_tick += 1;
    }
    redraw = true;
  }
  if (!last_step) {
    last_step = now;
    return redraw;
  }
  const double max = max_scroll();

  std::optional<double> target;
  if (layout_known) {
    if (jump && chapter_tops && *jump < chapter_tops->size()) {
      target = clamped((*chapter_tops)[*jump], 0, max);
      jump.reset();
      pending_seek.reset();
    } else if (!jump && pending_seek) {
      target = max * fraction(*pending_seek);
      pending_seek.reset();
    }
  }
  if (target) {
    offset = clamped(*target, 0, max);
    last_step = now;
    ++position_revision;
    // Without chapter tops (a seek before they are known) the chapter stays as it is.
    look_up_chapter(*this);
    return true;
  }

  const double before = offset;
  if (layout_known && voice_on && !manual) {
    const double dt = now - *last_step;
    last_step = now;
    std::optional<double> target_y;
    if (voice_target) target_y = word_map.pre_scrolled_y(static_cast<std::size_t>(*voice_target));
    kernel.y = offset;
    offset =
        voice_scroll_kernel::step(kernel, target_y.has_value(), tuning, target_y.value_or(0), dt, max, viewport_height);
    look_up_chapter(*this);
    return redraw || offset != before;
  }

  if (!playing && !manual) {
    last_step = now;
    return redraw;
  }
  const double dt = now - *last_step;
  last_step = now;
  if (!(dt > 0 && dt < 0.5)) return redraw;
  const double distance = dt * speed;
  const double moved = manual == ManualScroll::up ? offset - distance : offset + distance;
  offset = clamped(moved, 0, max);
  look_up_chapter(*this);
  return redraw || offset != before;
}

void PrompterModel::scroll_by(double delta) {
  if (playing || std::isnan(delta)) return;
  const double before = offset;
  offset = clamped(offset - delta, 0, max_scroll());
  if (offset != before) ++position_revision;
  look_up_chapter(*this);
}

FromPrompter PrompterModel::state(double now) const {
  PrompterState report;
  if (!chapters.empty()) report.chapter = static_cast<std::int64_t>(chapter);
  if (countdown) report.countdown = countdown->left;
  if (!word_map.empty()) report.word = static_cast<std::int64_t>(word_map.word_at(offset));
  if (look_received) report.look = look_digest(look, countdown_enabled);

  double progress = fraction(offset / std::max(content_height - viewport_height, 1.0));
  if (!std::isfinite(progress)) progress = 0;
  report.progress = progress;
  double played = elapsed;
  if (playing && playing_since) played += std::max(now - *playing_since, 0.0);
  report.elapsed = played;
  if (!chapters.empty() && played > 5) {
    report.wpm = std::trunc(progress * static_cast<double>(word_count) / std::max(played / 60, 0.01));
  }
  if (progress > 0.01) report.remaining = std::max(played / progress - played, 0.0);
  report.applied = applied;
  report.chapters = chapters.size();
  report.position_revision = position_revision;
  report.words = word_map.size();
  report.offset = offset;
  report.content_height = content_height;
  report.viewport_height = viewport_height;
  report.is_playing = playing;
  report.shown = shown;
  return FromPrompter{FromPrompter::State{std::move(report)}};
}

}  // namespace corvelin::prompter
