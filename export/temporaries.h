// SPDX-License-Identifier: GPL-3.0-or-later
// The export's temporaries: every copy, cover and playlist is written under a
// short hidden name (".songhaul-XXXXXXXX.part") beside its target and renamed
// once whole, so a killed export leaves such files behind. A name alone
// proves nothing (a user or another program may keep a file of that name),
// so each run records the temporaries it makes in a journal of its own at
// the top of the target, which it holds locked while it lives. The next
// export removes exactly what a dead run recorded: a file of that name in
// the folder recorded, still the very file made (device and inode), with no
// other link, whose folder lies inside the target's real path. Anything else
// is left alone, whatever its name.
#pragma once

#include <QString>

class TemporaryJournal {
public:
  // Starts this run's journal in the target folder root (which must exist);
  // without one (a target that takes no file) the run's temporaries are
  // simply not recorded, and never removed by a later run.
  explicit TemporaryJournal(const QString& root);
  // Removes the journal: by then the run's temporaries are named or gone.
  ~TemporaryJournal();
  TemporaryJournal(const TemporaryJournal&) = delete;
  TemporaryJournal& operator=(const TemporaryJournal&) = delete;

  // Records the temporary at path, under root, as the file now there. Called
  // again after a writer put a new file in its place.
  void Record(const QString& path);

  // Removes the temporaries that runs no longer alive recorded under root,
  // and their journals; the number of temporaries removed.
  static int RemoveLeftovers(const QString& root);

  // A new temporary's name (not yet taken), and whether a name is one.
  static QString NewName();
  static bool IsTemporaryName(const QString& name);

private:
  QString root_;
  QString path_;
  int fd_ = -1;
};
