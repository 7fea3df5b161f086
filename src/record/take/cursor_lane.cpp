#include "record/take/cursor_lane.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <future>
#include <system_error>
#include <thread>
#include <variant>

#include <fmt/format.h>

#include "core/files/atomic_write.h"
#include "core/files/package_modes.h"
#include "core/thread_name.h"
#include "core/unbounded_channel.h"
#include "format/recording/recording_cursor.h"
#include "record/take/guards.h"

namespace corvelin::record {

namespace {

constexpr std::size_t kMostFailures = 20;
constexpr std::size_t kMostPictures = 256;
constexpr auto kBatch = std::chrono::milliseconds(500);

enum class LogFile : std::uint8_t { events = 0, artwork = 1 };  // the order in which a flush writes them

std::string_view file_name(LogFile log) { return log == LogFile::events ? "cursor.jsonl" : "cursor-artwork.jsonl"; }

namespace message {
struct Append {
  std::filesystem::path folder;
  LogFile log = LogFile::events;
  std::string bytes;
};
struct Picture {
  std::filesystem::path folder;
  std::string path;
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;
};
struct Sync {
  std::shared_ptr<std::promise<void>> done;
};
struct Stop {
  std::shared_ptr<std::promise<void>> done;
};
}  // namespace message
using Message = std::variant<message::Append, message::Picture, message::Sync, message::Stop>;

}  // namespace

struct CursorLaneShared {
  std::mutex mutex;
  std::vector<std::string> failures;
  std::optional<ChannelSender<Message>> writer;

  void fail(std::string text) {
    const std::lock_guard lock(mutex);
    if (failures.size() < kMostFailures) failures.push_back(std::move(text));
  }
};

namespace {

Result<void, std::error_code> append_synced(const std::filesystem::path& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, package_file_mode(path, 0666));
  if (fd < 0) return unexpected(std::error_code(errno, std::generic_category()));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const std::error_code error(n < 0 ? errno : EIO, std::generic_category());
      ::close(fd);
      return unexpected(error);
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) {
    const std::error_code error(errno, std::generic_category());
    ::close(fd);
    return unexpected(error);
  }
  ::close(fd);
  return {};
}

void write_lines(ChannelReceiver<Message> inbox, std::shared_ptr<CursorLaneShared> shared) {
  name_this_thread("take-cursor");
  std::map<std::pair<std::filesystem::path, LogFile>, std::string> pending;
  std::optional<std::chrono::steady_clock::time_point> first_unflushed;
  const auto flush = [&] {
    for (auto& [key, bytes] : pending) {
      const auto path = key.first / file_name(key.second);
      if (auto written = append_synced(path, bytes); !written) {
        shared->fail(fmt::format("The pointer log couldn't be written to {}: {}. The movies are still recording.",
                                 path.string(), written.error().message()));
      }
    }
    pending.clear();
    first_unflushed.reset();
  };
  for (;;) {
    double wait = 3600;
    if (first_unflushed) {
      const auto left = *first_unflushed + kBatch - std::chrono::steady_clock::now();
      wait = std::max(0.0, std::chrono::duration<double>(left).count());
    }
    auto received = inbox.receive_for(wait);
    if (received.closed) {
      flush();
      return;
    }
    if (!received.value) {
      flush();
      continue;
    }
    if (auto* append = std::get_if<message::Append>(&*received.value)) {
      pending[{append->folder, append->log}] += append->bytes;
      if (!first_unflushed) first_unflushed = std::chrono::steady_clock::now();
    } else if (auto* picture = std::get_if<message::Picture>(&*received.value)) {
      const auto target = picture->folder / picture->path;
      std::error_code ignored;
      make_package_folders(target.parent_path(), ignored);
      const auto& bytes = *picture->bytes;
      const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
      if (auto saved = write_atomically(view, target); !saved) {
        shared->fail(
            fmt::format("A pointer picture couldn't be saved to {}: {}.", target.string(), saved.error().message()));
      }
    } else if (auto* sync = std::get_if<message::Sync>(&*received.value)) {
      flush();
      sync->done->set_value();
    } else if (auto* stop = std::get_if<message::Stop>(&*received.value)) {
      flush();
      stop->done->set_value();
      return;
    }
  }
}

double seconds_between(Time from, Time to) { return (to - from).seconds(); }

bool same_bytes(const std::shared_ptr<const std::vector<std::uint8_t>>& a,
                const std::shared_ptr<const std::vector<std::uint8_t>>& b) {
  if (a == b) return true;
  if (!a || !b) return false;
  return *a == *b;
}

}  // namespace

Result<void, std::string> GuardedCursor::start(std::shared_ptr<CursorQueue> queue) {
  if (failed_.load()) return unexpected(std::string("The pointer's reader panicked."));
  auto started = guarded([&] { return inner_->start(queue); });
  if (!started) {
    failed_.store(true);
    return unexpected(std::string("The pointer's reader panicked."));
  }
  return std::move(*started);
}

void GuardedCursor::stop() {
  if (failed_.load()) return;
  (void)guarded([&] { inner_->stop(); });
}

CursorLane::CursorLane(std::shared_ptr<CursorSource> source)
    : shared_(std::make_shared<CursorLaneShared>()),
      queue_(std::make_shared<CursorQueue>()),
      source_(std::make_shared<GuardedCursor>(std::move(source))) {
  auto [sender, receiver] = make_unbounded_channel<Message>();
  try {
    std::thread(write_lines, std::move(receiver), shared_).detach();
    shared_->writer.emplace(std::move(sender));
  } catch (const std::system_error& error) {
    shared_->fail(fmt::format("The pointer log couldn't start its writer: {}.", error.what()));
  }
}

CursorLane::~CursorLane() {
  // Closing the channel lets the writer flush what it holds and end.
  shared_->writer.reset();
}

void CursorLane::open(std::filesystem::path folder, std::string name, std::uint64_t index, Time start, bool enabled) {
  spans_.push_back(Span{std::nullopt, std::move(folder), std::move(name), std::nullopt, index, start, enabled, true});
}

void CursorLane::close(const std::string& name, std::uint64_t index, Time end) {
  for (auto it = spans_.rbegin(); it != spans_.rend(); ++it) {
    if (it->name == name && it->index == index && !it->end) {
      it->end = std::max(end, it->start);
      return;
    }
  }
}

CursorDrain CursorLane::drain(Time up_to) {
  for (auto& item : queue_->take_until(up_to)) place(std::move(item));
  CursorDrain out;
  if (const auto delay = queue_->delay(); delay && delay != last_reported_delay_) {
    last_reported_delay_ = delay;
    out.delay_changed = true;
    out.delay = *delay;
  }
  if (!end_reported_) {
    if (auto ended = queue_->ended()) {
      end_reported_ = true;
      out.end = std::move(ended);
    }
  }
  return out;
}

void CursorLane::place(CursorItem item) {
  const bool is_picture = std::holds_alternative<cursor_item::Picture>(item);
  ++(is_picture ? counts_.pictures : counts_.positions);
  const Time at = std::visit([](const auto& i) { return i.time; }, item);
  Span* span = nullptr;
  for (auto it = spans_.rbegin(); it != spans_.rend(); ++it) {
    if (it->start <= at && (!it->end || *it->end > at)) {
      span = &*it;
      break;
    }
  }
  if (span == nullptr || !span->enabled) {
    ++counts_.outside;
    if (is_picture) {
      picture_ = std::get<cursor_item::Picture>(std::move(item));
      written_.clear();
    }
    return;
  }
  if (span->picture_due) {
    span->picture_due = false;
    if (picture_) write_picture(*span, span->start);
  }
  if (is_picture) {
    picture_ = std::get<cursor_item::Picture>(std::move(item));
    written_.clear();
    write_picture(*span, at);
    return;
  }
  const auto& position = std::get<cursor_item::Position>(item);
  const double t = seconds_between(span->start, at);
  if (position.kind == format::RecordingCursorEventKind::move) {
    const auto& last = span->last_move;
    if (last && t - last->t < 1.0 && last->off_display == position.off_display && last->x == position.x &&
        last->y == position.y) {
      ++counts_.repeats_skipped;
      return;
    }
    span->last_move = Span::Move{position.x, position.y, t, position.off_display};
  }
  const auto line =
      format::RecordingCursorEvent::create(static_cast<std::int64_t>(span->index), position.kind, position.button,
                                           position.off_display, std::max(t, 0.0), position.x, position.y)
          .encode_line();
  ++counts_.event_lines;
  if (shared_->writer) shared_->writer->send(message::Append{span->folder, LogFile::events, line});
}

void CursorLane::write_picture(const Span& span, Time at) {
  if (!picture_) return;
  std::string path;
  if (auto it = written_.find(span.folder); it != written_.end()) {
    path = it->second;
  } else {
    auto& saved = saved_[span.folder];
    const auto same = std::find_if(saved.begin(), saved.end(),
                                   [&](const auto& entry) { return same_bytes(entry.first, picture_->bytes); });
    if (same != saved.end()) {
      path = same->second;
    } else {
      if (saved.size() >= kMostPictures || !picture_->bytes) return;
      path = format::RecordingCursorArtworkLayout::relative_path(static_cast<std::int64_t>(saved.size()) + 1);
      saved.emplace_back(picture_->bytes, path);
      ++counts_.pictures_saved;
      if (shared_->writer) shared_->writer->send(message::Picture{span.folder, path, picture_->bytes});
    }
    written_[span.folder] = path;
  }
  format::RecordingCursorArtworkEntry entry;
  entry.segment_index = static_cast<std::int64_t>(span.index);
  entry.t = std::max(seconds_between(span.start, at), 0.0);
  entry.file = path;
  entry.hot_x = picture_->hot_x;
  entry.hot_y = picture_->hot_y;
  entry.width = picture_->width;
  entry.height = picture_->height;
  entry.scale = picture_->scale;
  ++counts_.artwork_lines;
  if (shared_->writer) shared_->writer->send(message::Append{span.folder, LogFile::artwork, entry.encode_line()});
}

bool CursorLane::send_and_wait(bool stop, std::chrono::milliseconds timeout) {
  if (!shared_->writer) return false;
  auto done = std::make_shared<std::promise<void>>();
  auto future = done->get_future();
  const bool sent = stop ? shared_->writer->send(message::Stop{done}) : shared_->writer->send(message::Sync{done});
  if (!sent) return false;
  return future.wait_for(timeout) == std::future_status::ready;
}

bool CursorLane::sync(Time up_to, std::chrono::milliseconds timeout) {
  (void)drain(up_to);
  return send_and_wait(false, timeout);
}

bool CursorLane::finish(std::chrono::milliseconds timeout) {
  for (auto& item : queue_->close_and_take_all()) place(std::move(item));
  if (stopped_) return true;
  stopped_ = true;
  return send_and_wait(true, timeout);
}

std::vector<std::string> CursorLane::failures() const {
  const std::lock_guard lock(shared_->mutex);
  return shared_->failures;
}

}  // namespace corvelin::record
