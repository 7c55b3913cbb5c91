// SPDX-License-Identifier: GPL-3.0-or-later
#include "ipod_model.h"

#include <sys/statvfs.h>

#include <QCoreApplication>
#include <QLocale>
#include <QRegularExpression>
#include <array>

#include "ipod.h"
#include "lossless_text.h"

namespace ipod {
namespace {

// The iPods that mount as a disk, by the model number on their back and in
// their SysInfo. Generations are named as Apple names them.
constexpr char kFirst[] = QT_TRANSLATE_NOOP("ipod", "iPod (1st generation)");
// Each name is marked for translation but stored as its English source text; Translated looks it
// up later under the same "ipod" context, so the program's language is applied when a description
// is built, not when the table is made.
constexpr char kSecond[] = QT_TRANSLATE_NOOP("ipod", "iPod (2nd generation)");
constexpr char kThird[] = QT_TRANSLATE_NOOP("ipod", "iPod (3rd generation)");
constexpr char kFourth[] = QT_TRANSLATE_NOOP("ipod", "iPod (4th generation)");
constexpr char kPhoto[] = QT_TRANSLATE_NOOP("ipod", "iPod photo");
constexpr char kVideo[] = QT_TRANSLATE_NOOP("ipod", "iPod with video (5th generation)");
constexpr char kVideoLate[] = QT_TRANSLATE_NOOP("ipod", "iPod with video (5th generation, late 2006)");
constexpr char kClassic1[] = QT_TRANSLATE_NOOP("ipod", "iPod classic (1st generation)");
constexpr char kClassic2[] = QT_TRANSLATE_NOOP("ipod", "iPod classic (2nd generation)");
constexpr char kClassic3[] = QT_TRANSLATE_NOOP("ipod", "iPod classic (3rd generation)");
constexpr char kMini1[] = QT_TRANSLATE_NOOP("ipod", "iPod mini (1st generation)");
constexpr char kMini2[] = QT_TRANSLATE_NOOP("ipod", "iPod mini (2nd generation)");
constexpr char kNano1[] = QT_TRANSLATE_NOOP("ipod", "iPod nano (1st generation)");
constexpr char kNano2[] = QT_TRANSLATE_NOOP("ipod", "iPod nano (2nd generation)");
constexpr char kNano3[] = QT_TRANSLATE_NOOP("ipod", "iPod nano (3rd generation)");
constexpr char kNano4[] = QT_TRANSLATE_NOOP("ipod", "iPod nano (4th generation)");
constexpr char kNano5[] = QT_TRANSLATE_NOOP("ipod", "iPod nano (5th generation)");
constexpr char kNano6[] = QT_TRANSLATE_NOOP("ipod", "iPod nano (6th generation)");
constexpr char kShuffle1[] = QT_TRANSLATE_NOOP("ipod", "iPod shuffle (1st generation)");
constexpr char kShuffle2[] = QT_TRANSLATE_NOOP("ipod", "iPod shuffle (2nd generation)");
constexpr char kShuffle3[] = QT_TRANSLATE_NOOP("ipod", "iPod shuffle (3rd generation)");
constexpr char kShuffle4[] = QT_TRANSLATE_NOOP("ipod", "iPod shuffle (4th generation)");

// Colours and editions, marked the same way, make up the last part of a description, after the
// capacity.
constexpr char kWhite[] = QT_TRANSLATE_NOOP("ipod", "white");
constexpr char kBlack[] = QT_TRANSLATE_NOOP("ipod", "black");
constexpr char kSilver[] = QT_TRANSLATE_NOOP("ipod", "silver");
constexpr char kBlue[] = QT_TRANSLATE_NOOP("ipod", "blue");
constexpr char kPink[] = QT_TRANSLATE_NOOP("ipod", "pink");
constexpr char kGreen[] = QT_TRANSLATE_NOOP("ipod", "green");
constexpr char kGold[] = QT_TRANSLATE_NOOP("ipod", "gold");
constexpr char kOrange[] = QT_TRANSLATE_NOOP("ipod", "orange");
constexpr char kPurple[] = QT_TRANSLATE_NOOP("ipod", "purple");
constexpr char kRed[] = QT_TRANSLATE_NOOP("ipod", "red");
constexpr char kYellow[] = QT_TRANSLATE_NOOP("ipod", "yellow");
constexpr char kSteel[] = QT_TRANSLATE_NOOP("ipod", "stainless steel");
constexpr char kU2[] = QT_TRANSLATE_NOOP("ipod", "U2 Special Edition");
constexpr char kHp[] = QT_TRANSLATE_NOOP("ipod", "sold by HP");
constexpr char kOne[] = "";

// Each entry pairs a four-character model number with its generation text, its capacity in
// gigabytes and a colour or edition text. FindModel scans the table in this order and takes the
// first exact match, so a number listed twice would only ever give its first entry. Capacities
// below one, such as 0.5, are shown in megabytes.
constexpr std::array kModels = std::to_array<KnownModel>({
    {"8513", kFirst, 5, kOne},         {"8541", kFirst, 5, kOne},         {"8697", kFirst, 5, kOne},
    {"8709", kFirst, 10, kOne},        {"8737", kSecond, 10, kOne},       {"8740", kSecond, 10, kOne},
    {"8738", kSecond, 20, kOne},       {"8741", kSecond, 20, kOne},       {"8976", kThird, 10, kOne},
    {"8946", kThird, 15, kOne},        {"9460", kThird, 15, kOne},        {"9244", kThird, 20, kOne},
    {"8948", kThird, 30, kOne},        {"9245", kThird, 40, kOne},        {"9282", kFourth, 20, kOne},
    {"9787", kFourth, 25, kU2},        {"9268", kFourth, 40, kOne},       {"E436", kFourth, 40, kHp},
    {"9160", kMini1, 4, kSilver},      {"9436", kMini1, 4, kBlue},        {"9435", kMini1, 4, kPink},
    {"9434", kMini1, 4, kGreen},       {"9437", kMini1, 4, kGold},        {"9800", kMini2, 4, kSilver},
    {"9802", kMini2, 4, kBlue},        {"9804", kMini2, 4, kPink},        {"9806", kMini2, 4, kGreen},
    {"9801", kMini2, 6, kSilver},      {"9803", kMini2, 6, kBlue},        {"9805", kMini2, 6, kPink},
    {"9807", kMini2, 6, kGreen},       {"A079", kPhoto, 20, kOne},        {"A127", kPhoto, 20, kU2},
    {"9829", kPhoto, 30, kOne},        {"9585", kPhoto, 40, kOne},        {"9830", kPhoto, 60, kOne},
    {"9586", kPhoto, 60, kOne},        {"S492", kPhoto, 30, kHp},         {"9724", kShuffle1, 0.5, kOne},
    {"9725", kShuffle1, 1, kOne},      {"A546", kShuffle2, 1, kSilver},   {"A947", kShuffle2, 1, kPink},
    {"A949", kShuffle2, 1, kBlue},     {"A951", kShuffle2, 1, kGreen},    {"A953", kShuffle2, 1, kOrange},
    {"C167", kShuffle2, 1, kGold},     {"B225", kShuffle2, 1, kSilver},   {"B233", kShuffle2, 1, kPurple},
    {"B231", kShuffle2, 1, kRed},      {"B227", kShuffle2, 1, kBlue},     {"B228", kShuffle2, 1, kBlue},
    {"B229", kShuffle2, 1, kGreen},    {"B518", kShuffle2, 2, kSilver},   {"B520", kShuffle2, 2, kBlue},
    {"B522", kShuffle2, 2, kGreen},    {"B524", kShuffle2, 2, kRed},      {"B526", kShuffle2, 2, kPurple},
    {"C306", kShuffle3, 2, kSilver},   {"C323", kShuffle3, 2, kBlack},    {"C381", kShuffle3, 2, kGreen},
    {"C384", kShuffle3, 2, kBlue},     {"C387", kShuffle3, 2, kPink},     {"B867", kShuffle3, 4, kSilver},
    {"C164", kShuffle3, 4, kBlack},    {"C303", kShuffle3, 4, kSteel},    {"C307", kShuffle3, 4, kGreen},
    {"C328", kShuffle3, 4, kBlue},     {"C331", kShuffle3, 4, kPink},     {"C584", kShuffle4, 2, kSilver},
    {"C585", kShuffle4, 2, kPink},     {"C749", kShuffle4, 2, kOrange},   {"C750", kShuffle4, 2, kGreen},
    {"C751", kShuffle4, 2, kBlue},     {"A350", kNano1, 1, kWhite},       {"A352", kNano1, 1, kBlack},
    {"A004", kNano1, 2, kWhite},       {"A099", kNano1, 2, kBlack},       {"A005", kNano1, 4, kWhite},
    {"A107", kNano1, 4, kBlack},       {"A002", kVideo, 30, kWhite},      {"A146", kVideo, 30, kBlack},
    {"A003", kVideo, 60, kWhite},      {"A147", kVideo, 60, kBlack},      {"A452", kVideo, 30, kU2},
    {"A444", kVideoLate, 30, kWhite},  {"A446", kVideoLate, 30, kBlack},  {"A664", kVideoLate, 30, kU2},
    {"A448", kVideoLate, 80, kWhite},  {"A450", kVideoLate, 80, kBlack},  {"A477", kNano2, 2, kSilver},
    {"A426", kNano2, 4, kSilver},      {"A428", kNano2, 4, kBlue},        {"A487", kNano2, 4, kGreen},
    {"A489", kNano2, 4, kPink},        {"A725", kNano2, 4, kRed},         {"A726", kNano2, 8, kRed},
    {"A497", kNano2, 8, kBlack},       {"B029", kClassic1, 80, kSilver},  {"B147", kClassic1, 80, kBlack},
    {"B145", kClassic1, 160, kSilver}, {"B150", kClassic1, 160, kBlack},  {"B562", kClassic2, 120, kSilver},
    {"B565", kClassic2, 120, kBlack},  {"C293", kClassic3, 160, kSilver}, {"C297", kClassic3, 160, kBlack},
    {"A978", kNano3, 4, kSilver},      {"A980", kNano3, 8, kSilver},      {"B261", kNano3, 8, kBlack},
    {"B249", kNano3, 8, kBlue},        {"B253", kNano3, 8, kGreen},       {"B257", kNano3, 8, kRed},
    {"B480", kNano4, 4, kSilver},      {"B651", kNano4, 4, kBlue},        {"B654", kNano4, 4, kPink},
    {"B657", kNano4, 4, kPurple},      {"B660", kNano4, 4, kOrange},      {"B663", kNano4, 4, kGreen},
    {"B666", kNano4, 4, kYellow},      {"B598", kNano4, 8, kSilver},      {"B732", kNano4, 8, kBlue},
    {"B735", kNano4, 8, kPink},        {"B739", kNano4, 8, kPurple},      {"B742", kNano4, 8, kOrange},
    {"B745", kNano4, 8, kGreen},       {"B748", kNano4, 8, kYellow},      {"B751", kNano4, 8, kRed},
    {"B754", kNano4, 8, kBlack},       {"B903", kNano4, 16, kSilver},     {"B905", kNano4, 16, kBlue},
    {"B907", kNano4, 16, kPink},       {"B909", kNano4, 16, kPurple},     {"B911", kNano4, 16, kOrange},
    {"B913", kNano4, 16, kGreen},      {"B915", kNano4, 16, kYellow},     {"B917", kNano4, 16, kRed},
    {"B918", kNano4, 16, kBlack},      {"C027", kNano5, 8, kSilver},      {"C031", kNano5, 8, kBlack},
    {"C034", kNano5, 8, kPurple},      {"C037", kNano5, 8, kBlue},        {"C040", kNano5, 8, kGreen},
    {"C043", kNano5, 8, kYellow},      {"C046", kNano5, 8, kOrange},      {"C049", kNano5, 8, kRed},
    {"C050", kNano5, 8, kPink},        {"C060", kNano5, 16, kSilver},     {"C062", kNano5, 16, kBlack},
    {"C064", kNano5, 16, kPurple},     {"C066", kNano5, 16, kBlue},       {"C068", kNano5, 16, kGreen},
    {"C070", kNano5, 16, kYellow},     {"C072", kNano5, 16, kOrange},     {"C074", kNano5, 16, kRed},
    {"C075", kNano5, 16, kPink},       {"C525", kNano6, 8, kSilver},      {"C688", kNano6, 8, kBlack},
    {"C689", kNano6, 8, kBlue},        {"C690", kNano6, 8, kGreen},       {"C691", kNano6, 8, kOrange},
    {"C692", kNano6, 8, kPink},        {"C693", kNano6, 8, kRed},         {"C526", kNano6, 16, kSilver},
    {"C694", kNano6, 16, kBlack},      {"C695", kNano6, 16, kBlue},       {"C696", kNano6, 16, kGreen},
    {"C697", kNano6, 16, kOrange},     {"C698", kNano6, 16, kPink},       {"C699", kNano6, 16, kRed},
});

// The context must stay "ipod", the same as in QT_TRANSLATE_NOOP above; with any other context no
// translation is found and the English text comes back unchanged.
QString Translated(const char* text) { return QCoreApplication::translate("ipod", text); }

}  // namespace

// Looks first in SysInfo for a line that begins with "ModelNumStr:", then in the extended SysInfo
// for a ModelNumStr key followed by its string value. The result is an empty string when neither
// holds the key. Both inputs are read as Latin-1, which maps every byte to one character, so bytes
// that are not valid UTF-8 cannot make the match fail.
QString ModelNumber(const QByteArray& sysInfo, const QByteArray& sysInfoExtended) {
  static const QRegularExpression plain(QStringLiteral(R"(^ModelNumStr:\s*(\S+))"),
                                        QRegularExpression::MultilineOption);
  // The value stops at the first '<' or whitespace, so "<string> MA147LL/A </string>" captures
  // "MA147LL/A".
  static const QRegularExpression listed(QStringLiteral(R"(<key>\s*ModelNumStr\s*</key>\s*<string>\s*([^<\s]+))"));
  QRegularExpressionMatch match = plain.match(QString::fromLatin1(sysInfo));
  if (!match.hasMatch()) match = listed.match(QString::fromLatin1(sysInfoExtended));
  if (!match.hasMatch()) return {};
  QString number = match.captured(1);
  // "xA147", "MA147LL/A", "M9282": the letter before the model and what
  // follows its four characters name the market, not the model.
  if (number.size() > 4 && number[0].isLetter()) number.remove(0, 1);
  // Upper case lets a value such as "a147" match the table's "A147", because FindModel compares
  // case-sensitively.
  return number.left(4).toUpper();
}

// Gives nothing for any number the table lacks, including the empty string that ModelNumber
// returns when it finds no key.
std::optional<KnownModel> FindModel(const QString& number) {
  for (const KnownModel& model : kModels)
    if (number == QLatin1String(model.number)) return model;
  return std::nullopt;
}

// Builds "generation, capacity" with ", colour" added when the entry has one. For "A147" the
// English result is "iPod with video (5th generation), 60 GB, black". A number the table lacks is
// still shown, inside a sentence saying it is unknown; an empty number gives an empty string.
QString ModelDescription(const QString& number) {
  if (number.isEmpty()) return {};
  const std::optional<KnownModel> model = FindModel(number);
  if (!model) return QCoreApplication::translate("ipod", "model %1, not one this program knows").arg(number);
  // Below one gigabyte the value is multiplied by 1000: the entry with 0.5 reads "500 MB", while 1
  // reads "1 GB".
  const QString capacity = model->capacityGb < 1
                               ? QCoreApplication::translate("ipod", "%1 MB").arg(model->capacityGb * 1000)
                               : QCoreApplication::translate("ipod", "%1 GB").arg(model->capacityGb);
  QString text = Translated(model->generation) + QStringLiteral(", ") + capacity;
  // A colour text is appended only when its first character is not the terminating zero, so an
  // entry whose colour text is empty ends at the capacity.
  if (*model->colour) text += QStringLiteral(", ") + Translated(model->colour);
  return text;
}

// Asks statvfs about the volume that holds root, passing the path's raw file system bytes so that
// a mount point whose name is not UTF-8 still works. When the call fails the result is a
// value-initialized DiskSpace.
DiskSpace SpaceOf(const QString& root) {
  struct statvfs disk {};
  if (::statvfs(BytesFromText(root).constData(), &disk) != 0) return {};
  // The total is f_blocks times the fragment size, and the free space is f_bavail, the blocks an
  // ordinary user may still write, times the same size. Each factor is cast to qint64 before
  // multiplying, so the product is computed in 64 bits; with 4096-byte fragments, 39,062,500
  // blocks give 160,000,000,000 bytes, far more than 32 bits can hold.
  return {static_cast<qint64>(disk.f_blocks) * static_cast<qint64>(disk.f_frsize),
          static_cast<qint64>(disk.f_bavail) * static_cast<qint64>(disk.f_frsize)};
}

// Only SysInfoPath's folders and SysInfo name are matched ignoring letter case; "Extended" is
// appended as written to whatever spelling of SysInfo was found, or to the written path when there
// is no SysInfo.
QString SysInfoExtendedPath(const QString& root) { return SysInfoPath(root) + QStringLiteral("Extended"); }

}  // namespace ipod
