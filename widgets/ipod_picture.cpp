// SPDX-License-Identifier: GPL-3.0-or-later
#include "ipod_picture.h"

#include <QPainter>

#include "pictures.h"

// Smooth scaling keeps the picture clean at any control size.
void IpodPicture::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  DrawIpodPicture(painter, rect());
}
