// How a conversion's events reach the windows: the gauge, the message box's layouts and texts,
// the overwrite question's answers and the finish that offers the folder.
#include "app/window_events.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProgressBar>
#include <QUrl>
#include <QWidget>
#include <climits>

#include "qt_test_app.h"
#include "recording_dialogs.h"
#include "recording_shell.h"

namespace {

using output::Notice;
using output::NoticeCode;
using output::Stage;

class WindowEventsTest : public ::testing::Test {
 protected:
  void SetUp() override { testqt::App(); }

  testqt::RecordingDialogs dialogs_;
  testqt::RecordingShell shell_;
  QWidget window_;
  QProgressBar gauge_;
  app::WindowEvents events_{&window_, &gauge_};
};

// The engine gives the program's text; the message box shows it with the spaces that centre
// it, line by line for the finish question.
TEST_F(WindowEventsTest, NoticesAreLaidOutAsTheMessageBoxShowsThem) {
  struct Row {
    NoticeCode code;
    const char* laid;
  };
  const Row rows[] = {
      {NoticeCode::NoFolder, "          Please select output folder!"},
      {NoticeCode::FolderUnusable, "          Error! current path is disabled!"},
      {NoticeCode::Finished,
       "                 Generation process finish!\r         Do you want to open destination folder?"},
      {NoticeCode::OwnInput, "The output would replace the video being converted; choose another folder."},
      {NoticeCode::DoesNotFit, "The GIF does not fit in the size asked for."},
  };
  for (const Row& row : rows) {
    const Notice notice{row.code, output::NoticeText(row.code)};
    EXPECT_EQ(app::WindowText(notice), QString::fromUtf8(row.laid)) << row.laid;
  }
  // A notice with its own words is shown as it is.
  EXPECT_EQ(app::WindowText({NoticeCode::TooLarge, "The output size is too large."}),
            QStringLiteral("The output size is too large."));
  EXPECT_EQ(app::WindowText({NoticeCode::PicturesFailed, "1 picture could not be written.\r/out/a.png: full"}),
            QStringLiteral("1 picture could not be written.\r/out/a.png: full"));
}

// A notice is the box with OK alone over the window; the finish is OK and Cancel, and only
// OK opens the folder (or names it when no file manager answers).
TEST_F(WindowEventsTest, NoticesAndTheFinishShowTheirLayouts) {
  events_.Notify({NoticeCode::OwnInput, output::NoticeText(NoticeCode::OwnInput)});
  ASSERT_EQ(dialogs_.sure.size(), 1u);
  EXPECT_EQ(dialogs_.sure[0].mode, app::MessageMode::OkOnly);
  EXPECT_EQ(dialogs_.sure[0].caller, &window_);
  EXPECT_EQ(dialogs_.sure[0].text, QString::fromStdString(output::NoticeText(NoticeCode::OwnInput)));

  struct Row {
    app::MessageAnswer answer;
    bool works;
    bool opened;
    bool noticed;
  };
  const Row rows[] = {{app::MessageAnswer::Ok, true, true, false},
                      {app::MessageAnswer::Cancel, true, false, false},
                      {app::MessageAnswer::Closed, true, false, false},
                      {app::MessageAnswer::Ok, false, true, true}};
  const Notice finish{NoticeCode::Finished, output::NoticeText(NoticeCode::Finished)};
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.answer));
    dialogs_.sure.clear();
    dialogs_.notices.clear();
    shell_.opened.clear();
    shell_.works = row.works;
    dialogs_.sureAnswers.push_back(row.answer);
    events_.Finished(finish, "/out/gifs");
    ASSERT_EQ(dialogs_.sure.size(), 1u);
    EXPECT_EQ(dialogs_.sure[0].mode, app::MessageMode::OkCancel);
    EXPECT_EQ(dialogs_.sure[0].text, app::WindowText(finish));
    EXPECT_EQ(shell_.opened, row.opened ? std::vector<QUrl>{QUrl::fromLocalFile(QStringLiteral("/out/gifs"))}
                                        : std::vector<QUrl>{});
    ASSERT_EQ(dialogs_.notices.size(), row.noticed ? 1u : 0u);
    if (row.noticed) EXPECT_TRUE(dialogs_.notices[0].contains(QDir::toNativeSeparators(QStringLiteral("/out/gifs"))));
  }
}

// The question shows the file's name (its first 40 characters and "..." past that) with the
// whole path as the hint when it was cut; the box's four ways out are the engine's answers.
TEST_F(WindowEventsTest, TheOverwriteQuestionCutsALongNameAndHintsTheWholePath) {
  struct Row {
    app::MessageAnswer box;
    output::OverwriteAnswer answer;
  };
  const Row rows[] = {{app::MessageAnswer::Ok, output::OverwriteAnswer::Yes},
                      {app::MessageAnswer::YesToAll, output::OverwriteAnswer::YesToAll},
                      {app::MessageAnswer::No, output::OverwriteAnswer::No},
                      {app::MessageAnswer::Cancel, output::OverwriteAnswer::Cancel},
                      {app::MessageAnswer::Closed, output::OverwriteAnswer::No}};
  const std::string longPath = "/out/" + std::string(45, 'v') + "0.png";
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.box));
    dialogs_.sure.clear();
    dialogs_.sureAnswers.push_back(row.box);
    EXPECT_EQ(events_.AskOverwrite(longPath), row.answer);
    ASSERT_EQ(dialogs_.sure.size(), 1u);
    EXPECT_EQ(dialogs_.sure[0].mode, app::MessageMode::Overwrite);
    EXPECT_EQ(dialogs_.sure[0].text,
              QString::fromStdString(std::string(40, 'v') + "...\ralready exist,overwrite currently file?"));
    EXPECT_EQ(dialogs_.sure[0].hint, QString::fromStdString(longPath));
  }
  dialogs_.sure.clear();
  events_.AskOverwrite("/out/clip1.png");
  ASSERT_EQ(dialogs_.sure.size(), 1u);
  EXPECT_EQ(dialogs_.sure[0].text, QStringLiteral("clip1.png\ralready exist,overwrite currently file?"));
  EXPECT_EQ(dialogs_.sure[0].hint, QString());
}

// Each stage sets the gauge from 0 to what it counts, the palette's frames from 0 to total - 1;
// an empty range shows as 0..1 (Qt would animate 0..0 as busy) and values stay inside it.
TEST_F(WindowEventsTest, TheGaugeFollowsTheStages) {
  struct Row {
    Stage stage;
    std::int64_t total, done;
    int shownMaximum, shownValue;
  };
  const Row rows[] = {
      {Stage::Extracting, 0, 0, 1, 0},          {Stage::Extracting, -4, 3, 1, 1},
      {Stage::Extracting, 325, 400, 325, 325},  {Stage::Extracting, 325, -1, 325, 0},
      {Stage::Extracting, 5'000'000'000LL, 7, INT_MAX, 7},
      {Stage::Decoding, 0, 0, 1, 0},            {Stage::Decoding, 10, 15, 10, 10},
      {Stage::Decoding, 10, -3, 10, 0},         {Stage::Decoding, 100, 40, 100, 40},
      {Stage::Decoding, -5, 2, 1, 1},           {Stage::Palette, 4, 3, 3, 3},
      {Stage::Palette, 1, 0, 1, 0},             {Stage::Writing, 100, 55, 100, 55},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(row.stage) << " " << row.total << " " << row.done);
    events_.StageStarted(row.stage, row.total);
    EXPECT_EQ(gauge_.minimum(), 0);
    EXPECT_EQ(gauge_.value(), 0);
    events_.Progress(row.stage, row.done, row.total);
    EXPECT_EQ(gauge_.maximum(), row.shownMaximum);
    EXPECT_EQ(gauge_.value(), row.shownValue);
  }
  // The optimisation counts nothing: the gauge stays where the last stage left it.
  events_.StageStarted(Stage::Optimising, 0);
  events_.Progress(Stage::Optimising, 0, 0);
  EXPECT_EQ(gauge_.maximum(), 100);
  EXPECT_EQ(gauge_.value(), 55);
}

TEST_F(WindowEventsTest, NamedFilesAndTheWindowsStateGoWhereTheyAreAsked) {
  std::vector<std::string> named;
  events_.OnFileNamed = [&named](const std::string& path) { named.push_back(path); };
  events_.FileNamed("/out/clip.gif");
  EXPECT_EQ(named, std::vector<std::string>{"/out/clip.gif"});
  // Without a gauge the stages show nowhere, and nothing fails.
  app::WindowEvents bare(&window_, nullptr);
  bare.StageStarted(Stage::Decoding, 10);
  bare.Progress(Stage::Decoding, 5, 10);
  bare.FileNamed("/out/ignored.gif");
}

}  // namespace
