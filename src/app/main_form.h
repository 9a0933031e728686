// The main window: video, preview, stretch, output settings and the window commands.
#pragma once

#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <memory>

#include "app/main_state.h"
#include "app/preview_source.h"
#include "platform/picture.h"
#include "video/ff_decoder.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFrame;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace controls {
class TPaintBox;
class TPipButton;
}  // namespace controls

namespace app {

class Tabout_form;

// The caption of the main window and the application's title.
inline constexpr const char* kApplicationTitle = "Velmora Mottlecast Converter";

// The main window, 805 x 546, borderless with a rounded outline. It holds the program's
// working state (MainState) and every control of its layout under its own object name.
// Handlers of loading, playback, the stretch, conversion and the effect picker are added
// by those features; their controls exist and do nothing until then.
class TForm1 : public QWidget, public MainState {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  // Window commands.
  QLabel* MAIN_IMAGE;
  controls::TPipButton* MIN_BUTTON;
  controls::TPipButton* EXIT_BUTTON;
  controls::TPipButton* HELP_BUTTON;
  controls::TPipButton* ABOUT_BUTTON;
  controls::TPipButton* HOME_BUTTON;
  controls::TPipButton* EMAIL_BUTTON;
  controls::TPipButton* PipButton3;

  // Video and preview.
  QLineEdit* path;
  controls::TPipButton* OPEN_BUTTON;
  QFrame* Panel3;
  QLabel* display;
  controls::TPipButton* PLAY_BUTTON;
  controls::TPipButton* PAUSE_BUTTON;
  controls::TPipButton* STOP_BUTTON;
  controls::TPipButton* PREV_BUTTON;
  controls::TPipButton* NEXT_BUTTON;
  controls::TPipButton* CAP_BUTTON;
  controls::TPaintBox* PaintBox1;
  QLabel* Image1;
  QLabel* Image2;
  QFrame* Panel1;
  QFrame* Panel2;
  QLabel* work_image;
  QPushButton* SpeedButton1;
  QPushButton* SpeedButton2;
  QLineEdit* SH_EDIT;
  QLineEdit* SM_EDIT;
  QLineEdit* SS_EDIT;
  QLineEdit* EH_EDIT;
  QLineEdit* EM_EDIT;
  QLineEdit* ES_EDIT;
  QMenu* PopupMenu1;

  // Clip information.
  QLabel* duration_info;
  QLabel* frame_info;
  QLabel* size_info;
  QLabel* aspect_info;
  QLabel* fps_info;
  QLabel* work_info;

  // Output settings.
  QComboBox* ComboBox2;
  QSpinBox* pic_width;
  QSpinBox* pic_height;
  QCheckBox* CheckBox5;
  QComboBox* ComboBox1;
  QDoubleSpinBox* IPS;
  QLabel* total_info;
  QRadioButton* RadioButton1;
  QRadioButton* RadioButton2;
  QSpinBox* row_info;
  QSpinBox* col_info;
  QSpinBox* space_info;
  controls::TPipButton* RUN_BUTTON;

  // Effect.
  QFrame* Bevel1;
  QLabel* effects_Image;
  QLabel* Label11;
  controls::TPipButton* PipButton1;
  QList<QImage> ImageList1;  // 32 x 32 effect icons in the picker's order

  // Hidden helpers.
  QLabel* Image5;
  platform::Picture save_image;
  QLabel* main_button3;
  QFileDialog* OpenDialog1;
  QFileDialog* SaveDialog1;
  QTimer* Timer1;

  // The program's one video decoder, from creation to the close sequence; null after it.
  // Loops that let window messages run must check it again after each pump.
  std::unique_ptr<video::TFFDecoder> FAVProbe;

  // What the preview shows; the seek bar's back buffer.
  platform::Picture PreviewBitmap;
  QImage SeekBarBuffer;

  // Windows the main window opens or keeps docked; set by start-up (not owned).
  Tabout_form* about_form = nullptr;
  QWidget* Form3 = nullptr;

  // Minimises the window.
  void MIN_BUTTONClick();
  // Closes the window, which ends the program.
  void EXIT_BUTTONClick();
  // Opens "Help.CHM" beside the program (or an installed copy's, platform::HelpFilePathFor) with
  // the desktop's program for it.
  void HELP_BUTTONClick();
  // Shows the about box modally.
  void ABOUT_BUTTONClick();
  // Opens the product's home page in the browser.
  void HOME_BUTTONClick();
  // Starts a mail to the support address.
  void EMAIL_BUTTONClick();
  // Shows LastOutputPath selected in the file manager when it names an existing file.
  void PipButton3Click();
  // Draws the seek bar from its back buffer.
  void PaintBox1Paint(QPainter& painter);
  // Runs the close sequence: playback stopped, the decoder destroyed, preview and seek-bar
  // pictures and every collected frame freed. Safe to run more than once.
  void FormCloseQuery();
  // Keeps a docked effect picker against the window's right edge.
  void FormMove();

  // ---- Loading a video, clip information, preview playback and the seek bar ----
  // (main_form_load.cpp, main_form_playback.cpp)
 public:
  // The decoder as loading and the preview drive it; null once the close sequence has run.
  // Every loop that lets window messages run asks for it again after each pump.
  PreviewSource* Source();
  // Puts `source` in place of the decoder for loading and the preview (tests script clips
  // with it); the decoder itself stays the one the close sequence destroys.
  void SetPreviewSource(std::unique_ptr<PreviewSource> source);
  // True once the close sequence has run: loops return at their next check.
  bool Closed() const { return FAVProbe == nullptr; }

  // "Load Video": the file chooser, then the load of the chosen file.
  void OPEN_BUTTONClick();
  // Loads `fileName` exactly as if it had been chosen with "Load Video" (the command line's file).
  void OpenVideoFile(const QString& fileName);
  // A key that types text into the read-only path field explains how to load a video.
  void pathKeyPress();
  // RangeSeconds, RangeFrameCount (clamped to 32 bits) and total_info from the stretch and IPS.
  void TotalAbout();
  // The hour, minute and second fields of the start (SH/SM/SS) or end (EH/EM/ES) from a time,
  // written with SuppressTimeEdits set.
  void WriteStartFields(platform::Microseconds time);
  void WriteEndFields(platform::Microseconds time);

  // The preview position: the decoder's FrameTime, or EstimatedPosition where that is 0.
  platform::Microseconds CurrentPosition();
  // Lets window messages run, at least once, until `milliseconds` have passed; sleeps
  // between events. Returns early once the window has closed.
  void WaitPumping(int milliseconds);
  // Decodes the next picture and draws it into the display with the selected effect.
  bool ShowNextFrame();
  // Seeks to `time` and shows the picture after the first one reaching it; false when Esc
  // ended the seek early (the display keeps its picture) or the window closed.
  bool SeekAndShow(platform::Microseconds time);
  // Draws `frame` fitted into the display with the selected effect (frame becomes the
  // fitted, effect-applied picture); the effect picker redraws the preview through it.
  void DrawPreview(platform::Picture& frame);
  // Composes the seek bar from PreviewFrame and repaints it.
  void RepaintSeekBar();

  // Plays from where the decoder stands to the end of the stretch, a frame every 30 ms or
  // slower; returns when paused, stopped, at the end, or once the window has closed.
  void PLAY_BUTTONClick();
  // Asks a running Play loop to end at its next check.
  void PAUSE_BUTTONClick();
  // Ends playback and shows the start of the stretch.
  void STOP_BUTTONClick();
  // Steps back 0.8 s (nothing within the first 0.8 s).
  void PREV_BUTTONClick();
  // Shows the next frame.
  void NEXT_BUTTONClick();
  // During playback: the time fields and the seek bar follow the position.
  void Timer1Timer();
  // Seeks to the time under paint-box column x (left of column 6 does nothing).
  void PaintBox1MouseDown(int x);
  // Space and a click on the display: Play when stopped, else Pause.
  void Toggle();
  // Keys aimed at the main window: Space toggles, Esc is held until released.
  void FormKeyDown(int key);
  void FormKeyUp(int key, bool autoRepeat);
  // How many Play loops are running (0 or 1: a Play during playback joins the running loop).
  int PlayLoopDepth() const { return playLoopDepth_; }

 private:
  // Steps of a load after the file was chosen; false when it failed.
  bool LoadChosenFile(const QString& fileName);
  void RunLoad(const QString* givenFile);
  // After a failed load: no clip, empty labels, player buttons off, as before any load.
  void ForgetClip();
  void WireLoadAndPlayback();

  std::unique_ptr<PreviewSource> sourceOverride_;
  std::unique_ptr<DecoderPreviewSource> decoderSource_;
  platform::Picture displayPicture_;
  int playLoopDepth_ = 0;
  bool loading_ = false;
  // ---- end of loading and playback ----

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void CreateControls();
};

}  // namespace app
