// Main of the window test programs: the application object on the offscreen
// platform, then every test.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QtGlobal>

#include "ui/vcl/application.h"

// Qt's platform plugins and fontconfig keep their caches until exit on
// purpose; AddressSanitizer would report them as leaks that are not ours.
// The setting also covers the test discovery run, which gets no ENVIRONMENT.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  testing::InitGoogleTest(&argc, argv);
  dupereap::vcl::TApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
