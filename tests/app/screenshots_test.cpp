// Grabs every window built so far and writes it as a PNG into the build's screenshots folder,
// with a sheet of button strips (buttons.png) for reviewing their four states.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <algorithm>

#include "app/about_form.h"
#include "app/logo_flash.h"
#include "app/main_form.h"
#include "app/startup.h"
#include "app/sure_form.h"
#include "controls/look.h"
#include "controls/pip_button.h"
#include "qt_test_app.h"

namespace {

const QString kFolder = QStringLiteral(MOTTLECAST_SCREENSHOT_DIR);

// Saves `widget` as <folder>/<name>.png and returns the picture read back from the file.
QImage Save(QWidget& widget, const QString& name) {
  widget.ensurePolished();
  const QImage shot = widget.grab().toImage();
  const QString file = QDir(kFolder).filePath(name + QStringLiteral(".png"));
  EXPECT_TRUE(shot.save(file, "PNG")) << file.toStdString();
  return QImage(file);
}

TEST(Screenshots, EveryWindowIsWrittenAtItsOwnSize) {
  controls::look::ApplyApplicationLook(testqt::App());
  ASSERT_TRUE(QDir().mkpath(kFolder));
  app::Windows windows = app::CreateWindows();

  windows.Form1->show();
  const QImage main = Save(*windows.Form1, QStringLiteral("main"));
  EXPECT_EQ(main.size(), QSize(805, 546));

  // The four states of some of its image buttons, one strip under the other.
  const char* strips[] = {"OPEN_BUTTON", "PLAY_BUTTON", "CAP_BUTTON", "PipButton1", "EXIT_BUTTON", "HOME_BUTTON", "RUN_BUTTON"};
  QList<QImage> pictures;
  QSize sheet(0, 0);
  for (const char* name : strips) {
    auto* button = windows.Form1->findChild<controls::TPipButton*>(QLatin1String(name));
    ASSERT_NE(button, nullptr) << name;
    pictures.push_back(button->Picture());
    sheet = QSize(std::max(sheet.width(), button->Picture().width()), sheet.height() + button->Picture().height() + 4);
  }
  QImage buttons(sheet, QImage::Format_RGB32);
  buttons.fill(Qt::white);
  {
    QPainter painter(&buttons);
    int y = 0;
    for (const QImage& picture : pictures) {
      painter.drawImage(0, y, picture);
      y += picture.height() + 4;
    }
  }
  ASSERT_TRUE(buttons.save(QDir(kFolder).filePath(QStringLiteral("buttons.png")), "PNG"));

  windows.logo_flash->show();
  windows.logo_flash->Image1MouseDownOrUp();  // a press during the fade-in: full opacity at once
  EXPECT_EQ(windows.logo_flash->Opacity(), 255);
  const QImage splash = Save(*windows.logo_flash, QStringLiteral("splash"));
  EXPECT_EQ(splash.size(), QSize(420, 160));

  windows.about_form->show();
  const QImage about = Save(*windows.about_form, QStringLiteral("about"));
  EXPECT_EQ(about.size(), QSize(431, 267));
}

}  // namespace

// --- The message box in each of its three button layouts.
namespace {

TEST(Screenshots, MessageBoxInEachMode) {
  controls::look::ApplyApplicationLook(testqt::App());
  ASSERT_TRUE(QDir().mkpath(kFolder));
  app::Windows windows = app::CreateWindows();
  const struct {
    int mode;
    const char* text;
    const char* name;
  } shots[] = {
      {app::kSureOkCancel, "  Finished!\rDo you want to open the destination folder?", "message_ok_cancel"},
      {app::kSureOk, "       Can not be recognize the video format!", "message_ok"},
      {app::kSureOverwrite, "clip_0001.png already exists.\rDo you want to replace it?", "message_overwrite"},
  };
  for (const auto& shot : shots) {
    app::MessageMode = shot.mode;
    app::MessageText = QString::fromUtf8(shot.text);
    windows.sure_Form->show();
    const QImage picture = Save(*windows.sure_Form, QString::fromUtf8(shot.name));
    EXPECT_EQ(picture.size(), QSize(380, 218)) << shot.name;
    windows.sure_Form->hide();
  }
}

}  // namespace

// --- The main window with the sample clip loaded: first frame shown, labels filled.
namespace {

TEST(Screenshots, MainWindowWithTheSampleLoaded) {
  controls::look::ApplyApplicationLook(testqt::App());
  ASSERT_TRUE(QDir().mkpath(kFolder));
  app::Windows windows = app::CreateWindows();
  windows.Form1->show();
  windows.Form1->OpenVideoFile(QStringLiteral(MOTTLECAST_SAMPLE_CLIP));
  ASSERT_EQ(windows.Form1->ClipFrameCount, 150);
  const QImage main = Save(*windows.Form1, QStringLiteral("main_loaded"));
  EXPECT_EQ(main.size(), QSize(805, 546));
}

}  // namespace
