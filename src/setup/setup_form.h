// The setup wizard: one window showing one of seven pages at a time, and the installation actions
// behind its Install button.
#pragma once

#include <QByteArray>
#include <QFrame>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

#include "setup/desktop_entry.h"
#include "setup/payload.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace setup {

// The application title and the wizard's caption: "Setup-" and the product name.
QString SetupTitle();
// The destination page's note of the disk space `bytes` of files take, in tenths of a MB
// (1 048 576 bytes) rounded up.
QString DiskSpaceText(qint64 bytes);
// The first line of Uninstall.txt: the product name and " Uninstall".
QString UninstallTitle();

// Texts the wizard shows in its message boxes: the question before leaving, a destination
// folder that cannot be made, a destination text that names no folder, and the start of the
// message after a failed copy (the reason follows it).
QString ExitQuestionText();
QString CreateFolderFailedText();
QString UnusableFolderText();
QString InstallErrorText();
// The question before installing into a folder that holds files of others, offering `subfolder`.
QString ForeignFilesText(const QString& install_dir, const QString& subfolder);
inline constexpr const char* kMenuFolderError = "Error! Can not create Start Menu Folder!";
inline constexpr const char* kDesktopIconError = "Error! Can not create desktop icon!";

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  // Pages.
  QFrame* Panel1;
  QFrame* Panel1_5;
  QFrame* Panel2;
  QFrame* Panel3;
  QFrame* Panel4;
  QFrame* Panel5;
  QFrame* Panel6;

  // Welcome.
  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label4;
  QPushButton* Button1;
  QPushButton* Button2;
  // Licence agreement.
  QLabel* Label40;
  QLabel* Label34;
  QLabel* Label41;
  QLabel* Label42;
  QPlainTextEdit* Memo1;
  QRadioButton* RadioButton1;
  QRadioButton* RadioButton2;
  QPushButton* Button17;
  QPushButton* Button13;
  QPushButton* Button16;
  // Destination.
  QLabel* Label8;
  QLabel* Label6;
  QLabel* Label5;
  QLabel* Label7;
  QLineEdit* Edit1;
  QPushButton* Button5;
  QLabel* Label9;
  QPushButton* Button6;
  QPushButton* Button3;
  QPushButton* Button4;
  // Additional tasks.
  QLabel* Label12;
  QLabel* Label11;
  QLabel* Label10;
  QLabel* Label13;
  QLabel* Label14;
  QCheckBox* CheckBox1;
  QPushButton* Button10;
  QPushButton* Button7;
  QPushButton* Button8;
  // Ready to install.
  QLabel* Label17;
  QLabel* Label16;
  QLabel* Label15;
  QLabel* Label18;
  QFrame* SummaryBox;
  QLabel* Label19;
  QLabel* Label20;
  QLabel* Label21;
  QLabel* Label22;
  QLabel* Label23;
  QLabel* Label24;
  QLabel* Label25;
  QPushButton* Button12;
  QPushButton* Button9;
  QPushButton* Button11;
  // Installing.
  QLabel* Label29;
  QLabel* Label28;
  QLabel* Label27;
  QLabel* Label30;
  QProgressBar* ProgressBar1;
  QPushButton* Button14;
  // Finished.
  QLabel* Label38;
  QLabel* Label32;
  QLabel* Label31;
  QLabel* Label33;
  QCheckBox* CheckBox3;
  QPushButton* Button15;

  // Hidden: the payload file names in payload order, the uninstall list being built, and the
  // button whose click runs the menu step.
  QListWidget* ListBox1;
  QListWidget* ListBox2;
  QPushButton* test;

  // The folder being installed into, with a trailing '/' once installation has begun.
  QString InstallDir;

  // The page showing now.
  QFrame* CurrentPage() const;
  // True while payload files are being written.
  bool Installing() const { return installing_; }
  // Installs `items`, reading item n with `read`, instead of the payload this program carries.
  void UsePayload(std::vector<PayloadItem> items, std::function<bool(int, QByteArray*)> read);

  // Handlers.
  void Button1Click();
  void Button2Click();
  void Button17Click();
  void RadioButton1Click();
  void RadioButton2Click();
  void Button13Click();
  void Button6Click();
  void Button5Click();
  void Button3Click();
  void Button4Click();
  void Button8Click();
  void Button11Click();
  void Button10Click();
  void Button7Click();
  void Button12Click();
  void Button9Click();
  void Button14Click();
  void Button15Click();
  void testClick();

  // Writes a shortcut named `link_file` (which must end in ".lnk") to `target` as
  // <link_file without .lnk>.desktop, shown as `name` (empty: the file's name without .lnk).
  // Returns an empty text on success, else the reason.
  QString CreateShellLink(const QString& target, const QString& arguments, const QString& description,
                          const QString& link_file, const QString& name = {});
  // Puts `name`.desktop for `target` on the desktop and lists it; false (after a beep and the
  // reason) when the desktop is unknown or the entry cannot be written.
  bool CreateDesktopShortcut(const QString& name, const QString& target);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  enum class Outcome { Done, MissingItem, WriteFailed, Stopped };

  void CreateControls();
  void ShowPage(QFrame* page);
  void ExitQuestion();
  // The installation into `chosen` (the folder the ready page shows, ending with '/'; empty
  // when the text named none), or a new folder inside it when it holds files of others and the
  // user says so; `retry` marks the administrator's one retry. True when it reached the
  // finished page.
  bool Install(const QString& chosen, bool retry);
  // Writes every payload item into InstallDir, listing each one written, and adds the folders it
  // made to `made`. Unless it is Done, no file of InstallDir has changed.
  Outcome WritePayload(QString* reason, QStringList* made);
  // Shows `message` and leaves the installation for the destination page; the text the user
  // typed stays as it was.
  void BackToDestination(const QString& message);
  // The entry a shortcut named `name` to `target` gets: the installed icon and the menu
  // categories for a program, and for Mottlecast itself the file it opens and the video types.
  DesktopEntry InstalledEntry(const QString& target, const QStringList& arguments, const QString& description,
                              const QString& name) const;
  // Whether `folder` (ending with '/') is an earlier installation of ours: its Uninstall.txt
  // starts with our title.
  bool IsOurInstallation(const QString& folder) const;
  // Whether `folder` (ending with '/') holds anything and is not an earlier installation of ours.
  bool HoldsOtherFiles(const QString& folder) const;
  // The bytes of every payload item together.
  qint64 PayloadBytes() const;

  std::vector<PayloadItem> items_;
  std::function<bool(int, QByteArray*)> read_item_ = ReadPayloadItem;
  QString manifest_error_;
  // The folder the ready page shows, as InstallFolderFromText read the destination text.
  QString confirmed_folder_;
  bool installing_ = false;
  bool exit_requested_ = false;
};

}  // namespace setup
