/*
 * Adapts a conversion's events to the Qt windows. Stage starts and progress reports set the
 * gauge's range and value, clamped to int, with the Optimising stage left out. Questions and
 * notices go to the message box through Dialogs().ShowSure; WindowText first adds the leading
 * spaces that place each notice's text in the box. The finish question can open the destination
 * folder through the platform shell. window_ and gauge_ are borrowed, and a null gauge makes both
 * progress calls do nothing.
 */
#include "app/window_events.h"

#include <QCoreApplication>
#include <QDir>
#include <QProgressBar>
#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <climits>

#include "app/dialogs.h"
#include "output/output_naming.h"
#include "platform/qt/shell.h"

namespace app {

using output::NoticeCode;
using output::Stage;

QString WindowText(const output::Notice& notice) {
  const QString text = QString::fromStdString(notice.Text);
  switch (notice.Code) {
    case NoticeCode::NoFolder:
    case NoticeCode::FolderUnusable: return QString(10, QLatin1Char(' ')) + text;
    case NoticeCode::Finished: {
      // Each line is centred on its own: 17 spaces before the first, 9 before each later one.
      QString laid(17, QLatin1Char(' '));
      for (const QChar ch : text) {
        laid += ch;
        if (ch == QLatin1Char('\r')) laid += QString(9, QLatin1Char(' '));
      }
      return laid;
    }
    case NoticeCode::TooLarge:
    case NoticeCode::OwnInput:
    case NoticeCode::PicturesFailed:
    // These codes are shown exactly as the program's text gives them.
    case NoticeCode::DoesNotFit: break;
  }
  return text;
}

WindowEvents::WindowEvents(QWidget* window, QProgressBar* gauge) : window_(window), gauge_(gauge) {}

void WindowEvents::StageStarted(Stage stage, std::int64_t total) {
  if (gauge_ == nullptr || stage == Stage::Optimising) return;
  // The palette stage counts to total - 1, so a total of 10 gives 0..9; other stages give
  // 0..total. The clamp turns 0 or a negative top into 0..1 and caps a huge one at INT_MAX.
  const std::int64_t top = stage == Stage::Palette ? total - 1 : total;
  gauge_->setRange(0, static_cast<int>(std::clamp<std::int64_t>(top, 1, INT_MAX)));
  gauge_->setValue(0);
}

void WindowEvents::Progress(Stage stage, std::int64_t done, std::int64_t) {
  if (gauge_ == nullptr || stage == Stage::Optimising) return;
  // Clamped to the current maximum, because QProgressBar ignores a value outside its range; a
  // count past the top shows a full gauge.
  gauge_->setValue(static_cast<int>(std::clamp<std::int64_t>(done, 0, gauge_->maximum())));
}

void WindowEvents::LetEventsRun() { QCoreApplication::processEvents(); }

output::OverwriteAnswer WindowEvents::AskOverwrite(const std::string& path) {
  bool cut = false;
  const QString question = QString::fromStdString(output::OverwriteQuestion(path, &cut));
  // The full path becomes the hint only when OverwriteQuestion reports that it cut the path, so
  // the tooltip shows what the question shortened.
  switch (Dialogs().ShowSure(window_, MessageMode::Overwrite, question, cut ? QString::fromStdString(path) : QString())) {
    case MessageAnswer::Ok: return output::OverwriteAnswer::Yes;
    case MessageAnswer::YesToAll: return output::OverwriteAnswer::YesToAll;
    case MessageAnswer::Cancel: return output::OverwriteAnswer::Cancel;
    case MessageAnswer::No:
    // The close button counts as No.
    case MessageAnswer::Closed: break;
  }
  return output::OverwriteAnswer::No;
}

void WindowEvents::FileNamed(const std::string& path) {
  if (OnFileNamed) OnFileNamed(path);
}

void WindowEvents::Notify(const output::Notice& notice) {
  Dialogs().ShowSure(window_, MessageMode::OkOnly, WindowText(notice));
}

void WindowEvents::Finished(const output::Notice& notice, const std::string& folder) {
  // Any answer but OK, the close button included, leaves the folder unopened.
  if (Dialogs().ShowSure(window_, MessageMode::OkCancel, WindowText(notice)) != MessageAnswer::Ok) return;
  const QString path = QString::fromStdString(folder);
  // Without a file manager nothing would happen: say where the files are instead.
  if (!platform::Shell().OpenUrl(QUrl::fromLocalFile(path))) {
    Dialogs().ShowNotice(window_, QStringLiteral("The folder could not be opened. The files are in:\n") +
                                      QDir::toNativeSeparators(path));
  }
}

}  // namespace app
