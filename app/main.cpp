// SPDX-License-Identifier: GPL-3.0-or-later
// songhaul [--volume DIR]...: the desktop program. Each --volume names a
// folder to look at for an iPod besides the mounted volumes, such as an iPod
// mounted in an unusual place or a copy of one on disk.
#include <QApplication>
#include <QCommandLineParser>
#include <QNetworkProxyFactory>
#include <cstring>

#include "app.h"
#include "desktop_platform.h"
#include "lossless_text.h"
#include "translations.h"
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

// Reads the command line; answers --help and --version and exits. The
// arguments keep their bytes, so a --volume folder whose name is not UTF-8
// is found (QCoreApplication::arguments() would replace those bytes).
QStringList VolumesGiven(int argc, char** argv) {
  QCoreApplication::setApplicationName(config::kAppName);
  QCoreApplication::setApplicationVersion(config::kAppVersion);
  QCommandLineParser options;
  options.setApplicationDescription(QCoreApplication::translate("main", "Gets your songs off an iPod."));
  options.addHelpOption();
  options.addVersionOption();
  QCommandLineOption volume("volume", QCoreApplication::translate("main", "Also look for an iPod in DIR (repeatable)."),
                            "DIR");
  options.addOption(volume);
  options.process(ArgumentsFromBytes(argc, argv));
  return options.values(volume);
}

}  // namespace

int main(int argc, char** argv) {
  if (OnlyAsks(argc, argv)) {
    QCoreApplication application(argc, argv);
    LoadTranslations(QLocale());
    VolumesGiven(argc, argv);
    return 0;
  }
  QApplication application(argc, argv);
  QApplication::setDesktopFileName("songhaul");
  LoadTranslations(QLocale());
  // The desktop's proxy settings (http_proxy and the like) for the update
  // check.
  QNetworkProxyFactory::setUseSystemConfiguration(true);
  DesktopPlatform platform(VolumesGiven(argc, argv));
  App app(platform);
  app.Open();
  app.Window()->show();
  int status = QApplication::exec();
  app.Close();
  return status;
}
