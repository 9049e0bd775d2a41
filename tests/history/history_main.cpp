// The main of the history tests: Qt SQL finds its drivers through the
// application object.
#include <QCoreApplication>
#include <gtest/gtest.h>

#include "netns.h"

int main(int argc, char** argv) {
  qz::test::EnterTestNetwork();
  QCoreApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
