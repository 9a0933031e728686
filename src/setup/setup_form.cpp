/*
 * Runs the install wizard as one fixed-size window whose pages are full-size frames: welcome,
 * licence, destination, tasks, ready, installing and finished. ShowPage keeps exactly one of them
 * visible. The button slots move between pages. Button7Click fixes the destination in
 * confirmed_folder_. Install makes the folder, settles any foreign files, has WritePayload stage
 * every payload file and commit them only after all are written, then adds shortcuts. ListBox2
 * collects the uninstall list as files are written, starting with UninstallTitle, and is saved as
 * Uninstall.txt at the end. installing_ and exit_requested_ let a Cancel or close during the copy
 * stop it at the next file.
 */
#include "setup/setup_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QPainter>
#include <QTextLayout>
#include <QThread>
#include <cmath>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>

#include "brand/colours.h"
#include "brand/program_picture.h"
#include "platform/atomic_file.h"
#include "platform/qt/app_dir.h"
#include "setup/build_settings.h"
#include "setup/desktop_entry.h"
#include "setup/file_writer.h"
#include "setup/install_folder.h"
#include "setup/setup_platform.h"
#include "setup/uninstall_registry.h"
#include "setup/wizard_art.h"

namespace setup {
namespace {

constexpr int kPageWidth = 496;
constexpr int kPageHeight = 360;
// The top edge of every wizard button, below the separator line at 312.
constexpr int kButtonRow = 325;
constexpr int kBodyLeft = 40;
constexpr int kBodyWidth = 416;
// The width of the side picture on the welcome and finished pages; their text starts 14 pixels to
// its right.
constexpr int kSideWidth = 164;
// The pause after each payload file, so the progress can be followed.
constexpr int kPauseAfterFileMs = 18;

QString Product() { return QString::fromUtf8(build::kProductName); }

QString UninstallListName() { return QStringLiteral("Uninstall.txt"); }

// The product name split before its last word, for texts that break the line inside the name:
// ("Velmora Mottlecast ", "Converter").
std::pair<QString, QString> SplitBeforeLastWord(const QString& name) {
  const qsizetype space = name.lastIndexOf(QLatin1Char(' '));
  // Example: "A B C" gives ("A B ", "C"). A name with no space gives an empty head and the whole
  // name as the tail.
  if (space < 0) return {QString(), name};
  return {name.left(space + 1), name.mid(space + 1)};
}

void Fill(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, colour);
  widget->setPalette(palette);
  // Without automatic filling, the palette's Window colour is never painted.
  widget->setAutoFillBackground(true);
}

QFrame* MakePage(QWidget* parent, const char* name, bool heading) {
  auto* page = new QFrame(parent);
  page->setObjectName(QLatin1String(name));
  page->setFrameShape(QFrame::NoFrame);
  // Every page covers the whole client area at (0, 0), so the one visible page hides all the
  // others.
  page->setGeometry(0, 0, kPageWidth, kPageHeight);
  Fill(page, heading ? brand::kWindowBody : QColor(Qt::white));
  return page;
}

QFrame* MakeLine(QWidget* parent, int y) {
  auto* line = new QFrame(parent);
  line->setGeometry(0, y, kPageWidth, 1);
  Fill(line, art::kLine);
  return line;
}

// A label whose first line may start part-way across, so that labels holding the pieces of one
// sentence read as one paragraph. Its text stays exactly the label's own.
class FlowLabel : public QLabel {
 public:
  using QLabel::QLabel;
  // Where the first line starts, in pixels from the left edge.
  int first_line_indent = 0;

  // Lays the text out in `width`; returns the layout's height and where its last line ends.
  QSizeF Measure(int width, QPointF* last_line_end) const {
    QTextLayout layout;
    Lay(layout, width);
    // The last line's end is relative to this label's top-left corner. Stack turns it into the
    // next label's indent and top.
    const QTextLine last = layout.lineAt(layout.lineCount() - 1);
    *last_line_end = QPointF(last.x() + last.naturalTextWidth(), last.y());
    return QSizeF(width, last.y() + last.height());
  }
  // Whether the first word fits on the first line after the indent.
  bool FirstLineFits(int width) const {
    QTextLayout layout;
    Lay(layout, width);
    const QTextLine first = layout.lineAt(0);
    // Half a pixel of slack absorbs rounding in fractional text widths.
    return first.naturalTextWidth() <= first.width() + 0.5;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QTextLayout layout;
    Lay(layout, width());
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    layout.draw(&painter, QPointF(0, 0));
  }

 private:
  void Lay(QTextLayout& layout, int width) const {
    layout.setText(text());
    layout.setFont(font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    for (bool first = true;; first = false) {
      QTextLine line = layout.createLine();
      if (!line.isValid()) break;
      const int indent = first ? first_line_indent : 0;
      // The first line is narrowed by the indent, so wrapped text still ends at the same right
      // edge.
      line.setLineWidth(width - indent);
      line.setPosition(QPointF(indent, y));
      y += line.height();
    }
    layout.endLayout();
  }
};

// Lays out labels that continue one sentence as one paragraph from (x, y), wrapping within
// `width`: each label starts where the one before it ended. Returns the y below the last line.
int Stack(std::initializer_list<QLabel*> labels, int x, int y, int width) {
  QPointF end(0, 0);
  int top = y;
  bool first = true;
  bool ended_with_space = false;
  for (QLabel* label : labels) {
    // Precondition: every label passed in was made by MakeLabel, so the cast to FlowLabel holds.
    auto* flow = static_cast<FlowLabel*>(label);
    // The line ends measured include a trailing space; otherwise one goes between the pieces.
    const int space = ended_with_space ? 0 : flow->fontMetrics().horizontalAdvance(QLatin1Char(' '));
    // The next piece needs a space in front only if this piece does not end in one.
    ended_with_space = label->text().endsWith(QLatin1Char(' '));
    QPointF last_end;
    if (first) {
      flow->first_line_indent = 0;
    } else {
      // Example: the previous piece ended at x 180 with no trailing space, and a space is 4 pixels
      // wide, so this piece starts at 184 on that piece's last line.
      flow->first_line_indent = static_cast<int>(end.x()) + space;
      // end.y() is the top of the last line within the previous label; adding it to that label's
      // top gives this label's top.
      top += static_cast<int>(end.y());
      // When the first word would not fit after the indent, the piece starts on a fresh line below
      // the previous one, at indent 0.
      if (flow->first_line_indent >= width || !flow->FirstLineFits(width)) {
        flow->first_line_indent = 0;
        top = y;
      }
    }
    const QSizeF size = flow->Measure(width, &last_end);
    flow->setGeometry(x, top, width, static_cast<int>(std::ceil(size.height())));
    // y ends as the bottom of the last piece, which the caller uses to place whatever follows.
    y = top + static_cast<int>(std::ceil(size.height()));
    end = last_end;
    first = false;
  }
  return y;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text) {
  auto* label = new FlowLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  // Plain text format, so a '<' or '&' in a text is shown as it is.
  label->setTextFormat(Qt::PlainText);
  return label;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text, int x, int width = 75) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QLatin1String(name));
  button->setGeometry(x, kButtonRow, width, 23);
  button->setAutoDefault(false);
  return button;
}

// The white strip at the top of the inner pages: title, subtitle and the program's picture.
void MakeHeading(QFrame* page, QLabel* title, QLabel* subtitle) {
  auto* strip = new QFrame(page);
  strip->setGeometry(0, 0, kPageWidth, 58);
  Fill(strip, Qt::white);
  // The labels are moved into the white strip so that they paint on top of it.
  title->setParent(strip);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  title->setGeometry(22, 10, 400, 16);
  subtitle->setParent(strip);
  subtitle->setWordWrap(true);
  subtitle->setGeometry(38, 28, 400, 28);
  auto* picture = new QLabel(strip);
  picture->setGeometry(448, 13, 32, 32);
  // The picture is made at the page's device pixel ratio so it stays sharp on scaled screens.
  picture->setPixmap(QPixmap::fromImage(brand::ProgramPicture(32, page->devicePixelRatioF())));
  MakeLine(page, 58);
  MakeLine(page, 312);
}

QLabel* MakeSidePicture(QFrame* page) {
  auto* picture = new QLabel(page);
  picture->setGeometry(0, 0, kSideWidth, 312);
  picture->setPixmap(QPixmap::fromImage(art::SidePicture(Product(), page->devicePixelRatioF())));
  auto* band = new QFrame(page);
  // The band under the picture spans the full page width, behind the button row.
  band->setGeometry(0, 312, kPageWidth, kPageHeight - 312);
  Fill(band, brand::kWindowBody);
  MakeLine(page, 312);
  return picture;
}

// The install folder as the ready page shows it: the folder `text` names, or when it names
// none, `text` as typed with its line breaks made visible.
QString FolderShown(const QString& text, const QString& folder) {
  if (!folder.isEmpty()) return QDir::cleanPath(folder);
  QString shown = text;
  // The CR LF pair is replaced first, so "a\r\nb" shows one return arrow between a and b, not two.
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\u21B5"));
  shown.replace(QLatin1Char('\n'), QChar(0x21B5));
  shown.replace(QLatin1Char('\r'), QChar(0x21B5));
  return shown;
}

QString LicenceText() {
  QFile file(QStringLiteral(":/setup/License.txt"));
  // Without the licence resource the memo stays empty.
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

}  // namespace

QString SetupTitle() { return QStringLiteral("Setup-") + Product(); }

QString DiskSpaceText(qint64 bytes) {
  constexpr qint64 kMegabyte = 1024 * 1024;
  // Rounds up to tenths of 1024 × 1024 bytes, with 0.1 as the minimum. Example: 1,572,864 bytes
  // give 15 tenths, "1.5 MB"; 1,572,865 bytes give 16, "1.6 MB"; 0 bytes give "0.1 MB".
  const qint64 tenths = std::max<qint64>(1, (bytes * 10 + kMegabyte - 1) / kMegabyte);
  return QStringLiteral("The program requires at least %1.%2 MB of disk space.").arg(tenths / 10).arg(tenths % 10);
}

// The first line of Uninstall.txt, and the text IsOurInstallation compares against.
QString UninstallTitle() { return Product() + QStringLiteral(" Uninstall"); }

QString ExitQuestionText() {
  return QStringLiteral("Exit Setup is not complete\uFF0CIf you exit now, the program will not be installed.\n"
                        "You may run setup again another time to complete the installed.\n"
                        "Exit Setup?");
}

QString CreateFolderFailedText() {
  return QStringLiteral("Create folder failed ! \nPlease check your system privileges,if you don't convinced that,"
                        "you can setup to recommended directory.");
}

QString UnusableFolderText() {
  return QStringLiteral("Create folder failed ! \nThe destination must be a full path, starting with / or ~/, on one line.");
}

QString InstallErrorText() {
  // Only advice that holds: no other folder is chosen by itself after this message, and the
  // rights to write anywhere come from running as root.
  return QStringLiteral(
      "An installation error has occurred. This may be caused by\n"
      "corrupted/damaged setup file, or insufficient privileges.\n"
      "\n"
      "If you still would like to install to original folder,\n"
      "please ensure you run the installer with administrator\n"
      "privileges (run it as root).");
}

QString ForeignFilesText(const QString& install_dir, const QString& subfolder) {
  // Both folders are shown cleaned, without their trailing '/'.
  return QStringLiteral("The folder %1 already holds files that Setup did not install.\n"
                        "New folder installs into %2 instead.\n"
                        "This folder puts the program's files among them and replaces any of the same names.")
      .arg(QDir::cleanPath(install_dir), QDir::cleanPath(subfolder));
}

TForm1::TForm1(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(SetupTitle());
  setWindowIcon(QIcon(QPixmap::fromImage(brand::ProgramPicture(64, 1.0))));
  // Fixed at 494 by 358, two pixels narrower and lower than a page.
  setFixedSize(494, 358);
  Fill(this, Qt::white);
  // The manifest is loaded before the controls are made, because ListBox1 and the disk-space label
  // read items_.
  items_ = LoadManifest(&manifest_error_);
  CreateControls();

  // FormCreate: every page hidden but the welcome page.
  for (QFrame* page : {Panel1, Panel1_5, Panel2, Panel3, Panel4, Panel5, Panel6}) page->hide();
  // CurrentPage returns the first page that is not hidden, so hiding every page first makes the
  // welcome page the only one shown.
  ShowPage(Panel1);
}

TForm1::~TForm1() = default;

// Builds every page's widgets at fixed positions, lays out running text with Stack, and connects
// each button to its slot. Hiding the pages is left to the constructor.
void TForm1::CreateControls() {
  const QString product = Product();

  // Welcome.
  Panel1 = MakePage(this, "Panel1", false);
  MakeSidePicture(Panel1);
  const auto [name_head, name_tail] = SplitBeforeLastWord(product);
  // The heading is split at the product name's last word, so Stack can wrap it as one paragraph.
  Label1 = MakeLabel(Panel1, "Label1", QStringLiteral("Welcome to the ") + name_head);
  Label2 = MakeLabel(Panel1, "Label2", name_tail + QStringLiteral(" Setup Wizard"));
  QFont large = Label1->font();
  large.setPixelSize(17);
  large.setBold(true);
  Label1->setFont(large);
  Label2->setFont(large);
  Label3 = MakeLabel(Panel1, "Label3", QStringLiteral("This will install %1 %2 on your ").arg(product, QString::fromUtf8(build::kVersion)));
  Label4 = MakeLabel(Panel1, "Label4", QStringLiteral("computer. Click Next to continue,or Cancel to exit Setup."));
  // Stack returns the bottom of the heading; the body text starts 18 pixels below it.
  int y = Stack({Label1, Label2}, kSideWidth + 14, 18, 300);
  Stack({Label3, Label4}, kSideWidth + 14, y + 18, 300);
  Button1 = MakeButton(Panel1, "Button1", QStringLiteral("Next >"), 315);
  Button2 = MakeButton(Panel1, "Button2", QStringLiteral("Cancel"), 405);

  // Licence agreement.
  Panel1_5 = MakePage(this, "Panel1_5", true);
  Label40 = MakeLabel(Panel1_5, "Label40", QStringLiteral("License Agreement"));
  Label34 = MakeLabel(Panel1_5, "Label34", QStringLiteral("Please read the following important information before continuing."));
  MakeHeading(Panel1_5, Label40, Label34);
  Label41 = MakeLabel(Panel1_5, "Label41", QStringLiteral("Please read the following License Agreement. You must accept the terms of this"));
  Label42 = MakeLabel(Panel1_5, "Label42", QStringLiteral("agreement before continuing with the installation."));
  y = Stack({Label41, Label42}, kBodyLeft, 68, kBodyWidth);
  Memo1 = new QPlainTextEdit(Panel1_5);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setReadOnly(true);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1->setPlainText(LicenceText());
  // A height of 252 - y puts the memo's bottom at 258, above the radio buttons at 266.
  Memo1->setGeometry(kBodyLeft, y + 6, kBodyWidth, 252 - y);
  RadioButton1 = new QRadioButton(QStringLiteral("I accept the agreement"), Panel1_5);
  RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
  RadioButton1->setGeometry(kBodyLeft, 266, kBodyWidth, 18);
  RadioButton2 = new QRadioButton(QStringLiteral("I don't accept the agreement"), Panel1_5);
  RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
  RadioButton2->setGeometry(kBodyLeft, 286, kBodyWidth, 18);
  // Not accepting is preselected and Next starts disabled, so the licence must be accepted before
  // going on.
  RadioButton2->setChecked(true);
  Button17 = MakeButton(Panel1_5, "Button17", QStringLiteral("< Back"), 240);
  Button13 = MakeButton(Panel1_5, "Button13", QStringLiteral("Next >"), 315);
  Button13->setEnabled(false);
  Button16 = MakeButton(Panel1_5, "Button16", QStringLiteral("Cancel"), 405);

  // Destination.
  Panel2 = MakePage(this, "Panel2", true);
  Label8 = MakeLabel(Panel2, "Label8", QStringLiteral("Select Destination Location"));
  Label6 = MakeLabel(Panel2, "Label6", QStringLiteral("Where should %1 be install?").arg(product));
  MakeHeading(Panel2, Label8, Label6);
  Label5 = MakeLabel(Panel2, "Label5", QStringLiteral("Setup will install %1 into the following folder.").arg(product));
  y = Stack({Label5}, kBodyLeft, 76, kBodyWidth);
  Label7 = MakeLabel(Panel2, "Label7", QStringLiteral("To continue,click Next,If you would like to select a different folder,click Browse."));
  y = Stack({Label7}, kBodyLeft, y + 14, kBodyWidth);
  // The administrator folder is only the starting text. Button13Click replaces it with an earlier
  // installation, or with the user's own folder for a user without administrator rights.
  Edit1 = new QLineEdit(AdministratorDefaultFolder(), Panel2);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setGeometry(kBodyLeft, y + 12, 322, 23);
  Button5 = new QPushButton(QStringLiteral("Browse..."), Panel2);
  Button5->setObjectName(QStringLiteral("Button5"));
  Button5->setGeometry(kBodyLeft + 332, y + 12, 84, 23);
  Button5->setAutoDefault(false);
  // PayloadBytes reads every item to count its size, here and again in UsePayload.
  Label9 = MakeLabel(Panel2, "Label9", DiskSpaceText(PayloadBytes()));
  Stack({Label9}, kBodyLeft, 286, kBodyWidth);
  Button6 = MakeButton(Panel2, "Button6", QStringLiteral("< Back"), 240);
  Button3 = MakeButton(Panel2, "Button3", QStringLiteral("Next >"), 315);
  Button4 = MakeButton(Panel2, "Button4", QStringLiteral("Cancel"), 405);

  // Additional tasks.
  Panel3 = MakePage(this, "Panel3", true);
  Label12 = MakeLabel(Panel3, "Label12", QStringLiteral("Select Additional Tasks"));
  Label11 = MakeLabel(Panel3, "Label11", QStringLiteral("which additional tasks should be performed?"));
  MakeHeading(Panel3, Label12, Label11);
  Label10 = MakeLabel(Panel3, "Label10", QStringLiteral("Select the additional tasks you would like setup to perform while installing ") + name_head);
  Label13 = MakeLabel(Panel3, "Label13", name_tail + QStringLiteral(",then click Next."));
  y = Stack({Label10, Label13}, kBodyLeft, 76, kBodyWidth);
  Label14 = MakeLabel(Panel3, "Label14", QStringLiteral("Additional icons:"));
  y = Stack({Label14}, kBodyLeft, y + 16, kBodyWidth);
  CheckBox1 = new QCheckBox(QStringLiteral("Create a desktop icon"), Panel3);
  CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
  CheckBox1->setGeometry(kBodyLeft + 16, y + 6, 300, 18);
  CheckBox1->setChecked(true);
  Button10 = MakeButton(Panel3, "Button10", QStringLiteral("< Back"), 240);
  Button7 = MakeButton(Panel3, "Button7", QStringLiteral("Next >"), 315);
  Button8 = MakeButton(Panel3, "Button8", QStringLiteral("Cancel"), 405);

  // Ready to install.
  Panel4 = MakePage(this, "Panel4", true);
  Label17 = MakeLabel(Panel4, "Label17", QStringLiteral("Ready to install"));
  Label16 = MakeLabel(Panel4, "Label16", QStringLiteral("Setup now ready to begin installing %1 on your computer.").arg(product));
  MakeHeading(Panel4, Label17, Label16);
  Label15 = MakeLabel(Panel4, "Label15", QStringLiteral("Click install to continue with the installation,or click Back if you want to review or"));
  Label18 = MakeLabel(Panel4, "Label18", QStringLiteral("change any settings."));
  y = Stack({Label15, Label18}, kBodyLeft, 70, kBodyWidth);
  SummaryBox = new QFrame(Panel4);
  SummaryBox->setFrameShape(QFrame::StyledPanel);
  // A height of 300 - y - 10 puts the box's bottom at 300, above the line at 312.
  SummaryBox->setGeometry(kBodyLeft, y + 10, kBodyWidth, 300 - y - 10);
  Fill(SummaryBox, Qt::white);
  Label19 = MakeLabel(SummaryBox, "Label19", QStringLiteral("Destination location:"));
  Label20 = MakeLabel(SummaryBox, "Label20", QString());
  Label21 = MakeLabel(SummaryBox, "Label21", QStringLiteral("Start Menu folder:"));
  // The start menu folder shown is the product name, the same name testClick gives the menu
  // folder.
  Label22 = MakeLabel(SummaryBox, "Label22", product);
  Label23 = MakeLabel(SummaryBox, "Label23", QStringLiteral("Additional tasks:"));
  Label24 = MakeLabel(SummaryBox, "Label24", QStringLiteral("Additional icons:"));
  Label25 = MakeLabel(SummaryBox, "Label25", QStringLiteral("Create a desktop icon"));
  const int inner = kBodyWidth - 30;
  Label19->setGeometry(8, 8, inner, 15);
  Label20->setGeometry(24, 24, inner, 15);
  Label21->setGeometry(8, 48, inner, 15);
  Label22->setGeometry(24, 64, inner, 15);
  Label23->setGeometry(8, 88, inner, 15);
  Label24->setGeometry(24, 104, inner, 15);
  Label25->setGeometry(40, 120, inner, 15);
  Button12 = MakeButton(Panel4, "Button12", QStringLiteral("< Back"), 240);
  Button9 = MakeButton(Panel4, "Button9", QStringLiteral("Install"), 315);
  Button11 = MakeButton(Panel4, "Button11", QStringLiteral("Cancel"), 405);

  // Installing.
  Panel5 = MakePage(this, "Panel5", true);
  Label29 = MakeLabel(Panel5, "Label29", QStringLiteral("Installing"));
  Label28 = MakeLabel(Panel5, "Label28", QStringLiteral("Please wait while Setup installs %1 on your Computer.").arg(product));
  MakeHeading(Panel5, Label29, Label28);
  Label27 = MakeLabel(Panel5, "Label27", QStringLiteral("Extracting files..."));
  Label27->setGeometry(kBodyLeft, 80, kBodyWidth, 15);
  Label30 = MakeLabel(Panel5, "Label30", QString());
  Label30->setGeometry(kBodyLeft, 98, kBodyWidth, 15);
  ProgressBar1 = new QProgressBar(Panel5);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setGeometry(kBodyLeft, 122, kBodyWidth, 18);
  ProgressBar1->setTextVisible(false);
  Button14 = MakeButton(Panel5, "Button14", QStringLiteral("Cancel"), 405);

  // Finished.
  Panel6 = MakePage(this, "Panel6", false);
  MakeSidePicture(Panel6);
  Label38 = MakeLabel(Panel6, "Label38", QStringLiteral("Completing the Setup Wizard."));
  Label38->setFont(large);
  Label32 = MakeLabel(Panel6, "Label32", QStringLiteral("Setup has finished installing %1 ").arg(product));
  Label31 = MakeLabel(Panel6, "Label31", QStringLiteral("on your computer. The application may be launched by click the"));
  Label33 = MakeLabel(Panel6, "Label33", QStringLiteral("installed icon."));
  y = Stack({Label38}, kSideWidth + 14, 18, 300);
  y = Stack({Label32, Label31, Label33}, kSideWidth + 14, y + 18, 300);
  CheckBox3 = new QCheckBox(QStringLiteral("Launch %1").arg(product), Panel6);
  CheckBox3->setObjectName(QStringLiteral("CheckBox3"));
  CheckBox3->setGeometry(kSideWidth + 14, y + 20, 300, 18);
  CheckBox3->setChecked(true);
  Button15 = MakeButton(Panel6, "Button15", QStringLiteral("Finish"), 405);

  // Hidden helpers.
  ListBox1 = new QListWidget(this);
  ListBox1->setObjectName(QStringLiteral("ListBox1"));
  ListBox1->hide();
  // ListBox1 holds the payload names; ListBox2 collects the lines of the uninstall list during
  // Install.
  for (const PayloadItem& item : items_) ListBox1->addItem(item.name);
  ListBox2 = new QListWidget(this);
  ListBox2->setObjectName(QStringLiteral("ListBox2"));
  ListBox2->hide();
  // test is never shown. Install clicks it to make the menu entries through testClick.
  test = new QPushButton(this);
  test->setObjectName(QStringLiteral("test"));
  test->hide();

  connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
  // The licence page's Cancel shares the welcome page's handler.
  connect(Button16, &QPushButton::clicked, this, &TForm1::Button2Click);
  connect(Button17, &QPushButton::clicked, this, &TForm1::Button17Click);
  connect(RadioButton1, &QRadioButton::clicked, this, &TForm1::RadioButton1Click);
  connect(RadioButton2, &QRadioButton::clicked, this, &TForm1::RadioButton2Click);
  connect(Button13, &QPushButton::clicked, this, &TForm1::Button13Click);
  connect(Button6, &QPushButton::clicked, this, &TForm1::Button6Click);
  connect(Button5, &QPushButton::clicked, this, &TForm1::Button5Click);
  connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
  connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
  connect(Button8, &QPushButton::clicked, this, &TForm1::Button8Click);
  connect(Button11, &QPushButton::clicked, this, &TForm1::Button11Click);
  connect(Button10, &QPushButton::clicked, this, &TForm1::Button10Click);
  connect(Button7, &QPushButton::clicked, this, &TForm1::Button7Click);
  connect(Button12, &QPushButton::clicked, this, &TForm1::Button12Click);
  connect(Button9, &QPushButton::clicked, this, &TForm1::Button9Click);
  connect(Button14, &QPushButton::clicked, this, &TForm1::Button14Click);
  connect(Button15, &QPushButton::clicked, this, &TForm1::Button15Click);
  connect(test, &QPushButton::clicked, this, &TForm1::testClick);
}

// Replaces the payload and the way its items are read, then refreshes everything derived from
// them: the manifest error is cleared, and the names in ListBox1 and the disk-space text are
// rebuilt.
void TForm1::UsePayload(std::vector<PayloadItem> items, std::function<bool(int, QByteArray*)> read) {
  items_ = std::move(items);
  read_item_ = std::move(read);
  manifest_error_.clear();
  ListBox1->clear();
  for (const PayloadItem& item : items_) ListBox1->addItem(item.name);
  Label9->setText(DiskSpaceText(PayloadBytes()));
}

qint64 TForm1::PayloadBytes() const {
  qint64 bytes = 0;
  for (const PayloadItem& item : items_) {
    QByteArray data;
    // An item that cannot be read adds nothing to the total.
    if (read_item_(item.number, &data)) bytes += data.size();
  }
  return bytes;
}

QFrame* TForm1::CurrentPage() const {
  for (QFrame* page : {Panel1, Panel1_5, Panel2, Panel3, Panel4, Panel5, Panel6}) {
    // Pages are checked in wizard order. The result is nullptr when every page is hidden, and
    // ShowPage then hides nothing.
    if (!page->isHidden()) return page;
  }
  return nullptr;
}

void TForm1::ShowPage(QFrame* page) {
  if (QFrame* current = CurrentPage()) current->hide();
  page->move(0, 0);
  page->show();
}

void TForm1::ExitQuestion() {
  // A No answer leaves everything as it was.
  if (!Platform().AskYesNo(this, QStringLiteral("Tip"), ExitQuestionText())) return;
  if (installing_) {
    // The copy stops at the next file and takes back what it wrote; the program then quits.
    exit_requested_ = true;
    return;
  }
  Platform().Quit();
}

void TForm1::Button1Click() { ShowPage(Panel1_5); }
void TForm1::Button2Click() { ExitQuestion(); }
void TForm1::Button17Click() { ShowPage(Panel1); }
void TForm1::RadioButton1Click() {
  // Accepting enables Next; RadioButton2Click disables it again when not accepting is chosen.
  if (RadioButton1->isChecked()) Button13->setEnabled(true);
}
void TForm1::RadioButton2Click() {
  if (RadioButton2->isChecked()) Button13->setEnabled(false);
}

void TForm1::Button13Click() {
  // An installation already there is offered again, so a second run updates it in place.
  const QString installed = RegisteredInstallLocation();
  // The registered location counts only when it is absolute and its Uninstall.txt begins with the
  // uninstaller's title. Otherwise a user without administrator rights is offered their own
  // folder, and an administrator keeps the text. This runs on every Next from the licence page, so
  // it replaces any text typed earlier.
  if (!installed.isEmpty() && QDir::isAbsolutePath(installed) && IsOurInstallation(platform::AppDirFrom(installed))) {
    Edit1->setText(QDir::cleanPath(installed));
  } else if (!Platform().IsUserAdministrator()) {
    Edit1->setText(UserDefaultFolder());
  }
  ShowPage(Panel2);
}

void TForm1::Button6Click() { ShowPage(Panel1_5); }

void TForm1::Button5Click() {
  // The dialog opens at the folder typed, or the nearest one above it that exists.
  QString start = InstallFolderFromText(Edit1->text(), QDir::homePath());
  // Example: for "/opt/P/" with only /opt present, start climbs to "/opt". An unusable text starts
  // the dialog at the home folder.
  while (!start.isEmpty() && !QFileInfo(start).isDir()) {
    const QString parent = QFileInfo(QDir::cleanPath(start)).path();
    start = parent == QDir::cleanPath(start) ? QString() : parent;
  }
  start = start.isEmpty() ? QDir::homePath() : QDir::cleanPath(start);
  const QString chosen = Platform().ChooseFolder(this, QStringLiteral("Select Destination Location:"), start);
  // Cancelling the dialog leaves the typed text as it is.
  if (!chosen.isEmpty()) Edit1->setText(chosen);
}

void TForm1::Button3Click() { ShowPage(Panel3); }
void TForm1::Button4Click() { ExitQuestion(); }
void TForm1::Button8Click() { ExitQuestion(); }
void TForm1::Button11Click() { ExitQuestion(); }
void TForm1::Button14Click() { ExitQuestion(); }
void TForm1::Button10Click() { ShowPage(Panel2); }

void TForm1::Button7Click() {
  ShowPage(Panel4);
  // The folder is fixed when the ready page is shown. An unusable text gives an empty folder,
  // which Install answers with UnusableFolderText.
  confirmed_folder_ = InstallFolderFromText(Edit1->text(), QDir::homePath());
  Label20->setText(FolderShown(Edit1->text(), confirmed_folder_));
  // The installing page shows the destination in Label30 until the first file name replaces it.
  Label30->setText(Label20->text());
  // The summary's task line appears only when the desktop icon was chosen.
  Label25->setVisible(CheckBox1->isChecked());
}

void TForm1::Button12Click() { ShowPage(Panel3); }

// retry false marks the first attempt, which allows Install one retry in the user's folder.
void TForm1::Button9Click() { Install(confirmed_folder_, false); }

void TForm1::Button15Click() {
  hide();
  // InstallDir was set by the Install that reached this page; the window is hidden before the
  // program starts.
  if (CheckBox3->isChecked()) Platform().StartProgram(InstallDir + QString::fromUtf8(build::kProgramFile));
  Platform().Quit();
}

void TForm1::closeEvent(QCloseEvent* event) {
  // On the finished page the window closes without a question.
  if (CurrentPage() == Panel6) {
    event->accept();
    Platform().Quit();
    return;
  }
  if (!Platform().AskYesNo(this, QStringLiteral("Tip"), ExitQuestionText())) {
    event->ignore();
    return;
  }
  if (installing_) {
    // The copy stops at the next file and takes back what it wrote; the program then quits.
    exit_requested_ = true;
    // The close is refused here. WritePayload sees the flag, and Install quits once the copy has
    // been taken back.
    event->ignore();
    return;
  }
  event->accept();
  Platform().Quit();
}

void TForm1::BackToDestination(const QString& message) {
  Platform().ShowMessage(this, SetupTitle(), message);
  ShowPage(Panel2);
}

bool TForm1::IsOurInstallation(const QString& folder) const {
  QFile list(folder + UninstallListName());
  // Install writes UninstallTitle as the first line of Uninstall.txt, and that line is what marks
  // a folder as an earlier installation.
  return list.open(QIODevice::ReadOnly) && QString::fromUtf8(list.readLine()).trimmed() == UninstallTitle();
}

bool TForm1::HoldsOtherFiles(const QString& folder) const {
  // An earlier installation counts as holding no foreign files, so a reinstall writes over it
  // without asking.
  if (IsOurInstallation(folder)) return false;
  // Hidden and system entries count too, so a folder holding only a dotfile counts as foreign.
  return !QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty();
}

bool TForm1::Install(const QString& chosen, bool retry) {
  // The folders this run makes, taken back when it does not install.
  QStringList made;
  QString folder = chosen;
  // An empty choice is the unusable text that Button7Click recorded.
  if (folder.isEmpty()) {
    BackToDestination(UnusableFolderText());
    return false;
  }
  for (;;) {
    // Folders made in earlier turns of the loop are in made too, so one failure takes all of them
    // back.
    if (!MakeInstallFolder(folder, &made)) {
      RemoveMadeFolders(made);
      BackToDestination(CreateFolderFailedText());
      return false;
    }
    if (!HoldsOtherFiles(folder)) break;
    // Someone else's files: ask before the program's go among them, offering a folder of its own.
    const QString subfolder = folder + Product() + QLatin1Char('/');
    const int choice = Platform().AskChoice(
        this, QStringLiteral("Tip"), ForeignFilesText(folder, subfolder),
        {QStringLiteral("&New folder"), QStringLiteral("&This folder"), QStringLiteral("&Back")});
    // 0 is New folder and 1 is This folder; Back or closing the question gives any other value.
    if (choice == 1) break;
    if (choice != 0) {
      RemoveMadeFolders(made);
      ShowPage(Panel2);
      return false;
    }
    // The loop runs again for the subfolder, which is made and then checked for foreign files in
    // turn.
    folder = subfolder;
    Edit1->setText(QDir::cleanPath(folder));
    Label20->setText(QDir::cleanPath(folder));
    Label30->setText(QDir::cleanPath(folder));
  }
  // InstallDir ends in '/' and is the prefix of every path written from here on.
  InstallDir = folder;

  ShowPage(Panel5);
  // The bar runs from 1 to the item count, with at least 1 as the top. Each finished item sets the
  // bar to its own number.
  ProgressBar1->setRange(1, std::max<int>(1, static_cast<int>(items_.size())));
  ProgressBar1->setValue(1);
  ListBox2->clear();
  // This first line is the title IsOurInstallation looks for.
  ListBox2->addItem(UninstallTitle());

  QString reason;
  // While this is set, Cancel and close set exit_requested_ instead of quitting.
  installing_ = true;
  const Outcome outcome = WritePayload(&reason, &made);
  installing_ = false;
  // Nothing of a copy that did not finish stays: the folder is as it was before this run.
  if (outcome != Outcome::Done) RemoveMadeFolders(made);
  // A stop requested during the copy quits only now, after the made folders have been taken back.
  if (outcome == Outcome::Stopped) {
    Platform().Quit();
    return false;
  }
  // There is one fallback, only for an administrator whose first attempt failed to write. A
  // missing item is not retried, and the nested call passes retry true, so it never retries again.
  if (outcome == Outcome::WriteFailed && retry == false && Platform().IsUserAdministrator()) {
    // One retry in the user's own folder, and only when that is somewhere else.
    const QString fallback_text = UserDefaultFolder();
    const QString fallback = InstallFolderFromText(fallback_text, QDir::homePath());
    // A fallback equal to the folder just tried is not attempted.
    if (!fallback.isEmpty() && fallback != InstallDir) {
      const QString typed = Edit1->text();
      Edit1->setText(fallback_text);
      Label20->setText(FolderShown(fallback_text, fallback));
      Label30->setText(Label20->text());
      // When it fails, the nested call has already shown its message and the destination page.
      if (Install(fallback, true)) return true;
      // Back on the destination page: the user's own text, not the folder tried in its place.
      Edit1->setText(typed);
      return false;
    }
  }
  if (outcome != Outcome::Done) {
    BackToDestination(InstallErrorText() + QStringLiteral("\n\n") + reason);
    return false;
  }

  // A desktop icon or menu entries that cannot be made are reported as they fail and left out of
  // the list; the program is installed all the same.
  if (CheckBox1->isChecked()) CreateDesktopShortcut(Product(), InstallDir + QString::fromUtf8(build::kProgramFile));
  // clicked runs testClick directly, so the menu entries are in ListBox2 before the list is
  // written.
  test->click();

  // The list names itself last. Every line ends in CR LF, the last one included.
  ListBox2->addItem(InstallDir + UninstallListName());
  QStringList lines;
  for (int i = 0; i < ListBox2->count(); ++i) lines << ListBox2->item(i)->text();
  const QString list_error =
      WriteInstalledFile(InstallDir + UninstallListName(), (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8(), kDataMode);
  if (!list_error.isEmpty()) {
    BackToDestination(QStringLiteral("Error! Can not write the uninstall list:\n") + list_error);
    return false;
  }
  // A failure here also returns to the destination page, with the payload files already committed.
  const QString entry_error = WriteUninstallEntry(InstallDir);
  if (!entry_error.isEmpty()) {
    BackToDestination(QStringLiteral("Error! Can not write the uninstall entry:\n") + entry_error);
    return false;
  }
  ShowPage(Panel6);
  return true;
}

TForm1::Outcome TForm1::WritePayload(QString* reason, QStringList* made) {
  // An empty item list reports the manifest's own error when there was one.
  if (items_.empty()) {
    *reason = manifest_error_.isEmpty() ? QStringLiteral("the setup program carries no files") : manifest_error_;
    // MissingItem, not WriteFailed, so Install does not try another folder.
    return Outcome::MissingItem;
  }
  // Every file goes to a temporary file first; they are renamed into place together once all are
  // written, so a stop or a failure during the copy leaves the folder as it was (an earlier
  // installation working, not half replaced). The files not renamed are removed with `staged`.
  struct Staged {
    std::unique_ptr<platform::AtomicFile> file;
    bool keep;
  };
  std::vector<Staged> staged;
  for (const PayloadItem& item : items_) {
    // Handling events here lets a Cancel or close between files reach ExitQuestion or closeEvent
    // and set exit_requested_.
    QCoreApplication::processEvents();
    // Returning drops staged before any rename, so nothing written so far is committed.
    if (exit_requested_) return Outcome::Stopped;
    QByteArray bytes;
    if (!read_item_(item.number, &bytes)) {
      *reason = QStringLiteral("item A%1 is missing").arg(item.number);
      return Outcome::MissingItem;
    }
    const QString path = InstallDir + item.name;
    const QFileInfo existing(path);
    const bool keep = item.kind == PayloadItem::Kind::Keep;
    // A Keep item whose target already exists as a regular file, not a link, is not written at
    // all. It is still listed and counted below.
    if (!(keep && existing.isFile() && !existing.isSymLink())) {
      // Parent folders made here join made, so a failed run removes them again.
      if (!MakeInstallFolder(existing.absolutePath(), made)) {
        *reason = existing.absolutePath() + QStringLiteral(": cannot be created");
        return Outcome::WriteFailed;
      }
      // A real folder at the item's path stops the copy, with a reason that names it.
      if (existing.isDir() && !existing.isSymLink()) {
        *reason = path + QStringLiteral(": a folder of that name is in the way");
        return Outcome::WriteFailed;
      }
      auto file = std::make_unique<platform::AtomicFile>(QFile::encodeName(path).toStdString());
      if (file->isOpen()) std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), file->file());
      // ferror catches a short fwrite. The permissions are set on the temporary file, before any
      // rename.
      const bool written = file->isOpen() && std::ferror(file->file()) == 0 &&
                           file->setPermissions(item.kind == PayloadItem::Kind::Executable ? kExecutableMode : kDataMode);
      if (!written) {
        *reason = file->error().empty() ? path + QStringLiteral(": cannot be written") : QString::fromLocal8Bit(file->error());
        return Outcome::WriteFailed;
      }
      // keep travels with the file so that commit knows whether an existing target may be
      // replaced.
      staged.push_back({std::move(file), keep});
    }
    Label30->setText(path);
    ListBox2->addItem(path);
    // Example: with 40 items the range is 1 to 40, so finishing item 20 fills 19 of its 39 steps.
    ProgressBar1->setValue(item.number);
    // The sleep blocks the window; the next processEvents catches up on waiting events.
    QThread::msleep(kPauseAfterFileMs);
  }
  QCoreApplication::processEvents();
  // A stop requested during the last pause still comes before any rename.
  if (exit_requested_) return Outcome::Stopped;
  // From here on nothing waits for the user.
  for (Staged& file : staged) {
    const auto existing = file.keep ? platform::AtomicFile::Existing::Keep : platform::AtomicFile::Existing::Replace;
    // A settings file that appeared meanwhile is the user's and stays.
    if (!file.file->commit(existing) && !(file.keep && file.file->targetExisted())) {
      *reason = QString::fromLocal8Bit(file.file->error());
      return Outcome::WriteFailed;
    }
  }
  return Outcome::Done;
}

DesktopEntry TForm1::InstalledEntry(const QString& target, const QStringList& arguments, const QString& description,
                                    const QString& name) const {
  // EntryForTarget chooses the kind; this adds what depends on the installation.
  DesktopEntry entry = EntryForTarget(target, arguments, description, name);
  if (entry.kind == DesktopEntry::Kind::Application) {
    entry.icon = InstallDir + QString::fromUtf8(build::kIconFile);
    entry.categories = QStringLiteral("AudioVideo;Video;");
    // Only the main program gets "%f" and the video types; the other programs stay plain
    // applications.
    if (target == InstallDir + QString::fromUtf8(build::kProgramFile)) {
      // The program opens the video it is given: "Open with" and dropping a file on the icon.
      entry.field_code = QStringLiteral("%f");
      entry.mime_types = QString::fromUtf8(build::kVideoMimeTypes);
    }
  } else {
    // Links get a themed icon name: a help browser for a local file, a web browser for a web
    // address.
    entry.icon = entry.url.startsWith(QLatin1String("file:")) ? QStringLiteral("help-browser") : QStringLiteral("web-browser");
  }
  // Every entry carries InstallDir under kInstallFolderKey.
  entry.install_folder = InstallDir;
  return entry;
}

QString TForm1::CreateShellLink(const QString& target, const QString& arguments, const QString& description,
                                const QString& link_file, const QString& name) {
  const QString file = DesktopFileForLink(link_file);
  // Returns an error text, empty on success. A name without ".lnk" writes nothing.
  if (file.isEmpty()) return QString::fromUtf8(kLinkExtensionError);
  // The arguments text becomes one argument, quoted whole, not split at spaces. With no name
  // given, "P Help.lnk" is shown as "P Help".
  const DesktopEntry entry = InstalledEntry(target, arguments.isEmpty() ? QStringList() : QStringList{arguments},
                                            description, name.isEmpty() ? QFileInfo(link_file).completeBaseName() : name);
  return WriteInstalledFile(file, DesktopEntryText(entry), kDataMode);
}

bool TForm1::CreateDesktopShortcut(const QString& name, const QString& target) {
  const QString desktop = Platform().DesktopFolder();
  QString error;
  if (desktop.isEmpty()) {
    error = QStringLiteral("the desktop folder is unknown");
  } else {
    DesktopEntry entry = InstalledEntry(target, {}, {}, name);
    const QString file = platform::AppDirFrom(desktop) + name + QStringLiteral(".desktop");
    // A desktop folder made for the icon is marked, so the uninstaller takes it back when the icon
    // is all it holds; a reinstall keeps the mark of the icon it replaces.
    QStringList made;
    // The desktop folder is made when missing, and made then lists it.
    const bool folder_ready = MakeInstallFolder(desktop, &made);
    // The comparison uses the cleaned path, since MakeInstallFolder records cleaned paths.
    entry.made_folder = made.contains(QDir::cleanPath(desktop)) ||
                        (ReadEntryValue(file, QLatin1String(kInstallFolderKey)) == InstallDir &&
                         ReadEntryValue(file, QLatin1String(kMadeFolderKey)) == QLatin1String("true"));
    // Desktops launch only entries that are executable.
    error = folder_ready ? WriteInstalledFile(file, DesktopEntryText(entry), kExecutableMode)
                         : desktop + QStringLiteral(": cannot be created");
    if (error.isEmpty()) {
      // Only an icon that was actually written goes into the uninstall list.
      ListBox2->addItem(file);
      return true;
    }
  }
  Platform().Beep();
  Platform().ShowMessage(this, SetupTitle(), QString::fromUtf8(kDesktopIconError) + QLatin1Char('\n') + error);
  // Install ignores this result: the program counts as installed without the icon.
  return false;
}

void TForm1::testClick() {
  const QString programs = Platform().ApplicationsFolder();
  // The menu folder is the product name inside the applications folder, ending in '/'.
  const QString folder = programs.isEmpty() ? QString() : platform::AppDirFrom(programs) + Product() + QLatin1Char('/');
  // No list is passed, so a menu folder made here is not recorded.
  if (folder.isEmpty() || !MakeInstallFolder(folder)) {
    Platform().ShowMessage(this, SetupTitle(), QString::fromUtf8(kMenuFolderError));
    return;
  }
  const QString home_page = QString::fromUtf8(build::kHomePage);
  // Menus list entries by name, whatever folder they are in: the uninstaller's says what it removes.
  const struct {
    QString link;
    QString target;
    QString name;  // empty: the link's file name
  } links[] = {
      {Product() + QStringLiteral(" on the Web.lnk"), home_page, {}},
      {QStringLiteral("Uninstall.lnk"), InstallDir + QString::fromUtf8(build::kUninstallerFile), QStringLiteral("Uninstall ") + Product()},
      {Product() + QStringLiteral(" Help.lnk"), InstallDir + QString::fromUtf8(build::kHelpFile), {}},
      {QStringLiteral("Mottlecast.lnk"), InstallDir + QString::fromUtf8(build::kProgramFile), {}},
  };
  QStringList written;
  for (const auto& link : links) {
    // Each link is written as its .desktop file through CreateShellLink.
    const QString error = CreateShellLink(link.target, {}, {}, folder + link.link, link.name);
    if (!error.isEmpty()) {
      // Half a menu is no menu: take back what this step wrote.
      for (const QString& file : written) QFile::remove(file);
      // rmdir removes the folder only when it is empty, whether or not this step made it.
      QDir().rmdir(folder);
      Platform().ShowMessage(this, SetupTitle(), QString::fromUtf8(kMenuFolderError) + QLatin1Char('\n') + error);
      return;
    }
    // written follows the order of links, so written[3] is the program's entry and written[0] the
    // web page's.
    written << DesktopFileForLink(folder + link.link);
  }
  // Listed in the order: program, help, uninstaller, web page.
  ListBox2->addItem(written[3]);
  ListBox2->addItem(written[2]);
  ListBox2->addItem(written[1]);
  ListBox2->addItem(written[0]);
}

}  // namespace setup
