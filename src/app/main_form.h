// The main window: video, preview, stretch, output settings and the window commands.
#pragma once

#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <vector>

#include "app/main_state.h"
#include "app/preview_player.h"
#include "output/conversion.h"
#include "platform/picture.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFrame;
class QLineEdit;
class QMenu;
class QMouseEvent;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace controls {
class TPaintBox;
class TPipButton;
}  // namespace controls

namespace app {

class Tabout_form;
class TForm_wait;
class TRUN_FORM;
class TEditForm;

// Whether the preview makes `frame`'s output picture at the output size of `look` before it is
// fitted into a display of `display`: not without a size, nor for one with more pixels than
// both the frame and the display (the effect then works on the fitted frame).
bool PreviewAtOutputSize(const platform::Picture& frame, const output::FrameLook& look, QSize display);

// The caption of the main window and the application's title.
inline constexpr const char* kApplicationTitle = "Velmora Mottlecast Converter";

// The main window, 805 x 546, borderless with a rounded outline. It holds the program's
// working state (State), the preview's player and every control of its layout under its own
// object name. Its handlers live in the files of their feature: loading (main_form_load.cpp),
// the preview's buttons and keys (main_form_playback.cpp), the stretch (main_form_range.cpp),
// the output settings (main_form_output_settings.cpp), the display and seek bar
// (main_form_display.cpp), convert and capture (main_form_convert.cpp, main_form_capture.cpp).
class TForm1 : public QWidget {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  // The working state that the other windows read and change.
  MainState State;
  // The decoder, showing frames, seeking and playing.
  PreviewPlayer Player{State};
  // The conversion of the loaded clip, reading through the player; its frame list is the
  // program's FrameList.
  output::Conversion Conversion;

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
  controls::TPipButton* EDIT_BUTTON;  // "Edit": crop, speed, direction and caption
  QList<QImage> ImageList1;  // 32 x 32 effect icons in the picker's order

  // Hidden helpers.
  QLabel* Image5;
  platform::Picture save_image;
  QLabel* main_button3;
  QFileDialog* OpenDialog1;
  QFileDialog* SaveDialog1;
  QTimer* Timer1;

  // The seek bar's back buffer.
  QImage SeekBarBuffer;

  // The about box the main window opens; set by start-up (not owned).
  Tabout_form* about_form = nullptr;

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
  // Keeps a docked effect picker against the window's right edge (DockedPickerMoved).
  void FormMove();
  // Opens the effect picker beside the window's right edge (EffectsRequested); the button
  // stays disabled until the picker closes. Nothing happens while no picker listens.
  void PipButton1Click();
  // The Edit window (crop, speed, reverse / ping-pong, caption), opened by EDIT_BUTTON through
  // the dialog hooks; its choices go into every conversion's plan and the preview.
  TEditForm* EditForm = nullptr;
  void EDIT_BUTTONClick();

  // ---- Conversion and capture (main_form_convert.cpp, main_form_capture.cpp) ----
  // The extraction's progress window and the output window, children of this window.
  TForm_wait* Form_wait = nullptr;
  TRUN_FORM* RUN_FORM = nullptr;
  // The capture's save dialog: the folder it opens in and the entry chosen last time.
  QString CaptureFolder;
  QString CaptureFilter;
  // Creates the two conversion windows and connects RUN_BUTTON and CAP_BUTTON.
  void CreateConversionWindows();
  // Convert: checks that a video is loaded, pauses playback, gives the window's choices to the
  // plan, shows the stretch's first frame, runs the extraction in Form_wait and, when it ended
  // with OK, shows RUN_FORM.
  void RUN_BUTTONClick();
  // The stretch, size, filter, rate, layout and effect given to the conversion's plan; false,
  // after the program's message for the first choice it refused, when one was.
  bool PlanMainSettings();
  // The extraction Form_wait runs: the stretch's thumbnails into the conversion's frame list,
  // the output window's strip prepared from the result.
  void RunExtraction(output::ConversionEvents& events);
  // Shows the frame at RangeStart again, so play, step and capture act on the frame on display.
  void ShowStretchStart();
  // Capture: the decoder's held frame at the output size with the effect, saved as a picture.
  void CAP_BUTTONClick();
  // ---- end of conversion and capture ----

  // ---- Loading a video and clip information (main_form_load.cpp) ----
 public:
  // "Load Video": the file chooser, then the load of the chosen file.
  void OPEN_BUTTONClick();
  // Loads `fileName` exactly as if it had been chosen with "Load Video" (the command line's file).
  void OpenVideoFile(const QString& fileName);
  // The same for a name given as the file system's bytes (the command line's), which need not
  // be UTF-8.
  void OpenVideoPath(const QByteArray& fileBytes);
  // A key that types text into the read-only path field explains how to load a video.
  void pathKeyPress();
  // True while a load runs: Esc then stops a read of the file that waits for data.
  bool Loading() const { return loading_; }

 private:
  // Steps of a load after the file was chosen; false when it failed.
  bool LoadChosenFile(const QByteArray& fileName);
  void RunLoad(const QByteArray* givenFile);
  // After a failed load: no clip, empty labels, player buttons off, as before any load.
  void ForgetClip();
  void WireLoad();
  bool loading_ = false;

  // ---- The display and the seek bar (main_form_display.cpp) ----
 public:
  // Draws `frame` as the output makes it (the output size, the resize filter and the
  // selected effect, by the engine's own code), fitted into the display; what the player shows
  // and the effect picker's redraw.
  void DrawPreview(const platform::Picture& frame);
  // Composes the seek bar from PreviewFrame and repaints it.
  void RepaintSeekBar();
  // Draws the picture on display again (PreviewBitmap) with the current output size, filter
  // and effect; nothing while no clip shows one.
  void RedrawPreview();
  // Runs RedrawPreview once the output size or filter has changed.
  QTimer* PreviewRedraw = nullptr;

 private:
  platform::Picture displayPicture_;

  // ---- Preview playback, the seek bar's clicks and the keys (main_form_playback.cpp) ----
 public:
  // The preview now stands at `position`: the start fields and the seek bar follow it, the
  // end fields show the stretch's end again.
  void FollowPosition(platform::Microseconds position);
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

 private:
  void WirePlayback();

  // ---- The stretch (main_form_range.cpp) and the output settings (main_form_output_settings.cpp) ----
 public:
  // RangeSeconds, RangeFrameCount (clamped to 32 bits) and total_info from the stretch and IPS.
  void TotalAbout();
  // The hour, minute and second fields of the start (SH/SM/SS) or end (EH/EM/ES) from a time,
  // written with SuppressTimeEdits set.
  void WriteStartFields(platform::Microseconds time);
  void WriteEndFields(platform::Microseconds time);

  // Drag state of the range handles: the mouse's screen x at the last drag step, and whether
  // a left press on a handle started a drag.
  int DragLastX = 0;
  bool DragActive = false;

  // A mouse press, move or release, seen by an application-wide filter before `target`
  // gets it: drags the range handles Panel1 and Panel2 (or a child of them) with the left
  // button, and takes the new start or end time when the handle is let go.
  void RangeHandleMouse(QWidget* target, QMouseEvent* event);
  // "Start": the preview's current position becomes the stretch's start when it lies before the end.
  void SpeedButton1Click();
  // "End": the preview's current position becomes the stretch's end when it lies after the start.
  void SpeedButton2Click();
  // A start or end time field changed: the three fields' time becomes the start / end when it
  // lies before the end / after the start, and the preview seeks there.
  void StartFieldChange(QLineEdit* changed);
  void EndFieldChange(QLineEdit* changed);
  // Shows the stretch's length in work_info and the estimated number of pictures.
  void ApplyStretch();

  // The size list was picked from: the clip's own size, then the proportion step.
  void ComboBox2Change(int index);
  // Width or height committed by the user: with the proportion kept, the other side follows.
  void pic_widthChange();
  void pic_heightChange();
  // The proportion step: takes width / height as the kept ratio while the box is checked.
  void CheckBox5Click();
  // A row, column or spacing value changed: the layout becomes "TV Wall".
  void TvWallFieldChange();

 signals:
  // The Effects button was pressed: the effect picker (which connects itself) slides out.
  void EffectsRequested();
  // The window moved while the effect picker is docked: where the picker belongs now.
  void DockedPickerMoved(QPoint at);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // A video file dropped on the window is loaded as "Load Video" loads a chosen one.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void CreateControls();

  // ---- The stretch, output settings and effect button: wiring and helpers ----
  void ConnectStretchAndSettings();
  void ConnectOutputSettings();
  void ReleaseStartHandle();
  void ReleaseEndHandle();
  void FollowSelectionBar();
  void SeekStretchEnd(std::int64_t time);
  // The duration a typed time is checked against: the video stream's, or the clip's when the
  // stream reports none.
  std::int64_t TypedTimeLimit();
  void WriteSizeField(QSpinBox* field, std::int64_t value);
  // Installs `filter` (a child of this window) over the whole program; the destructor takes
  // it off before the window's widgets go, so it never sees events of a half-destroyed form.
  void WatchProgram(QObject* filter);
  std::vector<QObject*> programFilters_;
  QObject* rangeDragFilter_ = nullptr;
  int dragStartLeft_ = 0;          // where the dragged handle stood when it was pressed
  int sizeWriteDepth_ = 0;         // width and height fields writing each other
};

}  // namespace app
