// SPDX-License-Identifier: GPL-3.0-or-later
#include "preview_player.h"

#include <QCoreApplication>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QUrl>

#include "lossless_text.h"

PreviewPlayer::PreviewPlayer() {
  player_.setAudioOutput(&output_);
  // A song that cannot be played would otherwise leave the player saying it
  // plays.
  QObject::connect(&player_, &QMediaPlayer::errorOccurred, &player_, &QMediaPlayer::stop);
}

void PreviewPlayer::Load(const QString& path) {
  // A new source stops the player and starts at the song's beginning; one
  // that cannot be played leaves it with nothing to play.
  // From the path's bytes, which need not be UTF-8.
  player_.setSource(path.isEmpty() ? QUrl()
                                   : QUrl::fromEncoded("file://" + QUrl::toPercentEncoding(BytesFromText(path), "/")));
}

void PreviewPlayer::Play() { player_.play(); }

void PreviewPlayer::Stop() { player_.stop(); }

void PreviewPlayer::SetPosition(qint64 milliseconds) { player_.setPosition(milliseconds); }

void PreviewPlayer::SetRate(double rate) {
  // Setting the rate only records it while the player is stopped; it never
  // starts playback.
  player_.setPlaybackRate(rate);
}

// The drawer's scale runs from 0 to 256; the output's from 0 to 1, linear.
void PreviewPlayer::SetVolume(int volume) { output_.setVolume(float(volume) / 256.0f); }

QString PreviewPlayer::Problem() const {
  // Without a device the player stays silent and says nothing of it.
  if (QMediaDevices::audioOutputs().isEmpty())
    return QCoreApplication::translate("PreviewPlayer", "No sound device was found: the song cannot be heard.");
  if (player_.error() != QMediaPlayer::NoError)
    return QCoreApplication::translate("PreviewPlayer", "The song cannot be played: %1").arg(player_.errorString());
  return {};
}
