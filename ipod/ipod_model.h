// SPDX-License-Identifier: GPL-3.0-or-later
// Which iPod this is, from the model number it gives of itself, and what
// the iPod Info drawer says of it besides: its disk's capacity and free
// space and how many songs and playlists its library holds.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace ipod {

// A model of the table of known iPods.
struct KnownModel {
  const char* number;      // four characters, as "A147"
  const char* generation;  // "iPod classic (1st generation)": English, translated where shown
  double capacityGb;       // as sold
  const char* colour;      // English, translated where shown; empty where a model came in one
};

// The model number the iPod gives: ModelNumStr in SysInfo ("ModelNumStr:
// xA147"), else in SysInfoExtended (a property list). Without its leading
// letter (M, P or x) and any region suffix: "A147". Empty when neither says.
QString ModelNumber(const QByteArray& sysInfo, const QByteArray& sysInfoExtended);

// The model of that number, or nothing when the table does not know it.
std::optional<KnownModel> FindModel(const QString& number);

// The model for a person: "iPod classic (1st generation), 80 GB, black";
// the number itself when the table does not know it; empty without one.
QString ModelDescription(const QString& number);

struct DiskSpace {
  qint64 total = -1;  // bytes; -1 when unknown
  qint64 free = -1;   // bytes a user may still write
};
// The space of the disk that holds root.
DiskSpace SpaceOf(const QString& root);

// "iPod_Control/Device/SysInfoExtended", where newer iPods describe
// themselves more fully.
QString SysInfoExtendedPath(const QString& root);

}  // namespace ipod
