#include <QCoreApplication>
#include <gtest/gtest.h>

// The main of tests of logic libraries: an event loop and the application's
// paths, and no GUI, so those tests prove they need none.
int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QCoreApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
