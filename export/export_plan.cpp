#include "export_plan.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStorageInfo>
#include <functional>

#include "lossless_text.h"

namespace exporting {

const NamedTemplate kTemplates[4] = {
    {"Album Artist/Album/Track Title", "{albumartist}/{album}/{disc-}{track:02} {title}.{ext}"},
    {"Artist - Title", "{artist} - {title}.{ext}"},
    {"Artist/Title", "{artist}/{title}.{ext}"},
    {"The iPod's own names", "{ipodname}.{ext}"},
};

const char kTemplateHelp[] =
    "{albumartist} (else the artist), {artist}, {album}, {title} (else the iPod's file\n"
    "name), {track}, {track:02} (two digits), {disc}, {disc-} (\"2-\" on albums of more\n"
    "than one disc), {year}, {genre}, {composer}, {ipodname}, {ext}; \"/\" makes a folder";

namespace {

constexpr int kLongestNamePart = 255;  // bytes, on nearly every file system
constexpr int kMostNumbers = 1000;
constexpr qint64 kEnds = 1 << 20;

QString Field(const library::IpodSong& song, const char* name) {
  return QString::fromStdString(song.Text(name));
}

// A field's text as one name part: a "/" in it makes no folder.
QString AsPart(QString text) { return text.replace('/', '_'); }

QString ValueOf(const library::IpodSong& song, const QString& name, const QString& format) {
  const QFileInfo file(TextFromBytes(QByteArray::fromStdString(song.path)));
  auto orElse = [](const QString& text, const QString& fallback) { return text.isEmpty() ? fallback : text; };
  if (name == "albumartist")
    return orElse(Field(song, "albumArtist"), orElse(Field(song, "artist"), QStringLiteral("Unknown Artist")));
  if (name == "artist") return orElse(Field(song, "artist"), QStringLiteral("Unknown Artist"));
  if (name == "album") return orElse(Field(song, "album"), QStringLiteral("Unknown Album"));
  if (name == "title") return orElse(Field(song, "title"), file.completeBaseName());
  if (name == "track" || name == "disc") {
    const uint32_t number = song.Number(name.toStdString());
    if (!number) return {};
    const int width = format.isEmpty() ? 0 : format.toInt();
    return QStringLiteral("%1").arg(number, width, 10, QChar('0'));
  }
  if (name == "disc-") {
    const uint32_t disc = song.Number("disc");
    return disc && (song.Number("discs") > 1 || disc > 1) ? QString::number(disc) + '-' : QString();
  }
  if (name == "year" || name == "genre" || name == "composer") return Field(song, name.toLatin1().constData());
  if (name == "ipodname") return file.completeBaseName();
  if (name == "ext") return file.suffix();
  return QStringLiteral("{%1}").arg(format.isEmpty() ? name : name + ':' + format);  // not a field: as written
}

QString Expand(const QString& nameTemplate, const library::IpodSong& song) {
  QString out;
  for (qsizetype at = 0; at < nameTemplate.size();) {
    const qsizetype open = nameTemplate.indexOf('{', at);
    const qsizetype close = open < 0 ? -1 : nameTemplate.indexOf('}', open);
    if (close < 0) {
      out += nameTemplate.mid(at);
      break;
    }
    out += nameTemplate.mid(at, open - at);
    const QString field = nameTemplate.mid(open + 1, close - open - 1);
    const qsizetype colon = field.indexOf(':');
    out += AsPart(ValueOf(song, colon < 0 ? field : field.left(colon), colon < 0 ? QString() : field.mid(colon + 1)));
    at = close + 1;
  }
  return out;
}

// Cuts text to at most bytes of UTF-8, on a character boundary.
QString CutToBytes(const QString& text, int bytes) {
  QString cut;
  int used = 0;
  for (qsizetype i = 0; i < text.size();) {
    const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    const int size = text.mid(i, length).toUtf8().size();
    if (used + size > bytes) break;
    cut += text.mid(i, length);
    used += size;
    i += length;
  }
  return cut;
}

QString Numbered(const QString& path, int number) {
  const QFileInfo info(path);
  const QString suffix = info.suffix();
  const QString stem = suffix.isEmpty() ? info.fileName() : info.completeBaseName();
  QString name = SafeNamePart(QStringLiteral("%1 (%2)").arg(stem).arg(number) +
                                  (suffix.isEmpty() ? QString() : '.' + suffix), true);
  const qsizetype slash = path.lastIndexOf('/');
  return slash < 0 ? name : path.left(slash + 1) + name;
}

bool IsRegularFile(const QString& path, struct stat& status) {
  return ::stat(BytesFromText(path).constData(), &status) == 0 && S_ISREG(status.st_mode);
}

QByteArray ReadAt(QFile& file, qint64 at, qint64 count) {
  return file.seek(at) ? file.read(count) : QByteArray();
}

// The free space of the file system the folder is (or will be) on: that
// of its nearest existing ancestor.
qint64 FreeSpace(const QString& folder) {
  QFileInfo at(folder);
  while (!at.exists() && !at.isRoot() && at.absoluteFilePath() != at.absolutePath()) at = QFileInfo(at.absolutePath());
  const QStorageInfo storage(at.absoluteFilePath());
  return storage.isValid() ? storage.bytesAvailable() : -1;
}

QString PlaylistText(const QStringList& entries) { return "#EXTM3U\n" + entries.join(QString()); }

// The name under root that a new file takes: name itself, else "name (2)",
// "(3)" and so on, passing over names this export has taken (letter case
// aside) and files already there, unless `same` finds the file to be what
// would be written (alreadyThere is then set). Beyond kMostNumbers the last
// name tried is given, and writing to it will fail. The name is then taken.
QString ChooseName(const QString& name, const QString& root, QHash<QString, bool>& taken, bool& alreadyThere,
                   const std::function<bool(const QString&)>& same) {
  QString chosen = name;
  for (int number = 2;; ++number) {
    if (!taken.contains(chosen.toCaseFolded())) {
      const QString path = root + '/' + chosen;
      if (!QFileInfo::exists(path)) break;
      if (same(path)) {
        alreadyThere = true;
        break;
      }
    }
    if (number > kMostNumbers) break;
    chosen = Numbered(name, number);
  }
  taken.insert(chosen.toCaseFolded(), true);
  return chosen;
}

}  // namespace

QString SafeNamePart(const QString& part, bool keepExtension) {
  QString safe = part;
  for (QChar& c : safe) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7F || QStringLiteral("/\\:*?\"<>|").contains(c)) c = '_';
  }
  if (!safe.isEmpty() && (safe.back() == '.' || safe.back() == ' ')) safe.back() = '_';
  if (safe.isEmpty() || safe == "." || safe == "..") safe = QStringLiteral("_");
  if (safe.toUtf8().size() <= kLongestNamePart) return safe;
  const qsizetype dot = safe.lastIndexOf('.');
  const QString extension = keepExtension && dot > 0 && safe.size() - dot <= 16 ? safe.mid(dot) : QString();
  const QString stem = extension.isEmpty() ? safe : safe.left(dot);
  return CutToBytes(stem, kLongestNamePart - extension.toUtf8().size()) + extension;
}

QString TargetName(const library::IpodSong& song, const Options& options) {
  QString expanded = Expand(options.nameTemplate, song);
  const QString kind = Field(song, "kind");
  if (options.kindFolders && kind == "podcast") expanded = "Podcasts/" + expanded;
  if (options.kindFolders && kind == "audiobook") expanded = "Audiobooks/" + expanded;
  QStringList parts = expanded.split('/', Qt::SkipEmptyParts);
  if (parts.isEmpty()) parts = {QString()};
  for (qsizetype i = 0; i < parts.size(); ++i) {
    QString part = parts[i].trimmed();
    // A field left empty before the extension leaves its dot alone.
    if (i == parts.size() - 1 && part.endsWith('.')) part.chop(1);
    parts[i] = SafeNamePart(part, i == parts.size() - 1);
  }
  return parts.join('/');
}

bool SameContent(const QString& a, const QString& b) {
  struct stat first {}, second {};
  if (!IsRegularFile(a, first) || !IsRegularFile(b, second) || first.st_size != second.st_size) return false;
  QFile one(a), two(b);
  if (!one.open(QIODevice::ReadOnly) || !two.open(QIODevice::ReadOnly)) return false;
  const qint64 size = first.st_size;
  if (ReadAt(one, 0, kEnds) != ReadAt(two, 0, kEnds)) return false;
  if (size <= kEnds) return true;
  const qint64 tail = std::max(kEnds, size - kEnds);
  return ReadAt(one, tail, kEnds) == ReadAt(two, tail, kEnds);
}

Plan PlanExport(const std::vector<library::IpodSong>& songs, const std::vector<library::IpodPlaylist>& playlists,
                const Options& options) {
  Plan plan;
  const QString root = QDir(options.folder).absolutePath();
  QHash<QString, bool> taken;             // case-folded relative names of this export
  QHash<QString, QString> folderSpelling;  // case-folded folder -> the first spelling used
  QHash<QString, qsizetype> coverOf;       // folder -> index in plan.covers
  QHash<QString, std::pair<QString, const library::IpodSong*>> targetOf;  // song path -> relative target
  for (const library::IpodSong& song : songs) {
    PlannedCopy copy;
    copy.source = TextFromBytes(QByteArray::fromStdString(song.path));
    struct stat status {};
    copy.size = IsRegularFile(copy.source, status) ? status.st_size : 0;
    QString name = TargetName(song, options);
    // A folder keeps the spelling it was first given.
    const qsizetype slash = name.lastIndexOf('/');
    if (slash > 0) {
      const QString folder = name.left(slash);
      name = folderSpelling.insert(folder.toCaseFolded(), folderSpelling.value(folder.toCaseFolded(), folder)).value() +
             name.mid(slash);
    }
    const QString chosen = ChooseName(name, root, taken, copy.alreadyThere,
                                      [&copy](const QString& path) { return SameContent(copy.source, path); });
    copy.target = root + '/' + chosen;
    targetOf.insert(copy.source, {chosen, &song});
    plan.bytesTotal += copy.size;
    if (copy.alreadyThere) {
      ++plan.alreadyThere;
    } else {
      ++plan.toCopy;
      plan.bytesToCopy += copy.size;
    }
    // Songs in folders of their own get a cover beside them.
    if (const qsizetype folderEnd = chosen.lastIndexOf('/'); folderEnd > 0) {
      const QString folder = root + '/' + chosen.left(folderEnd);
      auto cover = coverOf.find(folder);
      if (cover == coverOf.end()) {
        cover = coverOf.insert(folder, plan.covers.size());
        plan.covers.append({folder, {}});
      }
      plan.covers[*cover].sources.append(copy.source);
    }
    plan.copies.append(copy);
  }

  if (options.playlists) {
    // Below the songs' own names; a user's playlist never overwrites a song.
    for (const library::IpodPlaylist& playlist : playlists) {
      if (playlist.master) continue;
      QStringList entries;
      for (const std::string& path : playlist.paths) {
        const QString source = TextFromBytes(QByteArray::fromStdString(path));
        const auto target = targetOf.constFind(source);
        if (path.empty() || target == targetOf.constEnd()) continue;
        const library::IpodSong& song = *target->second;
        const QString artist = Field(song, "artist");
        const QString title = Field(song, "title");
        const int seconds = static_cast<int>((song.Number("lengthMs") + 500) / 1000);
        entries.append(QStringLiteral("#EXTINF:%1,%2\n%3\n")
                           .arg(seconds > 0 ? seconds : -1)
                           .arg((artist.isEmpty() ? title : title.isEmpty() ? artist : artist + " - " + title)
                                    .simplified())
                           .arg(target->first));
      }
      if (entries.isEmpty()) continue;
      PlannedPlaylist planned;
      planned.name = QString::fromStdString(playlist.name);
      planned.text = PlaylistText(entries);
      const QByteArray text = planned.text.toUtf8();
      const QString chosen =
          ChooseName(SafeNamePart(planned.name + ".m3u8", true), root, taken, planned.alreadyThere,
                     [&text](const QString& path) {
                       QFile existing(path);
                       return existing.open(QIODevice::ReadOnly) && existing.read(text.size() + 1) == text;
                     });
      planned.target = root + '/' + chosen;
      plan.playlists.append(planned);
    }
  }
  plan.freeBytes = FreeSpace(root);
  return plan;
}

}  // namespace exporting
