// SPDX-License-Identifier: GPL-3.0-or-later
// PreferencesWindow: the preferences window, with its one setting, the details flag
// ("Details (Artist + Track)"). "Ok" stores the flag, applies it to the song
// list at once and hides the window; closing it any other way stores nothing
// and destroys it.
#pragma once

#include <QWidget>
#include <atomic>
#include <functional>

class QCheckBox;

class PreferencesWindow : public QWidget {
  Q_OBJECT
public:
  // showDetails: the application's details flag, read when the window opens and
  // set by "Ok". applyColumnLayout: lays out the song list's columns for the
  // flag.
  PreferencesWindow(std::atomic<bool>& showDetails, std::function<void()> applyColumnLayout, QWidget* parent);

  // Handlers.
  void ShowCurrentSetting();
  void Confirm();  // Ok

private:
  QCheckBox* detailsBox_;
  std::atomic<bool>& showDetails_;
  std::function<void()> applyColumnLayout_;
};
