/*
 * Passes a movie's encoded pictures, sound chunks and notices to the writer thread, shedding
 * pictures and sound over fixed limits instead of blocking the pusher. Pushes of pictures and
 * sound decide under the lock whether the material fits, keep the counts and shed runs, and wake
 * the writer once something is queued. On the way out, next_free or held chooses an item and
 * take_at removes it, or cuts a chunk at the earliest hold. The helpers held_from, held,
 * next_free, take_at and forget lock nothing themselves, so their callers must hold mutex_.
 */
#include "record/take/movie_queue.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#include "record/take/saturating_count.h"

namespace corvelin::record {

MovieQueue::MovieQueue(std::shared_ptr<const TakeClock> clock, std::uint64_t limit_pictures,
                       std::uint64_t limit_sound_frames)
    : clock_(std::move(clock)), limit_pictures_(limit_pictures), limit_sound_frames_(limit_sound_frames) {}

void MovieQueue::push_picture(av::EncodedSample sample) {
  const Time arrival = clock_->now();
  const Time time = sample.presentation_time();
  const bool key = sample.is_key();
  // Read before the sample is moved into the queue below. Without a codec in its format not even a
  // key frame can end the wait for one.
  const bool writable = sample.portable_format() && sample.portable_format()->subtype != 0;
  // The format is a shared handle: copied outside the lock, kept only from the first picture.
  std::optional<av::EncodedFormat> read;
  if (writable) read = sample.format();
  std::unique_lock lock(mutex_);
  if (closed_) return;
  counts_.pictures_offered = saturating_add_count(counts_.pictures_offered, 1);
  last_picture_arrival_ = arrival;
  if (!format_ && read) format_ = std::move(read);
  // Cleared before the room is checked: a key frame that finds the queue full is shed and sets the
  // flag again below.
  if (key && writable) awaiting_key_ = false;
  // With a limit of 2 and pictures 0 and 33 queued, 66 is shed. After one take there is room, yet
  // 99 is shed too because awaiting_key_ is still set; a key frame at 132 clears it and enters
  // with a run of 2.
  if (writable && (key || !awaiting_key_) && queued_pictures_ < limit_pictures_) {
    items_.push_back(queue_item::Picture{std::move(sample), time, pictures_shed_run_, arrival, key});
    pictures_shed_run_ = 0;
    ++queued_pictures_;
    lock.unlock();
    ready_.notify_one();
    return;
  }
  // Every later picture until a key frame depends on this one, so they go too.
  awaiting_key_ = true;
  shed_since_look_ = true;
  pictures_shed_run_ = saturating_add_count(pictures_shed_run_, 1);
  counts_.pictures_shed = saturating_add_count(counts_.pictures_shed, 1);
  lock.unlock();
}

void MovieQueue::push_sound(std::span<const float> samples, Time time) {
  const Time arrival = clock_->now();
  const std::uint64_t frames = samples.size() / 2;
  if (frames == 0) return;
  std::vector<float> copy(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(frames * 2));
  std::unique_lock lock(mutex_);
  if (closed_) return;
  counts_.sound_frames_offered = saturating_add_count(counts_.sound_frames_offered, frames);
  last_sound_arrival_ = arrival;
  // The saturating sum cannot wrap round to a small number and slip under the limit. With 480
  // frames queued and a limit of 960, 480 more fit and 481 are shed whole. Unlike a picture, a
  // shed chunk bars nothing after it.
  if (saturating_add_count(queued_sound_frames_, frames) <= limit_sound_frames_) {
    items_.push_back(queue_item::Sound{std::move(copy), time + delay_, sound_shed_run_, arrival, delay_});
    sound_shed_run_ = 0;
    queued_sound_frames_ += frames;
    lock.unlock();
    ready_.notify_one();
    return;
  }
  sound_shed_run_ = saturating_add_count(sound_shed_run_, frames);
  counts_.sound_frames_shed = saturating_add_count(counts_.sound_frames_shed, frames);
}

void MovieQueue::push_item(SourceNotice notice) {
  const bool still = std::holds_alternative<queue_item::Still>(notice);
  const Time now = still ? clock_->now() : Time{};
  {
    const std::lock_guard lock(mutex_);
    if (closed_) return;
    if (still) last_picture_arrival_ = now;
    std::visit([&](auto&& item) { items_.push_back(std::move(item)); }, std::move(notice));
  }
  ready_.notify_one();
}

// These pictures never reached the encoder, so no later picture depends on them: awaiting_key_ and
// shed_since_look_ stay as they are, and the next queued picture carries the run.
void MovieQueue::push_shed(std::uint64_t n) {
  if (n == 0) return;
  const std::lock_guard lock(mutex_);
  if (closed_) return;
  counts_.pictures_offered = saturating_add_count(counts_.pictures_offered, n);
  pictures_shed_run_ = saturating_add_count(pictures_shed_run_, n);
  counts_.pictures_shed = saturating_add_count(counts_.pictures_shed, n);
}

void MovieQueue::command(WriterCommand command) {
  {
    const std::lock_guard lock(mutex_);
    commands_.push_back(std::move(command));
  }
  ready_.notify_one();
}

// No wake-up is needed, since a hold can only take choices away from the writer thread.
void MovieQueue::hold_from(std::uint64_t id, Time from) {
  const std::lock_guard lock(mutex_);
  holds_.push_back(Hold{id, from});
}

void MovieQueue::release(std::uint64_t id) {
  bool removed = false;
  {
    const std::lock_guard lock(mutex_);
    removed = std::erase_if(holds_, [&](const Hold& hold) { return hold.id == id; }) > 0;
  }
  if (removed) ready_.notify_all();
}

void MovieQueue::release_all() {
  {
    const std::lock_guard lock(mutex_);
    holds_.clear();
  }
  ready_.notify_all();
}

void MovieQueue::close() {
  {
    const std::lock_guard lock(mutex_);
    closed_ = true;
  }
  ready_.notify_all();
}

std::optional<av::EncodedFormat> MovieQueue::format() const {
  const std::lock_guard lock(mutex_);
  return format_;
}

void MovieQueue::set_delay(Time delay) {
  const std::lock_guard lock(mutex_);
  delay_ = delay;
}

std::optional<Time> MovieQueue::last_picture_arrival() const {
  const std::lock_guard lock(mutex_);
  return last_picture_arrival_;
}

std::optional<Time> MovieQueue::last_sound_arrival() const {
  const std::lock_guard lock(mutex_);
  return last_sound_arrival_;
}

bool MovieQueue::take_shed_since_look() {
  const std::lock_guard lock(mutex_);
  return std::exchange(shed_since_look_, false);
}

QueueCounts MovieQueue::counts() const {
  const std::lock_guard lock(mutex_);
  return counts_;
}

namespace {

bool is_picture_item(const QueueItem& item) {
  return std::holds_alternative<queue_item::Picture>(item) || std::holds_alternative<queue_item::Still>(item);
}

bool is_sound_item(const QueueItem& item) { return std::holds_alternative<queue_item::Sound>(item); }

// How many of a chunk's frames lie before `from`: all of them when it ends there or earlier.
std::uint64_t frames_before_hold(const queue_item::Sound& sound, Time from) {
  const std::uint64_t frames = sound.frames();
  if (sound.end() <= from) return frames;
  if (from <= sound.time) return 0;
  // Rounding to whole frames means a cut never splits a frame. For 480 frames (7,056,000 flicks)
  // and a hold 5,000 flicks before the end, 479.66 rounds to 480 and the chunk leaves whole; a
  // hold 5,000 flicks after the start rounds to 0 and keeps all of it back.
  const std::int64_t before = std::max<std::int64_t>(nearest_frames(from - sound.time), 0);
  return std::min(static_cast<std::uint64_t>(before), frames);
}

}  // namespace

std::optional<Time> MovieQueue::held_from() const {
  if (holds_.empty()) return std::nullopt;
  Time from = holds_.front().from;
  for (const Hold& hold : holds_) from = std::min(from, hold.from);
  return from;
}

bool MovieQueue::held(const QueueItem& item) const {
  const std::optional<Time> from = held_from();
  if (!from) return false;
  if (const auto* picture = std::get_if<queue_item::Picture>(&item)) return picture->time >= *from;
  if (const auto* still = std::get_if<queue_item::Still>(&item)) return still->time >= *from;
  if (const auto* sound = std::get_if<queue_item::Sound>(&item)) return frames_before_hold(*sound, *from) == 0;
  return false;
}

std::optional<std::size_t> MovieQueue::next_free() const {
  bool pictures_held = false;
  bool sound_held = false;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const QueueItem& item = items_[i];
    const bool kept = held(item);
    if (std::holds_alternative<queue_item::Ended>(item)) {
      // An input's end comes after everything queued before it.
      if (pictures_held || sound_held) return std::nullopt;
      return i;
    }
    bool& kind_held = is_picture_item(item) ? pictures_held : sound_held;
    // A free item still waits behind a held one of its kind, which keeps each kind in pushed order
    // even when times do not ascend. The scan goes on, as the other kind may be free.
    if (!kept && !kind_held) return i;
    if (kept) kind_held = true;
  }
  return std::nullopt;
}

// The caller must have found the index under the same lock and ruled out a wholly held chunk, or
// the first part would be empty.
QueueItem MovieQueue::take_at(std::size_t index) {
  QueueItem& item = items_[index];
  if (auto* sound = std::get_if<queue_item::Sound>(&item)) {
    const std::optional<Time> from = held_from();
    const std::uint64_t before = from ? frames_before_hold(*sound, *from) : sound->frames();
    // With a hold at 100 ms, 960 frames at 90 ms give before = 480: those leave as a new chunk,
    // and the other 480 stay at the same index, now starting at 100 ms.
    if (before < sound->frames()) {
      const auto cut = sound->samples.begin() + static_cast<std::ptrdiff_t>(before * 2);
      queue_item::Sound first{std::vector<float>(sound->samples.begin(), cut), sound->time, sound->shed_before,
                              sound->arrival, sound->delay};
      sound->samples.erase(sound->samples.begin(), cut);
      // Advanced by the frames that left, not set to the hold's time, so the two parts join
      // exactly even when the hold lies between two frames.
      sound->time = sound->time + frames_span(before);
      // The first part already reports the run; leaving it here would report it twice.
      sound->shed_before = 0;
      queued_sound_frames_ -= before;
      return first;
    }
  }
  QueueItem taken = std::move(item);
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
  forget(taken);
  return taken;
}

void MovieQueue::forget(const QueueItem& item) {
  if (std::holds_alternative<queue_item::Picture>(item)) {
    --queued_pictures_;
  } else if (const auto* sound = std::get_if<queue_item::Sound>(&item)) {
    queued_sound_frames_ -= sound->frames();
  }
}

Taken MovieQueue::take_next(std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  const auto ready = [&] { return !commands_.empty() || next_free().has_value(); };
  if (!ready()) ready_.wait_for(lock, wait, ready);
  if (!commands_.empty()) {
    Taken taken(std::in_place_type<WriterCommand>, std::move(commands_.front()));
    commands_.pop_front();
    return taken;
  }
  if (const std::optional<std::size_t> free = next_free()) return Taken(std::in_place_type<QueueItem>, take_at(*free));
  return NothingReady{};
}

// Neither waits nor looks at commands. Only encoded pictures match ItemKind::picture here, so a
// still in front is passed over and keeps its place, whereas holds_back counts it.
std::optional<QueueItem> MovieQueue::take_kind(ItemKind kind) {
  const std::lock_guard lock(mutex_);
  const auto found = std::find_if(items_.begin(), items_.end(), [&](const QueueItem& item) {
    return kind == ItemKind::picture ? std::holds_alternative<queue_item::Picture>(item) : is_sound_item(item);
  });
  if (found == items_.end() || held(*found)) return std::nullopt;
  return take_at(static_cast<std::size_t>(found - items_.begin()));
}

bool MovieQueue::holds_back(ItemKind kind) const {
  const std::lock_guard lock(mutex_);
  if (holds_.empty()) return false;
  const auto found = std::find_if(items_.begin(), items_.end(), [&](const QueueItem& item) {
    return kind == ItemKind::picture ? is_picture_item(item) : is_sound_item(item);
  });
  return found != items_.end() && held(*found);
}

void MovieQueue::note_shed() {
  const std::lock_guard lock(mutex_);
  shed_since_look_ = true;
}

ShedRuns MovieQueue::take_shed_runs() {
  const std::lock_guard lock(mutex_);
  return ShedRuns{std::exchange(pictures_shed_run_, 0), std::exchange(sound_shed_run_, 0)};
}

// Held items count as waiting too, so a hold can keep the queue undrained until it is released.
bool MovieQueue::drained() const {
  const std::lock_guard lock(mutex_);
  return items_.empty() && commands_.empty();
}

bool MovieQueue::holds_sound() const {
  const std::lock_guard lock(mutex_);
  return queued_sound_frames_ > 0;
}

}  // namespace corvelin::record
