// SPDX-License-Identifier: GPL-3.0-or-later
// render_pictures SVG PICTURE MASK: renders the iPod artwork at 128 x 128 into
// the picture and its mask, black where the picture is opaque and white
// elsewhere. Runs at build time; the two PNG files go into the program's
// resources.
// render_pictures --icon SVG SIZE PNG: renders the artwork as the program's
// icon, SIZE pixels square with its transparency, for the icon theme.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

namespace {

int RenderIcon(const QString& svgPath, int size, const QString& out) {
  QSvgRenderer svg(svgPath);
  if (!svg.isValid() || size <= 0) return 1;
  QImage icon(size, size, QImage::Format_ARGB32);
  icon.fill(Qt::transparent);
  QPainter painter(&icon);
  painter.setRenderHint(QPainter::Antialiasing);
  svg.render(&painter);
  painter.end();
  return icon.save(out, "PNG") ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && QByteArray(argv[1]) == "--icon") {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (RenderIcon(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt(), QString::fromLocal8Bit(argv[4])) !=
        0) {
      std::fprintf(stderr, "render_pictures: cannot render the icon %s\n", argv[4]);
      return 1;
    }
    return 0;
  }
  if (argc != 4) {
    std::fprintf(stderr, "Usage: render_pictures SVG PICTURE MASK\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
  if (!svg.isValid()) {
    std::fprintf(stderr, "render_pictures: cannot read %s\n", argv[1]);
    return 1;
  }
  QImage picture(128, 128, QImage::Format_ARGB32);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  svg.render(&painter);
  painter.end();

  QImage mask(128, 128, QImage::Format_Grayscale8);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x)
      mask.setPixel(x, y, qAlpha(picture.pixel(x, y)) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));

  // The picture carries no transparency of its own: the mask supplies it.
  QImage opaque(128, 128, QImage::Format_RGB32);
  opaque.fill(Qt::white);
  QPainter flatten(&opaque);
  flatten.drawImage(0, 0, picture);
  flatten.end();

  if (!opaque.save(QString::fromLocal8Bit(argv[2]), "PNG") || !mask.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
    std::fprintf(stderr, "render_pictures: cannot write the pictures\n");
    return 1;
  }
  return 0;
}
