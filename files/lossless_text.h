// SPDX-License-Identifier: GPL-3.0-or-later
// Paths of songs are the file system's bytes, and an iPod may hold names
// that are not UTF-8 (written by other tools, or by older systems in another
// encoding); a preference file edited by hand may hold such bytes too. The
// program carries them as QString; bytes that do not form UTF-8 are kept
// there as lone surrogates U+DC80..U+DCFF, as Python's "surrogateescape"
// does, so such a name still reads, copies and keeps its bytes, and shows
// with a replacement mark where the odd bytes are. QFile::encodeName and
// QString::fromUtf8 would turn those bytes into U+FFFD for good.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

inline QString TextFromBytes(const QByteArray& bytes) {
  QString path;
  path.reserve(bytes.size());
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
  const qsizetype n = bytes.size();
  for (qsizetype i = 0; i < n;) {
    const unsigned char lead = b[i];
    int length = lead < 0x80                    ? 1
                 : lead >= 0xC2 && lead <= 0xDF ? 2
                 : lead >= 0xE0 && lead <= 0xEF ? 3
                 : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                : 0;
    char32_t code = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    for (int k = 1; k < length; ++k) {
      if (i + k >= n || (b[i + k] & 0xC0) != 0x80) {
        length = 0;
        break;
      }
      code = code << 6 | (b[i + k] & 0x3F);
    }
    // Overlong forms, UTF-16 surrogates and code points past U+10FFFF are no
    // UTF-8 either.
    if ((length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
        (length == 4 && (code < 0x10000 || code > 0x10FFFF)))
      length = 0;
    if (length == 0) {
      path += QChar(char16_t(0xDC00 + lead));
      ++i;
      continue;
    }
    if (code >= 0x10000) {
      path += QChar(QChar::highSurrogate(code));
      path += QChar(QChar::lowSurrogate(code));
    } else {
      path += QChar(char16_t(code));
    }
    i += length;
  }
  return path;
}

inline QByteArray BytesFromText(const QString& path) {
  QByteArray bytes;
  bytes.reserve(path.size());
  const qsizetype n = path.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t unit = path[i].unicode();
    if (unit >= 0xDC80 && unit <= 0xDCFF) {
      bytes += char(unit - 0xDC00);  // a byte that was not UTF-8
      continue;
    }
    char32_t code = unit;
    if (QChar::isHighSurrogate(unit) && i + 1 < n && QChar::isLowSurrogate(path[i + 1].unicode()))
      code = QChar::surrogateToUcs4(unit, path[++i].unicode());
    else if (QChar::isSurrogate(unit))
      code = 0xFFFD;
    bytes += QString::fromUcs4(&code, 1).toUtf8();
  }
  return bytes;
}

// A program's arguments as text that keeps their bytes (see above), the
// program's name first, as QCoreApplication::arguments() gives them but
// without replacing what is not UTF-8.
inline QStringList ArgumentsFromBytes(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments.append(TextFromBytes(QByteArray(argv[i])));
  return arguments;
}
