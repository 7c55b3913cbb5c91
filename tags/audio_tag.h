// SPDX-License-Identifier: GPL-3.0-or-later
// AudioTagX: what is known about one song file, as text, the readers that
// fill it from MP3 (ID3v1, ID3v1.1, ID3v2.2/2.3/2.4) and MP4 (AAC) files,
// and the writers that store its fields back.
//
// Every property is UTF-8 text; the empty string means the file gave no value.
// Readers return a small result code, 0 meaning the file was read completely;
// they never throw, and a failed read leaves what was stored before it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "song_tags.h"

class BinaryStream;
namespace id3v2 {
struct Version;
}

class AudioTagX {
public:
  // Result codes of Read and Write, and of the format readers and writers.
  enum Result : int {
    kDone = 0,
    kNoSync = 1,          // too short, no MPEG sync, or the frame walk lost it
    kBadStructure = 2,    // ID3v2: no audio after the tag; MP4: unexpected atoms
    kUnknownVersion = 4,  // ID3v2 major version other than 2, 3 and 4
    kCompressedFrame = 5,
    kFooter = 6,          // ID3v2.4 footer
    kUnsynchronised = 7,  // tag flag, or ID3v2.4 frame flag
    kFrameStatusFlags = 9,
    kGroupedFrame = 10,
    kEncryptedFrame = 11,
    kDataLengthIndicator = 12,
    // Writers only.
    kNotReadable = 3,      // the ID3v1 writer: Read did not give 0
    kExperimentalTag = 8,  // ID3v2.3/2.4 tag with the experimental flag
    kWriteFailed = 13,     // an I/O error; the file is as it was
    kTagNotWritable = 14,  // a tag of 2^28 bytes or more, or ID3v2.4 frame sizes that are
                           // not syncsafe; or a file that would grow to 4 GiB
    kFileTooLarge = 15,    // a file of more than 4 GiB, whose end is out of reach
    kFileChanged = 16,     // the file changed while a grown tag was written beside it
    kNotReplaceable = 17,  // a grown tag needs a new file, but the file has other hard
                           // links, or its owner or group cannot be kept
  };

  std::string Version;
  std::string Album;
  std::string Artist;
  std::string Bitrate;  // kbit/s
  std::string Comments;
  std::string Genre;
  std::string Length;  // m:ss
  std::string LengthSecs;
  std::string Size;    // bytes
  std::string SizeMB;  // millions of bytes, "#.##"
  std::string Title;
  std::string TotTracks;
  std::string Track;
  std::string Year;
  std::string SampleRate;  // Hz
  std::string LengthMs;
  std::string FileType;  // "MP3" or "AAC"
  std::string Cd;
  std::string TotCds;

  // Beyond the nineteen properties: read where the file has them and
  // written only when set (an empty one, or a rating of 0, leaves what the
  // file holds): what an export adds from the iPod's library. The album
  // artist (TPE2, aART) and composer (TCOM, ©wrt); the rating in stars, 1
  // to 5 (a popularimeter of Windows Media Player's email and a user text
  // FMPS_Rating, or the MP4 item ----:com.apple.iTunes:FMPS_Rating), and the
  // play count, a whole number (FMPS_Playcount). Written only, the last two.
  // In ID3v2 both go into two popularimeters as well: Windows Media Player's
  // and Quod Libet's, each with the rating and the play counter.
  std::string AlbumArtist;
  std::string Composer;
  int Rating = 0;
  std::string PlayCount;
  // An FMPS_Rating or FMPS_Playcount the file already holds stays as it is:
  // FMPS names no player, so a value there is taken for another player's
  // (what an export sets; a tagger replaces them).
  bool keepsFmpsValues = false;

  // Write changes only what the record sets: an empty field leaves the
  // file's frame or item as it is rather than removing it. What an export
  // uses to fill in what a copy's tags lack and touch nothing else.
  bool writesOnlyWhatIsSet = false;

  // The fields a write can change. Write changes the frames or items of the
  // fields it names and nothing else: a named field is set to the record's
  // value, or loses its own frame when that is empty (a rating of 0); every
  // other frame and item keeps its bytes.
  enum class Field : unsigned {
    kTitle,
    kArtist,
    kAlbum,
    kComment,
    kGenre,
    kTrack,
    kTrackCount,
    kYear,
    kAlbumArtist,
    kComposer,
    kDisc,
    kDiscCount,
    kRating,
    kPlayCount,
    kCover,  // the front cover, Cover
  };
  static constexpr unsigned kWritableFields = 15;
  // Names a field for the next Write. With none named, Write names those
  // whose values differ from what the file holds now (every one that is not
  // empty when writesOnlyWhatIsSet is set).
  void Name(Field field) { named_ |= 1u << static_cast<unsigned>(field); }
  bool NamesAny() const { return named_ != 0; }
  // Whether the write under way (or, outside Write, a write of the whole
  // record) changes the field.
  bool Writes(Field field) const;

  // The nineteen properties in the record's order, by name; those that
  // ClearAllProperties keeps are marked.
  struct Property {
    const char* name;
    std::string AudioTagX::*member;
    bool keptByClear = false;
  };
  static const Property kProperties[19];

  // Empties the record, except LengthMs, Cd and TotCds (and the written-only
  // rating and play count too).
  void ClearAllProperties();

  // Reads the song file at path into the record, opening it once.
  int Read(const std::string& path);
  // Why the last read from a path could not open the file, in words (the
  // system's reason, or "not a regular file"); empty when it opened it.
  const std::string& WhyNotOpened() const { return whyNotOpened_; }

  // Format readers; Read picks one by the file's first bytes.
  int ReadId3v1(const std::string& path);
  int ReadId3v1(BinaryStream& stream);  // the same, on a file already open
  int ReadUntagged(const std::string& path);
  int ReadUntagged(BinaryStream& stream);  // the same, on a file already open

  // Moves past zero bytes, but past no more than kMostLeadingZeros of them.
  static void SkipZeros(BinaryStream& stream);
  static constexpr int64_t kMostLeadingZeros = 1 << 20;
  static bool HasId3v1(BinaryStream& stream);
  // The second byte of an MPEG-1, MPEG-2 or MPEG-2.5 Layer III frame header,
  // with or without a CRC.
  static bool IsLayer3(uint8_t second);
  // Where the audio begins, from from on: a frame sync after zero bytes, as
  // nearly every song has it; else, past junk, a RIFF header, a second tag
  // or an APE tag, the first frame sync within kSyncSearch bytes that the
  // next frame's header confirms (searched is then true).
  struct AudioStart {
    uint32_t position = 0;
    bool searched = false;
  };
  static std::optional<AudioStart> FindAudio(BinaryStream& stream, int64_t from);
  // Whether a Layer III frame header at that position counts: the next
  // frame's header confirms it (or the file or a tag begins where it ends).
  static bool FrameConfirmed(BinaryStream& stream, int64_t at);
  static constexpr int64_t kSyncSearch = 64 * 1024;

  // An embedded picture (album art), handed out as stored, for an export to
  // save beside the songs; the record is left alone.
  using Picture = tags::Picture;
  // The song's front cover, else its first JPEG or PNG picture: ID3v2 APIC
  // (PIC in version 2.2) or MP4 covr. Nothing when it has none, or none of
  // at most maxBytes.
  static std::optional<Picture> ReadPicture(const std::string& path, size_t maxBytes = kLargestPicture);
  static constexpr size_t kLargestPicture = 16u << 20;
  // A front cover to write, as given (JPEG or PNG bytes): an ID3v2 APIC
  // (PIC) of picture type 3 in place of the tag's front cover, or the MP4
  // covr item in place of the file's. Written only.
  Picture Cover;

  // Value operations.
  static std::string SecondsToTime(int64_t seconds);
  static std::string MillisecondsToTime(int64_t milliseconds);
  static std::string BytesToMegabytes(const std::string& bytes);
  static std::string TrimLeadingZeros(const std::string& text);
  static int Bit(int value, int bit) { return value >> bit & 1; }
  static int32_t SyncsafeToSize(uint32_t syncsafe);
  static std::string GenreByNumber(int64_t number);
  static std::string GenreOfContentType(const std::string& contentType);

  // Stores the record's fields into the song file at path: an
  // ID3v2.2/2.3/2.4 tag is rewritten, an untagged MP3 file gets an ID3v2.3
  // tag, an MP4 file its ilst items. Only the fields the write changes
  // (Name, else those that differ from what the file holds) touch their
  // frames or items: the tag keeps its version and every other frame byte
  // for byte; an ID3v2 extended header is dropped. The numbers written are
  // normalised (CanonicalNumber; a date gives its year), and one that cannot
  // be written (07, a year outside 1000 to 2100) leaves its frame as it was.
  // Every refusal is decided before a byte is written; a write that changes
  // the file's length writes a new file beside the old one and renames it
  // over it, so that a failure leaves the old file (kWriteFailed).
  int Write(const std::string& path);
  // Why Write (or another writer) gave code for the file at path, in words
  // for the user; error is the errno a failed write left.
  std::string WhyNotWritten(int code, int error, const std::string& path) const;
  // Where a song file's audio lies, without its tags: an MP4 file's media
  // data, or an MP3 file's frames between an ID3v2 tag (and the zero bytes
  // after it) and an ID3v1 tag; another file whole. What stays the same
  // when only the tags are written. Nothing for a file that cannot be read.
  struct Span {
    int64_t start = 0;
    int64_t end = 0;
  };
  static std::optional<Span> AudioSpan(const std::string& path);
  // The values of FMPS_Rating ("0.2" to "1.0" for one to five stars) and
  // FMPS_Playcount ("37", a whole number as players parse it), or nothing
  // when the record has none.
  std::string RatingText() const;
  std::string PlayCountText() const;
  // The value when it is a whole number written the canonical way (7, 2004),
  // otherwise the empty text (07, 7/12, 2004-05-06, 0).
  static std::string CanonicalNumber(const std::string& value);

private:
  // The fields named for the next Write, and those the write under way
  // changes (by bit); kWholeRecord outside Write.
  static constexpr unsigned kWholeRecord = ~0u;
  unsigned named_ = 0;
  unsigned writing_ = kWholeRecord;
  // Works out writing_ for a write to path, and normalises the numbers that
  // it names; a named number that cannot be written is no longer named.
  void DecideWrites(const std::string& path);

  // Notes why a stream a reader opened is not open; true when it is.
  bool Opened(const BinaryStream& stream);
  std::string whyNotOpened_;

  // The ID3v2 reader fills the record, and what its tag lacks from an ID3v1
  // tag.
  friend class Id3v2Reader;
  // Fills the fields an ID3v2 tag left empty from an ID3v1 tag at the end
  // of the file, as TagLib and mutagen do.
  void FillFromId3v1(BinaryStream& stream);
};
