#include "ui/desktop/path_prompt.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <memory>

#include "ui/core/app.h"
#include "ui/platform/file_url.h"
#include "ui/platform/pending_answer.h"
#include "ui/platform/qt_text.h"
#include "ui/window/qt_window.h"

namespace corvelin::ui {
namespace {

// Qt's own file dialog takes a file or a folder when both may be chosen: the folder selected in the
// list is accepted instead of being opened.
class ChooserDialog final : public QFileDialog {
 public:
  ChooserDialog(QWidget* parent, bool files_and_folders) : QFileDialog(parent), files_and_folders_(files_and_folders) {}

 protected:
  // Without both kinds allowed, or when a selected path does not exist, the toolkit's own handling
  // runs. With both allowed and everything present, the `QDialog` version is called by name to
  // skip the step that would open a folder.
  void accept() override {
    if (files_and_folders_) {
      const QStringList chosen = selectedFiles();
      // `all_of` is true for an empty list, so emptiness has to be ruled out first.
      if (!chosen.isEmpty() &&
          std::all_of(chosen.begin(), chosen.end(), [](const QString& path) { return QFileInfo::exists(path); })) {
        QDialog::accept();
        return;
      }
    }
    QFileDialog::accept();
  }

 private:
  bool files_and_folders_;
};

// URLs that yield no file path are dropped, so the result can be shorter than the selection, or
// empty. The encoded form is read because percent escapes carry bytes that are not UTF-8.
std::vector<std::filesystem::path> chosen_paths(const QFileDialog& dialog) {
  std::vector<std::filesystem::path> paths;
  for (const QUrl& url : dialog.selectedUrls()) {
    const QByteArray encoded = url.toEncoded();
    if (auto path =
            path_from_file_url(std::string_view(encoded.constData(), static_cast<std::size_t>(encoded.size())))) {
      paths.push_back(std::move(*path));
    }
  }
  return paths;
}

// Opens the dialog over the window and answers once it is done; `read` turns an accepted dialog into
// the answer. A dialog that goes without an answer (its window closed) answers with an error.
template <class R, class Read>
Task<R> run(App& app, ChooserDialog* dialog, Window* parent, Read read) {
  PendingAnswer<R> answer;
  // Shared because each handler holds its own captures: a plain bool set in the first would stay
  // false in the second.
  auto answered = std::make_shared<bool>(false);
  QObject::connect(dialog, &QDialog::finished, dialog, [dialog, answer, answered, read](int result) {
    *answered = true;
    answer.give(result == QDialog::Accepted ? read(*dialog) : R(std::nullopt));
    // The dialog is still emitting `finished`, so its deletion has to wait for the event loop.
    dialog->deleteLater();
  });
  // Runs after a normal finish too, once the deferred deletion happens, and then the flag keeps it
  // quiet. By this time the dialog's derived parts are gone, so the handler touches just the
  // answer and the flag.
  QObject::connect(dialog, &QObject::destroyed, [answer, answered] {
    if (!*answered) answer.give(R(unexpected(std::string("the prompt closed before it was answered"))));
  });
  dialog->setWindowModality(parent != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
  dialog->open();
  return answer.wait(app.dispatcher());
}

// A relative folder is resolved against the working directory: `clips` under `/work` becomes
// `/work/clips`. If that fails, the error code keeps it from throwing and the folder is used as
// given.
QUrl folder_url(const std::filesystem::path& directory) {
  std::error_code failed;
  const std::filesystem::path absolute = std::filesystem::absolute(directory, failed);
  const std::string url = file_url(failed ? directory : absolute);
  return QUrl::fromEncoded(QByteArray(url.data(), static_cast<qsizetype>(url.size())));
}

}  // namespace

Task<Result<ChosenPaths, std::string>> DialogPathPrompt::prompt_for_paths(Window* parent,
                                                                          const PathPromptOptions& options) {
  using R = Result<ChosenPaths, std::string>;
  if (!options.files && !options.directories) {
    return Task<R>::ready(unexpected(std::string("a prompt for paths must allow files, folders or both")));
  }
  const bool both = options.files && options.directories;
  auto* dialog = new ChooserDialog(parent != nullptr ? &qt_host(*parent) : nullptr, both);
  // When both kinds are allowed the file mode is used, and `ChooserDialog::accept` is what lets a
  // folder through.
  if (options.files) {
    dialog->setFileMode(options.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  } else {
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
  }
  // The desktop's portal cannot offer files and folders in one dialog.
  if (both) dialog->setOption(QFileDialog::DontUseNativeDialog);
  if (!options.prompt.empty()) dialog->setLabelText(QFileDialog::Accept, qt_text(options.prompt));
  // Called for an accepted dialog alone, so an empty list means that nothing selected was a local
  // file. That is an error, kept apart from the empty optional that stands for cancelling.
  return run<R>(app_, dialog, parent, [](const QFileDialog& done) -> R {
    auto paths = chosen_paths(done);
    if (paths.empty()) return unexpected(std::string("nothing chosen is a file on this computer"));
    return ChosenPaths(std::move(paths));
  });
}

Task<Result<ChosenPath, std::string>> DialogPathPrompt::prompt_for_new_path(Window* parent,
                                                                            std::filesystem::path directory,
                                                                            std::string suggested_name) {
  using R = Result<ChosenPath, std::string>;
  // False leaves acceptance to `QFileDialog`, whose save mode asks before an existing file is
  // taken.
  auto* dialog = new ChooserDialog(parent != nullptr ? &qt_host(*parent) : nullptr, false);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  if (!directory.empty()) dialog->setDirectoryUrl(folder_url(directory));
  if (!suggested_name.empty()) dialog->selectFile(qt_text(suggested_name));
  return run<R>(app_, dialog, parent, [](const QFileDialog& done) -> R {
    auto paths = chosen_paths(done);
    if (paths.empty()) return unexpected(std::string("the path chosen is not a file on this computer"));
    return ChosenPath(std::move(paths.front()));
  });
}

// The question is noted before the queue is looked at, so calls answered as cancelled are recorded
// too. The tasks are complete when returned, and the parent is ignored.
Task<Result<ChosenPaths, std::string>> FakePathPrompt::prompt_for_paths(Window*, const PathPromptOptions& options) {
  asked_paths_.push_back(options);
  if (paths_.empty()) return Task<Result<ChosenPaths, std::string>>::ready(ChosenPaths());
  auto answer = std::move(paths_.front());
  paths_.pop_front();
  return Task<Result<ChosenPaths, std::string>>::ready(std::move(answer));
}

Task<Result<ChosenPath, std::string>> FakePathPrompt::prompt_for_new_path(Window*, std::filesystem::path directory,
                                                                          std::string suggested_name) {
  asked_new_paths_.push_back({std::move(directory), std::move(suggested_name)});
  if (new_paths_.empty()) return Task<Result<ChosenPath, std::string>>::ready(ChosenPath());
  auto answer = std::move(new_paths_.front());
  new_paths_.pop_front();
  return Task<Result<ChosenPath, std::string>>::ready(std::move(answer));
}

}  // namespace corvelin::ui
