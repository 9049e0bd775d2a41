// The main of the test executables without an application object: the
// tests run in a network namespace of their own.
#include <gtest/gtest.h>

#include "netns.h"

int main(int argc, char** argv) {
  qz::test::EnterTestNetwork();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
