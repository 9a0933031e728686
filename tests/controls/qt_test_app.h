// A QApplication for the window tests, created before the first test and deleted after the last.
#pragma once

#include <QApplication>

namespace testqt {

// The running test application (offscreen platform unless QT_QPA_PLATFORM says otherwise).
QApplication& App();

}  // namespace testqt
