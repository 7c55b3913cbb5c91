// SPDX-License-Identifier: GPL-3.0-or-later
// songhaul [--volume DIR]...: the desktop program. Each --volume names a
// folder to look at for an iPod besides the mounted volumes, such as an iPod
// mounted in an unusual place or a copy of one on disk.
#include <QApplication>
#include <QCommandLineParser>
#include <cstring>

#include "app.h"
#include "desktop_platform.h"
#include "songhaul_config.h"
#include "main_window.h"

namespace {

// Whether the command line only asks for the help or the version, which
// need no display.
bool OnlyAsks(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    for (const char* question : {"--help", "-h", "-?", "--help-all", "--version", "-v"})
      if (std::strcmp(argv[i], question) == 0) return true;
  return false;
}

// Reads the command line; answers --help and --version and exits.
QStringList VolumesGiven(const QCoreApplication& application) {
  QCoreApplication::setApplicationName(config::kAppName);
  QCoreApplication::setApplicationVersion(config::kAppVersion);
  QCommandLineParser options;
  options.setApplicationDescription("Gets your songs off an iPod.");
  options.addHelpOption();
  options.addVersionOption();
  QCommandLineOption volume("volume", "Also look for an iPod in DIR (repeatable).", "DIR");
  options.addOption(volume);
  options.process(application);
  return options.values(volume);
}

}  // namespace

int main(int argc, char** argv) {
  if (OnlyAsks(argc, argv)) {
    QCoreApplication application(argc, argv);
    VolumesGiven(application);
    return 0;
  }
  QApplication application(argc, argv);
  QApplication::setDesktopFileName("songhaul");
  DesktopPlatform platform(VolumesGiven(application));
  App app(platform);
  app.Open();
  app.Window()->show();
  int status = QApplication::exec();
  app.Close();
  return status;
}
