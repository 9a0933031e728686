/*
 * Runs one extraction for each showing of the wait window, then closes the window. showEvent
 * queues FormActivate once per showing. FormActivate runs Extraction synchronously with a
 * WindowEvents that moves ProgressBar1 and lets events run, then starts Timer1. Timer1's first
 * tick ends the dialog with Accepted, or with Rejected when ExtractCancel was set. running_ marks
 * an extraction in progress and started_ the current showing; done clears started_ so the next
 * showing runs again. While running_ is set or Timer1 is pending, Cancel, Esc and the close box
 * only set ExtractCancel and the window stays open.
 */
#include "app/wait_form.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "app/window_events.h"

namespace app {

TForm_wait::TForm_wait(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint) {
  setObjectName(QStringLiteral("Form_wait"));
  setWindowTitle(QStringLiteral("Please waiting..."));
  setFixedSize(371, 79);
  setModal(true);

  Label4 = new QLabel(QStringLiteral("Current Progress :"), this);
  Label4->setTextFormat(Qt::PlainText);
  Label4->setObjectName(QStringLiteral("Label4"));
  Label4->setGeometry(12, 10, 200, 16);

  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setGeometry(12, 30, 264, 18);
  ProgressBar1->setTextVisible(false);
  // A range of 0..1 rather than 0..0, which Qt draws as an animated busy bar; the gauge starts
  // empty.
  ProgressBar1->setRange(0, 1);
  ProgressBar1->setValue(0);

  Button1 = new QPushButton(QStringLiteral("Cancel"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setGeometry(286, 26, 75, 25);
  // Not auto-default, so focusing Cancel does not make it the dialog's default button that Enter
  // would press.
  Button1->setAutoDefault(false);

  Button2 = new QPushButton(QStringLiteral("OK"), this);
  Button2->setObjectName(QStringLiteral("Button2"));
  Button2->setGeometry(286, 52, 75, 25);
  Button2->hide();

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  // Timer1Timer stops the timer on its first tick, so each start closes the window once, 100 ms
  // after the extraction returns.
  Timer1->setInterval(100);

  connect(Button1, &QPushButton::clicked, this, &TForm_wait::Button1Click);
  connect(Button2, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
  connect(Timer1, &QTimer::timeout, this, &TForm_wait::Timer1Timer);
}

void TForm_wait::FormActivate() {
  // The extraction lets events run, so this can be reached again while it is running; a second run
  // is refused here, as is a call arriving after the window was hidden.
  if (running_ || !isVisible()) return;
  running_ = true;
  ProgressBar1->setRange(0, 1);
  ProgressBar1->setValue(0);
  // A Cancel pressed between showing and starting is honoured: nothing is decoded.
  if (Extraction && !ExtractCancel) {
    // events refers to this window and ProgressBar1 and lasts only until Extraction returns.
    WindowEvents events(this, ProgressBar1);
    Extraction(events, ExtractCancel);
  }
  running_ = false;
  Timer1->start();
}

void TForm_wait::Button1Click() {
  ExtractCancel = true;
  // OnCancel reaches only a running extraction; before the start or after the end the flag alone
  // decides the result.
  if (running_ && OnCancel) OnCancel();
}

void TForm_wait::Timer1Timer() {
  Timer1->stop();
  done(ExtractCancel ? QDialog::Rejected : QDialog::Accepted);
}

void TForm_wait::reject() {
  // Esc, and the close box through closeEvent: a cancel request while the extraction runs;
  // the window closes only once the loop has ended, with the Cancel result.
  if (running_ || Timer1->isActive()) {
    Button1Click();
    return;
  }
  QDialog::reject();
}

void TForm_wait::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (started_) return;
  started_ = true;
  // Cleared at the start of each showing, so a Cancel from an earlier showing does not carry over.
  ExtractCancel = false;
  // Queued, so the modal loop is running and the window painted before decoding starts.
  QTimer::singleShot(0, this, &TForm_wait::FormActivate);
}

void TForm_wait::closeEvent(QCloseEvent* event) {
  if (running_ || Timer1->isActive()) {
    Button1Click();
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void TForm_wait::done(int result) {
  Timer1->stop();
  // Lets the next showing start a new extraction.
  started_ = false;
  QDialog::done(result);
}

}  // namespace app
