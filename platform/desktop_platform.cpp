// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop_platform.h"

#include <sys/mount.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusMetaType>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QUrl>

#include "ipod.h"
#include "lossless_text.h"
#include "preview_player.h"
#include "remembered.h"

DesktopPlatform::DesktopPlatform(const QStringList& extraVolumes) {
  for (const QString& folder : extraVolumes)
    extraVolumes_.append(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
}

QString DesktopPlatform::VolumeName(const QString& label, const QString& root) {
  if (!label.isEmpty()) return label;
  QString name = QFileInfo(QDir::cleanPath(root)).fileName();
  return name.isEmpty() ? root : name;
}

namespace {

// The mount points of /proc/self/mounts with their file system types, the
// escapes of their paths (\040 for a space) undone.
QList<std::pair<QString, QByteArray>> MountPoints() {
  QList<std::pair<QString, QByteArray>> points;
  QFile mounts(QStringLiteral("/proc/self/mounts"));
  if (!mounts.open(QIODevice::ReadOnly)) return points;
  for (const QByteArray& line : mounts.readAll().split('\n')) {
    const QList<QByteArray> fields = line.split(' ');
    if (fields.size() < 3) continue;
    QByteArray point;
    for (qsizetype i = 0; i < fields[1].size(); ++i) {
      if (fields[1][i] == '\\' && i + 3 < fields[1].size()) {
        point += char(fields[1].mid(i + 1, 3).toInt(nullptr, 8));
        i += 3;
      } else {
        point += fields[1][i];
      }
    }
    points.append({QFile::decodeName(point), fields[2]});
  }
  return points;
}

// File systems of the kernel's own, which never hold an iPod.
bool IsKernelFileSystem(const QByteArray& type) {
  static const QByteArrayList kTypes{"proc",    "sysfs",     "cgroup",     "cgroup2",     "devpts", "mqueue",
                                     "debugfs", "tracefs",   "securityfs", "pstore",      "bpf",    "configfs",
                                     "fusectl", "hugetlbfs", "autofs",     "binfmt_misc", "nsfs",   "devtmpfs"};
  return kTypes.contains(type);
}

}  // namespace

// Qt leaves out the volumes whose device is no path, as a FUSE mount's is
// (a FAT image mounted with fusefat, say); those that hold an iPod are
// offered too.
QList<Volume> DesktopPlatform::MountedVolumes() {
  QList<Volume> volumes;
  QStringList roots;
  auto add = [&](const QString& name, const QString& root) {
    if (roots.contains(QDir::cleanPath(root))) return;  // already listed
    roots.append(QDir::cleanPath(root));
    volumes.append({name, root});
  };
  for (const QString& folder : extraVolumes_) add(VolumeName({}, folder), folder);
  for (const QStorageInfo& storage : QStorageInfo::mountedVolumes())
    if (storage.isValid()) add(VolumeName(storage.name(), storage.rootPath()), storage.rootPath());
  for (const auto& [point, type] : MountPoints())
    if (!roots.contains(QDir::cleanPath(point)) && !IsKernelFileSystem(type) && ipod::IsIpod(point))
      add(VolumeName({}, point), point);
  return volumes;
}

std::unique_ptr<VolumeWatch> DesktopPlatform::WatchVolumes() { return std::make_unique<MountTableWatch>(); }

namespace {

// path canonically, its links resolved, or empty when it does not exist.
// Through its bytes: QFileInfo would replace those that are not UTF-8, and
// a folder given with --volume may have such a name.
QString Canonical(const QString& path) {
  char* real = ::realpath(BytesFromText(path).constData(), nullptr);
  if (real == nullptr) return {};
  QString canonical = TextFromBytes(QByteArray(real));
  std::free(real);
  return canonical;
}

// Where path lies, or its nearest parent that exists, canonically.
QString ExistingFolder(const QString& path) {
  QString at = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  QString canonical = Canonical(at);
  while (canonical.isEmpty() && at != QLatin1String("/")) {
    at = at.left(std::max<qsizetype>(at.lastIndexOf('/'), 1));
    canonical = Canonical(at);
  }
  return canonical;
}

bool IsMounted(const QString& root, const QByteArray& device) {
  for (const QStorageInfo& storage : QStorageInfo::mountedVolumes())
    if (storage.rootPath() == root && storage.device() == device) return true;
  return false;
}

// The programs that hold a file or a folder open under root, or have it as
// their working folder: what keeps a volume busy.
QStringList ProgramsUsing(const QString& root) {
  QStringList programs;
  const QByteArray prefix = QFile::encodeName(root) + '/';
  const QDir proc(QStringLiteral("/proc"));
  for (const QString& pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    if (pid.toInt() <= 0) continue;
    QStringList links{proc.filePath(pid + "/cwd")};
    const QDir fds(proc.filePath(pid + "/fd"));
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
      links.append(fds.filePath(fd));
    for (const QString& link : links) {
      const QByteArray target = QFile::encodeName(QFile::symLinkTarget(link));
      if (target.startsWith(prefix) || target + '/' == prefix) {
        QFile comm(proc.filePath(pid + "/comm"));
        const QString name = comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readAll()).trimmed() : pid;
        if (!programs.contains(name)) programs.append(name);
        break;
      }
    }
  }
  return programs;
}

// Why a volume could not be unmounted, for the user.
QString BusyReason(const QString& root, const QString& fallback) {
  const QStringList programs = ProgramsUsing(root);
  if (programs.isEmpty()) return fallback;
  return QStringLiteral("it is busy: %1 %2 using it").arg(programs.join(", "), programs.size() == 1 ? "is" : "are");
}

enum class UDisksAnswer { kNotManaged, kUnmounted, kRefused };

// A UDisks2 property of an object, or an invalid value.
QVariant UDisksProperty(QDBusConnection& bus, const QString& object, const QString& interface, const QString& name) {
  QDBusMessage get =
      QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.UDisks2"), object,
                                     QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  get << interface << name;
  const QDBusMessage reply = bus.call(get, QDBus::Block, 10000);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
  return qvariant_cast<QDBusVariant>(reply.arguments().first()).variant();
}

// After the unmount, the drive that holds the block device is powered off
// where it can be, as the desktop's own eject does: an iPod then shows that
// it may be unplugged. A refusal changes nothing: the filesystem is
// unmounted already.
void PowerOffDrive(QDBusConnection& bus, const QString& block) {
  const auto drive = qvariant_cast<QDBusObjectPath>(
      UDisksProperty(bus, block, QStringLiteral("org.freedesktop.UDisks2.Block"), QStringLiteral("Drive")));
  if (drive.path().isEmpty() || drive.path() == QLatin1String("/")) return;
  if (!UDisksProperty(bus, drive.path(), QStringLiteral("org.freedesktop.UDisks2.Drive"), QStringLiteral("CanPowerOff"))
           .toBool())
    return;
  QDBusMessage powerOff =
      QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.UDisks2"), drive.path(),
                                     QStringLiteral("org.freedesktop.UDisks2.Drive"), QStringLiteral("PowerOff"));
  powerOff << QVariantMap{};
  powerOff.setInteractiveAuthorizationAllowed(true);
  bus.call(powerOff, QDBus::Block, 120000);
}

// Asks UDisks2, the desktop's disk service, to unmount the filesystem on
// device: it lets an ordinary user unmount a removable disk, asking for a
// password where the system wants one. kNotManaged when there is no UDisks2
// or the device is none of its block devices.
UDisksAnswer UnmountWithUDisks(const QByteArray& device, QString* why) {
  const QString service = QStringLiteral("org.freedesktop.UDisks2");
  if (!device.startsWith("/dev/")) return UDisksAnswer::kNotManaged;
  // A connection of its own for each eject, found afresh: the system bus may
  // have come up, or gone, since the last one.
  const QString name = QStringLiteral("songhaul-eject");
  struct Disconnect {
    const QString& name;
    ~Disconnect() { QDBusConnection::disconnectFromBus(name); }
  } disconnectLater{name};
  QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SystemBus, name);
  if (!bus.isConnected()) return UDisksAnswer::kNotManaged;

  QDBusMessage resolve = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/UDisks2/Manager"),
                                                        QStringLiteral("org.freedesktop.UDisks2.Manager"),
                                                        QStringLiteral("ResolveDevice"));
  resolve << QVariantMap{{QStringLiteral("path"), QString::fromLocal8Bit(device)}} << QVariantMap{};
  const QDBusMessage found = bus.call(resolve, QDBus::Block, 10000);
  if (found.type() != QDBusMessage::ReplyMessage || found.arguments().isEmpty()) return UDisksAnswer::kNotManaged;
  const auto objects = qdbus_cast<QList<QDBusObjectPath>>(found.arguments().first());
  if (objects.isEmpty()) return UDisksAnswer::kNotManaged;

  QDBusMessage unmount = QDBusMessage::createMethodCall(
      service, objects.first().path(), QStringLiteral("org.freedesktop.UDisks2.Filesystem"), QStringLiteral("Unmount"));
  unmount << QVariantMap{};
  unmount.setInteractiveAuthorizationAllowed(true);
  // Long enough for the user to type a password.
  const QDBusMessage done = bus.call(unmount, QDBus::Block, 120000);
  if (done.type() == QDBusMessage::ReplyMessage) {
    PowerOffDrive(bus, objects.first().path());
    return UDisksAnswer::kUnmounted;
  }
  if (done.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod") ||
      done.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownInterface"))
    return UDisksAnswer::kNotManaged;
  *why = done.errorMessage();
  return UDisksAnswer::kRefused;
}

}  // namespace

// Success means the volume is no longer mounted, whoever unmounted it.
Unmounted DesktopPlatform::Unmount(const QString& path, QString* why) {
  const QString folder = ExistingFolder(path);
  // A folder given with --volume that is not a mount point of its own is not
  // a device: nothing is mounted for it, so it is ejected as it stands.
  for (const QString& extra : extraVolumes_) {
    const QString root = Canonical(extra);
    if (root.isEmpty() || (folder != root && !folder.startsWith(root + '/'))) continue;
    if (QStorageInfo(root).rootPath() != root) return Unmounted::kNotADisk;
    break;
  }
  const QStorageInfo storage(folder);
  if (!storage.isValid() || storage.isRoot()) {
    *why = QStringLiteral("it is not a volume of its own");
    return Unmounted::kRefused;
  }
  const QString root = storage.rootPath();
  const QByteArray device = storage.device();

  QString refusal;
  switch (UnmountWithUDisks(device, &refusal)) {
    case UDisksAnswer::kUnmounted:
      break;
    case UDisksAnswer::kRefused:
      *why = BusyReason(root, refusal);
      return Unmounted::kRefused;
    case UDisksAnswer::kNotManaged:
      // umount(8) also unmounts what the system lets users unmount.
      if (::umount(QFile::encodeName(root).constData()) != 0) {
        refusal = QString::fromLocal8Bit(std::generic_category().message(errno).c_str());
        QProcess::execute(QStringLiteral("umount"), {root});
      }
      break;
  }
  if (!IsMounted(root, device)) return Unmounted::kYes;
  *why = BusyReason(root, refusal.isEmpty() ? QStringLiteral("the system refused") : refusal);
  return Unmounted::kRefused;
}

QString DesktopPlatform::MusicFolder() {
  const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
  return !music.isEmpty() && QFileInfo(music).isDir() ? music : QDir::homePath();
}

// The folder choosers start where the user last went, at first in their
// Music folder; the export window gives its own start.
QString DesktopPlatform::ChooseFolder(QWidget* parent, const QString& start, const QString& title) {
  QString chosen = QFileDialog::getExistingDirectory(
      parent, title, start.isEmpty() ? Remembered::Get("LastFolder", MusicFolder()) : start);
  if (!chosen.isEmpty()) Remembered::Set("LastFolder", chosen);
  return chosen;
}

// org.freedesktop.Notifications, sent without waiting for an answer: where
// no service runs, the call fails quietly.
void DesktopPlatform::Notify(const QString& title, const QString& body) {
  QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                                     "org.freedesktop.Notifications", "Notify");
  call << QStringLiteral("Songhaul") << uint{0} << QStringLiteral("songhaul") << title << body << QStringList()
       << QVariantMap() << int{-1};
  QDBusConnection::sessionBus().call(call, QDBus::NoBlock);
}

QString DesktopPlatform::SaveFileName(QWidget* parent, const QString& proposedName, const QString& title) {
  const QDir start(Remembered::Get("LastSaveFolder", MusicFolder()));
  QString chosen = QFileDialog::getSaveFileName(parent, title, start.filePath(proposedName));
  if (!chosen.isEmpty()) Remembered::Set("LastSaveFolder", QFileInfo(chosen).absolutePath());
  return chosen;
}

QString DesktopPlatform::LinkedText(const QString& text) {
  static const QRegularExpression url(QStringLiteral(R"(https?://[^\s<>"]+)"));
  QString html;
  qsizetype at = 0;
  for (const QRegularExpressionMatch& match : url.globalMatch(text)) {
    html += text.mid(at, match.capturedStart() - at).toHtmlEscaped();
    const QString link = match.captured().toHtmlEscaped();
    html += QStringLiteral("<a href=\"%1\">%1</a>").arg(link);
    at = match.capturedEnd();
  }
  html += text.mid(at).toHtmlEscaped();
  return html.replace('\n', QStringLiteral("<br>"));
}

int DesktopPlatform::TitleWidth(const QWidget& box) {
  // The title is drawn in the window manager's font, often bold and larger
  // than the box's own; room for the close, maximise and minimise buttons.
  QFont title = box.font();
  title.setBold(true);
  title.setPointSizeF(title.pointSizeF() * 1.2);
  return QFontMetrics(title).horizontalAdvance(box.windowTitle()) + 4 * 32;
}

namespace {

// A web address in a message (the update check's) is a link that opens in
// the browser.
void ShowMessage(QMessageBox::Icon icon, QWidget* parent, const QString& text) {
  // A title of its own: without one, a window manager makes one of the
  // program's name and cuts it short.
  QMessageBox box(icon, QStringLiteral("Songhaul"), text, QMessageBox::Ok, parent);
  if (text.contains(QLatin1String("http://")) || text.contains(QLatin1String("https://"))) {
    box.setTextFormat(Qt::RichText);
    box.setText(DesktopPlatform::LinkedText(text));
    box.setTextInteractionFlags(Qt::TextBrowserInteraction);
  }
  // A short message makes a narrow box, whose title a window manager cuts
  // to "S… l": the box is kept as wide as its title and the frame's buttons.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
    grid->addItem(new QSpacerItem(DesktopPlatform::TitleWidth(box), 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
                  grid->rowCount(), 0, 1, grid->columnCount());
  box.exec();
}

}  // namespace

void DesktopPlatform::MessageBox(QWidget* parent, const QString& text) {
  ShowMessage(QMessageBox::Information, parent, text);
}

void DesktopPlatform::Warning(QWidget* parent, const QString& text) { ShowMessage(QMessageBox::Warning, parent, text); }

bool DesktopPlatform::MessageBoxWithAction(QWidget* parent, const QString& text, const QString& action) {
  QMessageBox box(QMessageBox::Information, QStringLiteral("Songhaul"), text, QMessageBox::Ok, parent);
  QPushButton* extra = box.addButton(action, QMessageBox::ActionRole);
  box.setDefaultButton(QMessageBox::Ok);
  box.exec();
  return box.clickedButton() == extra;
}

// The desktop's file manager, as the desktop's settings choose it.
void DesktopPlatform::OpenFolder(const QString& folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); }

std::unique_ptr<MediaPlayer> DesktopPlatform::NewMediaPlayer() { return std::make_unique<PreviewPlayer>(); }
