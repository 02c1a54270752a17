// The window tests need the application object before any widget exists.
#include <gtest/gtest.h>

#include <QApplication>

#include "platform.h"

int main(int argc, char** argv) {
  // Test discovery starts the binary outside ctest's environment; the tests never want a screen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setApplicationName(graph3d::kApplicationTitle);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
