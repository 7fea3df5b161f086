/*
 * Hands links to Qt's desktop opener and asks the file manager over D-Bus to show a path. `reveal`
 * settles bad paths and a missing bus at once with a ready task; otherwise it sends the call
 * without blocking, and the reply's callback gives the answer that the returned task waits for.
 */
#include "ui/platform/shell.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <system_error>

#include "ui/core/app.h"
#include "ui/platform/file_url.h"
#include "ui/platform/pending_answer.h"

namespace corvelin::ui {
namespace {

// A connection of its own: the process's default one, once it failed, would stay failed.
constexpr const char* kBusConnection = "corvelin-reveal";
// When this runs out the call finishes as an error, which leads to the fallback.
constexpr int kRevealTimeoutMs = 2000;

// Maps each byte to one character, so no byte can be rejected or replaced as it could in decoding
// UTF-8.
QString latin1(const std::string& text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

Result<void, std::string> open_url(std::string_view url) {
  const QUrl link(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size())), QUrl::StrictMode);
  // A link without a scheme counts as relative, so "example.com/page" and "//example.com/page" are
  // both refused.
  if (url.find('\0') != std::string_view::npos || !link.isValid() || link.isRelative()) {
    return unexpected(std::string("That isn't a whole link, so it can't be opened."));
  }
  if (!QDesktopServices::openUrl(link)) {
    return unexpected(std::string("No application on this computer opened the link."));
  }
  return {};
}

// Not a coroutine itself: `path` is read in full before this returns, so the caller's path need
// not outlive the call. The app's dispatcher must outlive the task.
Task<Result<void, std::string>> reveal(App& app, const std::filesystem::path& path, UrlOpener open) {
  using R = Result<void, std::string>;
  std::error_code failed;
  const std::filesystem::path absolute = std::filesystem::absolute(path, failed);
  if (failed || path.empty() || !std::filesystem::exists(absolute, failed)) {
    return Task<R>::ready(unexpected(std::string("There is no file or folder there to show.")));
  }
  const std::string holder = file_url(absolute.parent_path());

  QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, kBusConnection);
  if (!bus.isConnected()) {
    // Qt keeps connections by name, so without this the next call would get the same failed one
    // back.
    QDBusConnection::disconnectFromBus(kBusConnection);  // tried afresh next time
    return Task<R>::ready(open(holder));
  }
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  call << QStringList{latin1(file_url(absolute))} << QString();
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kRevealTimeoutMs));
  PendingAnswer<R> answer;
  // The captured `answer` is a copy sharing its state with the one waited on below, so a reply is
  // not lost if it comes first. The watcher has no parent and frees itself, later rather than
  // inside its own signal.
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                   [watcher, answer, holder, open = std::move(open)] {
                     answer.give(watcher->isError() ? open(holder) : R());
                     watcher->deleteLater();
                   });
  return answer.wait(app.dispatcher());
}

}  // namespace corvelin::ui
