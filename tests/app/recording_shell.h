// A desktop stand-in for the window tests: records requests instead of opening anything.
#pragma once

#include <QString>
#include <QUrl>
#include <vector>

#include "platform/qt/shell.h"

namespace testqt {

class RecordingShell : public platform::ShellRequests {
 public:
  RecordingShell() { platform::SetShell(this); }
  ~RecordingShell() override { platform::SetShell(nullptr); }
  RecordingShell(const RecordingShell&) = delete;
  RecordingShell& operator=(const RecordingShell&) = delete;

  bool OpenUrl(const QUrl& url) override {
    opened.push_back(url);
    return works;
  }
  bool ShowInFileManager(const QString& file) override {
    shown.push_back(file);
    return works;
  }

  // False stands for a desktop without a file manager or URL handler.
  bool works = true;

  std::vector<QUrl> opened;
  std::vector<QString> shown;
};

}  // namespace testqt
