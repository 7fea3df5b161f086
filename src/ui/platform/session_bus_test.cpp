// Against a real session bus: a private one that the "session-bus" test label starts for these tests.
// Anywhere else they are skipped, so that nothing claims a name on a developer's own desktop.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "ui/desktop/app_events.h"
#include "ui/desktop/application_service.h"
#include "ui/platform/shell.h"
#include "ui/testing/test_app.h"

namespace corvelin::ui {
namespace {

bool on_private_bus() { return std::getenv("CORVELIN_SESSION_BUS_TEST") != nullptr; }

// Runs Qt's events and the app's main-thread work until `done`, for at most a few seconds. Replies
// come from the bus's own thread, so this waits for events rather than spinning.
void pump(TestApp& t, const std::function<bool()>& done) {
  QTimer wake;  // bounds each wait, so `done` is looked at even when no event comes
  wake.start(10);
  const QDeadlineTimer deadline(5000);
  while (!done() && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    t.dispatcher->run_until_parked();
  }
}

// Runs `call` as another process would (the bus answers it from this thread's events), pumping
// meanwhile; gives what it returned.
template <class F>
auto from_elsewhere(TestApp& t, F call) {
  std::atomic<bool> finished = false;
  std::optional<decltype(call())> answer;
  std::thread other([&] {
    answer = call();
    finished = true;
  });
  pump(t, [&] { return finished.load(); });
  other.join();
  t.dispatcher->run_until_parked();
  return *answer;
}

// A file manager that notes what it was asked to show.
class FileManager final : public QDBusVirtualObject {
 public:
  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.member() != QLatin1String("ShowItems")) return false;
    for (const QString& uri : message.arguments().front().toStringList()) shown.push_back(uri.toStdString());
    connection.send(message.createReply());
    return true;
  }
  std::vector<std::string> shown;
};

TEST(SessionBus, AStartHandsItsLinksToTheRunningOne) {
  if (!on_private_bus()) GTEST_SKIP() << "no private session bus set up";
  TestApp t;
  const std::string id = "org.corvelin.Test" + std::to_string(getpid());
  std::vector<std::vector<std::string>> opened;
  int reopened = 0;
  const Subscription on_open = on_open_urls(*t.app, [&](const auto& urls) { opened.push_back(urls); });
  const Subscription on_again = on_reopen(*t.app, [&] { ++reopened; });

  EXPECT_EQ(hand_to_running_instance(id, {"nimbrello://x"}), (Result<bool, std::string>(false)));
  auto served = serve_application(*t.app, id);
  ASSERT_TRUE(served.has_value()) << served.error();
  EXPECT_FALSE(serve_application(*t.app, id).has_value());  // the id is taken

  // The second start is another process: here a thread that waits for the answer.
  for (const std::vector<std::string>& urls :
       {std::vector<std::string>{"nimbrello://connect?code=1", "file:///tmp/a b"}, std::vector<std::string>{}}) {
    EXPECT_EQ(from_elsewhere(t, [&] { return hand_to_running_instance(id, urls); }), (Result<bool, std::string>(true)));
  }
  // Calls that are not the interface's are refused, and nothing reaches the handlers.
  QString path = QLatin1Char('/') + QString::fromStdString(id);
  path.replace(u'.', u'/');
  for (const auto& [member, argument, error] :
       {std::tuple{"Open", QVariant(QStringLiteral("nimbrello://x")), "org.freedesktop.DBus.Error.InvalidArgs"},
        std::tuple{"ActivateAction", QVariant(QStringLiteral("quit")), "org.freedesktop.DBus.Error.NotSupported"}}) {
    SCOPED_TRACE(member);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromStdString(id), path, QStringLiteral("org.freedesktop.Application"), QString::fromLatin1(member));
    call << argument;
    const QDBusMessage reply = from_elsewhere(t, [&] { return QDBusConnection::sessionBus().call(call); });
    EXPECT_EQ(reply.errorName().toStdString(), error);
  }
  EXPECT_EQ(opened, (std::vector<std::vector<std::string>>{{"nimbrello://connect?code=1", "file:///tmp/a b"}}));
  EXPECT_EQ(reopened, 1);

  // Once the service is gone, the next start is the first again.
  served = unexpected(std::string("dropped"));
  EXPECT_EQ(hand_to_running_instance(id, {}), (Result<bool, std::string>(false)));
}

TEST(SessionBus, RevealAsksTheFileManagerToShowTheItem) {
  if (!on_private_bus()) GTEST_SKIP() << "no private session bus set up";
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "corvelin reveal \xFF.mp4";
  std::ofstream(file) << "x";
  TestApp t;
  std::vector<std::string> opened;
  const UrlOpener opener = [&](std::string_view url) -> Result<void, std::string> {
    opened.emplace_back(url);
    return {};
  };
  const auto show = [&] {
    std::optional<Result<void, std::string>> answer;
    auto task = t.app->spawn([&](App& app) -> Task<void> {
      auto shown = co_await reveal(app, file, opener);
      answer = std::move(shown);
    });
    pump(t, [&] { return answer.has_value(); });
    return answer;
  };

  // No file manager on the bus: the holding folder is opened instead.
  EXPECT_EQ(show(), (std::optional<Result<void, std::string>>(Result<void, std::string>())));
  EXPECT_EQ(opened, std::vector<std::string>{"file:///tmp"});

  QDBusConnection bus = QDBusConnection::sessionBus();
  FileManager manager;
  ASSERT_TRUE(bus.registerVirtualObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager));
  ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.FileManager1")));
  EXPECT_EQ(show(), (std::optional<Result<void, std::string>>(Result<void, std::string>())));
  EXPECT_EQ(manager.shown, std::vector<std::string>{"file:///tmp/corvelin%20reveal%20%FF.mp4"});
  EXPECT_EQ(opened.size(), 1u);
  bus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
  bus.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace corvelin::ui
