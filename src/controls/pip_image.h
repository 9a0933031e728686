// The image label: a plain picture control that reports the mouse entering and leaving.
#pragma once

#include <QLabel>

namespace controls {

// Shows one picture; the owning window swaps pictures itself on OnMouseEnter / OnMouseLeave,
// which are raised after the standard enter and leave handling.
class TPipImage : public QLabel {
  Q_OBJECT

 public:
  explicit TPipImage(QWidget* parent = nullptr);

 signals:
  void OnMouseEnter();
  void OnMouseLeave();
  void OnMouseDown(QMouseEvent* event);
  void OnMouseUp(QMouseEvent* event);
  void OnClick();

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace controls
