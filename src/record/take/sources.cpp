/*
 * Forwards each call of a sound source to the target its sink was built with, a movie's queue or a
 * relay. The sink attached to a relay is a `SoundSink` as well, so a shared device's chunk passes
 * through here twice: first into the relay, then from the relay into the queue.
 */
#include "record/take/sources.h"

#include <utility>

#include "core/overloaded.h"
#include "record/take/movie_queue.h"
#include "record/take/sound_relay.h"

namespace corvelin::record {

SoundSink::SoundSink(std::variant<std::shared_ptr<MovieQueue>, std::shared_ptr<SoundRelay>> target)
    : target_(std::move(target)) {}

SoundSink SoundSink::direct(std::shared_ptr<MovieQueue> queue) { return SoundSink(std::move(queue)); }

SoundSink SoundSink::relay(std::shared_ptr<SoundRelay> relay) { return SoundSink(std::move(relay)); }

void SoundSink::sound(std::span<const float> samples, Time time) const {
  std::visit(Overloaded{[&](const std::shared_ptr<MovieQueue>& queue) { queue->push_sound(samples, time); },
                        [&](const std::shared_ptr<SoundRelay>& relay) { relay->sound(samples, time); }},
             target_);
}

void SoundSink::ended(std::optional<std::string> reason) const {
  // `visit` runs just one of the two branches, so the reason is moved once although both name it.
  std::visit(Overloaded{[&](const std::shared_ptr<MovieQueue>& queue) {
                          // The false marks this as the end of the sound, not of the picture.
                          queue->push_item(queue_item::Ended{std::move(reason), false});
                        },
                        [&](const std::shared_ptr<SoundRelay>& relay) { relay->ended(std::move(reason)); }},
             target_);
}

void SoundSink::set_delay(Time delay) const {
  std::visit(Overloaded{[&](const std::shared_ptr<MovieQueue>& queue) { queue->set_delay(delay); },
                        [&](const std::shared_ptr<SoundRelay>& relay) { relay->set_delay(delay); }},
             target_);
}

}  // namespace corvelin::record
