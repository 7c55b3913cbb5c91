// SPDX-License-Identifier: GPL-3.0-or-later
#include "update_check.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {

// The path of the version file on the update host.
constexpr char kVersionFilePath[] = "/~quillworks/songhaulver.txt";

}  // namespace

std::optional<QVersionNumber> ReleasedVersion(const QString& text) {
  QString trimmed = text;
  if (trimmed.startsWith(QChar(0xFEFF))) trimmed.remove(0, 1);  // a byte order mark an editor left
  trimmed = trimmed.trimmed();
  qsizetype end = 0;
  const QVersionNumber version = QVersionNumber::fromString(trimmed, &end);
  if (version.isNull()) return std::nullopt;
  return version.normalized();  // 1.2.0 is 1.2
}

QString UpdateMessageFor(const QVersionNumber& running, const QVersionNumber& released, const QString& website) {
  // Both sides are normalized, so a running 1.2.0 against a released 1.2 is current. A running
  // 1.1.3 against 1.2 gives a negative order and the update message.
  const int order = QVersionNumber::compare(running.normalized(), released.normalized());
  if (order < 0) return UpdateCheck::tr("An update is released, get it at ") + website;
  if (order > 0) return UpdateCheck::tr("Your version is newer than the currently available version!");
  return UpdateCheck::tr("Your software is current.");
}

UpdateCheck::UpdateCheck(QObject* parent) : QObject(parent) {
  // Following a redirect from https to http would hand the answer to anyone
  // on the way.
  network_.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

QUrl UpdateCheck::VersionFileUrl(const QString& host) {
  return QUrl(QStringLiteral("https://") + host + QLatin1String(kVersionFilePath));
}

void UpdateCheck::CheckForUpdate(const QUrl& url) {
  // The messages name "host:port" when the URL has one, else the whole URL as given.
  where_ = url.authority().isEmpty() ? url.toString() : url.authority();
  if (url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
    // Told after this returns, as every other outcome is.
    QTimer::singleShot(0, this, [this, url] {
      Fail(tr("Could not check for an update: %1 is not a secure (https) address.").arg(url.toString()));
    });
    return;
  }
  QNetworkRequest request(url);
  request.setTransferTimeout(TransferTimeout);
  request.setMaximumRedirectsAllowed(5);
  QNetworkReply* reply = network_.get(request);
  connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64 total) {
    // An unknown total arrives as -1 and passes. Either the bytes so far or an announced total
    // above MaximumSize aborts once.
    if (tooLarge_ || (received <= MaximumSize && total <= MaximumSize)) return;
    tooLarge_ = true;
    reply->abort();
  });
  connect(reply, &QNetworkReply::finished, this, [this, reply] { Finish(reply); });
}

void UpdateCheck::Finish(QNetworkReply* reply) {
  // Deferred, so the reply can still be read below on every path.
  reply->deleteLater();
  // Without any HTTP response the attribute is empty and reads as 0, which the status test lets
  // through to the error switch.
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  // An abort also shows up as OperationCanceledError, so this test comes first to keep it from
  // being reported as a timeout.
  if (tooLarge_) {
    Fail(tr("Could not check for an update: %1 sent more than a version file.").arg(where_));
    return;
  }
  // Tested before the status, which here can be the refused redirect's own 3xx.
  if (reply->error() == QNetworkReply::InsecureRedirectError) {
    Fail(tr("Could not check for an update: %1 sent the check on to an address that is not secure.").arg(where_));
    return;
  }
  // An error page says nothing about the released version, so it is a
  // failed check rather than version 0.
  if (status >= 300) {
    Fail(tr("Could not check for an update: %1 answered with error %2.").arg(where_).arg(status));
    return;
  }
  switch (reply->error()) {
    case QNetworkReply::NoError:
      break;
    case QNetworkReply::OperationCanceledError:  // what the transfer timeout makes
    case QNetworkReply::TimeoutError:
      // With 15000 ms this reads "15 seconds".
      Fail(tr("Could not reach %1: no answer within %2 seconds.").arg(where_).arg(TransferTimeout / 1000.0));
      return;
    default:
      Fail(tr("Could not reach %1: %2.").arg(where_, reply->errorString()));
      return;
  }
  versionText = QString::fromUtf8(reply->read(MaximumSize));
  const std::optional<QVersionNumber> released = ReleasedVersion(versionText);
  if (!released) {
    Fail(tr("Could not check for an update: %1 sent no version number.").arg(where_));
    return;
  }
  // A running version that cannot be parsed is null and compares below any release, so the user is
  // offered the update.
  const QVersionNumber running = ReleasedVersion(RunningVersion).value_or(QVersionNumber());
  emit Answered(UpdateMessageFor(running, *released, Website));
  deleteLater();
}

void UpdateCheck::Fail(const QString& text) {
  emit Failed(text);
  deleteLater();
}
