// SPDX-License-Identifier: GPL-3.0-or-later
// The export's plan: where each song goes in the target folder, by a name
// template over its fields, which songs are already there, the album covers
// and the playlists to write, and whether they fit. Needs no widget; the
// export window and songhaul-ipod export both plan with it, and the exporter
// (exporter.h) carries a plan out.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "audio_tag.h"
#include "ipod_songs.h"

namespace exporting {

// {albumartist} the album artist, else the artist, else "Unknown Artist";
// {artist} the artist, else "Unknown Artist"; {album}, else "Unknown
// Album"; {title}, else the iPod's file name; {track}, {track:02} the track
// number (two digits); {disc} the disc number; {disc-} "2-" on albums of
// more than one disc, else nothing; {year}; {genre}; {composer}; {ipodname}
// the iPod's file name without its extension; {ext} its extension. A "/"
// in the template makes a folder; a template without {ext} gets ".{ext}".
inline const QString kDefaultTemplate = QStringLiteral("{albumartist}/{album}/{disc-}{track:02} {title}.{ext}");
// The templates offered, the default first, each with its label.
struct NamedTemplate {
  const char* label;
  const char* text;
};
extern const NamedTemplate kTemplates[4];
// What the template fields mean, for --help and the window's tooltip.
extern const char kTemplateHelp[];

struct Options {
  QString folder;  // the target folder
  QString nameTemplate = kDefaultTemplate;
  bool playlists = true;
  // Podcasts, audiobooks, TV episodes, films and music videos go under
  // folders of their own, named as media servers expect (TargetName).
  bool kindFolders = true;
  // Each copy gets what the iPod knows of it (TagsToFill), and its album's
  // cover when it carries no picture (Exporter); a song already there is
  // known by its audio (SameSong).
  bool fillTags = false;
  // "iTunes Library.xml" at the top of the folder (itunes_library.h).
  bool itunesLibrary = false;
};

// What is wrong with a names' template, in a sentence for the user, or
// empty when nothing is: an empty template, an unknown field, a brace that
// is not closed or closes nothing, a width other than {track:NN} or
// {disc:NN} of at most 9 digits.
QString TemplateProblem(const QString& nameTemplate);

// A name part safe on the target and on FAT and NTFS: / \ : * ? " < > |,
// control characters and bytes that were no UTF-8 become "_", as do a
// trailing dot or space and a leading dot (which would hide it); a name
// Windows keeps for a device (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to
// LPT9, any letter case, any extension) gets "_" after it; an empty part
// becomes "_"; at most 255 bytes of UTF-8, cut on a character boundary, the
// extension (after the last dot) kept when keepExtension is set.
QString SafeNamePart(const QString& part, bool keepExtension);

// The path, relative to the target folder, that the template gives a song:
// each part made safe. With kindFolders, podcasts go to
// "Podcasts/{podcast}/{title}" (the album, else the author), audiobooks to
// "Audiobooks/" and the template, TV episodes to "TV Shows/{show}/Season
// NN/{show} - SNNENN - {title}", films to "Movies/{title} ({year})/{title}
// ({year})" and music videos to "Music Videos/{artist}/{artist} - {title}",
// by the library's media type.
QString TargetName(const library::IpodSong& song, const Options& options);

// Whether two regular files have the same content, judged without reading
// them whole: the same size and modification time (to the two seconds FAT
// keeps), the same first and last megabyte, and the same 16 blocks of 64 kB
// spread evenly between them. The export keeps a song's modification time
// on its copy.
bool SameContent(const QString& a, const QString& b);

// Two song files with the same audio, whatever their tags say: the same
// modification time (to FAT's two seconds), audio spans of the same length
// (AudioTagX::AudioSpan), and the same first and last megabyte of them and
// 16 blocks between. A copy whose tags an export filled in is its song.
bool SameSong(const QString& a, const QString& b);

// Whether two song files are the same but for their audio (their tags,
// and audio spans of the same length): a copy whose tags were written again
// against the copy it came from. Compares every byte outside the audio.
bool SameOutsideAudio(const QString& a, const QString& b);

// What an export that fills in tags writes into a song's copy: the names
// its own tags lack, which the iPod's library gives (title, artist, album,
// album artist, genre, composer, year, and a track or disc number with its
// count), its rating in stars where it has one, and its play count where
// it was played; every other frame and item as it is. Nothing when there
// is nothing to add.
std::shared_ptr<const AudioTagX> TagsToFill(const library::IpodSong& song);

struct PlannedCopy {
  QString source;
  QString target;  // absolute
  qint64 size = 0;
  qint64 time = 0;                        // the source's modification time, in nanoseconds
  bool alreadyThere = false;              // a file of the same content has the name
  std::shared_ptr<const AudioTagX> fill;  // with fillTags: what to write into the copy
  // The song's tags were not read: target and fill are the library's
  // guess, settled from the copy's own tags once it is written
  // (SettleCopy), so that the song is opened once.
  bool settle = false;
  library::IpodSong song;  // the record it is named by
  // Already there with something to fill in: the copy's tags are written
  // again, and it is replaced when that changes them (what the iPod knows,
  // its rating or plays, changed since).
  bool refreshTags = false;
};

struct PlannedCover {
  QString folder;       // the album's folder
  QStringList sources;  // the album's songs, in order, to take a picture from
  QStringList copies;   // their copies, which are read in place of the iPod's files
};

struct Naming;

struct PlannedPlaylist {
  QString name;
  QString target;             // absolute path of the .m3u8 file
  QString text;               // its whole content
  bool alreadyThere = false;  // a file of this content has the name
  // An export of this playlist of this iPod wrote the file at the name, and
  // it is as written (playlist_file.h): it is brought up to date in place.
  bool replaces = false;
  // The plan's copies the playlist names: it is written only when every one
  // of them is in the target after the songs are copied.
  QList<qsizetype> copies;
  // Why the playlist is not written at all (some of its songs are neither in
  // this export nor in the folder from before); empty when it is.
  QString notWritten;
  // Why the file at the playlist's own name was left as it is, when the
  // playlist goes to another name.
  QString leftAlone;
};

struct Plan {
  QString root;               // the target folder, absolute
  QList<PlannedCopy> copies;  // one per song, in order
  QList<PlannedCover> covers;
  QList<PlannedPlaylist> playlists;
  qint64 bytesToCopy = 0;
  qint64 bytesTotal = 0;
  int alreadyThere = 0;
  int toCopy = 0;
  qint64 freeBytes = -1;  // on the target's file system; -1 when unknown
  // Why nothing can be written into the target (it is a file, or on a
  // read-only disk), in a sentence; empty when it can.
  QString problem;
  Options options;
  // The iPod's playlists to write, and whether playlists names each song by
  // its tags; where some were not read, playlists is planned again once
  // every copy is settled (PlanPlaylists).
  std::vector<library::IpodPlaylist> ipodPlaylists;
  bool playlistsSettled = true;
  // The names taken so far, for SettleCopy and PlanPlaylists.
  std::shared_ptr<Naming> naming;
  // How PlanPlaylists describes a song this export does not copy.
  std::function<std::optional<library::IpodSong>(const std::string& path)> describe;
  // What the user should know of the names chosen: a folder of the target
  // that links outside it, and where its songs went instead.
  QStringList notes;
  bool itunesLibrary = false;  // as the options asked
  bool Fits() const { return freeBytes < 0 || bytesToCopy <= freeBytes; }
};

// Plans the export of songs (with the iPod's playlists, as far as they name
// them) into options.folder. A name that another song of the export, a file
// of other content or anything but a file holds gets " (2)", " (3)" and so
// on; names that differ only in letter case count as one, since the songs
// often move on to a FAT or NTFS disk next. Reads nothing but the sizes and,
// where a name is taken by a file of the same size and time, parts of both
// files (SameContent). A song that the record of an earlier export
// (export_record.h) shows is there, both its file and its copy as they were
// then, is already there without a read. A song whose tags were not read is
// named once its copy is written (SettleCopy).
//
// A playlist that names songs of the export is written whole: its other
// songs are looked for where an earlier export put them, described by
// describe (the iPod path of a song to its record; without it, none is
// found); when one is not there, the playlist is not written (and its file,
// if any, keeps every line). An empty playlist is written empty.
Plan PlanExport(const std::vector<library::IpodSong>& songs, const std::vector<library::IpodPlaylist>& playlists,
                const Options& options,
                const std::function<std::optional<library::IpodSong>(const std::string& path)>& describe = nullptr);

// Names plan.copies[index] by song, its record with the tags read from its
// copy, written (a temporary that has the song's size and time): its target,
// fill and cover, or already there when a file of the same content has its
// name. Songs are settled in plan order.
void SettleCopy(Plan& plan, qsizetype index, library::IpodSong song, const QString& written);
// Plans plan.ipodPlaylists (again) by the copies' names and songs as they
// stand.
void PlanPlaylists(Plan& plan);

}  // namespace exporting
