// SPDX-License-Identifier: GPL-3.0-or-later
#include "itunes_library.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

#include "lossless_text.h"

namespace exporting {
namespace {

// Seconds between the Mac epoch (1904), in which iTunes gives "Play Date",
// and Unix's.
constexpr qint64 kMacEpochOffset = 2082844800;

QString Hex64(uint64_t id) { return QStringLiteral("%1").arg(id, 16, 16, QChar('0')).toUpper(); }

// Text as XML character data: the five markup characters escaped, and the
// control characters XML 1.0 does not allow (which a tag may hold) left out.
QByteArray Escaped(const QByteArray& utf8) {
  QByteArray out;
  out.reserve(utf8.size());
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') continue;
    switch (c) {
      case '&':
        out += "&#38;";
        break;
      case '<':
        out += "&#60;";
        break;
      case '>':
        out += "&#62;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// A file URL of a path: its bytes as UTF-8 in Unicode's composed form (as
// iTunes writes them), every byte but the unreserved ones and "/" as %XX.
QByteArray FileUrl(const QString& path) {
  QByteArray bytes = BytesFromText(path);
  if (const QString text = QString::fromUtf8(bytes); text.toUtf8() == bytes)
    bytes = text.normalized(QString::NormalizationForm_C).toUtf8();
  return "file://" + bytes.toPercentEncoding("/");
}

// The library's text, which is UTF-8 (or, for a location, the file's bytes).
QByteArray Text(const std::string& text) { return QByteArray::fromStdString(text); }

class PlistWriter {
public:
  QByteArray out;
  int depth = 0;
  // Whose times IpodDate gives: the iPod keeps them on its own clock, the
  // file's dates are UTC.
  const library::Library* ipod = nullptr;

  void Line(const QByteArray& text) { out += QByteArray(depth, '\t') + text + '\n'; }
  void Key(const char* key, const QByteArray& value) { Line("<key>" + QByteArray(key) + "</key>" + value); }
  void Integer(const char* key, qint64 value) { Key(key, "<integer>" + QByteArray::number(value) + "</integer>"); }
  // A count or number the library leaves out when it is 0.
  void Known(const char* key, qint64 value) {
    if (value != 0) Integer(key, value);
  }
  void String(const char* key, const QByteArray& value) {
    if (!value.isEmpty()) Key(key, "<string>" + Escaped(value) + "</string>");
  }
  void True(const char* key) { Key(key, "<true/>"); }
  void Date(const char* key, const QDateTime& date) {
    Key(key, "<date>" + date.toString(Qt::ISODate).toUtf8() + "</date>");
  }
  void IpodDate(const char* key, int64_t seconds) {
    if (seconds != 0) Date(key, QDateTime::fromSecsSinceEpoch(library::UtcOfIpodTime(seconds, *ipod), Qt::UTC));
  }
  void Open(const QByteArray& tag) {
    Line(tag);
    ++depth;
  }
  void Close(const QByteArray& tag) {
    --depth;
    Line(tag);
  }
};

// The ids an earlier file gave, by persistent id, when it was written for
// the same library: "Track ID" or "Playlist ID" followed, within its
// dictionary, by the persistent id.
QHash<QString, qint64> EarlierIds(const QByteArray& previous, const char* idKey, const char* persistentKey) {
  QHash<QString, qint64> ids;
  const QRegularExpression pair(QStringLiteral("<key>%1</key><integer>(\\d+)</integer>[^}]*?"
                                               "<key>%2</key><string>([0-9A-F]{16})</string>")
                                    .arg(QString::fromLatin1(idKey), QString::fromLatin1(persistentKey)));
  // Each dictionary on its own, so that an id is never paired with the
  // persistent id of the dictionary after it.
  const QString text = QString::fromUtf8(previous).replace(QStringLiteral("</dict>"), QStringLiteral("}"));
  for (auto match = pair.globalMatch(text); match.hasNext();) {
    const QRegularExpressionMatch found = match.next();
    ids.insert(found.captured(2), found.captured(1).toLongLong());
  }
  return ids;
}

// Ids that stay what an earlier file gave, and new ones that take none of
// those.
class Ids {
public:
  explicit Ids(QHash<QString, qint64> earlier) : earlier_(std::move(earlier)) {
    for (const qint64 id : std::as_const(earlier_)) used_.insert(id);
  }
  // preferred, where it is free, else the next id after every other.
  qint64 Of(uint64_t persistentId, qint64 preferred) {
    if (auto found = earlier_.constFind(Hex64(persistentId)); found != earlier_.cend() && !taken_.contains(*found)) {
      taken_.insert(*found);
      return *found;
    }
    qint64 id = preferred > 0 && !used_.contains(preferred) ? preferred : next_;
    while (used_.contains(id)) ++id;
    used_.insert(id);
    taken_.insert(id);
    next_ = std::max(next_, id + 1);
    return id;
  }

private:
  QHash<QString, qint64> earlier_;
  QSet<qint64> used_, taken_;
  qint64 next_ = 1;
};

void WriteTrack(PlistWriter& w, const library::Track& track, qint64 id, const QString& copy) {
  using namespace library::media;
  const bool tv = track.mediaType & kTvShow, musicVideo = track.mediaType & kMusicVideo,
             movie = (track.mediaType & kMovie) && !tv && !musicVideo;
  w.Line("<key>" + QByteArray::number(id) + "</key>");
  w.Open("<dict>");
  w.Integer("Track ID", id);
  w.String("Name", Text(track.title));
  w.String("Artist", Text(track.artist));
  w.String("Album Artist", Text(track.albumArtist));
  w.String("Composer", Text(track.composer));
  w.String("Album", Text(track.album));
  w.String("Genre", Text(track.genre));
  w.String("Kind", Text(track.fileType));
  w.Integer("Size", track.size ? qint64{track.size} : QFileInfo(copy).size());
  w.Known("Total Time", track.lengthMs);
  w.Known("Disc Number", track.discNumber);
  w.Known("Disc Count", track.discCount);
  w.Known("Track Number", track.trackNumber);
  w.Known("Track Count", track.trackCount);
  w.Known("Year", track.year);
  w.IpodDate("Date Modified", track.dateModified);
  w.IpodDate("Date Added", track.dateAdded);
  w.Known("Bit Rate", track.bitrate);
  w.Known("Sample Rate", track.sampleRate);
  w.Known("Play Count", track.playCount);
  if (track.lastPlayed != 0) {
    w.Integer("Play Date", track.lastPlayed + kMacEpochOffset);
    w.IpodDate("Play Date UTC", track.lastPlayed);
  }
  w.Known("Skip Count", track.skipCount);
  w.IpodDate("Skip Date", track.lastSkipped);
  w.Known("Rating", track.rating);
  if (track.compilation) w.True("Compilation");
  w.String("Persistent ID", Hex64(track.databaseId).toLatin1());
  w.String("Track Type", "File");
  if (track.mediaType & kPodcast) w.True("Podcast");
  if (tv || musicVideo || movie) w.True("Has Video");
  if (movie) w.True("Movie");
  if (tv) w.True("TV Show");
  if (musicVideo) w.True("Music Video");
  if (tv) {
    w.String("Series", Text(track.tvShow));
    w.Known("Season", track.seasonNumber);
    w.String("Episode", Text(track.episodeId));
    w.Known("Episode Order", track.episodeNumber);
  }
  w.Key("Location", "<string>" + Escaped(FileUrl(copy)) + "</string>");
  w.Integer("File Folder Count", -1);
  w.Integer("Library Folder Count", -1);
  w.Close("</dict>");
}

void WritePlaylist(PlistWriter& w, const QByteArray& name, qint64 id, uint64_t persistentId, const QList<qint64>& items,
                   bool master, bool podcasts) {
  w.Open("<dict>");
  w.String("Name", name);
  if (master) w.True("Master");
  w.Integer("Playlist ID", id);
  w.String("Playlist Persistent ID", Hex64(persistentId).toLatin1());
  if (master) w.Key("Visible", "<false/>");
  if (podcasts) w.True("Podcasts");
  w.True("All Items");
  if (!items.isEmpty()) {
    w.Line("<key>Playlist Items</key>");
    w.Open("<array>");
    for (const qint64 item : items) {
      w.Open("<dict>");
      w.Integer("Track ID", item);
      w.Close("</dict>");
    }
    w.Close("</array>");
  }
  w.Close("</dict>");
}

}  // namespace

QByteArray ItunesLibraryXml(const library::Library& library, const QList<ExportedTrack>& tracks,
                            const QString& musicFolder, const QByteArray& previous, const QDateTime& now) {
  // Ids of an earlier file are kept only for the same library.
  const bool sameLibrary =
      previous.contains("<key>Library Persistent ID</key><string>" + Hex64(library.id).toLatin1() + "<");
  Ids trackIds(sameLibrary ? EarlierIds(previous, "Track ID", "Persistent ID") : QHash<QString, qint64>());
  Ids playlistIds(sameLibrary ? EarlierIds(previous, "Playlist ID", "Playlist Persistent ID")
                              : QHash<QString, qint64>());

  PlistWriter w;
  w.ipod = &library;
  w.out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
      "<plist version=\"1.0\">\n";
  w.Open("<dict>");
  w.Integer("Major Version", 1);
  w.Integer("Minor Version", 1);
  w.Date("Date", now.toUTC());
  w.String("Application Version", "12.9.5.5");
  w.Integer("Features", 5);
  w.True("Show Content Ratings");
  QString folder = QDir::cleanPath(musicFolder);
  if (!folder.endsWith('/')) folder += '/';
  w.Key("Music Folder", "<string>" + Escaped(FileUrl(folder)) + "</string>");
  w.String("Library Persistent ID", Hex64(library.id).toLatin1());

  // Tracks: each exported track once, by its id in this file.
  QHash<uint32_t, qint64> idOf;
  QList<qint64> all;
  w.Line("<key>Tracks</key>");
  w.Open("<dict>");
  for (const auto& [track, copy] : tracks) {
    if (!track || idOf.contains(track->id)) continue;
    const qint64 id = trackIds.Of(track->databaseId, track->id);
    idOf.insert(track->id, id);
    all.append(id);
    WriteTrack(w, *track, id, copy);
  }
  w.Close("</dict>");

  w.Line("<key>Playlists</key>");
  w.Open("<array>");
  const library::Playlist* master = nullptr;
  for (const library::Playlist& playlist : library.playlists)
    if (playlist.master) master = &playlist;
  WritePlaylist(w, "Library", playlistIds.Of(master ? master->id : 0, 0), master ? master->id : 0, all, true, false);
  for (const library::Playlist& playlist : library.playlists) {
    if (playlist.master) continue;
    QList<qint64> items;
    for (const uint32_t track : playlist.trackIds)
      if (auto found = idOf.constFind(track); found != idOf.cend()) items.append(*found);
    WritePlaylist(w, Text(playlist.name), playlistIds.Of(playlist.id, 0), playlist.id, items, false, playlist.podcasts);
  }
  w.Close("</array>");
  w.Close("</dict>");
  w.out += "</plist>\n";
  return w.out;
}

QString WriteItunesLibrary(const library::Library& library, const QList<ExportedTrack>& tracks, const QString& folder) {
  const QString path = QDir(folder).filePath(kItunesLibraryName);
  QByteArray previous;
  if (QFile earlier(path); earlier.open(QIODevice::ReadOnly)) previous = earlier.read(256 << 20);
  const QByteArray bytes = ItunesLibraryXml(library, tracks, folder, previous, QDateTime::currentDateTimeUtc());
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    return file.errorString();
  return {};
}

}  // namespace exporting
