// SPDX-License-Identifier: GPL-3.0-or-later
// UpdateCheck: the update check. It fetches the version file from the update
// host over HTTPS and compares the version it begins with against the
// running one.
#pragma once

#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVersionNumber>
#include <optional>

#include "songhaul_config.h"

class QNetworkReply;

class UpdateCheck : public QObject {
  Q_OBJECT

public:
  explicit UpdateCheck(QObject* parent = nullptr);

  // The text of the version file, once received.
  QString versionText;
  // What the released version is compared with, and where the update
  // message sends the user.
  QString RunningVersion = QString::fromUtf8(config::kAppVersion);
  QString Website = QString::fromUtf8(config::kWebsite);
  // A user waiting for an answer is told within this time, in milliseconds,
  // even when the server stalls in the middle of its answer.
  int TransferTimeout = 15000;
  // A version file is a line of text; anything larger is not one, and is
  // not read into memory.
  qint64 MaximumSize = 64 * 1024;

  // The version file's address on host (host or host:port).
  static QUrl VersionFileUrl(const QString& host);

  // Asks url for the version file; only an https address is asked, and
  // redirects are followed only to https. Returns at once: the outcome
  // comes later as exactly one of the two signals. Create the object with
  // new and keep no reference: it deletes itself once it has told.
  void CheckForUpdate(const QUrl& url);

signals:
  // The server answered with a version: one of the three messages.
  void Answered(const QString& text);
  // Nothing can be said about a newer version, and why: the server could
  // not be reached or gave no answer in time, answered with an error,
  // sent no version, or the address is not secure.
  void Failed(const QString& text);

private:
  void Finish(QNetworkReply* reply);
  void Fail(const QString& text);

  QNetworkAccessManager network_;
  QString where_;  // the host, as the messages name it
  bool tooLarge_ = false;
};

// The version a version file's text begins with ("1.2", "1.1.3\n<notes>"),
// after any white space; nothing when it begins with no number.
std::optional<QVersionNumber> ReleasedVersion(const QString& text);

// The message for a running version against the released one.
QString UpdateMessageFor(const QVersionNumber& running, const QVersionNumber& released, const QString& website);
