// SPDX-License-Identifier: GPL-3.0-or-later
// Runs GoogleTest inside a QApplication on the offscreen platform, so the
// network and window tests have their event loop and real windows work
// without a display. Listing the tests needs no application, so the build
// can list them without one.
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
