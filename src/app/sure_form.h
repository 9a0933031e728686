// The message box: the program's own questions and notices, drawn like its other windows.
#pragma once

#include <QDialog>
#include <QImage>
#include <QString>

class QLabel;

namespace controls {
class TPipButton;
class TPipImage;
}  // namespace controls

namespace app {

// The message box's button layouts.
enum class MessageMode {
  OkCancel,   // OK and Cancel: yes/no questions
  OkOnly,     // OK alone: notices
  Overwrite,  // OK, Yes to all, No, Cancel: overwrite questions
};

// How the message box was left.
enum class MessageAnswer {
  Closed,  // the close button: no answer
  Ok,
  YesToAll,
  No,
  Cancel,
};

// The answer buttons' picture: one row of three 75 x 29 cells (normal, hover, pressed) per
// button; OK at y 58, Cancel at 87, Yes to all at 174, No at 203 (window pixels; the picture
// carries `devicePixelRatio`). The main window keeps it in its hidden main_button3.
QImage MessageButtonSprite(qreal devicePixelRatio = 1.0);

// 380 x 218, borderless with a rounded outline; dragging the background moves it. Label1
// shows Text as plain text (carriage returns break lines). A line too wide for the box
// (a long path in a failure notice) is broken where it must, preferably after a space or a
// slash, so that nothing runs off the box; text beyond the room above the answer buttons ends
// in "…" and the whole text becomes the label's tooltip (unless a Hint is given, which is
// then the tooltip). Answer buttons act when the mouse button (not the right one) is released
// over them. Callers show it through Dialogs().ShowSure, which sets what it shows.
class Tsure_Form : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kButtonWidth = 75;
  static constexpr int kButtonHeight = 29;
  static constexpr int kButtonTop = 148;

  explicit Tsure_Form(QWidget* parent = nullptr);
  ~Tsure_Form() override;

  QLabel* Image1;
  QLabel* Label1;
  controls::TPipImage* OK_button;
  controls::TPipImage* YESALL_button;
  controls::TPipImage* NO_button;
  controls::TPipImage* cancel_button;
  controls::TPipButton* PipButton2;

  // What the box shows next, and how it was left.
  MessageMode Mode = MessageMode::OkCancel;
  QString Text;
  QString Hint;
  MessageAnswer Answer = MessageAnswer::Closed;

  // Sets Answer to Closed, hides every answer button, then shows and places those of Mode and
  // puts Text into Label1. Runs each time the box is shown.
  void FormActivate();
  // Closes the box, leaving Answer as FormActivate set it (Closed).
  void PipButton2Click();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  enum Cell { CellNormal = 0, CellHover = 1, CellPressed = 2 };
  void Wire(controls::TPipImage* button, int spriteRow, MessageAnswer answer);
  void PaintCell(controls::TPipImage* button, Cell cell);
  void Answered(MessageAnswer answer);

  QImage sprite_;
};

// Breaks `text` (lines separated by '\n') into lines no wider than `width` pixels in
// `metrics`, at most `maxLines` of them; the last one ends in "…" when text had to be left out.
QString FitMessageLines(const QString& text, const QFontMetrics& metrics, int width, int maxLines);

// The box ShowSure uses: start-up registers the program's one box; without one, ShowSure
// makes a box for the occasion. A registered box unregisters itself when destroyed.
void SetSureForm(Tsure_Form* box);
Tsure_Form* SureForm();

// Where a box of `boxSize` goes over `caller` (a top-level geometry): its centre, with
// integer halves taken as the caller's geometry gives them.
QPoint CentredOver(const QRect& caller, const QSize& boxSize);

}  // namespace app
