// Test programs of the windows: the application as the program sets it up.
#include <gtest/gtest.h>

#include "platform/application.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  Application->Initialize();
  Application->Title = "Kivotra";
  return RUN_ALL_TESTS();
}
