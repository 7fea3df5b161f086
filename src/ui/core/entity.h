#pragma once
// Entities: the application's state lives in entities that the app owns. `Entity<T>` is a strong
// handle: the entity lives while one exists (and until the app ends). `WeakEntity<T>` refers to it
// without keeping it: its `update` fails with "entity released" once the entity is gone.
//
// An entity is changed only inside `update`, which hands the callback the value and its `Context<T>`
// (ui/core/context.h, which comes with ui/core/app.h). Updating an entity that is already being
// updated is refused: that would give the callback a second live reference to the same value.
// Handles may be copied and dropped on any thread; updates happen on the main thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/result.h"

namespace corvelin::ui {

class App;
template <class T>
class Context;
template <class T>
class WeakEntity;

using EntityId = std::uint64_t;

enum class EntityError { released, busy };

// "entity released", "entity already being updated"
std::string_view message(EntityError error);

namespace detail {

// The app as its entities see it; cleared when the app ends.
struct AppLink {
  std::atomic<App*> app{nullptr};
};

struct EntityCell {
  virtual ~EntityCell() = default;
  virtual void destroy_value() noexcept = 0;

  EntityId id = 0;
  std::shared_ptr<AppLink> link;
  std::atomic<std::uint32_t> strong{0};
  bool alive = false;     // holds its value
  bool updating = false;  // lent to an update
};

template <class T>
struct EntityCellOf final : EntityCell {
  void destroy_value() noexcept override { value.reset(); }
  std::optional<T> value;
};

Result<void, EntityError> begin_update(EntityCell& cell);
// Ends the update; when it was the outermost one, what it raised is delivered.
void end_update(EntityCell& cell);
void last_strong_dropped(const std::shared_ptr<EntityCell>& cell);

}  // namespace detail

template <class T>
class Entity {
 public:
  Entity(const Entity& other) : cell_(other.cell_) {
    if (cell_) cell_->strong.fetch_add(1, std::memory_order_relaxed);
  }
  Entity(Entity&& other) noexcept = default;
  Entity& operator=(Entity other) noexcept {
    std::swap(cell_, other.cell_);
    return *this;
  }
  ~Entity() {
    if (cell_ && cell_->strong.fetch_sub(1, std::memory_order_acq_rel) == 1) detail::last_strong_dropped(cell_);
  }

  EntityId id() const { return cell_->id; }
  WeakEntity<T> downgrade() const { return WeakEntity<T>(cell_); }

  // f(T&, Context<T>&) -> R
  template <class F>
  auto update(F&& f) const -> Result<std::invoke_result_t<F, T&, Context<T>&>, EntityError> {
    using R = std::invoke_result_t<F, T&, Context<T>&>;
    auto cell = cell_;  // the update may drop this very handle
    if (auto began = detail::begin_update(*cell); !began) return unexpected(began.error());
    Context<T> cx(cell);
    if constexpr (std::is_void_v<R>) {
      std::forward<F>(f)(*cell->value, cx);
      detail::end_update(*cell);
      return {};
    } else {
      R result = std::forward<F>(f)(*cell->value, cx);
      detail::end_update(*cell);
      return result;
    }
  }

  // f(const T&) -> R
  template <class F>
  auto read(F&& f) const -> Result<std::invoke_result_t<F, const T&>, EntityError> {
    return update([&](T& value, Context<T>&) { return std::forward<F>(f)(std::as_const(value)); });
  }

  friend bool operator==(const Entity& a, const Entity& b) { return a.cell_ == b.cell_; }

 private:
  friend class App;
  friend class WeakEntity<T>;
  friend class Context<T>;
  // Takes over a strong count already counted for it.
  explicit Entity(std::shared_ptr<detail::EntityCellOf<T>> cell) : cell_(std::move(cell)) {}

  std::shared_ptr<detail::EntityCellOf<T>> cell_;
};

template <class T>
class WeakEntity {
 public:
  EntityId id() const { return cell_->id; }

  std::optional<Entity<T>> upgrade() const {
    std::uint32_t count = cell_->strong.load(std::memory_order_relaxed);
    while (count > 0) {
      if (cell_->strong.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel)) return Entity<T>(cell_);
    }
    return std::nullopt;
  }

  // As `Entity::update`, failing with `EntityError::released` once the entity is gone.
  template <class F>
  auto update(F&& f) const -> Result<std::invoke_result_t<F, T&, Context<T>&>, EntityError> {
    auto entity = upgrade();
    if (!entity) return unexpected(EntityError::released);
    return entity->update(std::forward<F>(f));
  }

  template <class F>
  auto read(F&& f) const -> Result<std::invoke_result_t<F, const T&>, EntityError> {
    auto entity = upgrade();
    if (!entity) return unexpected(EntityError::released);
    return entity->read(std::forward<F>(f));
  }

  friend bool operator==(const WeakEntity& a, const WeakEntity& b) { return a.cell_ == b.cell_; }

 private:
  friend class Entity<T>;
  friend class Context<T>;
  explicit WeakEntity(std::shared_ptr<detail::EntityCellOf<T>> cell) : cell_(std::move(cell)) {}

  std::shared_ptr<detail::EntityCellOf<T>> cell_;
};

}  // namespace corvelin::ui
