// The main of the widget tests: one application object, offscreen.
#include <cstdlib>

#include <QApplication>
#include <gtest/gtest.h>

#include "netns.h"

int main(int argc, char** argv) {
  qz::test::EnterTestNetwork();
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
