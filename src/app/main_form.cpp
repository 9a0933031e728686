/*
 * Builds the main window and handles its own window-level events. The constructor creates every
 * control at a fixed position over a painted background, then sets the starting state and connects
 * the handlers; fields are only touched after CreateControls has made them. The shared flag
 * State.PickerDocked links this window to the effect picker: each window's move handler moves the
 * other while the flag is set. Event filters given to WatchProgram belong to the window until its
 * destructor. Closing runs FormCloseQuery, which stops playback, drops the pictures and detaches
 * the conversion.
 */
#include "app/main_form.h"

#include "app/edit_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QDir>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QMetaMethod>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QSpinBox>
#include <algorithm>

#include "app/about_form.h"
#include "app/artwork.h"
#include "app/build_settings.h"
#include "app/choice_lists.h"
#include "app/dialogs.h"
#include "app/picker_artwork.h"
#include "app/sure_form.h"
#include "app/window_placement.h"
#include "controls/button_art.h"
#include "controls/look.h"
#include "controls/paint_box.h"
#include "controls/pip_button.h"
#include "controls/window_frame.h"
#include "platform/qt/app_dir.h"
#include "platform/qt/shell.h"

namespace app {
namespace {

using controls::Art;
using controls::ButtonArt;
using controls::ButtonKind;
using controls::Glyph;
namespace look = controls::look;

// Draws the button's picture strip at the parent's device pixel ratio. Sets the tooltip only when
// a hint is given, and derives the accessible name and description from the art text and the hint.
controls::TPipButton* MakeButton(QWidget* parent, const char* name, QPoint at, const ButtonArt& art,
                                 const QString& hint = {}) {
  auto* button = new controls::TPipButton(parent);
  button->setObjectName(QLatin1String(name));
  button->setPicture(controls::MakeButtonStrip(art, parent->devicePixelRatioF()));
  button->move(at);
  if (!hint.isEmpty()) button->setToolTip(hint);
  // A screen reader reads the button's words; a symbol such as "+1" reads as its hint instead,
  // and a hint that adds to the words becomes the description.
  const bool words = std::any_of(art.text.begin(), art.text.end(), [](QChar c) { return c.isLetter(); });
  // For example, CAP_BUTTON has no text and the hint "Capture", so its name is "Capture".
  // EDIT_BUTTON has the words "Edit" and a hint, so its name is "Edit" and the hint becomes its
  // description. HOME_BUTTON has words but no hint, so its name is "Home Page".
  button->setAccessibleName(words || hint.isEmpty() ? art.text : hint);
  if (words && !hint.isEmpty()) button->setAccessibleDescription(hint);
  return button;
}

// A label with a see-through background. The role and the object name are each set only when
// non-null; the role is stored as the dynamic property "role".
QLabel* MakeLabel(QWidget* parent, const QString& text, const QRect& rect, const char* role = nullptr,
                  const char* name = nullptr) {
  auto* label = new QLabel(text, parent);
  if (name) label->setObjectName(QLatin1String(name));
  if (role) label->setProperty("role", QLatin1String(role));
  label->setGeometry(rect);
  label->setAttribute(Qt::WA_TranslucentBackground);
  return label;
}

QSpinBox* MakeSpin(QWidget* parent, const char* name, const QRect& rect, int minimum, int value) {
  auto* spin = new QSpinBox(parent);
  spin->setObjectName(QLatin1String(name));
  // The range is set before the value; QSpinBox's default maximum is 99, and a value set first
  // would be clamped to it. The value is kept within minimum..10000.
  spin->setRange(minimum, 10000);
  spin->setValue(value);
  spin->setGeometry(rect);
  return spin;
}

QLineEdit* MakeTimeField(QWidget* parent, const char* name, const QRect& rect, QMenu* menu) {
  // A two-character field that starts at "00", one per hour, minute or second part of a time.
  auto* field = new QLineEdit(QStringLiteral("00"), parent);
  field->setObjectName(QLatin1String(name));
  field->setProperty("role", QLatin1String("time"));
  field->setMaxLength(2);
  field->setAlignment(Qt::AlignCenter);
  field->setGeometry(rect);
  // The fields' own context menu is the empty PopupMenu1, so no clipboard menu appears.
  field->setContextMenuPolicy(Qt::CustomContextMenu);
  // The field is the connection's context, so the link ends when the field is destroyed. Nothing
  // pops up while the menu has no actions.
  QObject::connect(field, &QWidget::customContextMenuRequested, field, [field, menu](const QPoint& at) {
    if (!menu->isEmpty()) menu->popup(field->mapToGlobal(at));
  });
  return field;
}

QLabel* MakePicture(QWidget* parent, const char* name, const QRect& rect, const QImage& image) {
  auto* picture = new QLabel(parent);
  picture->setObjectName(QLatin1String(name));
  picture->setGeometry(rect);
  picture->setPixmap(QPixmap::fromImage(image));
  return picture;
}

QFrame* MakeHandle(QWidget* parent, const char* name, int left, const QString& hint) {
  // A range handle fixed at y 412, 11 x 18. The tooltip sits on the child picture, which covers
  // the whole panel, so hovering anywhere on the handle shows it.
  auto* panel = new QFrame(parent);
  panel->setObjectName(QLatin1String(name));
  panel->setFrameShape(QFrame::NoFrame);
  panel->setGeometry(left, 412, 11, 18);
  auto* picture = new QLabel(panel);
  picture->setGeometry(0, 0, 11, 18);
  picture->setPixmap(QPixmap::fromImage(artwork::RangeHandle()));
  picture->setToolTip(hint);
  return panel;
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QString::fromUtf8(kApplicationTitle));
  setWindowIcon(QIcon(QPixmap::fromImage(artwork::ProgramIcon())));
  setFixedSize(artwork::kMainWidth, artwork::kMainHeight);
  // Must come first: everything below reads or connects the controls made there.
  CreateControls();

  // Window creation, in the order the program relies on.
  setMask(controls::RoundedOutline(rect()));
  State.AppDir = platform::AppDir();
  State.ConstrainActive = true;
  State.PlaybackStopped = true;
  SeekBarBuffer = artwork::SeekBarEmpty();
  OpenDialog1->setFileMode(QFileDialog::ExistingFile);
  OpenDialog1->setSizeGripEnabled(true);
  // The player buttons stay off until a clip is loaded.
  for (controls::TPipButton* button : {PLAY_BUTTON, PAUSE_BUTTON, STOP_BUTTON, PREV_BUTTON, NEXT_BUTTON, CAP_BUTTON}) {
    button->setEnabled(false);
  }
  // Convert waits for a clip as the player's buttons do.
  RUN_BUTTON->setEnabled(false);
  setAcceptDrops(true);

  // The message box's answer buttons are cut from this sprite.
  main_button3->setPixmap(QPixmap::fromImage(MessageButtonSprite(devicePixelRatioF())));
  // What the player shows goes to the display.
  displayPicture_ = platform::Picture(display->width(), display->height(), 32);
  Player.OnShow = [this](platform::Picture& frame) { DrawPreview(frame); };
  // Loading and the preview: handlers of the buttons, the seek bar, the display and the keys.
  WirePlayback();
  WireLoad();
  // The stretch, the output settings and the effect button.
  ImageList1 = artwork::EffectIcons();
  effects_Image->setPixmap(QPixmap::fromImage(ImageList1[0]));
  ConnectStretchAndSettings();
  ConnectOutputSettings();
  connect(PipButton1, &controls::TPipButton::OnClick, this, &TForm1::PipButton1Click);
  CreateConversionWindows();
  // The window reads its saved choices through its own IniPath, so it is created before Setup.ini
  // is read.
  EditForm = new TEditForm(this);
  EditForm->SetChoices(ReadEditSettings(EditForm->IniPath()));
  connect(EDIT_BUTTON, &controls::TPipButton::OnClick, this, &TForm1::EDIT_BUTTONClick);
}

TForm1::~TForm1() {
  // Closing the window as QWidget's destructor does sends events through the program's
  // filters; by then this is no longer a TForm1 they could act on.
  for (QObject* filter : programFilters_) {
    // Each filter is removed from the application before it is deleted, so the application is not
    // left holding a deleted filter.
    qApp->removeEventFilter(filter);
    delete filter;
  }
}

// Takes ownership of `filter`. Installed on the application, it sees the events of every object in
// the program; the destructor removes and deletes it.
void TForm1::WatchProgram(QObject* filter) {
  qApp->installEventFilter(filter);
  programFilters_.push_back(filter);
}

void TForm1::CreateControls() {
  const QColor title = look::kTitleBand;
  const QColor group = look::kGroupBox;

  // Created first so that it stacks under every later sibling: Qt raises each new child above the
  // earlier ones. The dragger lets this frameless window be moved by its background.
  MAIN_IMAGE = MakePicture(this, "MAIN_IMAGE", rect(), artwork::MainBackground(QString::fromUtf8(build::kProductName), devicePixelRatioF()));
  new controls::TWindowDragger(MAIN_IMAGE);

  // Window commands: top right, and bottom left on the status band.
  const QSize command(34, 28);
  HELP_BUTTON = MakeButton(this, "HELP_BUTTON", {651, 6}, Art(command, Glyph::Help, {}, ButtonKind::Flat, title));
  ABOUT_BUTTON = MakeButton(this, "ABOUT_BUTTON", {687, 6}, Art(command, Glyph::Info, {}, ButtonKind::Flat, title));
  MIN_BUTTON = MakeButton(this, "MIN_BUTTON", {729, 6}, Art(command, Glyph::Minimise, {}, ButtonKind::Flat, title));
  EXIT_BUTTON = MakeButton(this, "EXIT_BUTTON", {765, 6}, Art(command, Glyph::Close, {}, ButtonKind::FlatDanger, title));
  const int statusY = artwork::kStatusBandTop + 7;
  HOME_BUTTON = MakeButton(this, "HOME_BUTTON", {10, statusY},
                           Art(QSize(104, 28), Glyph::Home, QStringLiteral("Home Page"), ButtonKind::Flat, title));
  EMAIL_BUTTON = MakeButton(this, "EMAIL_BUTTON", {116, statusY},
                            Art(QSize(92, 28), Glyph::Mail, QStringLiteral("Support"), ButtonKind::Flat, title));
  PipButton3 = MakeButton(this, "PipButton3", {210, statusY},
                          Art(QSize(150, 28), Glyph::Folder, QStringLiteral("Show Last Output"), ButtonKind::Flat, title));
  // Off at start, since nothing has been written yet; its handler also checks that the last output
  // path exists.
  PipButton3->setEnabled(false);
  const struct {
    controls::TPipButton* button;
    const char* name;
  } commands[] = {{HELP_BUTTON, "Help"}, {ABOUT_BUTTON, "About"}, {MIN_BUTTON, "Minimise"}, {EXIT_BUTTON, "Close"}};
  // These buttons show a glyph with no text or hint, so MakeButton left their accessible name
  // empty.
  for (const auto& c : commands) c.button->setAccessibleName(QString::fromUtf8(c.name));

  // Video and preview.
  path = new QLineEdit(this);
  path->setObjectName(QStringLiteral("path"));
  path->setReadOnly(true);
  path->setText(QStringLiteral("Please click \"Load Video\" to start."));
  path->setStyleSheet(QStringLiteral("QLineEdit { color: silver; }"));
  path->setGeometry(22, 54, 332, 26);
  path->setAccessibleName(QStringLiteral("Video file"));
  path->setAccessibleDescription(QStringLiteral("The loaded video; Load Video chooses one"));
  OPEN_BUTTON = MakeButton(this, "OPEN_BUTTON", {362, 53},
                           Art(QSize(140, 28), Glyph::Folder, QStringLiteral("Load Video"), ButtonKind::Standard, group));

  Panel3 = new QFrame(this);
  Panel3->setObjectName(QStringLiteral("Panel3"));
  Panel3->setFrameShape(QFrame::NoFrame);
  Panel3->setStyleSheet(QStringLiteral("QFrame#Panel3 { background: black; }"));
  // Inside the background's one-pixel preview frame.
  Panel3->setGeometry(artwork::kPreviewFrame.left() + 1, artwork::kPreviewFrame.top() + 1, 478, 319);
  display = new QLabel(Panel3);
  display->setObjectName(QStringLiteral("display"));
  display->setGeometry(0, 0, 478, 321);
  display->setAlignment(Qt::AlignCenter);
  display->setStyleSheet(QStringLiteral("QLabel#display { background: black; }"));
  display->setCursor(Qt::ArrowCursor);

  const QSize player(38, 32);
  const int playerY = 413;
  struct PlayerButton {
    controls::TPipButton** field;
    const char* name;
    Glyph glyph;
    const char* hint;
  };
  const PlayerButton players[] = {
      {&PLAY_BUTTON, "PLAY_BUTTON", Glyph::Play, "Play"},
      {&PAUSE_BUTTON, "PAUSE_BUTTON", Glyph::Pause, "Pause"},
      {&STOP_BUTTON, "STOP_BUTTON", Glyph::Stop, "Stop"},
      {&PREV_BUTTON, "PREV_BUTTON", Glyph::StepBack, "Previous frame"},
      {&NEXT_BUTTON, "NEXT_BUTTON", Glyph::StepForward, "Next frame"},
      {&CAP_BUTTON, "CAP_BUTTON", Glyph::Camera, "Capture"},
  };
  int x = 22;
  for (const PlayerButton& b : players) {
    *b.field = MakeButton(this, b.name, {x, playerY}, Art(player, b.glyph, {}, ButtonKind::Standard, group),
                          QString::fromUtf8(b.hint));
    // Each button is 38 pixels wide with a 4-pixel gap, so they start at x 22, 64, 106, 148, 190
    // and 232.
    x += player.width() + 4;
  }

  Image1 = MakePicture(this, "Image1", {282, 431, 219, 15}, artwork::SeekBarEmpty());
  Image1->hide();
  Image2 = MakePicture(this, "Image2", {282, 431, 1, 15}, artwork::SeekBarFilled());
  Image2->hide();
  // Paints SeekBarBuffer over the same 219 x 15 area as the two hidden seek-bar pictures.
  PaintBox1 = new controls::TPaintBox(this);
  PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
  PaintBox1->setGeometry(282, 431, 219, 15);
  PaintBox1->OnPaint = [this](QPainter& painter) { PaintBox1Paint(painter); };
  Panel1 = MakeHandle(this, "Panel1", 282, QStringLiteral("Start"));
  Panel2 = MakeHandle(this, "Panel2", 489, QStringLiteral("End"));
  // Spans x 293 to 488, from the Start handle's right edge (282 + 11) to just left of the End
  // handle at 489.
  work_image = MakePicture(this, "work_image", {293, 419, 195, 4}, artwork::SelectionBar());
  work_image->hide();

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  const int timeY = 464;
  auto speedButton = [this](const char* name, const QString& caption, const QString& hint, int left) {
    auto* button = new QPushButton(caption, this);
    button->setObjectName(QLatin1String(name));
    button->setProperty("role", QLatin1String("flat"));
    button->setFlat(true);
    button->setToolTip(hint);
    button->setGeometry(left, timeY + 3, 30, 16);
    // Clicking a button that takes no focus leaves focus where it was, so Space keeps playing and
    // pausing.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
  };
  auto colon = [this](int left) { MakeLabel(this, QStringLiteral(":"), {left, timeY, 7, 22}, "info"); };
  MakeLabel(this, QStringLiteral("Stretch:"), {22, timeY + 1, 60, 20}, "section");
  // Each time is hours, colon, minutes, colon, seconds: 26-pixel fields with a 7-pixel colon
  // between them, at x 120, 148, 155, 183 and 190 for the start.
  SpeedButton1 = speedButton("SpeedButton1", QStringLiteral("Start"), QStringLiteral("Set Start"), 84);
  SH_EDIT = MakeTimeField(this, "SH_EDIT", {120, timeY, 26, 22}, PopupMenu1);
  colon(148);
  SM_EDIT = MakeTimeField(this, "SM_EDIT", {155, timeY, 26, 22}, PopupMenu1);
  colon(183);
  SS_EDIT = MakeTimeField(this, "SS_EDIT", {190, timeY, 26, 22}, PopupMenu1);
  SpeedButton2 = speedButton("SpeedButton2", QStringLiteral("End"), QStringLiteral("Set End"), 282);
  EH_EDIT = MakeTimeField(this, "EH_EDIT", {318, timeY, 26, 22}, PopupMenu1);
  colon(346);
  EM_EDIT = MakeTimeField(this, "EM_EDIT", {353, timeY, 26, 22}, PopupMenu1);
  colon(381);
  ES_EDIT = MakeTimeField(this, "ES_EDIT", {388, timeY, 26, 22}, PopupMenu1);
  const struct {
    QLineEdit* field;
    const char* name;
  } timeFields[] = {{SH_EDIT, "Start time, hours"}, {SM_EDIT, "Start time, minutes"}, {SS_EDIT, "Start time, seconds"},
                    {EH_EDIT, "End time, hours"},   {EM_EDIT, "End time, minutes"},   {ES_EDIT, "End time, seconds"}};
  for (const auto& t : timeFields) t.field->setAccessibleName(QString::fromUtf8(t.name));

  // Clip information.
  const QRect info = artwork::kClipInfoGroup;
  struct InfoRow {
    const char* caption;
    QLabel** field;
    const char* name;
  };
  const InfoRow rows[] = {
      {"Duration:", &duration_info, "duration_info"}, {"Total frames:", &frame_info, "frame_info"},
      {"Size:", &size_info, "size_info"},             {"Aspect:", &aspect_info, "aspect_info"},
      {"Frame Rate:", &fps_info, "fps_info"},         {"Work Area:", &work_info, "work_info"},
  };
  // Six rows 14 pixels apart, starting 26 pixels below the group's top. Each value label is a
  // blank " " until a clip fills it.
  int y = info.top() + 26;
  for (const InfoRow& row : rows) {
    MakeLabel(this, QString::fromUtf8(row.caption), {info.left() + 12, y, 90, 14});
    *row.field = MakeLabel(this, QStringLiteral(" "), {info.left() + 104, y, info.width() - 116, 14}, "info", row.name);
    y += 14;
  }

  // Output settings.
  const QRect out = artwork::kOutputGroup;
  const int left = out.left() + 12;
  MakeLabel(this, QStringLiteral("Output Size:"), {left, out.top() + 12, 92, 20}, "section");
  ComboBox2 = new QComboBox(this);
  ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
  ComboBox2->addItems({QStringLiteral("Original Size"), QStringLiteral("User-defined")});
  ComboBox2->setGeometry(out.left() + 108, out.top() + 10, 162, 24);
  ComboBox2->setAccessibleName(QStringLiteral("Output size"));

  MakeLabel(this, QStringLiteral("Width:"), {left, out.top() + 42, 44, 20});
  // Width and height start at 0, the spin's minimum.
  pic_width = MakeSpin(this, "pic_width", {left + 44, out.top() + 40, 76, 24}, 0, 0);
  MakeLabel(this, QStringLiteral("Height:"), {left + 136, out.top() + 42, 46, 20});
  pic_height = MakeSpin(this, "pic_height", {left + 182, out.top() + 40, 76, 24}, 0, 0);
  pic_width->setAccessibleName(QStringLiteral("Output width, pixels"));
  pic_height->setAccessibleName(QStringLiteral("Output height, pixels"));

  CheckBox5 = new QCheckBox(QStringLiteral("Constrain Proportion"), this);
  CheckBox5->setObjectName(QStringLiteral("CheckBox5"));
  CheckBox5->setChecked(true);
  CheckBox5->setGeometry(left, out.top() + 70, out.width() - 24, 20);  // room for the ratio it shows

  MakeLabel(this, QStringLiteral("Interpolation Option for resize:"), {left, out.top() + 96, 200, 18});
  ComboBox1 = new QComboBox(this);
  ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
  ComboBox1->addItems(Texts(output::kResizeFilterChoices));
  // Sharpen is preselected by its index in the shared list, so the combo's order must match
  // kResizeFilterChoices.
  ComboBox1->setCurrentIndex(output::IndexOf(output::kResizeFilterChoices, output::ResizeFilter::Sharpen));
  ComboBox1->setGeometry(left, out.top() + 114, 120, 24);
  ComboBox1->setAccessibleName(QStringLiteral("Interpolation option for resize"));

  IPS = new QDoubleSpinBox(this);
  IPS->setObjectName(QStringLiteral("IPS"));
  // At least 0.1 images per second, in half steps, shown with one decimal.
  IPS->setRange(0.1, 10000);
  IPS->setSingleStep(0.5);
  IPS->setDecimals(1);
  IPS->setValue(1);
  IPS->setGeometry(left, out.top() + 146, 72, 24);
  IPS->setAccessibleName(QStringLiteral("Images per second"));
  // The estimate goes under the caption, where the longest count still fits.
  MakeLabel(this, QStringLiteral("Images per sec."), {left + 78, out.top() + 143, 180, 15});
  total_info = MakeLabel(this, QStringLiteral(" "), {left + 78, out.top() + 158, 180, 15}, "info", "total_info");

  RadioButton1 = new QRadioButton(QStringLiteral("General"), this);
  RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
  RadioButton1->setChecked(true);
  RadioButton1->setGeometry(left, out.top() + 178, 90, 20);
  RadioButton2 = new QRadioButton(QStringLiteral("TV Wall"), this);
  RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
  RadioButton2->setGeometry(left + 96, out.top() + 178, 90, 20);

  const int wallY = out.top() + 200;
  MakeLabel(this, QStringLiteral("Row:"), {left, wallY + 2, 28, 20});
  // Rows and columns are at least 1 and start at 5; spacing is at least 0 and starts at 8 pixels.
  row_info = MakeSpin(this, "row_info", {left + 28, wallY, 52, 24}, 1, 5);
  MakeLabel(this, QStringLiteral("Col:"), {left + 88, wallY + 2, 26, 20});
  col_info = MakeSpin(this, "col_info", {left + 114, wallY, 52, 24}, 1, 5);
  MakeLabel(this, QStringLiteral("Space:"), {left + 174, wallY + 2, 42, 20});
  space_info = MakeSpin(this, "space_info", {left + 216, wallY, 52, 24}, 0, 8);
  row_info->setAccessibleName(QStringLiteral("TV Wall rows"));
  col_info->setAccessibleName(QStringLiteral("TV Wall columns"));
  space_info->setAccessibleName(QStringLiteral("TV Wall spacing, pixels"));

  // Effect.
  const QRect fx = artwork::kEffectGroup;
  Bevel1 = new QFrame(this);
  Bevel1->setObjectName(QStringLiteral("Bevel1"));
  Bevel1->setFrameShape(QFrame::StyledPanel);
  Bevel1->setFrameShadow(QFrame::Sunken);
  Bevel1->setStyleSheet(QStringLiteral("QFrame#Bevel1 { background: white; border: 1px solid #c8cad0; border-radius: 4px; }"));
  Bevel1->setGeometry(fx.left() + 10, fx.top() + 8, 144, 30);
  effects_Image = MakePicture(this, "effects_Image", {fx.left() + 16, fx.top() + 13, 20, 20}, artwork::NoEffectIcon());
  effects_Image->setScaledContents(true);
  MakeLabel(this, QStringLiteral("Effect:"), {fx.left() + 40, fx.top() + 15, 40, 16});
  // Wide enough for the longest effect name, "Black/White".
  Label11 = MakeLabel(this, State.SelectedEffect, {fx.left() + 81, fx.top() + 15, 72, 16}, "info", "Label11");
  PipButton1 = MakeButton(this, "PipButton1", {fx.left() + 158, fx.top() + 8},
                          Art(QSize(70, 30), Glyph::Effects, QStringLiteral("Effects"), ButtonKind::Standard, group));
  EDIT_BUTTON = MakeButton(this, "EDIT_BUTTON", {fx.left() + 232, fx.top() + 8},
                           Art(QSize(42, 30), Glyph::None, QStringLiteral("Edit"), ButtonKind::Standard, group),
                           QStringLiteral("Crop, speed, direction and caption"));

  ButtonArt run = Art(QSize(282, 44), Glyph::Convert, QStringLiteral("Convert"), ButtonKind::Primary, look::kWindowBody);
  run.textPixels = 15;
  run.bold = true;
  RUN_BUTTON = MakeButton(this, "RUN_BUTTON", {513, 456}, run);

  // Hidden helpers.
  Image5 = new QLabel(this);
  Image5->setObjectName(QStringLiteral("Image5"));
  Image5->hide();
  main_button3 = new QLabel(this);
  main_button3->setObjectName(QStringLiteral("main_button3"));
  main_button3->hide();
  OpenDialog1 = new QFileDialog(this);
  OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
  SaveDialog1 = new QFileDialog(this);
  SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
  SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
  // A 200 ms timer; FormCloseQuery stops it.
  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(200);

  connect(MIN_BUTTON, &controls::TPipButton::OnClick, this, &TForm1::MIN_BUTTONClick);
  connect(EXIT_BUTTON, &controls::TPipButton::OnClick, this, &TForm1::EXIT_BUTTONClick);
  connect(HELP_BUTTON, &controls::TPipButton::OnClick, this, &TForm1::HELP_BUTTONClick);
  connect(ABOUT_BUTTON, &controls::TPipButton::OnClick, this, &TForm1::ABOUT_BUTTONClick);
  connect(HOME_BUTTON, &controls::TPipButton::OnClick, this, &TForm1::HOME_BUTTONClick);
  connect(EMAIL_BUTTON, &controls::TPipButton::OnClick, this, &TForm1::EMAIL_BUTTONClick);
  connect(PipButton3, &controls::TPipButton::OnClick, this, &TForm1::PipButton3Click);

  // Keyboard commands (Space plays and pauses, see FormKeyDown). A shortcut clicks its button,
  // so it does nothing while the button is off.
  auto addShortcut = [this](std::initializer_list<QKeySequence> keys, controls::TPipButton* button) {
    for (const QKeySequence& key : keys) {
      auto* shortcut = new QShortcut(key, this);
      // A shortcut fires only while this window is active. Ctrl+Return and Ctrl+Enter are both
      // bound so that either Enter key runs.
      shortcut->setContext(Qt::WindowShortcut);
      connect(shortcut, &QShortcut::activated, button, &controls::TPipButton::Click);
    }
  };
  addShortcut({QKeySequence(Qt::CTRL | Qt::Key_O)}, OPEN_BUTTON);
  addShortcut({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}, RUN_BUTTON);
  // The window opens with the focus in the path field, not on the first image button, so that
  // Space plays and pauses until the user tabs to a button.
  path->setFocus();
}

void TForm1::MIN_BUTTONClick() { showMinimized(); }

void TForm1::EXIT_BUTTONClick() { close(); }

// Beside the program, or in the data folder of a copy installed under /usr (docs/platform.md).
void TForm1::HELP_BUTTONClick() {
  platform::OpenFile(platform::HelpFilePathFor(State.AppDir, QString::fromUtf8(build::kHelpFile)));
}

void TForm1::ABOUT_BUTTONClick() {
  // Nothing happens while about_form is null; otherwise the About box runs modally.
  if (about_form) about_form->exec();
}

void TForm1::HOME_BUTTONClick() { platform::OpenWebAddress(QString::fromUtf8(build::kHomePage)); }

void TForm1::EMAIL_BUTTONClick() { platform::OpenMail(QString::fromUtf8(build::kSupportMail)); }

void TForm1::PipButton3Click() {
  const QString& last = State.LastOutputPath;
  // Nothing happens when nothing has been written yet or when the last path is no longer a file.
  if (last.isEmpty() || !QFileInfo(last).isFile()) return;
  if (!platform::Shell().ShowInFileManager(last)) {
    // The fallback gives the path with the platform's separators so the user can find the file by
    // hand.
    Dialogs().ShowNotice(this, QStringLiteral("The folder could not be opened. The last file written is:\n") +
                                   QDir::toNativeSeparators(last));
  }
}

void TForm1::PipButton1Click() {
  // The picker connects to EffectsRequested in its constructor and re-enables this button when it
  // closes. With no listener, the button would be switched off with nothing to turn it back on, so
  // the click is ignored.
  if (!isSignalConnected(QMetaMethod::fromSignal(&TForm1::EffectsRequested))) return;
  PipButton1->setEnabled(false);
  emit EffectsRequested();
}

void TForm1::EDIT_BUTTONClick() {
  // The fields are refilled from the held choices before every opening, so edits left in a
  // cancelled window and a crop made for another clip do not carry over.
  EditForm->ShowChoices();
  Dialogs().ExecModal(EditForm);
}

void TForm1::PaintBox1Paint(QPainter& painter) {
  // Draws nothing once FormCloseQuery has reset the buffer to a null image.
  if (!SeekBarBuffer.isNull()) painter.drawImage(0, 0, SeekBarBuffer);
}

void TForm1::FormCloseQuery() {
  // The stopped flag and the timer are set first, then the player is closed and its preview
  // picture and the seek-bar buffer are released.
  State.PlaybackStopped = true;
  Timer1->stop();
  Player.Close();
  Player.PreviewBitmap = platform::Picture();
  SeekBarBuffer = QImage();
  Conversion.Detach();
  // The range handles' mouse watch ends with the window.
  if (rangeDragFilter_) qApp->removeEventFilter(rangeDragFilter_);
}

void TForm1::FormMove() {
  if (!State.PickerDocked) return;
  // The flag is cleared around the move so the picker's own move handler, which mirrors
  // this one, does not move the main window back.
  State.PickerDocked = false;
  // The new picker position is worked out from this window's position and width. The picker moves
  // in response, and its move handler finds the flag clear and does not move this window back.
  emit DockedPickerMoved(DockedPickerPos(pos(), width()));
  State.PickerDocked = true;
}

void TForm1::showEvent(QShowEvent* event) {
  // Centred whenever the program shows it; not when the window system restores it.
  if (event->spontaneous()) {
    QWidget::showEvent(event);
    return;
  }
  // Falls back to the primary screen while the window has no screen yet; with neither, the window
  // is not moved.
  if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
    move(CentredOn(screen->geometry(), size()));
  }
  QWidget::showEvent(event);
}

void TForm1::closeEvent(QCloseEvent* event) {
  FormCloseQuery();
  event->accept();
}

namespace {

// The file a drop gives: one local file that is not a folder, else empty.
QString DroppedFile(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls()) return {};
  const QList<QUrl> urls = data->urls();
  // A drop of two or more files, or of a remote URL, gives no file.
  if (urls.size() != 1 || !urls.front().isLocalFile()) return {};
  const QString file = urls.front().toLocalFile();
  return QFileInfo(file).isDir() ? QString() : file;
}

}  // namespace

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  // Unaccepted drags are ignored, so the cursor shows a drop is not possible.
  if (!DroppedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
  const QString file = DroppedFile(event->mimeData());
  if (file.isEmpty()) return;
  event->acceptProposedAction();
  // Opened once the drop has ended, so the program the file came from is not held meanwhile.
  QTimer::singleShot(0, this, [this, file] { OpenVideoFile(file); });
}

void TForm1::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  FormMove();
}

void TForm1::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The rounded outline is cut again for the new size so the corners stay transparent.
  setMask(controls::RoundedOutline(rect()));
}

}  // namespace app
