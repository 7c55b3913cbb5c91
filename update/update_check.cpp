// SPDX-License-Identifier: GPL-3.0-or-later
#include "update_check.h"

std::optional<double> VersionValue(const QString& text) {
  qsizetype start = 0;
  while (start < text.size() && (text[start].isSpace() || text[start] == QChar(0xFEFF))) ++start;
  QString number;
  bool point = false;
  bool digit = false;
  for (qsizetype i = start; i < text.size(); ++i) {
    QChar c = text[i];
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
    number += c;
  }
  if (!digit) return std::nullopt;
  return number.toDouble();
}

QString UpdateMessageFor(double running, double remote, const QString& website) {
  if (running < remote) return QStringLiteral("An update is released, get it at ") + website;
  if (remote < running) return QStringLiteral("Your version is newer than the currently available version!");
  return QStringLiteral("Your software is current.");
}

// A user waiting for an answer is told within this time.
constexpr int kLongestWaitMs = 15000;

UpdateCheck::UpdateCheck(QObject* parent) : HTTPSocket(parent) { Timeout = kLongestWaitMs; }

void UpdateCheck::CheckForUpdate(const QString& host) {
  host_ = host;
  Get(QStringLiteral("http://") + host + QLatin1String(kVersionFilePath));
}

void UpdateCheck::PageReceived(const QString&, int httpStatusCode, const InternetHeaders&, const QByteArray& content) {
  versionText = QString::fromUtf8(content);
  // An error page says nothing about the released version, so it counts as
  // a failed check rather than as version 0.
  const bool answered = httpStatusCode >= 200 && httpStatusCode <= 299;
  const std::optional<double> remote = answered ? VersionValue(versionText) : std::nullopt;
  if (remote) {
    double running = VersionValue(RunningVersion).value_or(0.0);
    emit UpdateMessage(UpdateMessageFor(running, *remote, Website));
  } else if (!answered) {
    emit UpdateMessage(
        QStringLiteral("Could not check for an update: %1 answered with error %2.").arg(host_).arg(httpStatusCode));
  } else {
    emit UpdateMessage(QStringLiteral("Could not check for an update: %1 sent no version number.").arg(host_));
  }
  deleteLater();
}

void UpdateCheck::DownloadComplete(const QString&, int, const InternetHeaders&, const QString&) {}

// A failed check says why; the object's work is over all the same.
void UpdateCheck::Error(int code) {
  QString why;
  switch (code) {
    case kConnectionFailed:
      why = ConnectionError().left(1).toLower() + ConnectionError().mid(1);
      break;
    case kTimedOut:
      why = QStringLiteral("no answer within %1 seconds").arg(Timeout / 1000.0);
      break;
    case kBadUrl:
      why = QStringLiteral("that is no host name");
      break;
    default:
      why = QStringLiteral("no proper answer");
      break;
  }
  emit UpdateMessage(QStringLiteral("Could not reach %1: %2.").arg(host_, why));
  deleteLater();
}
