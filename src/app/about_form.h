// The about box: the product's picture, its home page link and a close button.
#pragma once

#include <QDialog>

class QLabel;

namespace controls {
class TPipButton;
class TPipImage;
}  // namespace controls

namespace app {

// A borderless 431 x 267 box shown modally from the main window.
class Tabout_form : public QDialog {
  Q_OBJECT

 public:
  explicit Tabout_form(QWidget* parent = nullptr);

  QLabel* Image1;
  QLabel* Label4;
  controls::TPipImage* Label2;  // the home page link
  controls::TPipButton* sys_max;
  QLabel* Label6;               // the version text, never shown

  // Asks the desktop to open the address shown in Label2.
  void Label2Click();
  // Closes the box.
  void sys_maxClick();
};

}  // namespace app
