/*
 * Builds and drives the output window: a frameless, modal dialog with a strip of the frames to be
 * written, a small preview that a timer steps through them, the delay, repeat, destination and
 * format settings, and a start button that runs the conversion. TFrameStrip paints only the
 * thumbnails in view, reading the conversion's frame list through the StripCounters the window
 * keeps in Strip. Saved settings are read from the setup file when the window is shown (FormShow)
 * and written back after every run (SaveSettings). A run goes from PipButton1Click through
 * PlanSettings to conversion_.Generate, which returns only when the run has ended. While it runs,
 * Start, Esc and the close box each set GenerationCancel instead of acting, and a close asked for
 * then happens once Generate has returned.
 */
#include "app/run_form.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QShortcut>
#include <QSpinBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <climits>

#include "app/choice_lists.h"
#include "app/dialogs.h"
#include "app/window_events.h"
#include "app/main_state.h"
#include "app/build_settings.h"
#include "controls/button_art.h"
#include "controls/look.h"
#include "controls/paint_box.h"
#include "controls/pip_button.h"
#include "controls/window_frame.h"
#include "output/output_naming.h"
#include "platform/qt/app_dir.h"
#include "platform/qt/qt_picture.h"
#include "platform/qt/settings_file.h"
#include "platform/qt/shell.h"

namespace app {
namespace {

using controls::Art;
using controls::ButtonArt;
using controls::ButtonKind;
using controls::Glyph;
namespace look = controls::look;

// The window has a fixed size: the background image, the mask and both panel rectangles are worked
// out from these two numbers.
constexpr int kWidth = 476;
constexpr int kHeight = 640;
// Height of the title band; the close button (y 6, height 22) sits inside it.
constexpr int kTitleBand = 34;
// Where every format page is moved to; anim_size is placed at an offset from this point, so moving
// the pages means moving it too.
const QPoint kFormatBoxAt(120, 450);
const QColor kChosenText(0, 0, 0);
const QColor kOtherText(158, 158, 158);

// The window's surface: title band, outline and the two panels (strip, settings).
QImage Background(qreal ratio) {
  // Drawn at the window's device pixel ratio, which CreateControls passes in, so the pixmap
  // matches the screen it is shown on.
  QImage image = look::Canvas(kWidth, kHeight, ratio);
  image.fill(look::kWindowBody);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(QRect(0, 0, kWidth, kTitleBand), look::kTitleBand);
  painter.setPen(look::kInfoText);
  painter.setFont(look::SansPixels(13, true));
  // The product name followed by an en dash and "Output", left-aligned and centred vertically in
  // the band.
  painter.drawText(QRect(14, 0, 300, kTitleBand), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromUtf8(build::kProductName) + QStringLiteral(" \u2013 Output"));
  // The half-pixel inset puts a one-pixel pen on whole pixels, so the panel borders are sharp
  // rather than smeared over two pixels.
  auto panel = [&](const QRect& rect) {
    painter.setPen(QPen(look::kGroupBorder, 1));
    painter.setBrush(look::kGroupBox);
    painter.drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
  };
  panel(TRUN_FORM::StripPanel());
  panel(TRUN_FORM::SettingsPanel());
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(look::kOutline, 1));
  // Drawn last, so the outer outline lies over the title band's corners.
  painter.drawRoundedRect(QRectF(0.5, 0.5, kWidth - 1, kHeight - 1), 4.5, 4.5);
  return image;
}

// What a stopped run left: "Stopped: nothing was written." or how many files were written
// and where the last one is.
QString StoppedText(const output::GenerationResult& result) {
  // Example: three files written gives "Stopped: 3 files were written, the last is", a carriage
  // return, and the path of the last file in Written; one file gives "1 file was".
  if (result.Written.empty()) return QStringLiteral("Stopped: nothing was written.");
  const std::size_t n = result.Written.size();
  return QStringLiteral("Stopped: %1 %2 written, the last is\r%3")
      .arg(n)
      .arg(n == 1 ? QStringLiteral("file was") : QStringLiteral("files were"))
      .arg(QString::fromStdString(result.Written.back()));
}

// Every button's picture is made at the parent's pixel ratio; a button with an empty hint gets no
// tooltip.
controls::TPipButton* MakeButton(QWidget* parent, const char* name, const QRect& rect, const ButtonArt& art,
                                 const QString& hint = {}) {
  auto* button = new controls::TPipButton(parent);
  button->setObjectName(QLatin1String(name));
  button->setPicture(controls::MakeButtonStrip(art, parent->devicePixelRatioF()));
  button->move(rect.topLeft());
  if (!hint.isEmpty()) button->setToolTip(hint);
  // A screen reader reads the button's words; a symbol such as "+1" reads as its hint instead,
  // and a hint that adds to the words becomes the description.
  const bool words = std::any_of(art.text.begin(), art.text.end(), [](QChar c) { return c.isLetter(); });
  // Examples: "+1" holds no letter, so its accessible name is its hint "Add one frame at the
  // start"; the close button has no text, so it reads as "Close"; "Start" with the hint "Start /
  // Stop" keeps "Start" as its name and gets the hint as its description.
  button->setAccessibleName(words || hint.isEmpty() ? art.text : hint);
  if (words && !hint.isEmpty()) button->setAccessibleDescription(hint);
  return button;
}

// Plain text, at a fixed place; the translucent background lets the painted window surface show
// through.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, const QRect& rect) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  label->setTextFormat(Qt::PlainText);  // file names and quotes show as written
  label->setGeometry(rect);
  label->setAttribute(Qt::WA_TranslucentBackground);
  return label;
}

QRadioButton* MakeRadio(QWidget* parent, const char* name, const QString& text, const QRect& rect, bool checked = false) {
  auto* radio = new QRadioButton(text, parent);
  radio->setObjectName(QLatin1String(name));
  radio->setGeometry(rect);
  radio->setChecked(checked);
  return radio;
}

// One set of radio buttons that only answer to each other. Qt's own grouping takes every radio
// button under the same parent, children of child widgets included: the destination's two
// would count the format pages' buttons as theirs, and a click on a checked one would uncheck
// it (or uncheck a button of another set) while another set's button stood checked.
template <std::size_t N>
void MakeExclusive(QWidget* owner, const std::array<QRadioButton*, N>& radios) {
  // The group is owned by `owner`, so it is destroyed with the window; setExclusive(true) keeps
  // exactly one button of the set checked once one has been checked.
  auto* group = new QButtonGroup(owner);
  group->setExclusive(true);
  for (QRadioButton* radio : radios) group->addButton(radio);
}

// Every format page gets the same place and size (330 by 96 at kFormatBoxAt) and the title
// "Setup", and starts hidden; ShowFormatBox shows at most one of them.
QGroupBox* MakeGroup(QWidget* parent, const char* name) {
  auto* group = new QGroupBox(QStringLiteral("Setup"), parent);
  group->setObjectName(QLatin1String(name));
  group->setGeometry(QRect(kFormatBoxAt, QSize(330, 96)));
  // The selector names the box itself, so the grey background applies to the page and not to the
  // controls inside it.
  group->setStyleSheet(QStringLiteral("QGroupBox#%1 { background: rgb(239, 239, 239); }").arg(QLatin1String(name)));
  group->hide();
  return group;
}

// The items go in before the index is set; at most eight rows show when the list drops down.
QComboBox* MakeCombo(QWidget* parent, const char* name, const QRect& rect, const QStringList& items, int index) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(QLatin1String(name));
  combo->addItems(items);
  combo->setCurrentIndex(index);
  combo->setGeometry(rect);
  combo->setMaxVisibleItems(8);
  return combo;
}

}  // namespace

// Takes the preset's first word, up to the first space, and writes it again as a decimal; a first
// word that does not parse becomes FormatDecimal(0).
QString DelayTextForPreset(const QString& preset) {
  const QString first = preset.section(QLatin1Char(' '), 0, 0);
  const double value = output::ParseDecimal(first.toStdString()).value_or(0.0);
  return QString::fromStdString(output::FormatDecimal(value));
}

QString RealTimeDelayText(double imagesPerSecond) {
  // Hundredths of a second per picture, at least 2. Examples: 25 images a second gives 4, so
  // "0.04"; 60 gives 1.67, rounded to 2; 100 gives 1, raised to 2; 0 or a negative rate gives 10,
  // so "0.1".
  const double hundredths = imagesPerSecond > 0 ? std::max(2.0, std::round(100 / imagesPerSecond)) : 10.0;
  return QString::fromStdString(output::FormatDecimal(hundredths / 100));
}

// Turns what was typed into an absolute folder. An empty or all-space entry comes back as an empty
// string (a value, not nullopt); "~" becomes the home folder and "~/out" becomes home/out;
// anything still relative, "~user" included, gives nullopt.
std::optional<QString> ResolveDestinationFolder(const QString& typed, const QString& home) {
  QString folder = typed.trimmed();
  if (folder.isEmpty()) return folder;
  if (folder == QStringLiteral("~")) {
    folder = home;
  } else if (folder.startsWith(QStringLiteral("~/"))) {
    folder = QDir(home).filePath(folder.mid(2));
  }
  if (QDir::isRelativePath(folder)) return std::nullopt;
  return folder;
}

// ---- The strip ----

TFrameStrip::TFrameStrip(QWidget* parent) : QAbstractScrollArea(parent) {
  // The object names are the window's own; the viewport carries the strip's painting name.
  setObjectName(QStringLiteral("ScrollBox1"));
  viewport()->setObjectName(QStringLiteral("PaintBox2"));
  setFrameShape(QFrame::NoFrame);
  // One row of thumbnails: only horizontal scrolling, and its bar only when the strip is wider
  // than the view.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  horizontalScrollBar()->setTracking(true);
  // Arrow steps move a quarter of a thumbnail; the page step is set from the view's width in
  // UpdateRange.
  horizontalScrollBar()->setSingleStep(output::kThumbnailWidth / 4);
  // paintEvent fills the whole viewport itself before drawing, so Qt's own fill is not needed.
  viewport()->setAutoFillBackground(false);
}

// Neither pointer is owned; the window passes its own Strip and the conversion's frame list, so
// later changes to either show after the next Refresh.
void TFrameStrip::SetStrip(const output::FrameList* frames, const output::StripCounters* counters) {
  frames_ = frames;
  counters_ = counters;
  Refresh();
}

// Zero until counters are set, so the scroll range stays empty before a strip exists.
qint64 TFrameStrip::ContentWidth() const { return counters_ ? output::StripWidth(*counters_) : 0; }

void TFrameStrip::UpdateRange() {
  // QScrollBar works in int, so the overflow (content minus view) is kept between 0 and INT_MAX.
  // Example: content 1000 pixels wide in a 427-pixel view gives a range of 0 to 573; content
  // narrower than the view gives 0 to 0.
  const qint64 range = std::max<qint64>(ContentWidth() - viewport()->width(), 0);
  horizontalScrollBar()->setRange(0, static_cast<int>(std::min<qint64>(range, INT_MAX)));
  // A page is one view's width, and at least 1 while the view has no width yet.
  horizontalScrollBar()->setPageStep(std::max(viewport()->width(), 1));
}

void TFrameStrip::Refresh() {
  UpdateRange();
  viewport()->update();
}

void TFrameStrip::ScrollToStart() { horizontalScrollBar()->setValue(0); }

void TFrameStrip::ScrollToEnd() { horizontalScrollBar()->setValue(horizontalScrollBar()->maximum()); }

int TFrameStrip::ScrollPosition() const { return horizontalScrollBar()->value(); }

// The list of painted entries is rebuilt on every paint; with no strip or no included frames it
// stays empty and only the fill is drawn.
void TFrameStrip::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.fillRect(viewport()->rect(), look::kGroupBox);
  lastPainted_.clear();
  if (!frames_ || !counters_ || counters_->IncludedCount <= 0) return;
  // The included entries are one run from LeadingExcluded, so the k-th thumbnail of the strip
  // is entry LeadingExcluded + k: only those in view are looked at.
  const qint64 scroll = horizontalScrollBar()->value();
  // Example, for a thumbnail width of 100: scroll 250 in a 427-pixel view gives first 2 and last 6
  // (limited to IncludedCount - 1), so the thumbnails only partly in view at both ends are drawn
  // as well.
  const qint64 first = scroll / output::kThumbnailWidth;
  const qint64 last = std::min<qint64>((scroll + viewport()->width()) / output::kThumbnailWidth,
                                       counters_->IncludedCount - 1);
  for (qint64 k = first; k <= last; ++k) {
    const qint64 index = counters_->LeadingExcluded + k;
    // Stops at the first index outside the frame list, so counters that run past the list draw
    // nothing there.
    if (index < 0 || index >= static_cast<qint64>(frames_->size())) break;
    const output::FrameEntry& entry = (*frames_)[static_cast<std::size_t>(index)];
    // The first thumbnail's x can be negative when it is scrolled partly out of view on the left.
    const int x = static_cast<int>(k * output::kThumbnailWidth - scroll);
    // An entry without a thumbnail leaves its place filled with the panel colour, but still counts
    // as painted.
    if (!entry.Thumbnail.empty()) painter.drawImage(x, 0, platform::AsQImage(entry.Thumbnail));
    lastPainted_.push_back(static_cast<std::size_t>(index));
  }
}

// The scroll range depends on the view's width, so it is worked out again on every resize.
void TFrameStrip::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateRange();
}

// Nothing is moved pixel by pixel: the repaint reads the scroll bar's value and draws at the new
// offsets.
void TFrameStrip::scrollContentsBy(int, int) { viewport()->update(); }

// ---- The window ----

TRUN_FORM::TRUN_FORM(output::Conversion& conversion, MainState& state, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), conversion_(conversion), state_(state) {
  // The frameless flag set in the initialiser means the window draws its own title band and close
  // button.
  setObjectName(QStringLiteral("RUN_FORM"));
  setWindowTitle(QStringLiteral("Output"));
  setFixedSize(kWidth, kHeight);
  setFont(look::SansPixels(11));
  setModal(true);
  // The controls go in before the mask, and the destination handlers below need their radio
  // buttons to exist.
  CreateControls();
  // FormCreate: the outline, idle, and the look of the checked destination.
  setMask(controls::RoundedOutline(rect()));
  // RadioButton1 was checked when it was created, before its toggled signal was connected, so its
  // handler is run here to give the destination controls their starting look.
  if (RadioButton1->isChecked()) RadioButton1Click();
  if (RadioButton2->isChecked()) RadioButton2Click();
}

TRUN_FORM::~TRUN_FORM() = default;

// Also used by Background, so the painted panel and the controls laid out on it share one
// rectangle.
QRect TRUN_FORM::StripPanel() { return {10, 40, kWidth - 20, 250}; }

// Its bottom edge is ten pixels above the window's bottom (296 + 334 = 630); the gauge and start
// button end six pixels above that.
QRect TRUN_FORM::SettingsPanel() { return {10, 296, kWidth - 20, kHeight - 306}; }

void TRUN_FORM::CreateControls() {
  const QColor title = look::kTitleBand;
  const QColor group = look::kGroupBox;

  // A label covering the whole window holds the painted surface; it is made first so that every
  // later widget stacks above it.
  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(rect());
  Image1->setPixmap(QPixmap::fromImage(Background(devicePixelRatioF())));
  new controls::TWindowDragger(Image1);

  // Right end of the title band: x = 476 - 62 = 414, so the 56-pixel button ends six pixels from
  // the window's edge.
  PipButton2 = MakeButton(this, "PipButton2", {kWidth - 62, 6, 56, 22},
                          Art(QSize(56, 22), Glyph::Close, {}, ButtonKind::FlatDanger, title), QStringLiteral("Close"));

  // PrepareStrip and RefreshStrip rewrite this count from Strip.IncludedCount.
  Label17 = MakeLabel(this, "Label17", QStringLiteral("Total 0 frames."), {24, 48, 300, 16});
  Label17->setProperty("role", QLatin1String("section"));

  // Strip buttons: add above, remove below; start on the left of the preview, end on the right.
  struct StripButtonPlace {
    controls::TPipButton** field;
    const char* name;
    QPoint at;
    const char* text;
    const char* hint;
    output::StripButton button;
  };
  // Each row gives the field to fill, its name, place, text, hint and the strip action; the start
  // pair stands left of the preview and the end pair right of it.
  const StripButtonPlace places[] = {
      {&PipButton3, "PipButton3", {50, 85}, "+1", "Add one frame at the start", output::StripButton::AddOneAtStart},
      {&PipButton4, "PipButton4", {50, 118}, "-1", "Remove one frame at the start", output::StripButton::RemoveOneAtStart},
      {&PipButton9, "PipButton9", {102, 85}, "+10", "Add ten frames at the start", output::StripButton::AddTenAtStart},
      {&PipButton10, "PipButton10", {102, 118}, "-10", "Remove ten frames at the start", output::StripButton::RemoveTenAtStart},
      {&PipButton5, "PipButton5", {334, 85}, "+1", "Add one frame at the end", output::StripButton::AddOneAtEnd},
      {&PipButton6, "PipButton6", {334, 118}, "-1", "Remove one frame at the end", output::StripButton::RemoveOneAtEnd},
      {&PipButton11, "PipButton11", {386, 85}, "+10", "Add ten frames at the end", output::StripButton::AddTenAtEnd},
      {&PipButton12, "PipButton12", {386, 118}, "-10", "Remove ten frames at the end", output::StripButton::RemoveTenAtEnd},
  };
  for (const StripButtonPlace& place : places) {
    *place.field = MakeButton(this, place.name, QRect(place.at, QSize(39, 28)),
                              Art(QSize(39, 28), Glyph::None, QString::fromUtf8(place.text), ButtonKind::Standard, group),
                              QString::fromUtf8(place.hint));
    // stripButtons_ is indexed by the StripButton value, which is how SetStripButtonsEnabled
    // reaches all eight.
    stripButtons_[static_cast<std::size_t>(place.button)] = *place.field;
    const output::StripButton button = place.button;
    // The action is copied into the lambda, so each button keeps its own even though the loop
    // variable changes.
    connect(*place.field, &controls::TPipButton::OnClick, this, [this, button] { StripButtonClick(button); });
  }

  // The preview between the two button groups, 100 by 75; PaintBox3Paint draws the frame that
  // PreviewShown names.
  PaintBox3 = new controls::TPaintBox(this);
  PaintBox3->setObjectName(QStringLiteral("PaintBox3"));
  PaintBox3->setGeometry(188, 76, 100, 75);
  PaintBox3->OnPaint = [this](QPainter& painter) { PaintBox3Paint(painter); };

  PipButton7 = MakeButton(this, "PipButton7", {206, 154, 29, 28},
                          Art(QSize(29, 28), Glyph::Play, {}, ButtonKind::Standard, group), QStringLiteral("Play"));
  PipButton8 = MakeButton(this, "PipButton8", {241, 154, 29, 28},
                          Art(QSize(29, 28), Glyph::Stop, {}, ButtonKind::Standard, group), QStringLiteral("Stop"));

  ScrollBox1 = new TFrameStrip(this);
  ScrollBox1->setAccessibleName(QStringLiteral("Frames"));
  ScrollBox1->setAccessibleDescription(QStringLiteral("The frames to be written, first to last"));
  ScrollBox1->setGeometry(24, 188, 427, 95);
  // The strip's viewport is kept as PaintBox2.
  PaintBox2 = ScrollBox1->viewport();
  // The strip reads the window's own Strip counters, so the strip buttons' changes show after a
  // Refresh without passing anything again.
  ScrollBox1->SetStrip(&conversion_.Frames(), &Strip);

  // Delay and repeats.
  Label12 = MakeLabel(this, "Label12", QStringLiteral("Speed (Sec.):"), {24, 308, 84, 20});
  QStringList presets;
  for (const char* preset : kDelayPresets) presets << QString::fromUtf8(preset);
  presets << QString::fromUtf8(kRealTimeItem);
  // The presets come first and the real-time item last; the third item is chosen at the start.
  ani_delay1 = MakeCombo(this, "ani_delay1", {108, 306, 120, 24}, presets, 2);
  ani_delay1->setAccessibleName(QStringLiteral("Delay preset"));
  // The delay field starts at "0.1"; Timer2 and PlanSettings read their delay from its text, not
  // from the list.
  ani_delay = new QLineEdit(QStringLiteral("0.1"), this);
  ani_delay->setObjectName(QStringLiteral("ani_delay"));
  ani_delay->setAccessibleName(QStringLiteral("Delay between frames, seconds"));
  ani_delay->setFrame(false);
  // Placed over the text area of ani_delay1 (which is 120 by 24 at 108, 306), with no border, so
  // the typed delay stands where the preset's text would show.
  ani_delay->setGeometry(111, 309, 92, 18);
  ani_delay->setStyleSheet(QStringLiteral("QLineEdit#ani_delay { border: none; background: white; padding: 0px 2px; }"));
  // Accepts only digits and dots, any number of either, and also an empty field; the text is
  // parsed later, by PreviewIntervalMs and by the plan.
  ani_delay->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), ani_delay));
  Label18 = MakeLabel(this, "Label18", QStringLiteral("Cycle:"), {250, 308, 40, 20});
  CycleTimes = MakeCombo(this, "CycleTimes", {292, 306, 150, 24}, Texts(output::kCycleChoices), 0);
  CycleTimes->setAccessibleName(QStringLiteral("Repeats"));

  // Destination.
  Label1 = MakeLabel(this, "Label1", QStringLiteral("Destination Folder :"), {24, 340, 200, 18});
  Label1->setProperty("role", QLatin1String("section"));
  RadioButton1 = MakeRadio(this, "RadioButton1", QStringLiteral("Original Image Folder"), {40, 360, 220, 20}, true);
  RadioButton2 = MakeRadio(this, "RadioButton2", QStringLiteral("To Folder "), {40, 384, 86, 20});
  // The destination pair gets its own group so it never joins the format pages' radio buttons.
  MakeExclusive(this, std::array{RadioButton1, RadioButton2});
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setAccessibleName(QStringLiteral("Destination folder"));
  Edit1->setFrame(false);
  Edit1->setGeometry(128, 384, 282, 22);
  // The filter catches mouse presses on the field and runs Edit1Click; the event itself is passed
  // on.
  Edit1->installEventFilter(this);
  openfolderbutton = MakeButton(this, "openfolderbutton", {416, 385, 20, 20},
                                Art(QSize(20, 20), Glyph::Folder, {}, ButtonKind::Standard, group),
                                QStringLiteral("Choose a folder"));

  // Format.
  Label2 = MakeLabel(this, "Label2", QStringLiteral("Output Format :"), {24, 412, 200, 18});
  Label2->setProperty("role", QLatin1String("section"));
  Label3 = MakeLabel(this, "Label3", QStringLiteral("File Format "), {40, 428, 80, 20});
  ComboBox1 = MakeCombo(this, "ComboBox1", {120, 424, 300, 24}, Texts(output::kFormatChoices), 0);
  ComboBox1->setAccessibleName(QStringLiteral("Output format"));

  gif_setup = MakeGroup(this, "gif_setup");
  Label14 = MakeLabel(gif_setup, "Label14", QStringLiteral("Quality :"), {12, 26, 56, 20});
  ComboBox2 = MakeCombo(gif_setup, "ComboBox2", {70, 24, 220, 24}, Texts(output::kGifQualityChoices), 0);
  DitherColor = new QCheckBox(QStringLiteral("Dither Color"), gif_setup);
  DitherColor->setObjectName(QStringLiteral("DitherColor"));
  DitherColor->setChecked(true);
  DitherColor->setGeometry(12, 58, 200, 20);
  // The animated GIF's estimated size, right of "Dither Color".
  gif_size = MakeLabel(gif_setup, "gif_size", QString(), {214, 58, 110, 20});
  gif_size->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  gif_size->setProperty("role", QLatin1String("info"));
  gif_size->hide();

  jpeg_setup = MakeGroup(this, "jpeg_setup");
  Label8 = MakeLabel(jpeg_setup, "Label8", QStringLiteral("Quality :"), {12, 20, 200, 16});
  jpeg_quality = new QSlider(Qt::Horizontal, jpeg_setup);
  jpeg_quality->setObjectName(QStringLiteral("jpeg_quality"));
  // Quality 1 to 100, starting at 80; FormActivate writes the value into Label8's text.
  jpeg_quality->setRange(1, 100);
  jpeg_quality->setValue(80);
  jpeg_quality->setGeometry(12, 40, 306, 20);
  // The 51 spaces push "High" out to the slider's right end.
  Label5 = MakeLabel(jpeg_setup, "Label5", QStringLiteral("Low") + QString(51, QLatin1Char(' ')) + QStringLiteral("High"),
                     {12, 60, 306, 14});
  Label6 = MakeLabel(jpeg_setup, "Label6", QStringLiteral("1"), {12, 74, 30, 14});
  Label7 = MakeLabel(jpeg_setup, "Label7", QStringLiteral("100"), {290, 74, 30, 14});
  Label7->setAlignment(Qt::AlignRight);

  bmp_setup = MakeGroup(this, "bmp_setup");
  bmp_bw = MakeRadio(bmp_setup, "bmp_bw", Text(output::kBmpColorChoices[0]), {12, 22, 140, 20});
  bmp_bw1 = MakeRadio(bmp_setup, "bmp_bw1", Text(output::kBmpColorChoices[1]), {12, 44, 140, 20});
  bmp_16 = MakeRadio(bmp_setup, "bmp_16", Text(output::kBmpColorChoices[2]), {12, 66, 140, 20});
  bmp_256 = MakeRadio(bmp_setup, "bmp_256", Text(output::kBmpColorChoices[3]), {160, 22, 160, 20});
  bmp_24 = MakeRadio(bmp_setup, "bmp_24", Text(output::kBmpColorChoices[4]), {160, 44, 160, 20}, true);
  // The order of these buttons is the order of kBmpColorChoices: CheckedIndex's position is looked
  // up in that table by StillOptions. The same holds for the TGA, TIF and ICO sets.
  bmpColors_ = {bmp_bw, bmp_bw1, bmp_16, bmp_256, bmp_24};

  tga_setup = MakeGroup(this, "tga_setup");
  tga_bw = MakeRadio(tga_setup, "tga_bw", Text(output::kLayeredColorChoices[0]), {12, 22, 140, 20});
  tga_256 = MakeRadio(tga_setup, "tga_256", Text(output::kLayeredColorChoices[1]), {12, 44, 140, 20});
  tga_24 = MakeRadio(tga_setup, "tga_24", Text(output::kLayeredColorChoices[2]), {12, 66, 160, 20}, true);
  tgaColors_ = {tga_bw, tga_256, tga_24};
  tga_comession = new QCheckBox(QStringLiteral("Compression"), tga_setup);
  tga_comession->setObjectName(QStringLiteral("tga_comession"));
  tga_comession->setGeometry(180, 22, 140, 20);

  TIF_SETUP = MakeGroup(this, "TIF_SETUP");
  TIF_BW = MakeRadio(TIF_SETUP, "TIF_BW", Text(output::kLayeredColorChoices[0]), {12, 22, 140, 20});
  TIF_256 = MakeRadio(TIF_SETUP, "TIF_256", Text(output::kLayeredColorChoices[1]), {12, 44, 140, 20});
  TIF_24 = MakeRadio(TIF_SETUP, "TIF_24", Text(output::kLayeredColorChoices[2]), {12, 66, 160, 20}, true);
  tifColors_ = {TIF_BW, TIF_256, TIF_24};
  Label9 = MakeLabel(TIF_SETUP, "Label9", QStringLiteral("Compression :"), {180, 24, 130, 16});
  TIF_COMBOBOX1 = MakeCombo(TIF_SETUP, "TIF_COMBOBOX1", {180, 44, 136, 24}, Texts(output::kTifCompressionChoices), 0);

  ICO_SETUP = MakeGroup(this, "ICO_SETUP");
  // The swatch shows IcoTransparentColor inside a black border; clicking it opens the colour
  // picker only while TranspColor is checked.
  ico_tc = new QCheckBox(QStringLiteral("TranspColor "), ICO_SETUP);
  ico_tc->setObjectName(QStringLiteral("ico_tc"));
  ico_tc->setGeometry(12, 20, 110, 20);
  ico_c = new controls::TPaintBox(ICO_SETUP);
  ico_c->setObjectName(QStringLiteral("ico_c"));
  ico_c->setGeometry(126, 21, 57, 17);
  ico_c->setCursor(Qt::PointingHandCursor);
  ico_c->OnPaint = [this](QPainter& painter) {
    painter.fillRect(ico_c->rect(), IcoTransparentColor);
    painter.setPen(Qt::black);
    painter.drawRect(ico_c->rect().adjusted(0, 0, -1, -1));
  };
  connect(ico_c, &controls::TPaintBox::OnMouseDown, this, [this](QMouseEvent*) { ico_cMouseDown(); });
  Label11 = MakeLabel(ICO_SETUP, "Label11", QStringLiteral("Color :"), {12, 46, 50, 16});
  ico_16 = MakeRadio(ICO_SETUP, "ico_16", Text(output::kIcoColorChoices[0]), {64, 44, 80, 20});
  ico_256 = MakeRadio(ICO_SETUP, "ico_256", Text(output::kIcoColorChoices[1]), {146, 44, 86, 20}, true);
  ico_32 = MakeRadio(ICO_SETUP, "ico_32", Text(output::kIcoColorChoices[2]), {234, 44, 90, 20});
  icoColors_ = {ico_16, ico_256, ico_32};
  // The sizes stand on a panel inside the page, and get their own group below so they do not
  // interfere with the colour choice.
  Panel1 = new QWidget(ICO_SETUP);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setGeometry(0, 66, 330, 26);
  Label10 = MakeLabel(Panel1, "Label10", QStringLiteral("Size :"), {12, 4, 50, 16});
  ico_size_16 = MakeRadio(Panel1, "ico_size_16", Text(output::kIcoSizeChoices[0]), {64, 2, 80, 20});
  ico_size_32 = MakeRadio(Panel1, "ico_size_32", Text(output::kIcoSizeChoices[1]), {146, 2, 86, 20}, true);
  ico_size_64 = MakeRadio(Panel1, "ico_size_64", Text(output::kIcoSizeChoices[2]), {234, 2, 86, 20});
  icoSizes_ = {ico_size_16, ico_size_32, ico_size_64};
  // Each of the five sets answers only to its own buttons, so one choice is kept checked in every
  // page at once.
  MakeExclusive(this, bmpColors_);
  MakeExclusive(this, tgaColors_);
  MakeExclusive(this, tifColors_);
  MakeExclusive(this, icoColors_);
  MakeExclusive(this, icoSizes_);

  // Animated WebP, APNG and AVIF: a quality slider and an effort like the JPEG's and the GIF's pages.
  const auto quality = [](QGroupBox* box, const char* name, int value) {
    auto* slider = new QSlider(Qt::Horizontal, box);
    slider->setObjectName(QLatin1String(name));
    slider->setRange(0, 100);
    slider->setValue(value);
    slider->setGeometry(12, 36, 200, 20);
    return slider;
  };
  // Effort is speed turned round: the spin box shows most - speed, and AnimatedOptions turns it
  // back. Example: with a most of 6 and a default speed of 4, the box starts at 2.
  const auto effort = [](QGroupBox* box, const char* name, int most, int value) {
    auto* spin = new QSpinBox(box);
    spin->setObjectName(QLatin1String(name));
    spin->setRange(0, most);
    spin->setValue(value);
    spin->setGeometry(62, 62, 46, 22);
    spin->setToolTip(QStringLiteral("0 is fastest; more effort gives a smaller file"));
    return spin;
  };
  // A default-built option set gives every page its starting values.
  const output::AnimatedImageOptions animated;
  webp_setup = MakeGroup(this, "webp_setup");
  webp_quality_label = MakeLabel(webp_setup, "webp_quality_label", QString(), {12, 18, 200, 16});
  webp_quality = quality(webp_setup, "webp_quality", animated.WebPQuality);
  webp_mode = MakeCombo(webp_setup, "webp_mode", {220, 34, 98, 24}, Texts(output::kWebPModeChoices),
                        output::IndexOf(output::kWebPModeChoices, animated.WebPMode));
  webp_effort_label = MakeLabel(webp_setup, "webp_effort_label", QStringLiteral("Effort :"), {12, 64, 50, 18});
  webp_effort = effort(webp_setup, "webp_effort", output::kMaxWebPSpeed, output::kMaxWebPSpeed - animated.WebPSpeed);
  webp_sharp = new QCheckBox(QStringLiteral("Sharp Color"), webp_setup);
  webp_sharp->setObjectName(QStringLiteral("webp_sharp"));
  webp_sharp->setGeometry(116, 63, 94, 20);
  webp_sharp->setToolTip(QStringLiteral("Sharper edges of saturated colour (text, lines) for a larger file"));

  apng_setup = MakeGroup(this, "apng_setup");
  MakeLabel(apng_setup, "apng_colors_label", QStringLiteral("Colors :"), {12, 26, 56, 20});
  apng_colors = MakeCombo(apng_setup, "apng_colors", {70, 24, 220, 24}, Texts(output::kApngColorChoices),
                          output::IndexOf(output::kApngColorChoices, animated.Apng));
  apng_dither = new QCheckBox(QStringLiteral("Dither Color"), apng_setup);
  apng_dither->setObjectName(QStringLiteral("apng_dither"));
  apng_dither->setChecked(animated.ApngDither);
  apng_dither->setGeometry(12, 58, 190, 20);

  avif_setup = MakeGroup(this, "avif_setup");
  avif_quality_label = MakeLabel(avif_setup, "avif_quality_label", QString(), {12, 18, 200, 16});
  avif_quality = quality(avif_setup, "avif_quality", animated.AvifQuality);
  avif_effort_label = MakeLabel(avif_setup, "avif_effort_label", QStringLiteral("Effort :"), {12, 64, 50, 18});
  avif_effort = effort(avif_setup, "avif_effort", output::kMaxAvifSpeed, output::kMaxAvifSpeed - animated.AvifSpeed);
  avif_full = new QCheckBox(QStringLiteral("4:4:4 Color"), avif_setup);
  avif_full->setObjectName(QStringLiteral("avif_full"));
  avif_full->setGeometry(116, 63, 94, 20);
  avif_full->setToolTip(QStringLiteral("Colour at full resolution instead of a quarter, for a larger file"));

  // Their estimated size, at the foot of whichever of the three pages is shown.
  anim_size = MakeLabel(this, "anim_size", QString(), {kFormatBoxAt.x() + 214, kFormatBoxAt.y() + 72, 110, 20});
  anim_size->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  anim_size->setProperty("role", QLatin1String("info"));
  anim_size->hide();
  // The two quality labels are made empty and get their text here from the sliders' starting
  // values.
  AnimationQualityChange();

  // The hint of the animated GIF format, three lines.
  Label13 = MakeLabel(this, "Label13", QStringLiteral("Output progress may take up to 100 seconds. If you want to get faster"),
                      {24, 550, 356, 14});
  Label15 = MakeLabel(this, "Label15",
                      QStringLiteral("speed and smaller file size, you can select \"Windows 256 Colors\" or "),
                      {24, 564, 356, 14});
  Label16 = MakeLabel(this, "Label16",
                      QStringLiteral("\"Netscape 216 Colors\", but the quality is lower than \"Best Quality\"."),
                      {24, 578, 356, 14});
  // The three lines are long for the room left of the start button: a smaller face keeps them whole.
  for (QLabel* hint : {Label13, Label15, Label16}) {
    // These three lines are shown only with the animated GIF page, and only when the user picks a
    // format (ShowFormatBox with hints).
    hint->setProperty("role", QLatin1String("info"));
    hint->setStyleSheet(QStringLiteral("QLabel { font-size: 10px; }"));
  }

  Label4 = MakeLabel(this, "Label4", QStringLiteral("Current Progress :"), {24, 595, 200, 16});
  Gauge1 = new QProgressBar(this);
  Gauge1->setObjectName(QStringLiteral("Gauge1"));
  // Gauge and start button end six pixels above the settings panel's bottom edge.
  Gauge1->setGeometry(24, 612, 340, 12);
  Gauge1->setTextVisible(false);
  Gauge1->setRange(0, 100);
  // FormActivate sets the gauge back to 0 of 100 each time the idle window becomes active.
  Gauge1->setValue(0);

  ButtonArt start = Art(QSize(76, 76), Glyph::Convert, QStringLiteral("Start"), ButtonKind::Primary, look::kWindowBody);
  start.bold = true;
  PipButton1 = MakeButton(this, "PipButton1", {kWidth - 92, 548, 76, 76}, start, QStringLiteral("Start / Stop"));
  PipButton1->setAccessibleName(QStringLiteral("Start"));
  // Both faces are made once; PipButton1Click swaps them at the start and the end of a run.
  startFace_ = controls::MakeButtonStrip(start, devicePixelRatioF());
  ButtonArt stop = Art(QSize(76, 76), Glyph::Stop, QStringLiteral("Stop"), ButtonKind::Primary, look::kWindowBody);
  stop.bold = true;
  stopFace_ = controls::MakeButtonStrip(stop, devicePixelRatioF());

  Timer2 = new QTimer(this);
  Timer2->setObjectName(QStringLiteral("Timer2"));
  // 50 ms is only the first interval; PrepareStrip and ani_delayChange set it from the delay text.
  Timer2->setInterval(50);

  // Radio buttons react when they become checked, also when the program checks them; lists
  // react when the user picks an item.
  connect(RadioButton1, &QRadioButton::toggled, this, [this](bool on) { if (on) RadioButton1Click(); });
  connect(RadioButton2, &QRadioButton::toggled, this, [this](bool on) { if (on) RadioButton2Click(); });
  connect(openfolderbutton, &controls::TPipButton::OnClick, this, &TRUN_FORM::openfolderbuttonClick);
  // activated fires only on the user's pick, so a format set by the program (FormShow) does not
  // run ComboBox1Change; FormActivate then shows its page instead.
  connect(ComboBox1, &QComboBox::activated, this, &TRUN_FORM::ComboBox1Change);
  connect(ani_delay1, &QComboBox::activated, this, &TRUN_FORM::ani_delay1Select);
  // Picking a GIF quality also runs ani_delay1Select, which writes the delay field from the preset
  // list again.
  connect(ComboBox2, &QComboBox::activated, this, &TRUN_FORM::ani_delay1Select);
  connect(ani_delay, &QLineEdit::textChanged, this, &TRUN_FORM::ani_delayChange);
  connect(CycleTimes, &QComboBox::activated, this, &TRUN_FORM::CycleTimesSelect);
  connect(jpeg_quality, &QSlider::valueChanged, this, &TRUN_FORM::jpeg_qualityChange);
  connect(PipButton1, &controls::TPipButton::OnClick, this, &TRUN_FORM::PipButton1Click);
  // Ctrl with either Return or Enter clicks the start button anywhere in the window, so it also
  // stops a run that is in progress.
  for (const QKeySequence& key : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
    auto* shortcut = new QShortcut(key, this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, PipButton1, &controls::TPipButton::Click);
  }
  connect(PipButton2, &controls::TPipButton::OnClick, this, &TRUN_FORM::PipButton2Click);
  connect(PipButton7, &controls::TPipButton::OnClick, this, &TRUN_FORM::PipButton7Click);
  connect(PipButton8, &controls::TPipButton::OnClick, this, &TRUN_FORM::PipButton8Click);
  connect(Timer2, &QTimer::timeout, this, &TRUN_FORM::Timer2Timer);

  // The size estimate follows the format, the quality and the dithering a moment after the last change.
  SizeTimer = new QTimer(this);
  SizeTimer->setObjectName(QStringLiteral("SizeTimer"));
  SizeTimer->setSingleShot(true);
  SizeTimer->setInterval(200);
  connect(SizeTimer, &QTimer::timeout, this, &TRUN_FORM::UpdateSizeEstimate);
  // currentIndexChanged also fires when the program changes the index, so the estimate and the
  // repeat list follow the settings that FormShow loads as well.
  connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TRUN_FORM::ScheduleSizeEstimate);
  connect(ComboBox2, &QComboBox::currentIndexChanged, this, &TRUN_FORM::ScheduleSizeEstimate);
  connect(DitherColor, &QCheckBox::toggled, this, &TRUN_FORM::ScheduleSizeEstimate);
  connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TRUN_FORM::UpdateCycleForFormat);
  for (QSlider* slider : {webp_quality, avif_quality}) {
    connect(slider, &QSlider::valueChanged, this, &TRUN_FORM::AnimationQualityChange);
    connect(slider, &QSlider::valueChanged, this, &TRUN_FORM::ScheduleSizeEstimate);
  }
  for (QComboBox* combo : {webp_mode, apng_colors})
    connect(combo, &QComboBox::currentIndexChanged, this, &TRUN_FORM::ScheduleSizeEstimate);
  for (QSpinBox* spin : {webp_effort, avif_effort})
    connect(spin, &QSpinBox::valueChanged, this, &TRUN_FORM::ScheduleSizeEstimate);
  for (QCheckBox* check : {webp_sharp, apng_dither, avif_full})
    connect(check, &QCheckBox::toggled, this, &TRUN_FORM::ScheduleSizeEstimate);
  // Sharp colour is a lossy conversion; lossless frames keep every colour anyway.
  connect(webp_mode, &QComboBox::currentIndexChanged, this, [this] {
    webp_sharp->setEnabled(Selected(output::kWebPModeChoices, webp_mode->currentIndex(), output::WebPCompression::Lossy) !=
                           output::WebPCompression::Lossless);
  });
}

// Beside the program, or under the user's configuration folder for an installed copy or a
// program folder that cannot be written (docs/platform.md).
QString TRUN_FORM::SetupIniPath() const { return platform::SetupIniPath(platform::SettingsDirOf(state_.AppDir)); }

// Called with each new strip. The timer is stopped before Strip changes and started again only
// once the strip, the preview state and the interval are set.
void TRUN_FORM::PrepareStrip(const output::StripCounters& counters) {
  Timer2->stop();
  Strip = counters;
  // The counters are kept within the frame list before the strip paints from them.
  ClampStripCounters(conversion_.Frames(), Strip);
  ScrollBox1->SetStrip(&conversion_.Frames(), &Strip);
  Preview = {};
  PreviewShown.reset();
  PaintBox3->update();
  Timer2->setInterval(output::PreviewIntervalMs(ani_delay->text().toStdString()));
  Timer2->start();
  PipButton7->setEnabled(false);
  PipButton8->setEnabled(true);
  // setCurrentIndex does not emit activated, so CycleTimesSelect does not run, and LoopCount is
  // set to 0 by hand below.
  CycleTimes->setCurrentIndex(output::IndexOf(output::kCycleChoices, output::CycleItem::AlwaysCycling));
  Label17->setText(QStringLiteral("Total %1 frames.").arg(Strip.IncludedCount));
  LoopCount = 0;
  ScrollBox1->ScrollToStart();
  // A new strip: the last strip's estimate goes until this one's is made.
  SizeEstimate.reset();
  gif_size->hide();
  anim_size->hide();
  ScheduleSizeEstimate();
}

void TRUN_FORM::FormShow() {
  // A file that is missing or unreadable gives whatever ReadSetupSettings returns for it; the
  // values are checked below before they are used.
  const platform::SetupSettings saved = platform::ReadSetupSettings(SetupIniPath());
  Edit1->setText(saved.OutputDir);
  // Checking a radio button runs its handler, as the destination's look depends on it.
  if (saved.OutputOption == 0) {
    // setChecked on a button that is already checked emits nothing; the constructor has already
    // run that button's handler.
    RadioButton1->setChecked(true);
  } else {
    RadioButton2->setChecked(true);
  }
  // A value outside the list (a hand-edited file) reads as the first format.
  ComboBox1->setCurrentIndex(output::RowAt(output::kFormatChoices, saved.OutputFormat) ? saved.OutputFormat : 0);

  // The animated formats' pages: a value outside a control's range (a hand-edited file) leaves it as it is.
  const platform::AnimationSettings pages = platform::ReadAnimationSettings(SetupIniPath());
  // Generic, so one lambda serves both the sliders and the spin boxes.
  const auto number = [](int value, auto* control) {
    if (value >= control->minimum() && value <= control->maximum()) control->setValue(value);
  };
  const auto row = [](int value, QComboBox* combo) {
    if (value >= 0 && value < combo->count()) combo->setCurrentIndex(value);
  };
  const auto check = [](int value, QCheckBox* box) {
    // Only 0 and 1 are taken; any other number leaves the box as it was.
    if (value == 0 || value == 1) box->setChecked(value == 1);
  };
  number(pages.WebPQuality, webp_quality);
  row(pages.WebPMode, webp_mode);
  number(pages.WebPEffort, webp_effort);
  check(pages.WebPSharpColor, webp_sharp);
  row(pages.ApngColors, apng_colors);
  check(pages.ApngDither, apng_dither);
  number(pages.AvifQuality, avif_quality);
  number(pages.AvifEffort, avif_effort);
  check(pages.AvifFullColor, avif_full);
}

// Runs on every show and on every activation while idle. It puts the progress display back to 0
// and shows the chosen format's page without changing the GIF hint lines.
void TRUN_FORM::FormActivate() {
  jpeg_qualityChange();
  Gauge1->setRange(0, 100);
  Gauge1->setValue(0);
  Label4->setText(QStringLiteral("Current Progress :"));
  ShowFormatBox(ComboBox1->currentIndex(), false);
}

QGroupBox* TRUN_FORM::FormatBox(output::FormatOptions options) const {
  switch (options) {
    case output::FormatOptions::AnimatedGif: return gif_setup;
    case output::FormatOptions::Jpeg: return jpeg_setup;
    case output::FormatOptions::Bmp: return bmp_setup;
    case output::FormatOptions::Tga: return tga_setup;
    case output::FormatOptions::Tif: return TIF_SETUP;
    case output::FormatOptions::Ico: return ICO_SETUP;
    case output::FormatOptions::WebP: return webp_setup;
    case output::FormatOptions::Apng: return apng_setup;
    case output::FormatOptions::Avif: return avif_setup;
    case output::FormatOptions::None: break;
  }
  // FormatOptions::None, or a value the switch lacks, means the format has no page.
  return nullptr;
}

// Hides every page, then shows the chosen format's page. With withHints false, the three GIF hint
// lines keep whatever they were showing.
void TRUN_FORM::ShowFormatBox(int index, bool withHints) {
  QGroupBox* boxes[] = {gif_setup, jpeg_setup, bmp_setup, tga_setup, TIF_SETUP, ICO_SETUP, webp_setup, apng_setup, avif_setup};
  for (QGroupBox* box : boxes) box->hide();
  if (withHints)
    for (QLabel* hint : {Label13, Label15, Label16}) hint->hide();
  // An index outside kFormatChoices counts as a format with no page, and the estimate label is
  // hidden.
  const output::FormatChoice* format = output::RowAt(output::kFormatChoices, index);
  const output::FormatOptions options = format ? format->options : output::FormatOptions::None;
  if (QGroupBox* shown = FormatBox(options)) {
    shown->move(kFormatBoxAt);
    shown->show();
  }
  // Kept above the page that was just shown, as it lies inside that page's area.
  anim_size->raise();
  if (!format || !output::AnimationFormatOf(format->value)) anim_size->hide();
  UpdateCycleForFormat();
  // The hint on speed and size belongs to the animated GIF's qualities.
  if (withHints && options == output::FormatOptions::AnimatedGif)
    for (QLabel* hint : {Label13, Label15, Label16}) hint->show();
}

void TRUN_FORM::UpdateCycleForFormat() {
  const std::optional<output::AnimationFormat> format = output::AnimationFormatOf(SelectedFormat());
  // Fixed means an animation format whose files keep no play count: the repeat list is forced to
  // endless and greyed out.
  const bool fixed = format && !output::FactsOf(*format).HonoursPlays;
  // setCurrentIndex does not emit activated, so LoopCount is not worked out again here.
  if (fixed) CycleTimes->setCurrentIndex(output::IndexOf(output::kCycleChoices, output::CycleItem::AlwaysCycling));
  CycleTimes->setEnabled(!fixed);
  Label18->setEnabled(!fixed);
  // The format's name goes into the explanation; for every other format the tooltips are cleared.
  const QString why = fixed ? QStringLiteral("%1 files always repeat endlessly: this system's libavif stores no play count.")
                                  .arg(QString::fromUtf8(output::FactsOf(*format).Name))
                            : QString();
  CycleTimes->setToolTip(why);
  Label18->setToolTip(why);
}

void TRUN_FORM::AnimationQualityChange() {
  webp_quality_label->setText(QStringLiteral("Quality : %1").arg(webp_quality->value()));
  avif_quality_label->setText(QStringLiteral("Quality : %1").arg(avif_quality->value()));
}

void TRUN_FORM::ComboBox1Change() { ShowFormatBox(ComboBox1->currentIndex(), true); }

void TRUN_FORM::RadioButton1Click() {
  // The unchosen option is greyed with a style sheet while the button itself stays clickable; the
  // folder field and its button work only for "To Folder".
  RadioButton2->setStyleSheet(QStringLiteral("QRadioButton { color: rgb(158, 158, 158); }"));
  RadioButton1->setStyleSheet(QStringLiteral("QRadioButton { color: black; }"));
  Edit1->setEnabled(false);
  openfolderbutton->setEnabled(false);
}

void TRUN_FORM::RadioButton2Click() {
  RadioButton1->setStyleSheet(QStringLiteral("QRadioButton { color: rgb(158, 158, 158); }"));
  RadioButton2->setStyleSheet(QStringLiteral("QRadioButton { color: black; }"));
  Edit1->setEnabled(true);
  // Focus goes to the field so a folder can be typed at once.
  Edit1->setFocus();
  openfolderbutton->setEnabled(true);
}

void TRUN_FORM::Edit1Click() {
  // Does nothing while the original folder is chosen; otherwise it brings back the look and focus
  // of "To Folder".
  if (!RadioButton2->isChecked()) return;
  RadioButton2Click();
  openfolderbutton->update();
}

void TRUN_FORM::openfolderbuttonClick() {
  // Start at the typed folder, else the video's folder, else home.
  QString start;
  // The typed folder is used only if it resolves, is not empty and is an existing folder.
  if (const auto typed = ResolveDestinationFolder(Edit1->text(), QDir::homePath());
      typed && !typed->isEmpty() && QFileInfo(*typed).isDir()) {
    start = *typed;
  } else if (const QFileInfo video(conversion_.Attached()
                                       ? QString::fromStdString(conversion_.Plan().Generation().VideoPath)
                                       : QString());
             video.isAbsolute() && video.isFile()) {
    start = video.absolutePath();
  } else {
    start = QDir::homePath();
  }
  const QString chosen = Dialogs().ExistingFolder(this, QStringLiteral("Destination Folder"), start);
  // A cancelled dialog gives an empty string and leaves the field as it was; a chosen folder is
  // written with the platform's separators.
  if (!chosen.isEmpty()) Edit1->setText(QDir::toNativeSeparators(chosen));
}

void TRUN_FORM::ani_delay1Select() {
  if (ani_delay1->currentText() == QString::fromUtf8(kRealTimeItem)) {
    // With no clip attached the rate is 0, which gives "0.1". realTimeText_ is set before setText
    // because setText runs ani_delayChange at once, and that compares the field's text with it.
    realTimeText_ = RealTimeDelayText(conversion_.Attached() ? conversion_.Plan().Generation().IPS : 0);
    ani_delay->setText(realTimeText_);
    RealTime = true;
  } else {
    // Cleared before setText, so the preset's text is not taken for a real-time delay.
    RealTime = false;
    ani_delay->setText(DelayTextForPreset(ani_delay1->currentText()));
  }
  ani_delay->setFocus();
  // The whole text is selected, so typing replaces it.
  ani_delay->selectAll();
}

void TRUN_FORM::ani_delayChange() {
  // A delay typed over the real-time one is the delay of every frame.
  if (RealTime && ani_delay->text() != realTimeText_) RealTime = false;
  // The preview's pace follows every edit, including text that does not parse; PreviewIntervalMs
  // decides what such text gives.
  Timer2->setInterval(output::PreviewIntervalMs(ani_delay->text().toStdString()));
}

// Only the user's pick calls this; when the program sets CycleTimes it sets LoopCount by hand or
// leaves it as it is.
void TRUN_FORM::CycleTimesSelect() { LoopCount = output::LoopCountForCycle(SelectedCycle()); }

void TRUN_FORM::jpeg_qualityChange() { Label8->setText(QStringLiteral("Quality : %1").arg(jpeg_quality->value())); }

void TRUN_FORM::ico_cMouseDown() {
  if (!ico_tc->isChecked()) return;
  // The dialog keeps its own colour: cancelling it gives the colour it had before.
  const QColor chosen = Dialogs().PickColor(this, ColorDialogColor);
  if (chosen.isValid()) ColorDialogColor = chosen;
  IcoTransparentColor = ColorDialogColor;
  ico_c->update();
}

void TRUN_FORM::SetStripButtonsEnabled(bool enabled) {
  // All eight strip buttons; a run disables them so that the strip stays the same while files are
  // written.
  for (controls::TPipButton* button : stripButtons_) button->setEnabled(enabled);
}

output::OutputFormat TRUN_FORM::SelectedFormat() const {
  return Selected(output::kFormatChoices, ComboBox1->currentIndex(), output::OutputFormat::AnimatedGif);
}

output::GifQuality TRUN_FORM::SelectedQuality() const {
  return Selected(output::kGifQualityChoices, ComboBox2->currentIndex(), output::GifQuality::BestQuality);
}

output::CycleItem TRUN_FORM::SelectedCycle() const {
  return Selected(output::kCycleChoices, CycleTimes->currentIndex(), output::CycleItem::AlwaysCycling);
}

output::StillImageOptions TRUN_FORM::StillOptions() const {
  // A default-built option set provides the value used for any radio set or list whose choice is
  // not found in its table.
  const output::StillImageOptions design;
  output::StillImageOptions o;
  o.JpegQuality = jpeg_quality->value();
  o.Bmp = Selected(output::kBmpColorChoices, CheckedIndex(bmpColors_), design.Bmp);
  o.Tga = Selected(output::kLayeredColorChoices, CheckedIndex(tgaColors_), design.Tga);
  o.TgaCompression = tga_comession->isChecked();
  o.Tif = Selected(output::kLayeredColorChoices, CheckedIndex(tifColors_), design.Tif);
  o.TifCompressionKind = Selected(output::kTifCompressionChoices, TIF_COMBOBOX1->currentIndex(), design.TifCompressionKind);
  o.Ico = Selected(output::kIcoColorChoices, CheckedIndex(icoColors_), design.Ico);
  o.IcoSize = Selected(output::kIcoSizeChoices, CheckedIndex(icoSizes_), design.IcoSize);
  o.IcoTransparent = ico_tc->isChecked();
  // Only red, green and blue go into the options; the alpha of IcoTransparentColor is dropped.
  o.IcoTransparentColor = {static_cast<std::uint8_t>(IcoTransparentColor.red()),
                           static_cast<std::uint8_t>(IcoTransparentColor.green()),
                           static_cast<std::uint8_t>(IcoTransparentColor.blue())};
  return o;
}

output::AnimatedImageOptions TRUN_FORM::AnimatedOptions() const {
  const output::AnimatedImageOptions design;
  output::AnimatedImageOptions o;
  o.WebPQuality = webp_quality->value();
  o.WebPMode = Selected(output::kWebPModeChoices, webp_mode->currentIndex(), design.WebPMode);
  // Effort is turned back into speed: a most of 6 with effort 2 gives speed 4.
  o.WebPSpeed = output::kMaxWebPSpeed - webp_effort->value();
  // A greyed box counts as unchecked, so lossless WebP never asks for sharp colour even if the box
  // was left checked.
  o.WebPSharpColor = webp_sharp->isEnabled() && webp_sharp->isChecked();
  o.Apng = Selected(output::kApngColorChoices, apng_colors->currentIndex(), design.Apng);
  o.ApngDither = apng_dither->isChecked();
  o.AvifQuality = avif_quality->value();
  o.AvifSpeed = output::kMaxAvifSpeed - avif_effort->value();
  o.AvifFullColor = avif_full->isChecked();
  return o;
}

output::PlanError TRUN_FORM::PlanSettings(const QString& folder) {
  output::ConversionPlan& plan = conversion_.Plan();
  // Delay, real time and destination are set with no error to report, before the settings that can
  // fail.
  plan.SetDelayText(ani_delay->text().toStdString());
  plan.SetRealTime(RealTime);
  plan.SetDestination(RadioButton2->isChecked(), folder.toStdString());
  // All five setters run, in order, even when an earlier one fails, because the array is built in
  // full first; only the first error that is not None is returned.
  const output::PlanError errors[] = {
      plan.SetFormat(SelectedFormat()),
      plan.SetGifQuality(SelectedQuality(), DitherColor->isChecked()),
      plan.SetCycle(SelectedCycle()),
      plan.SetStillOptions(StillOptions()),
      plan.SetAnimatedOptions(AnimatedOptions()),
  };
  for (const output::PlanError error : errors)
    if (error != output::PlanError::None) return error;
  return output::PlanError::None;
}

void TRUN_FORM::PipButton1Click() {
  output::GenerationState& run = conversion_.State();
  // While a run is in progress this button is its Stop: it only raises the cancel flag, and
  // Generate ends the run.
  if (run.GenerationRunning) {
    run.GenerationCancel = true;
    return;
  }
  if (!conversion_.Attached()) return;
  // The run reports its progress to the gauge through these events; each file it names is passed
  // on as OutputNamed.
  WindowEvents events(this, Gauge1);
  events.OnFileNamed = [this](const std::string& path) { emit OutputNamed(QString::fromStdString(path)); };
  QString folder = Edit1->text();
  // The folder is resolved only for "To Folder"; with the original folder chosen, the field's raw
  // text goes to the plan. An empty field resolves to an empty string and is left for the plan to
  // judge.
  if (RadioButton2->isChecked()) {
    const std::optional<QString> resolved = ResolveDestinationFolder(folder, QDir::homePath());
    if (!resolved) {
      const output::NoticeCode unusable = output::NoticeCode::FolderUnusable;
      events.Notify({unusable, output::NoticeText(unusable)});
      return;
    }
    folder = *resolved;
  }
  if (const output::PlanError error = PlanSettings(folder); error != output::PlanError::None) {
    Dialogs().ShowNotice(this, QString::fromStdString(output::PlanErrorText(error)));
    return;
  }

  // The preview stops for the run; the strip cannot change while it goes on.
  Timer2->stop();
  PipButton7->setEnabled(true);
  PipButton8->setEnabled(false);
  SetStripButtonsEnabled(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // While the run goes on, the button is its Stop.
  PipButton1->setPicture(stopFace_);
  PipButton1->setAccessibleName(QStringLiteral("Stop"));
  PipButton1->setToolTip(QStringLiteral("Stop"));
  // Kept so that, when the run ends with a different delay text, the field can be set to that
  // text.
  const std::string delayText = conversion_.Plan().DelayText();
  // Cleared before the run; closeEvent sets it if the window is closed while Generate runs.
  closeAfterRun_ = false;
  // Returns only when the run has finished, failed or been stopped; window events are handled
  // while it runs.
  LastResult = conversion_.Generate(events);
  QApplication::restoreOverrideCursor();
  PipButton1->setPicture(startFace_);
  PipButton1->setAccessibleName(QStringLiteral("Start"));
  PipButton1->setToolTip(QStringLiteral("Start / Stop"));
  SetStripButtonsEnabled(true);
  setEnabled(true);
  if (LastResult.DelayText != delayText) ani_delay->setText(QString::fromStdString(LastResult.DelayText));
  // Saved after every run, including one that failed or was stopped.
  SaveSettings();
  if (closeAfterRun_) {
    closeAfterRun_ = false;
    // A run that ended on its own has said so already; a stopped one says what it left.
    if (LastResult.Outcome == output::GenerationOutcome::Cancelled)
      Dialogs().ShowSure(this, MessageMode::OkOnly, StoppedText(LastResult));
    Gauge1->setValue(0);
    // GenerationRunning is false again by now, so closeEvent lets the window close.
    close();
  }
}

void TRUN_FORM::SaveSettings() {
  platform::SetupSettings settings;
  settings.OutputDir = Edit1->text();
  settings.OutputOption = RadioButton2->isChecked() ? 1 : 0;
  settings.OutputFormat = ComboBox1->currentIndex();
  platform::AnimationSettings pages;
  pages.WebPQuality = webp_quality->value();
  pages.WebPMode = webp_mode->currentIndex();
  pages.WebPEffort = webp_effort->value();
  pages.WebPSharpColor = webp_sharp->isChecked() ? 1 : 0;
  pages.ApngColors = apng_colors->currentIndex();
  pages.ApngDither = apng_dither->isChecked() ? 1 : 0;
  pages.AvifQuality = avif_quality->value();
  pages.AvifEffort = avif_effort->value();
  pages.AvifFullColor = avif_full->isChecked() ? 1 : 0;
  // The animation pages are not written if the setup settings could not be, because of the || ;
  // either failure gives the same notice.
  if (!platform::WriteSetupSettings(SetupIniPath(), settings) || !platform::WriteAnimationSettings(SetupIniPath(), pages))
    Dialogs().ShowNotice(this, QStringLiteral("The settings could not be saved to ") + SetupIniPath() + QStringLiteral("."));
}

void TRUN_FORM::PipButton2Click() { close(); }

void TRUN_FORM::StripButtonClick(output::StripButton button) {
  // While a run is in progress the strip is left as it is, even for a click already queued before
  // the buttons were disabled.
  if (conversion_.State().GenerationRunning) return;  // the buttons are disabled then; a queued click changes nothing
  const output::StripChange change = output::PressStripButton(button, conversion_.Frames(), Strip);
  // The preview is stopped before any notice, so it does not step while the message is up, and
  // started again after the refresh.
  if (change.PausesPreview) Timer2->stop();
  if (change.Message != output::StripMessage::None)
    Dialogs().ShowNotice(this, QString::fromStdString(output::StripMessageText(change.Message)));
  if (change.Refresh) RefreshStrip(change.ScrollToEnd);
  if (change.PausesPreview) Timer2->start();
}

// After the strip changes, the preview begins again from its first frame and a new size estimate
// is scheduled.
void TRUN_FORM::RefreshStrip(bool toEnd) {
  ScrollBox1->Refresh();
  Label17->setText(QStringLiteral("Total %1 frames.").arg(Strip.IncludedCount));
  if (toEnd) {
    ScrollBox1->ScrollToEnd();
  } else {
    ScrollBox1->ScrollToStart();
  }
  Preview.PreviewIndex = 0;
  ScheduleSizeEstimate();
}

// Play and Stop are each enabled only while the other one's action applies.
void TRUN_FORM::PipButton7Click() {
  Timer2->start();
  PipButton8->setEnabled(true);
  PipButton7->setEnabled(false);
}

void TRUN_FORM::PipButton8Click() {
  Timer2->stop();
  PipButton7->setEnabled(true);
  PipButton8->setEnabled(false);
}

void TRUN_FORM::Timer2Timer() {
  // StepPreview moves Preview on by one step according to the repeat choice, and says which frame
  // to draw and whether the preview has ended.
  const output::PreviewStep step = output::StepPreview(conversion_.Frames(), SelectedCycle(), Preview);
  if (step.Draw) {
    PreviewShown = step.Draw;
    PaintBox3->update();
  }
  // Once the repeats have run out the timer stops and Play can be pressed again.
  if (step.Stopped) {
    Timer2->stop();
    PipButton7->setEnabled(true);
    PipButton8->setEnabled(false);
  }
}

void TRUN_FORM::PaintBox3Paint(QPainter& painter) {
  painter.fillRect(PaintBox3->rect(), Qt::black);
  const output::FrameList& frames = conversion_.Frames();
  // Nothing is drawn before a first step, or when the frame list has shrunk below the index, so
  // the preview is left black.
  if (!PreviewShown || *PreviewShown >= frames.size()) return;
  const platform::Picture& thumbnail = frames[*PreviewShown].Thumbnail;
  if (!thumbnail.empty()) painter.drawImage(0, 0, platform::AsQImage(thumbnail));
}

void TRUN_FORM::reject() {
  // Esc during a run stops the run; the window closes only when idle.
  if (conversion_.State().GenerationRunning) {
    conversion_.State().GenerationCancel = true;
    return;
  }
  Timer2->stop();
  QDialog::reject();
}

void TRUN_FORM::showEvent(QShowEvent* event) {
  // A spontaneous show (one the window system sends, such as a restore) does not read the saved
  // settings again, so unsaved changes stay; a show the program asks for does.
  if (!event->spontaneous()) FormShow();
  QDialog::showEvent(event);
  if (!event->spontaneous()) ScheduleSizeEstimate();
  // Runs on every show, so the progress display is back at 0 and the chosen format's page is
  // shown.
  FormActivate();
}

void TRUN_FORM::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  // Skipped during a run, as FormActivate would set the gauge back to 0 in the middle of its
  // progress.
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && !conversion_.State().GenerationRunning) FormActivate();
}

void TRUN_FORM::closeEvent(QCloseEvent* event) {
  // Closing during a run stops it; the window closes when the run has ended (PipButton1Click).
  if (conversion_.State().GenerationRunning) {
    conversion_.State().GenerationCancel = true;
    closeAfterRun_ = true;
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void TRUN_FORM::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // The size is fixed, but the mask still follows the rectangle if a resize does arrive.
  setMask(controls::RoundedOutline(rect()));
}

bool TRUN_FORM::eventFilter(QObject* watched, QEvent* event) {
  // Only a mouse press on the folder field is acted on; the event always goes on to the field.
  if (watched == Edit1 && event->type() == QEvent::MouseButtonPress) Edit1Click();
  return QDialog::eventFilter(watched, event);
}

}  // namespace app
