// SPDX-License-Identifier: GPL-3.0-or-later
#include "export_plan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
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
    "{albumartist} (else the artist), {artist}, {album}, {title} (else the iPod's\n"
    "file name), {track}, {track:02} (two digits, at most 9), {disc}, {disc-} (\"2-\" on\n"
    "albums of more than one disc), {year}, {genre}, {composer}, {ipodname}, {ext};\n"
    "\"/\" makes a folder; without {ext} the song's extension is added";

namespace {

constexpr int kLongestNamePart = 255;  // bytes, on nearly every file system
constexpr int kWidestNumber = 9;       // digits of {track:NN}
constexpr qint64 kEnds = 1 << 20;
constexpr int kMiddleBlocks = 16;
constexpr qint64 kMiddleBlock = 64 << 10;
// FAT keeps modification times to two seconds.
constexpr qint64 kTimeSlackSeconds = 2;

// The fields a template may name; those with a number may give its width.
struct TemplateField {
  const char* name;
  bool width;
};
constexpr TemplateField kTemplateFields[] = {
    {"albumartist", false}, {"artist", false},   {"album", false},    {"title", false},
    {"track", true},        {"disc", true},      {"disc-", false},    {"year", false},
    {"genre", false},       {"composer", false}, {"ipodname", false}, {"ext", false},
};

QString Field(const library::IpodSong& song, const char* name) { return QString::fromStdString(song.Text(name)); }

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
    const int width = std::min(format.isEmpty() ? 0 : format.toInt(), kWidestNumber);
    return QStringLiteral("%1").arg(number, width, 10, QChar('0'));
  }
  if (name == "disc-") {
    const uint32_t disc = song.Number("disc");
    return disc && (song.Number("discs") > 1 || disc > 1) ? QString::number(disc) + '-' : QString();
  }
  if (name == "year" || name == "genre" || name == "composer") return Field(song, name.toLatin1().constData());
  if (name == "ipodname") return file.completeBaseName();
  if (name == "ext") return file.suffix();
  // The fields of the kinds' own layouts (KindTemplate), not offered in
  // templates.
  if (name == "show")
    return orElse(QString::fromStdString(song.show), orElse(Field(song, "album"), QStringLiteral("Unknown Show")));
  if (name == "season" || name == "episode") {
    // A show without seasons is one season; an episode without a number is 0.
    const uint32_t number = name == "season" ? std::max<uint32_t>(song.season, 1) : song.episode;
    return QStringLiteral("%1").arg(number, 2, 10, QChar('0'));
  }
  if (name == "podcast")
    return orElse(Field(song, "album"), orElse(Field(song, "artist"), QStringLiteral("Unknown Podcast")));
  return QStringLiteral("{%1}").arg(format.isEmpty() ? name : name + ':' + format);  // not a field: as written
}

QString Expand(QString nameTemplate, const library::IpodSong& song) {
  if (!nameTemplate.contains(QLatin1String("{ext}"))) nameTemplate += QLatin1String(".{ext}");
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
  const QByteArray utf8 = text.toUtf8();
  if (utf8.size() <= bytes) return text;
  qsizetype end = bytes;
  while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;  // inside a character
  return QString::fromUtf8(utf8.left(end));
}

// A name's extension with its dot: what follows the last dot, when that is
// short enough to be one; else nothing.
QString ExtensionOf(const QString& name) {
  const qsizetype dot = name.lastIndexOf('.');
  return dot > 0 && name.size() - dot <= 16 ? name.mid(dot) : QString();
}

// stem, cut so that ending still fits after it in a name part, then ending.
QString WithEnding(const QString& stem, const QString& ending) {
  return CutToBytes(stem, kLongestNamePart - int(ending.toUtf8().size())) + ending;
}

// "Name (2).ext": the name is cut first, so that the number and the
// extension always fit, and two numbered names always differ.
QString Numbered(const QString& path, int number) {
  const qsizetype slash = path.lastIndexOf('/');
  const QString name = path.mid(slash + 1);
  const QString extension = ExtensionOf(name);
  return path.left(slash + 1) +
         WithEnding(name.left(name.size() - extension.size()), QStringLiteral(" (%1)").arg(number) + extension);
}

bool IsRegularFile(const QString& path, struct stat& status) {
  return ::stat(BytesFromText(path).constData(), &status) == 0 && S_ISREG(status.st_mode);
}

// Opens a regular file for reading, never waiting on a named pipe or a
// device: -1 for anything else.
int OpenRegularFile(const QString& path) {
  const int fd = ::open(BytesFromText(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat status {};
  if (fd >= 0 && (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))) {
    ::close(fd);
    return -1;
  }
  return fd;
}

QByteArray ReadAt(int fd, qint64 at, qint64 count) {
  QByteArray bytes(count, '\0');
  qint64 done = 0;
  while (done < count) {
    const ssize_t got = ::pread(fd, bytes.data() + done, count - done, at + done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += got;
  }
  bytes.resize(done);
  return bytes;
}

// The free space of the file system the folder is (or will be) on: that
// of its nearest existing ancestor.
qint64 FreeSpace(const QString& folder) {
  QFileInfo at(folder);
  while (!at.exists() && !at.isRoot() && at.absoluteFilePath() != at.absolutePath()) at = QFileInfo(at.absolutePath());
  const QStorageInfo storage(at.absoluteFilePath());
  return storage.isValid() ? storage.bytesAvailable() : -1;
}

// The second line of every playlist the export writes: it marks the file as
// the export's own, which a later export may bring up to date in place.
const QString kPlaylistMark =
    QStringLiteral("# Written by Songhaul from the iPod's playlist; a new export updates it.");

QString PlaylistText(const QStringList& entries) {
  return "#EXTM3U\n" + kPlaylistMark + '\n' + entries.join(QString());
}

// The names this export has taken (letter case aside), and for each name
// asked for, the next number to try, so that a thousand songs of one name
// cost a thousand tries, not half a million.
struct TakenNames {
  QHash<QString, bool> taken;
  QHash<QString, int> nextNumber;
};

// What a file already at a name is to the file the export would write there.
enum class Found {
  kOther,        // another file: the export takes the next name
  kSame,         // the same content: nothing to write
  kReplaceable,  // an older version the export wrote itself: written over
};

// The name under root that a new file takes: name itself, else "name (2)",
// "(3)" and so on, passing over names this export has taken, files already
// there and anything there that is not a file, unless `found` finds the
// file to be what would be written (alreadyThere is then set) or one it may
// write over (replaces is then set). Nothing at a name that is not a regular
// file is ever opened. The name is then taken.
QString ChooseName(const QString& name, const QString& root, TakenNames& names, bool& alreadyThere, bool& replaces,
                   const std::function<Found(const QString&)>& found) {
  const QString key = name.toCaseFolded();
  int& next = names.nextNumber[key];
  QString chosen = name;
  for (int number = std::max(next, 1);; ++number) {
    if (number > 1) chosen = Numbered(name, number);
    if (!names.taken.contains(chosen.toCaseFolded())) {
      const QByteArray path = BytesFromText(root + '/' + chosen);
      struct stat status {};
      // Nothing there, or nothing that can be there (the folder is a file).
      if (::lstat(path.constData(), &status) != 0) {
        next = number + 1;
        break;
      }
      const Found there = S_ISREG(status.st_mode) ? found(root + '/' + chosen) : Found::kOther;
      if (there != Found::kOther) {
        alreadyThere = there == Found::kSame;
        replaces = there == Found::kReplaceable;
        next = number + 1;
        break;
      }
    }
  }
  names.taken.insert(chosen.toCaseFolded(), true);
  return chosen;
}

// Why nothing can be exported into folder, or empty when something can:
// a folder that is a file, or whose disk takes no writing.
QString TargetProblem(const QString& folder) {
  QFileInfo at(folder);
  if (at.exists() && !at.isDir()) return QStringLiteral("%1 is not a folder").arg(folder);
  while (!at.exists() && !at.isRoot() && at.absoluteFilePath() != at.absolutePath()) at = QFileInfo(at.absolutePath());
  if (!at.isDir()) return QStringLiteral("%1 is not a folder").arg(at.absoluteFilePath());
  struct statvfs disk {};
  const QByteArray path = BytesFromText(at.absoluteFilePath());
  if (::statvfs(path.constData(), &disk) == 0 && (disk.f_flag & ST_RDONLY))
    return QStringLiteral("%1 is on a read-only disk").arg(folder);
  if (::access(path.constData(), W_OK) != 0)
    return QStringLiteral("%1 cannot be written: %2")
        .arg(at.absoluteFilePath(), QString::fromLocal8Bit(std::strerror(errno)));
  return {};
}

}  // namespace

QString SafeNamePart(const QString& part, bool keepExtension) {
  QString safe = part;
  for (qsizetype i = 0; i < safe.size(); ++i) {
    const QChar c = safe[i];
    if (c.isHighSurrogate() && i + 1 < safe.size() && safe[i + 1].isLowSurrogate()) {
      ++i;  // one character beyond U+FFFF
      continue;
    }
    // A lone surrogate is a byte of a name that was no UTF-8 (see
    // lossless_text.h): every name written is UTF-8, so that a playlist can
    // name it.
    if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.isSurrogate() || QStringLiteral("/\\:*?\"<>|").contains(c))
      safe[i] = '_';
  }
  // Names Windows keeps for its devices, with any extension.
  static const QRegularExpression reserved(QStringLiteral("^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9])(\\..*)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
  if (const QRegularExpressionMatch device = reserved.match(safe); device.hasMatch())
    safe.insert(device.capturedEnd(1), '_');
  // Cut before the ends are made safe, so that they are the ends written.
  if (safe.toUtf8().size() > kLongestNamePart) {
    const QString extension = keepExtension ? ExtensionOf(safe) : QString();
    safe = WithEnding(safe.left(safe.size() - extension.size()), extension);
  }
  if (!safe.isEmpty() && (safe.back() == '.' || safe.back() == ' ')) safe.back() = '_';
  // A leading dot would hide the file or folder.
  if (!safe.isEmpty() && safe.front() == '.') safe.front() = '_';
  if (safe.isEmpty()) safe = QStringLiteral("_");
  return safe;
}

QString TemplateProblem(const QString& nameTemplate) {
  if (nameTemplate.trimmed().isEmpty()) return QStringLiteral("The names' template is empty.");
  for (qsizetype at = 0; at < nameTemplate.size();) {
    const qsizetype open = nameTemplate.indexOf('{', at);
    const qsizetype stray = nameTemplate.indexOf('}', at);
    if (stray >= 0 && (open < 0 || stray < open))
      return QStringLiteral("The \"}\" at character %1 closes no field.").arg(stray + 1);
    if (open < 0) break;
    const qsizetype close = nameTemplate.indexOf('}', open);
    const qsizetype nested = nameTemplate.indexOf('{', open + 1);
    if (close < 0 || (nested >= 0 && nested < close))
      return QStringLiteral("The \"{\" at character %1 is not closed.").arg(open + 1);
    const QString field = nameTemplate.mid(open + 1, close - open - 1);
    const qsizetype colon = field.indexOf(':');
    const QString name = colon < 0 ? field : field.left(colon);
    const TemplateField* known = nullptr;
    for (const TemplateField& f : kTemplateFields)
      if (name == QLatin1String(f.name)) known = &f;
    if (!known) return QStringLiteral("{%1} is not a field.").arg(field);
    if (colon >= 0) {
      const QString width = field.mid(colon + 1);
      bool number = false;
      const int digits = width.toInt(&number);
      if (!known->width || !number || width.isEmpty() || !width.front().isDigit())
        return QStringLiteral("{%1}: only {track:NN} and {disc:NN} take a width.").arg(field);
      if (digits > kWidestNumber || width.size() > 2)
        return QStringLiteral("{%1}: a width of at most %2 digits.").arg(field).arg(kWidestNumber);
    }
    at = close + 1;
  }
  return {};
}

namespace {

// The layout a song's kind takes: videos and podcasts where media servers
// and podcast players look for them (Jellyfin, Plex, Kodi and Emby find TV
// episodes by "Show/Season NN/Show - SNNENN", films by "Title (Year)" in a
// folder of their own), audiobooks in a folder of their own, songs by the
// template. A video podcast is a podcast; a TV episode that iTunes also
// files under music is an episode.
QString KindTemplate(const library::IpodSong& song, const Options& options) {
  using namespace library::media;
  if (!options.kindFolders) return options.nameTemplate;
  const QString kind = Field(song, "kind");
  if (kind == "podcast" || (song.mediaType & kPodcast)) return QStringLiteral("Podcasts/{podcast}/{title}.{ext}");
  if (kind == "audiobook") return "Audiobooks/" + options.nameTemplate;
  if (song.mediaType & kTvShow)
    return QStringLiteral("TV Shows/{show}/Season {season}/{show} - S{season}E{episode} - {title}.{ext}");
  if (song.mediaType & kMusicVideo) return QStringLiteral("Music Videos/{artist}/{artist} - {title}.{ext}");
  if (song.mediaType & kMovie)
    return song.Number("year") ? QStringLiteral("Movies/{title} ({year})/{title} ({year}).{ext}")
                               : QStringLiteral("Movies/{title}/{title}.{ext}");
  return options.nameTemplate;
}

}  // namespace

QString TargetName(const library::IpodSong& song, const Options& options) {
  const QString expanded = Expand(KindTemplate(song, options), song);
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

// The parts of size bytes that are compared: the first and last megabyte,
// and blocks spread evenly between them.
std::vector<std::pair<qint64, qint64>> SampledParts(qint64 size) {
  std::vector<std::pair<qint64, qint64>> parts{{0, std::min(kEnds, size)}};
  if (size > kEnds) parts.push_back({std::max(kEnds, size - kEnds), std::min(kEnds, size - kEnds)});
  if (size > 2 * kEnds)
    for (int i = 1; i <= kMiddleBlocks; ++i)
      parts.push_back({kEnds + (size - 2 * kEnds) * i / (kMiddleBlocks + 1), kMiddleBlock});
  return parts;
}

namespace {

// Two regular files whose modification times agree as far as FAT keeps
// them; their status in first and second.
bool RegularFilesOfOneTime(const QString& a, struct stat& first, const QString& b, struct stat& second) {
  return IsRegularFile(a, first) && IsRegularFile(b, second) &&
         std::abs(qint64{first.st_mtim.tv_sec} - qint64{second.st_mtim.tv_sec}) <= kTimeSlackSeconds;
}

// Whether length bytes of a from startA and of b from startB agree in the
// parts SampledParts names.
bool SampledPartsAgree(const QString& a, qint64 startA, const QString& b, qint64 startB, qint64 length) {
  const int one = OpenRegularFile(a);
  const int two = OpenRegularFile(b);
  bool same = one >= 0 && two >= 0;
  for (const auto& [at, count] : SampledParts(length)) {
    if (!same) break;
    same = ReadAt(one, startA + at, count) == ReadAt(two, startB + at, count);
  }
  if (one >= 0) ::close(one);
  if (two >= 0) ::close(two);
  return same;
}

}  // namespace

bool SameContent(const QString& a, const QString& b) {
  struct stat first {
  }, second{};
  return RegularFilesOfOneTime(a, first, b, second) && first.st_size == second.st_size &&
         SampledPartsAgree(a, 0, b, 0, first.st_size);
}

bool SameSong(const QString& a, const QString& b) {
  struct stat first {
  }, second{};
  if (!RegularFilesOfOneTime(a, first, b, second)) return false;
  const std::optional<AudioTagX::Span> one = AudioTagX::AudioSpan(BytesFromText(a).toStdString());
  const std::optional<AudioTagX::Span> two = AudioTagX::AudioSpan(BytesFromText(b).toStdString());
  return one && two && one->end - one->start == two->end - two->start &&
         SampledPartsAgree(a, one->start, b, two->start, one->end - one->start);
}

std::shared_ptr<const AudioTagX> TagsToFill(const library::IpodSong& song) {
  auto fill = std::make_shared<AudioTagX>();
  fill->writesOnlyWhatIsSet = true;
  auto fromLibrary = [&song](std::string_view name) {
    for (const library::SongField& field : song.fields)
      if (field.name == name) return field.source == library::Source::kLibrary && !field.text.empty();
    return false;
  };
  bool any = false;
  const struct {
    const char* name;
    std::string AudioTagX::*member;
  } kNames[] = {{"title", &AudioTagX::Title}, {"artist", &AudioTagX::Artist},
                {"album", &AudioTagX::Album}, {"albumArtist", &AudioTagX::AlbumArtist},
                {"genre", &AudioTagX::Genre}, {"composer", &AudioTagX::Composer},
                {"year", &AudioTagX::Year}};
  for (const auto& [name, member] : kNames)
    if (fromLibrary(name)) {
      (*fill).*member = song.Text(name);
      any = true;
    }
  // A number and its count share a frame: both go in when the library
  // gives either.
  const struct {
    const char* number;
    const char* count;
    std::string AudioTagX::*numberMember;
    std::string AudioTagX::*countMember;
  } kPairs[] = {{"track", "tracks", &AudioTagX::Track, &AudioTagX::TotTracks},
                {"disc", "discs", &AudioTagX::Cd, &AudioTagX::TotCds}};
  for (const auto& pair : kPairs)
    if ((fromLibrary(pair.number) || fromLibrary(pair.count)) && !song.Text(pair.number).empty()) {
      (*fill).*pair.numberMember = song.Text(pair.number);
      (*fill).*pair.countMember = song.Text(pair.count);
      any = true;
    }
  // The library rates from 0 to 100, 20 a star.
  if (const uint32_t stars = std::min<uint32_t>(song.Number("rating") / 20, 5); stars > 0) {
    fill->Rating = static_cast<int>(stars);
    any = true;
  }
  if (const uint32_t plays = song.Number("playCount"); plays > 0) {
    fill->PlayCount = std::to_string(plays);
    any = true;
  }
  return any ? fill : nullptr;
}

Plan PlanExport(const std::vector<library::IpodSong>& songs, const std::vector<library::IpodPlaylist>& playlists,
                const Options& options) {
  Plan plan;
  const QString root = QDir(options.folder).absolutePath();
  plan.root = root;
  plan.itunesLibrary = options.itunesLibrary;
  TakenNames taken;                        // relative names of this export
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
    bool never = false;  // a song is never written over
    if (options.fillTags) copy.fill = TagsToFill(song);
    const QString chosen = ChooseName(name, root, taken, copy.alreadyThere, never, [&](const QString& path) {
      const bool same = SameContent(copy.source, path) || (options.fillTags && SameSong(copy.source, path));
      return same ? Found::kSame : Found::kOther;
    });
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
        // One pass over the three: a name that holds "%1" stays text.
        entries.append(QStringLiteral("#EXTINF:%1,%2\n%3\n")
                           .arg(QString::number(seconds > 0 ? seconds : -1),
                                (artist.isEmpty()  ? title
                                 : title.isEmpty() ? artist
                                                   : artist + " - " + title)
                                    .simplified(),
                                // A line that begins with "#" is a comment to players.
                                target->first.startsWith('#') ? "./" + target->first : target->first));
      }
      if (entries.isEmpty()) continue;
      PlannedPlaylist planned;
      planned.name = QString::fromStdString(playlist.name);
      planned.text = PlaylistText(entries);
      const QByteArray text = planned.text.toUtf8();
      const QString chosen =
          ChooseName(SafeNamePart(planned.name + ".m3u8", true), root, taken, planned.alreadyThere, planned.replaces,
                     [&text](const QString& path) {
                       const int fd = OpenRegularFile(path);
                       const QByteArray there = fd >= 0 ? ReadAt(fd, 0, text.size() + 1) : QByteArray();
                       if (fd >= 0) ::close(fd);
                       if (there == text) return Found::kSame;
                       // The lines every playlist of the export begins with.
                       return there.startsWith(PlaylistText({}).toUtf8()) ? Found::kReplaceable : Found::kOther;
                     });
      planned.target = root + '/' + chosen;
      plan.playlists.append(planned);
    }
  }
  plan.freeBytes = FreeSpace(root);
  plan.problem = TargetProblem(root);
  return plan;
}

}  // namespace exporting
