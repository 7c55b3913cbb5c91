// SPDX-License-Identifier: GPL-3.0-or-later
#include "export_plan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStorageInfo>
#include <functional>
#include <unordered_map>

#include "export_record.h"
#include "lossless_text.h"
#include "playlist_file.h"

namespace exporting {

const NamedTemplate kTemplates[4] = {
    {QT_TRANSLATE_NOOP("Export", "Album Artist/Album/Track Title"),
     "{albumartist}/{album}/{disc-}{track:02} {title}.{ext}"},
    {QT_TRANSLATE_NOOP("Export", "Artist - Title"), "{artist} - {title}.{ext}"},
    {QT_TRANSLATE_NOOP("Export", "Artist/Title"), "{artist}/{title}.{ext}"},
    {QT_TRANSLATE_NOOP("Export", "The iPod's own names"), "{ipodname}.{ext}"},
};

const char kTemplateHelp[] =
    QT_TRANSLATE_NOOP("Export",
                      "{albumartist} (else the artist), {artist}, {album}, {title} (else the iPod's\n"
                      "file name), {track}, {track:02} (two digits, at most 9), {disc}, {disc-} (\"2-\" on\n"
                      "albums of more than one disc), {year}, {genre}, {composer}, {ipodname}, {ext};\n"
                      "\"/\" makes a folder; without {ext} the song's extension is added");

namespace {

using library::SongNumber;
using library::SongText;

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

QString Field(const library::IpodSong& song, library::SongText field) {
  return QString::fromStdString(song.Text(field));
}

// A field's text as one name part: a "/" in it makes no folder.
QString AsPart(QString text) { return text.replace('/', '_'); }

QString ValueOf(const library::IpodSong& song, const QString& name, const QString& format) {
  const QFileInfo file(TextFromBytes(QByteArray::fromStdString(song.path)));
  auto orElse = [](const QString& text, const QString& fallback) { return text.isEmpty() ? fallback : text; };
  if (name == "albumartist")
    return orElse(Field(song, SongText::kAlbumArtist),
                  orElse(Field(song, SongText::kArtist), QStringLiteral("Unknown Artist")));
  if (name == "artist") return orElse(Field(song, SongText::kArtist), QStringLiteral("Unknown Artist"));
  if (name == "album") return orElse(Field(song, SongText::kAlbum), QStringLiteral("Unknown Album"));
  if (name == "title") return orElse(Field(song, SongText::kTitle), file.completeBaseName());
  if (name == "track" || name == "disc") {
    const uint64_t number = song.Number(name == "track" ? SongNumber::kTrack : SongNumber::kDisc);
    if (!number) return {};
    const int width = std::min(format.isEmpty() ? 0 : format.toInt(), kWidestNumber);
    return QStringLiteral("%1").arg(number, width, 10, QChar('0'));
  }
  if (name == "disc-") {
    const uint64_t disc = song.Number(SongNumber::kDisc);
    return disc && (song.Number(SongNumber::kDiscs) > 1 || disc > 1) ? QString::number(disc) + '-' : QString();
  }
  if (name == "year") {
    const uint64_t year = song.Number(SongNumber::kYear);
    return year ? QString::number(year) : QString();
  }
  if (name == "genre") return Field(song, SongText::kGenre);
  if (name == "composer") return Field(song, SongText::kComposer);
  if (name == "ipodname") return file.completeBaseName();
  if (name == "ext") return file.suffix();
  // The fields of the kinds' own layouts (KindTemplate), not offered in
  // templates.
  if (name == "show")
    return orElse(QString::fromStdString(song.show),
                  orElse(Field(song, SongText::kAlbum), QStringLiteral("Unknown Show")));
  if (name == "season" || name == "episode") {
    // A show without seasons is one season; an episode without a number is 0.
    const uint32_t number = name == "season" ? std::max<uint32_t>(song.season, 1) : song.episode;
    return QStringLiteral("%1").arg(number, 2, 10, QChar('0'));
  }
  if (name == "podcast")
    return orElse(Field(song, SongText::kAlbum),
                  orElse(Field(song, SongText::kArtist), QStringLiteral("Unknown Podcast")));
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

// Whether path is root's real path or lies under it.
bool IsInside(const QString& path, const QString& realRoot) {
  return path == realRoot || path.startsWith(realRoot.endsWith('/') ? realRoot : realRoot + '/');
}

// Whether the folder at path is a link that leads outside the target's real
// path, or nowhere. A real folder, a file and nothing at all do not: a
// missing folder is made where it is, and a file fails the copy.
bool LinksOutside(const QString& path, const QString& realRoot) {
  struct stat status {};
  if (::lstat(BytesFromText(path).constData(), &status) != 0 || !S_ISLNK(status.st_mode)) return false;
  const QString real = QFileInfo(path).canonicalFilePath();
  return real.isEmpty() || !IsInside(real, realRoot);
}

// The relative name with each folder that links outside the target given
// the next free name ("Artist (2)"), the same for every song; each such
// folder is said once in notes.
QString KeepInside(const QString& name, const QString& root, const QString& realRoot, QHash<QString, QString>& folders,
                   QStringList& notes) {
  const QStringList parts = name.split('/');
  QString done;
  for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
    const QString asked = done.isEmpty() ? parts[i] : done + '/' + parts[i];
    auto known = folders.constFind(asked.toCaseFolded());
    if (known == folders.constEnd()) {
      QString chosen = asked;
      for (int number = 2; LinksOutside(root + '/' + chosen, realRoot); ++number)
        chosen = (done.isEmpty() ? QString() : done + '/') + WithEnding(parts[i], QStringLiteral(" (%1)").arg(number));
      if (chosen != asked)
        notes.append(QCoreApplication::translate(
                         "Export", "%1 is a link that leads outside the folder; what would go there went to %2")
                         .arg(asked, chosen));
      known = folders.insert(asked.toCaseFolded(), chosen);
    }
    done = *known;
  }
  return done.isEmpty() ? name : done + '/' + parts.last();
}

// Why nothing can be exported into folder, or empty when something can:
// a folder that is a file, or whose disk takes no writing.
QString TargetProblem(const QString& folder) {
  QFileInfo at(folder);
  if (at.exists() && !at.isDir()) return QCoreApplication::translate("Export", "%1 is not a folder").arg(folder);
  while (!at.exists() && !at.isRoot() && at.absoluteFilePath() != at.absolutePath()) at = QFileInfo(at.absolutePath());
  if (!at.isDir()) return QCoreApplication::translate("Export", "%1 is not a folder").arg(at.absoluteFilePath());
  struct statvfs disk {};
  const QByteArray path = BytesFromText(at.absoluteFilePath());
  if (::statvfs(path.constData(), &disk) == 0 && (disk.f_flag & ST_RDONLY))
    return QCoreApplication::translate("Export", "%1 is on a read-only disk").arg(folder);
  if (::access(path.constData(), W_OK) != 0)
    return QCoreApplication::translate("Export", "%1 cannot be written: %2")
        .arg(at.absoluteFilePath(), QString::fromLocal8Bit(std::generic_category().message(errno).c_str()));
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
  if (nameTemplate.trimmed().isEmpty()) return QCoreApplication::translate("Export", "The names' template is empty.");
  for (qsizetype at = 0; at < nameTemplate.size();) {
    const qsizetype open = nameTemplate.indexOf('{', at);
    const qsizetype stray = nameTemplate.indexOf('}', at);
    if (stray >= 0 && (open < 0 || stray < open))
      return QCoreApplication::translate("Export", "The \"}\" at character %1 closes no field.").arg(stray + 1);
    if (open < 0) break;
    const qsizetype close = nameTemplate.indexOf('}', open);
    const qsizetype nested = nameTemplate.indexOf('{', open + 1);
    if (close < 0 || (nested >= 0 && nested < close))
      return QCoreApplication::translate("Export", "The \"{\" at character %1 is not closed.").arg(open + 1);
    const QString field = nameTemplate.mid(open + 1, close - open - 1);
    const qsizetype colon = field.indexOf(':');
    const QString name = colon < 0 ? field : field.left(colon);
    const TemplateField* known = nullptr;
    for (const TemplateField& f : kTemplateFields)
      if (name == QLatin1String(f.name)) known = &f;
    if (!known) return QCoreApplication::translate("Export", "{%1} is not a field.").arg(field);
    if (colon >= 0) {
      const QString width = field.mid(colon + 1);
      bool number = false;
      const int digits = width.toInt(&number);
      if (!known->width || !number || width.isEmpty() || !width.front().isDigit())
        return QCoreApplication::translate("Export", "{%1}: only {track:NN} and {disc:NN} take a width.").arg(field);
      if (digits > kWidestNumber || width.size() > 2)
        return QCoreApplication::translate("Export", "{%1}: a width of at most %2 digits.")
            .arg(field)
            .arg(kWidestNumber);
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
  const QString kind = Field(song, SongText::kKind);
  if (kind == "podcast" || (song.mediaType & kPodcast)) return QStringLiteral("Podcasts/{podcast}/{title}.{ext}");
  if (kind == "audiobook") return "Audiobooks/" + options.nameTemplate;
  if (song.mediaType & kTvShow)
    return QStringLiteral("TV Shows/{show}/Season {season}/{show} - S{season}E{episode} - {title}.{ext}");
  if (song.mediaType & kMusicVideo) return QStringLiteral("Music Videos/{artist}/{artist} - {title}.{ext}");
  if (song.mediaType & kMovie)
    return song.Number(library::SongNumber::kYear) ? QStringLiteral("Movies/{title} ({year})/{title} ({year}).{ext}")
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

bool SameOutsideAudio(const QString& a, const QString& b) {
  struct stat first {
  }, second{};
  if (!IsRegularFile(a, first) || !IsRegularFile(b, second) || first.st_size != second.st_size) return false;
  const std::optional<AudioTagX::Span> one = AudioTagX::AudioSpan(BytesFromText(a).toStdString());
  const std::optional<AudioTagX::Span> two = AudioTagX::AudioSpan(BytesFromText(b).toStdString());
  if (!one || !two || one->start != two->start || one->end != two->end) return false;
  const int fdA = OpenRegularFile(a), fdB = OpenRegularFile(b);
  bool same = fdA >= 0 && fdB >= 0;
  const qint64 start = static_cast<qint64>(one->start), end = static_cast<qint64>(one->end);
  for (const auto& [at, count] : {std::pair{qint64{0}, start}, std::pair{end, qint64{first.st_size} - end}})
    for (qint64 done = 0; same && done < count; done += kEnds)
      same = ReadAt(fdA, at + done, std::min(kEnds, count - done)) ==
             ReadAt(fdB, at + done, std::min(kEnds, count - done));
  if (fdA >= 0) ::close(fdA);
  if (fdB >= 0) ::close(fdB);
  return same;
}

std::shared_ptr<const AudioTagX> TagsToFill(const library::IpodSong& song) {
  using library::Source, library::SongNumber, library::SongText;
  auto fill = std::make_shared<AudioTagX>();
  fill->writesOnlyWhatIsSet = true;
  auto number = [&song](SongNumber field) {
    const uint64_t value = song.Number(field);
    return value ? std::to_string(value) : std::string();
  };
  bool any = false;
  const struct {
    SongText field;
    std::string AudioTagX::*member;
  } kTexts[] = {{SongText::kTitle, &AudioTagX::Title}, {SongText::kArtist, &AudioTagX::Artist},
                {SongText::kAlbum, &AudioTagX::Album}, {SongText::kAlbumArtist, &AudioTagX::AlbumArtist},
                {SongText::kGenre, &AudioTagX::Genre}, {SongText::kComposer, &AudioTagX::Composer}};
  for (const auto& [field, member] : kTexts)
    if (song.SourceOf(field) == Source::kLibrary && !song.Text(field).empty()) {
      (*fill).*member = song.Text(field);
      any = true;
    }
  if (song.SourceOf(SongNumber::kYear) == Source::kLibrary && song.Number(SongNumber::kYear)) {
    fill->Year = number(SongNumber::kYear);
    any = true;
  }
  // A number and its count share a frame: both go in when the library
  // gives either.
  const struct {
    SongNumber number;
    SongNumber count;
    std::string AudioTagX::*numberMember;
    std::string AudioTagX::*countMember;
  } kPairs[] = {{SongNumber::kTrack, SongNumber::kTracks, &AudioTagX::Track, &AudioTagX::TotTracks},
                {SongNumber::kDisc, SongNumber::kDiscs, &AudioTagX::Cd, &AudioTagX::TotCds}};
  for (const auto& pair : kPairs)
    if ((song.SourceOf(pair.number) == Source::kLibrary || song.SourceOf(pair.count) == Source::kLibrary) &&
        song.Number(pair.number)) {
      (*fill).*pair.numberMember = number(pair.number);
      (*fill).*pair.countMember = number(pair.count);
      any = true;
    }
  // The library rates from 0 to 100, 20 a star.
  if (const uint64_t stars = std::min<uint64_t>(song.Number(SongNumber::kRating) / 20, 5); stars > 0) {
    fill->Rating = static_cast<int>(stars);
    any = true;
  }
  if (const uint64_t plays = song.Number(SongNumber::kPlayCount); plays > 0) {
    fill->PlayCount = std::to_string(plays);
    any = true;
  }
  return any ? fill : nullptr;
}

namespace {

// A playlist's lines for song, whose copy is name (relative to the target).
QString PlaylistEntry(const library::IpodSong& song, const QString& name) {
  const QString artist = Field(song, SongText::kArtist);
  const QString title = Field(song, SongText::kTitle);
  const int seconds = static_cast<int>((song.Number(library::SongNumber::kLengthMs) + 500) / 1000);
  // One pass over the three: a name that holds "%1" stays text.
  return QStringLiteral("#EXTINF:%1,%2\n%3\n")
      .arg(QString::number(seconds > 0 ? seconds : -1),
           (artist.isEmpty()  ? title
            : title.isEmpty() ? artist
                              : artist + " - " + title)
               .simplified(),
           // A line that begins with "#" is a comment to players.
           name.startsWith('#') ? "./" + name : name);
}

// Where an earlier export copied the song at source: the name the template
// gives it, or that name numbered, holding the song; nothing when none does.
std::optional<QString> CopiedBefore(const QString& source, const library::IpodSong& song, const QString& root,
                                    const Options& options) {
  // Numbered names are given in turn, so the first name with nothing there
  // ends the search.
  constexpr int kMostNumbers = 1000;
  const QString name = TargetName(song, options);
  for (int number = 1; number <= kMostNumbers; ++number) {
    const QString candidate = number == 1 ? name : Numbered(name, number);
    struct stat status {};
    if (::lstat(BytesFromText(root + '/' + candidate).constData(), &status) != 0) break;
    if (S_ISREG(status.st_mode) &&
        (SameContent(source, root + '/' + candidate) || SameSong(source, root + '/' + candidate)))
      return candidate;
  }
  return std::nullopt;
}

QString LeftAloneReason(PlaylistOwner owner) {
  switch (owner) {
    case PlaylistOwner::kChanged:
      return QCoreApplication::translate("Export", "it was changed after an export wrote it");
    case PlaylistOwner::kOtherPlaylist:
      return QCoreApplication::translate("Export", "an export of another playlist or iPod wrote it");
    default:
      return QCoreApplication::translate("Export", "the export did not write it");
  }
}

}  // namespace

// The names an export has taken, kept with its plan while songs are still
// to be named after their copy is written.
struct Naming {
  TakenNames taken;                        // relative names of this export
  QHash<QString, QString> folderSpelling;  // case-folded folder -> the first spelling used
  // Links are followed only as far as the target's real path.
  QString realRoot;
  QHash<QString, QString> insideFolders;  // case-folded folder -> the folder used, inside the target
  QHash<QString, qsizetype> coverOf;      // folder -> index in plan.covers
};

namespace {

// The name the template gives song, its folder spelled as this export first
// spelled it and kept inside the target.
QString NameInTarget(Plan& plan, const library::IpodSong& song) {
  Naming& naming = *plan.naming;
  QString name = TargetName(song, plan.options);
  const qsizetype slash = name.lastIndexOf('/');
  if (slash > 0) {
    const QString folder = name.left(slash);
    name =
        naming.folderSpelling.insert(folder.toCaseFolded(), naming.folderSpelling.value(folder.toCaseFolded(), folder))
            .value() +
        name.mid(slash);
  }
  return KeepInside(name, plan.root, naming.realRoot, naming.insideFolders, plan.notes);
}

// Songs in folders of their own get a cover beside them.
void AddToCover(Plan& plan, const PlannedCopy& copy) {
  const QString chosen = copy.target.mid(plan.root.size() + 1);
  const qsizetype folderEnd = chosen.lastIndexOf('/');
  if (folderEnd <= 0) return;
  const QString folder = plan.root + '/' + chosen.left(folderEnd);
  auto cover = plan.naming->coverOf.find(folder);
  if (cover == plan.naming->coverOf.end()) {
    cover = plan.naming->coverOf.insert(folder, plan.covers.size());
    plan.covers.append({folder, {}, {}});
  }
  plan.covers[*cover].sources.append(copy.source);
  plan.covers[*cover].copies.append(copy.target);
}

// Whether the record shows the song's copy as it made it: the iPod's file
// and what the library says of it unchanged, and the copy too.
bool RecordedCopyThere(const RecordedCopy* recorded, const PlannedCopy& copy, const QString& root) {
  qint64 size = 0, time = 0;
  return recorded && recorded->sourceSize == copy.size && recorded->sourceTime == copy.time &&
         recorded->libraryId == copy.song.libraryId && recorded->libraryDigest == copy.song.libraryDigest &&
         FileStamp(root + '/' + recorded->copy, size, time) && size == recorded->copySize && time == recorded->copyTime;
}

}  // namespace

Plan PlanExport(const std::vector<library::IpodSong>& songs, const std::vector<library::IpodPlaylist>& playlists,
                const Options& options,
                const std::function<std::optional<library::IpodSong>(const std::string& path)>& describe) {
  Plan plan;
  const QString root = QDir(options.folder).absolutePath();
  plan.root = root;
  plan.options = options;
  plan.describe = describe;
  plan.naming = std::make_shared<Naming>();
  Naming& naming = *plan.naming;
  naming.realRoot = QFileInfo(root).canonicalFilePath().isEmpty() ? root : QFileInfo(root).canonicalFilePath();
  const ExportRecord record = ExportRecord::Load(root);
  const uint64_t names = NamesDigest(options.nameTemplate, options.kindFolders);
  plan.itunesLibrary = options.itunesLibrary;
  for (const library::IpodSong& song : songs) {
    PlannedCopy copy;
    copy.source = TextFromBytes(QByteArray::fromStdString(song.path));
    copy.song = song;
    if (!FileStamp(copy.source, copy.size, copy.time)) copy.size = 0;
    const RecordedCopy* recorded = record.Find(RecordedSource(copy.source), names, options.fillTags);
    if (RecordedCopyThere(recorded, copy, root) && !naming.taken.taken.contains(recorded->copy.toCaseFolded())) {
      // As recorded, its filled tags too: nothing to read or write.
      copy.target = root + '/' + recorded->copy;
      naming.taken.taken.insert(recorded->copy.toCaseFolded(), true);
      copy.alreadyThere = true;
    } else if (!song.tagsRead) {
      // Named by the library for now; the copy's tags settle it.
      copy.settle = true;
      copy.target = root + '/' + TargetName(song, options);
      if (options.fillTags) copy.fill = TagsToFill(song);
    } else {
      const QString name = NameInTarget(plan, song);
      bool never = false;  // a song is never written over
      if (options.fillTags) copy.fill = TagsToFill(song);
      const QString chosen = ChooseName(name, root, naming.taken, copy.alreadyThere, never, [&](const QString& path) {
        const bool same = SameContent(copy.source, path) || (options.fillTags && SameSong(copy.source, path));
        return same ? Found::kSame : Found::kOther;
      });
      copy.target = root + '/' + chosen;
      copy.refreshTags = copy.alreadyThere && copy.fill;
    }
    plan.bytesTotal += copy.size;
    if (copy.alreadyThere) {
      ++plan.alreadyThere;
    } else {
      ++plan.toCopy;
      plan.bytesToCopy += copy.size;
    }
    if (!copy.settle) AddToCover(plan, copy);
    plan.copies.append(copy);
  }

  // Playlists name each song by its tags: where some were not read, they
  // are planned again once the copies are settled.
  if (options.playlists) {
    plan.ipodPlaylists = playlists;
    plan.playlistsSettled =
        std::all_of(songs.begin(), songs.end(), [](const library::IpodSong& song) { return song.tagsRead; });
    PlanPlaylists(plan);
  }
  plan.freeBytes = FreeSpace(root);
  plan.problem = TargetProblem(root);
  return plan;
}

void SettleCopy(Plan& plan, qsizetype index, library::IpodSong song, const QString& written) {
  PlannedCopy& copy = plan.copies[index];
  const Options& options = plan.options;
  copy.song = std::move(song);
  copy.settle = false;
  copy.fill = options.fillTags ? TagsToFill(copy.song) : nullptr;
  const QString name = NameInTarget(plan, copy.song);
  bool never = false;
  const QString chosen =
      ChooseName(name, plan.root, plan.naming->taken, copy.alreadyThere, never, [&](const QString& path) {
        const bool same = SameContent(written, path) || (options.fillTags && SameSong(written, path));
        return same ? Found::kSame : Found::kOther;
      });
  copy.target = plan.root + '/' + chosen;
  copy.refreshTags = copy.alreadyThere && copy.fill;
  if (copy.alreadyThere) {
    ++plan.alreadyThere;
    --plan.toCopy;
    plan.bytesToCopy -= copy.size;
  }
  AddToCover(plan, copy);
}

void PlanPlaylists(Plan& plan) {
  const QString& root = plan.root;
  const Options& options = plan.options;
  TakenNames& taken = plan.naming->taken;
  // Planned again: the names planned before are free.
  for (const PlannedPlaylist& planned : plan.playlists) {
    if (planned.target.isEmpty()) continue;
    taken.taken.remove(planned.target.mid(root.size() + 1).toCaseFolded());
    taken.nextNumber.remove(SafeNamePart(planned.name + ".m3u8", true).toCaseFolded());
  }
  plan.playlists.clear();
  // song path -> relative target, its copy and its song
  QHash<QString, std::pair<QString, std::pair<qsizetype, const library::IpodSong*>>> targetOf;
  for (qsizetype i = 0; i < plan.copies.size(); ++i)
    targetOf.insert(plan.copies[i].source, {plan.copies[i].target.mid(root.size() + 1), {i, &plan.copies[i].song}});
  const std::function<std::optional<library::IpodSong>(const std::string& path)>& describe = plan.describe;
  // Below the songs' own names; a user's playlist never overwrites a song.
  // iPod path -> its copy from before and its record, once looked for.
  std::unordered_map<std::string, std::optional<std::pair<QString, library::IpodSong>>> before;
  for (const library::IpodPlaylist& playlist : plan.ipodPlaylists) {
    if (playlist.master) continue;
    PlannedPlaylist planned;
    planned.name = QString::fromStdString(playlist.name);
    QStringList entries;
    int missing = 0, withFile = 0;
    for (const std::string& path : playlist.paths) {
      if (path.empty()) continue;  // a track without a file, which the listing names
      ++withFile;
      const QString source = TextFromBytes(QByteArray::fromStdString(path));
      QString name;
      const library::IpodSong* song = nullptr;
      if (const auto target = targetOf.constFind(source); target != targetOf.constEnd()) {
        name = target->first;
        song = target->second.second;
        planned.copies.append(target->second.first);
      } else if (describe) {
        auto found = before.find(path);
        if (found == before.end()) {
          std::optional<std::pair<QString, library::IpodSong>> copied;
          if (std::optional<library::IpodSong> described = describe(path))
            if (std::optional<QString> at = CopiedBefore(source, *described, root, options))
              copied.emplace(*at, std::move(*described));
          found = before.emplace(path, std::move(copied)).first;
        }
        if (found->second) {
          name = found->second->first;
          song = &found->second->second;
        }
      }
      if (!song) {
        ++missing;
        continue;
      }
      entries.append(PlaylistEntry(*song, name));
    }
    // A playlist none of whose songs this export copies is left to the
    // export that does.
    if (planned.copies.isEmpty() && withFile > 0) continue;
    if (missing) {
      planned.notWritten = QStringLiteral("%1 of its %2 songs are not in the folder").arg(missing).arg(withFile);
      plan.playlists.append(planned);
      continue;
    }
    planned.text = PlaylistText(entries, playlist.library, playlist.id);
    const QByteArray text = planned.text.toUtf8();
    const QString own = SafeNamePart(planned.name + ".m3u8", true);
    PlaylistOwner atOwnName = PlaylistOwner::kThisPlaylist;
    const QString chosen =
        ChooseName(own, root, taken, planned.alreadyThere, planned.replaces, [&](const QString& path) {
          const int fd = OpenRegularFile(path);
          const QByteArray there = fd >= 0 ? ReadAt(fd, 0, text.size() + 1) : QByteArray();
          if (fd >= 0) ::close(fd);
          if (there == text) return Found::kSame;
          const PlaylistOwner owner = OwnerOf(path, playlist.library, playlist.id);
          if (path == root + '/' + own) atOwnName = owner;
          return owner == PlaylistOwner::kThisPlaylist ? Found::kReplaceable : Found::kOther;
        });
    planned.target = root + '/' + chosen;
    if (chosen != own && atOwnName != PlaylistOwner::kThisPlaylist)
      planned.leftAlone =
          QCoreApplication::translate("Export", "%1 was left as it is, since %2").arg(own, LeftAloneReason(atOwnName));
    plan.playlists.append(planned);
  }
}

}  // namespace exporting
