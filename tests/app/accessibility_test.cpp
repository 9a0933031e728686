// What a screen reader finds in the windows: every control the user can reach or work has a name.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <memory>
#include <string>
#include <vector>

#include "app/effect_picker.h"
#include "app/main_form.h"
#include "app/run_form.h"
#include "controls/pip_button.h"
#include "qt_test_app.h"
#include "recording_dialogs.h"
#include "watchdog.h"

namespace {

// Parts of a compound control (a spin box's line, a combo box's list, a scroll area's bars)
// are named through the control itself.
bool InsideCompound(const QWidget* widget, const QWidget* window) {
  for (const QWidget* up = widget->parentWidget(); up && up != window; up = up->parentWidget()) {
    if (qobject_cast<const QAbstractSpinBox*>(up) || qobject_cast<const QComboBox*>(up) ||
        qobject_cast<const QAbstractScrollArea*>(up)) {
      return true;
    }
  }
  return false;
}

// The controls of `window` (shown or not: the output window shows one format's page at a time)
// that take the focus or a click, and have no name a screen reader would read.
std::vector<std::string> Nameless(QWidget* window) {
  std::vector<std::string> nameless;
  for (QWidget* widget : window->findChildren<QWidget*>()) {
    if (widget->window() != window || InsideCompound(widget, window)) continue;
    const bool takesInput = widget->focusPolicy() != Qt::NoFocus || qobject_cast<controls::TPipButton*>(widget);
    if (!takesInput) continue;
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    const QString name = face ? face->text(QAccessible::Name).trimmed() : QString();
    if (name.isEmpty()) nameless.push_back(widget->objectName().toStdString() + " (" + widget->metaObject()->className() + ")");
  }
  return nameless;
}

class AccessibilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testqt::App();
    form_ = std::make_unique<app::TForm1>();
  }
  testqt::Watchdog watchdog_;
  testqt::RecordingDialogs dialogs_;
  std::unique_ptr<app::TForm1> form_;
};

TEST_F(AccessibilityTest, EveryControlOfEachWindowHasAName) {
  auto* picker = new app::TForm3(form_.get());  // deleted with the main window
  ASSERT_NE(form_->RUN_FORM, nullptr);
  const struct {
    const char* window;
    QWidget* widget;
  } windows[] = {{"main window", form_.get()}, {"output window", form_->RUN_FORM}, {"effect picker", picker}};
  for (const auto& w : windows) {
    SCOPED_TRACE(w.window);
    // The walk must see the controls at all, or it proves nothing.
    EXPECT_GT(w.widget->findChildren<controls::TPipButton*>().size(), 0u);
    const std::vector<std::string> nameless = Nameless(w.widget);
    EXPECT_TRUE(nameless.empty()) << [&] {
      std::string list;
      for (const std::string& n : nameless) list += "\n  " + n;
      return list;
    }();
  }
}

QString NameOf(QWidget* widget) {
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
  return face ? face->text(QAccessible::Name) : QString();
}

TEST_F(AccessibilityTest, NamesSayWhatTheControlDoes) {
  auto* picker = new app::TForm3(form_.get());
  const app::TRUN_FORM& run = *form_->RUN_FORM;
  const struct {
    QWidget* widget;
    const char* name;
    const char* description;  // null: none needed
  } cases[] = {
      {form_->OPEN_BUTTON, "Load Video", nullptr},
      {form_->HELP_BUTTON, "Help", nullptr},
      {form_->PREV_BUTTON, "Previous frame", nullptr},
      {form_->SH_EDIT, "Start time, hours", nullptr},
      {form_->ES_EDIT, "End time, seconds", nullptr},
      {form_->EDIT_BUTTON, "Edit", "Crop, speed, direction and caption"},
      {form_->RUN_BUTTON, "Convert", nullptr},
      {run.PipButton3, "Add one frame at the start", nullptr},  // drawn as "+1"
      {run.PipButton12, "Remove ten frames at the end", nullptr},
      {run.PipButton1, "Start", "Start / Stop"},
      {run.Edit1, "Destination folder", nullptr},
      {picker->PipButton4, "Close", nullptr},
      {picker->EffectButtons.at(1), "Black/White", "Use this effect"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.widget->objectName().toStdString());
    EXPECT_EQ(NameOf(c.widget), QString::fromUtf8(c.name));
    if (c.description) EXPECT_EQ(c.widget->accessibleDescription(), QString::fromUtf8(c.description));
  }
}

}  // namespace
