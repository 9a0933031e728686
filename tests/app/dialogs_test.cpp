// The real dialogs behind the hooks, driven while their modal loops run.
#include "app/dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QAbstractButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QFile>
#include <QFileInfo>
#include <functional>

#include "qt_test_app.h"
#include "watchdog.h"

namespace {

// Runs `inspect` on the first visible modal window of type T once the hook's loop is running,
// then closes that window.
template <typename T>
void WhenShown(std::function<void(T*)> inspect) {
  // A zero-delay timer fires only once the event loop is running, which is the modal loop the hook
  // under test starts; setting it up before the call is what lets the lambda see the dialog.
  QTimer::singleShot(0, [inspect] {
    // The lambda finds the dialog through the active modal widget. qobject_cast yields null if
    // that widget is another type, so the assertion below fails rather than inspecting the wrong
    // window.
    T* found = qobject_cast<T*>(QApplication::activeModalWidget());
    // ASSERT only leaves this lambda. The hook's loop would then stay open, with nothing here to
    // close it.
    ASSERT_NE(found, nullptr);
    inspect(found);
    // Rejecting makes the hook return as cancelled. The tests below rely on that to get an empty
    // name and an untouched filter.
    found->reject();
  });
}

// The string holds four entries separated by ";;". Each label keeps a readable pattern before its
// parenthesised details, and the "All Media" label has none. This is how the combo's text can be
// told apart from the full filter.
const char* const kFilters =
    "AVI *.avi (*.avi);;MPEG *.mpg;*.mpeg;*.m1v;*.mp2 (*.mpg *.mpeg *.m1v *.mp2);;All Media (*.avi *.mpg *.mp4);;"
    "Other Media *.* (*)";

TEST(Dialogs, TheOpenDialogIsQtsOwnWithTheNamesAsWrittenAndTheEntryChosen) {
  testqt::App();
  testqt::Watchdog watchdog;
  QWidget parent;
  bool inspected = false;
  WhenShown<QFileDialog>([&](QFileDialog* dialog) {
    inspected = true;
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_TRUE(dialog->testOption(QFileDialog::HideNameFilterDetails));
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_TRUE(dialog->isSizeGripEnabled());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Open"));
    EXPECT_EQ(dialog->selectedNameFilter(), QStringLiteral("All Media"));
    // The file-type combo is found by its object name, which only exists in Qt's own dialog, not a
    // native one.
    auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(types, nullptr);
    QStringList shown;
    for (int i = 0; i < types->count(); ++i) shown << types->itemText(i);
    // With details hidden, each trailing parenthesised part is dropped. "AVI *.avi (*.avi)" shows
    // as "AVI *.avi", and "All Media (*.avi *.mpg *.mp4)" shows as "All Media".
    EXPECT_EQ(shown, (QStringList{QStringLiteral("AVI *.avi"), QStringLiteral("MPEG *.mpg;*.mpeg;*.m1v;*.mp2"),
                                  QStringLiteral("All Media"), QStringLiteral("Other Media *.*")}));
    EXPECT_EQ(types->currentText(), QStringLiteral("All Media"));
  });
  const QString chosen = app::Dialogs().OpenFileName(&parent, QStringLiteral("Open"), QString(),
                                                     QString::fromUtf8(kFilters), QStringLiteral("All Media"));
  // This fails if the timer never found the dialog, for example if no modal loop ran.
  EXPECT_TRUE(inspected);
  EXPECT_TRUE(chosen.isEmpty());  // cancelled
}

TEST(Dialogs, TheSaveDialogPreselectsTheNamedEntry) {
  testqt::App();
  testqt::Watchdog watchdog;
  const struct {
    const char* wanted;
    const char* selected;
  } cases[] = {
      {"MPEG *.mpg;*.mpeg;*.m1v;*.mp2", "MPEG *.mpg;*.mpeg;*.m1v;*.mp2"},
      {"Other Media *.* (*)", "Other Media *.*"},
      {"Nothing like it", "AVI *.avi"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wanted);
    QString selectedOnScreen;
    WhenShown<QFileDialog>([&](QFileDialog* dialog) {
      EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
      EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
      selectedOnScreen = dialog->selectedNameFilter();
    });
    QString filter = QString::fromUtf8(c.wanted);
    // The filter goes in by pointer. SaveFileName may replace it only when a file is chosen.
    EXPECT_TRUE(app::Dialogs().SaveFileName(nullptr, QStringLiteral("Save"), QString(), QString::fromUtf8(kFilters), &filter)
                    .isEmpty());
    EXPECT_EQ(selectedOnScreen, QString::fromUtf8(c.selected));
    EXPECT_EQ(filter, QString::fromUtf8(c.wanted));  // cancelled: left as it was
  }
}

// Choosing a file that exists returns it at once: the program asks its own overwrite question
// afterwards, so the dialog must not ask a second one of its own first.
TEST(Dialogs, TheSaveDialogLeavesTheOverwriteQuestionToTheProgram) {
  testqt::App();
  testqt::Watchdog watchdog;
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString existing = folder.filePath(QStringLiteral("capture.png"));
  QFile file(existing);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("picture");
  file.close();

  bool dialogAsked = false;
  // Two timers are nested here. The outer one runs inside the file dialog's loop. The inner ones
  // run 100 ms and 200 ms later, so they catch any overwrite question the dialog might open after
  // accept.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    // Should the dialog ask, its question is answered "Yes" so the test goes on.
    QTimer::singleShot(100, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        dialogAsked = true;
        if (QAbstractButton* yes = box->button(QMessageBox::Yes)) {
          yes->click();
        } else {
          box->reject();
        }
      }
      // Whatever happened, the dialog does not stay up.
      QTimer::singleShot(100, [] {
        // This closes the file dialog if accept left it open, so SaveFileName always returns and
        // the test cannot hang.
        if (auto* still = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) still->reject();
      });
    });
    // The file is chosen by its full path, then accept is invoked directly, just as the Save
    // button would.
    dialog->selectFile(existing);
    QMetaObject::invokeMethod(dialog, "accept");  // the Save button
  });
  QString filter = QStringLiteral("Portable Network Graphics (PNG)");
  const QString chosen = app::Dialogs().SaveFileName(nullptr, QStringLiteral("Save"), folder.path(),
                                                     QStringLiteral("Portable Network Graphics (PNG) (*.png)"), &filter);
  // Waiting keeps the test's locals alive while the nested timers, which hold references to them,
  // still fire.
  QTest::qWait(200);  // the look-out above has had its turn
  EXPECT_FALSE(dialogAsked);
  // Comparing canonical paths resolves symbolic links in the temporary folder's path, so equal
  // files compare equal.
  EXPECT_EQ(QFileInfo(chosen).canonicalFilePath(), QFileInfo(existing).canonicalFilePath());
}

TEST(Dialogs, TheNoticeShowsItsTextAsPlainText) {
  testqt::App();
  testqt::Watchdog watchdog;
  QString shown;
  Qt::TextFormat format = Qt::AutoText;
  WhenShown<QMessageBox>([&](QMessageBox* box) {
    shown = box->text();
    format = box->textFormat();
  });
  // The text contains markup on purpose. In plain-text format the tags must stay visible as
  // written rather than being rendered bold.
  app::Dialogs().ShowNotice(nullptr, QStringLiteral("<b>Launch</b> error"));
  EXPECT_EQ(shown, QStringLiteral("<b>Launch</b> error"));
  EXPECT_EQ(format, Qt::PlainText);
}

}  // namespace
