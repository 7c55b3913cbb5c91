// SPDX-License-Identifier: GPL-3.0-or-later
// The genre table and the two genre lookups.
#include <array>
#include <string_view>

#include "audio_tag.h"
#include "text.h"

namespace {

// ID3v1's genres (0 to 79) and Winamp's extensions (80 to 147), spelled as
// this program has always shown them.
constexpr std::array<std::string_view, 148> kGenres = {
    "Blues",
    "Classic Rock",
    "Country",
    "Dance",
    "Disco",
    "Funk",
    "Grunge",
    "Hip-Hop",
    "Jazz",
    "Metal",
    "New Age",
    "Oldies",
    "Other",
    "Pop",
    "R&b",
    "Rap",
    "Reggae",
    "Rock",
    "Techno",
    "Industrial",
    "Alternative",
    "Ska",
    "Death Metal",
    "Pranks",
    "Soundtrack",
    "Euro-Techno",
    "Ambient",
    "Trip-Hop",
    "Vocal",
    "Jazz Funk",
    "Fusion",
    "Trance",
    "Classical",
    "Instrumental",
    "Acid",
    "House",
    "Game",
    "Sound Clip",
    "Gospel",
    "Noise",
    "AlternRock",
    "Bass",
    "Soul",
    "Punk",
    "Space",
    "Meditative",
    "Instrumental Pop",
    "Instrumental Rock",
    "Ethnic",
    "Gothic",
    "Darkwave",
    "Techno-Industrial",
    "Electronic",
    "Pop-Folk",
    "Eurodance",
    "Dream",
    "Southern Rock",
    "Comedy",
    "Cult",
    "Gangsta",
    "Top 40",
    "Christian Rap",
    "Pop/Funk",
    "Jungle",
    "Native American",
    "Cabaret",
    "New Wave",
    "Psychadelic",
    "Rave",
    "Showtunes",
    "Trailer",
    "Lo-Fi",
    "Tribal",
    "Acid Punk",
    "Acid Jazz",
    "Polka",
    "Retro",
    "Musical",
    "Rock & Roll",
    "Hard Rock",
    // 80
    "Folk",
    "Folk/Rock",
    "National Folk",
    "Swing",
    "Fast Fusion",
    "Bebob",
    "Latin",
    "Revival",
    "Celtic",
    "Bluegrass",
    "Avantgarde",
    "Gothic Rock",
    "Progressive Rock",
    "Psychedelic Rock",
    "Symphonic Rock",
    "Slow Rock",
    "Big Band",
    "Chorus",
    "Easy Listening",
    "Acoustic",
    "Humour",
    "Speech",
    "Chanson",
    "Opera",
    "Chamber Music",
    "Sonata",
    "Symphony",
    "Booty Bass",
    "Primus",
    "Porn Groove",
    "Satire",
    "Slow Jam",
    "Club",
    "Tango",
    "Samba",
    "Folklore",
    "Ballad",
    "Power Ballad",
    "Rhythmic Soul",
    "Freestyle",
    "Duet",
    "Punk Rock",
    "Drum Solo",
    "A Cappella",
    "Euro-House",
    "Dance Hall",
    "Goa",
    "Drum & Bass",
    "Club- House",
    "Hardcore",
    "Terror",
    "Indie",
    "BritPop",
    "Negerpunk",
    "Polsk Punk",
    "Beat",
    "Christian Gangsta Rap",
    "Heavy Metal",
    "Black Metal",
    "Crossover",
    "Contemporary Christian",
    "Christian Rock",
    "Merengue",
    "Salsa",
    "Thrash Metal",
    "Anime",
    "JPop",
    "Synthpop",
};

// Tries each start offset whose window still fits inside haystack, so a needle longer than
// haystack gives false without any comparison.
bool ContainsIgnoringCase(std::string_view haystack, std::string_view needle) {
  for (size_t i = 0; i + needle.size() <= haystack.size(); ++i)
    if (text::EqualsIgnoringCase(haystack.substr(i, needle.size()), needle)) return true;
  return false;
}

}  // namespace

// Numbers outside the table (negative, or 148 and up) give the empty string rather than failing;
// for example, 13 gives "Pop" and 200 gives "".
std::string AudioTagX::GenreByNumber(int64_t number) {
  if (number < 0 || number >= static_cast<int64_t>(kGenres.size())) return {};
  return std::string(kGenres[static_cast<size_t>(number)]);
}

std::string AudioTagX::GenreOfContentType(const std::string& contentType) {
  const std::string& t = contentType;
  // The markers are matched case-insensitively anywhere in the text, so "(17)(rx)" is a remix, not
  // "Rock". They are checked before any leading number.
  if (ContainsIgnoringCase(t, "(RX)")) return "Remix";
  if (ContainsIgnoringCase(t, "(CR)")) return "Cover";
  // "((" escapes text that itself begins with "(": it is text, not a number.
  if (!t.empty() && t[0] == '(' && t.compare(0, 2, "((") != 0) {
    // Only the first ')' counts, and anything after it is dropped.
    size_t close = t.find(')');
    // k is the length of the piece handed to LeadingNumber, from just after the '('. For
    // "(17)Rock", close is 3, k is 4 and the piece is "17)R", giving entry 17, "Rock".
    size_t k = close == std::string::npos ? 0 : close + 1;
    return GenreByNumber(text::LeadingNumber(std::string_view(t).substr(1, k)));
  }
  // Any other text is kept as it stands, with each "((" escape shortened to one '(': "((Live)"
  // becomes "(Live)", and "(((x" becomes "((x".
  std::string result;
  for (size_t i = 0; i < t.size(); ++i) {
    result += t[i];
    if (t[i] == '(' && i + 1 < t.size() && t[i + 1] == '(') ++i;
  }
  return result;
}
