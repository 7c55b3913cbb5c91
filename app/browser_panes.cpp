// SPDX-License-Identifier: GPL-3.0-or-later
#include "browser_panes.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QListView>
#include <QSignalBlocker>

#include "song_browser.h"

namespace {

QListView* NewList(QAbstractItemModel& model, const char* name, const QString& accessibleName, QWidget* parent) {
  auto* list = new QListView(parent);
  list->setObjectName(name);
  list->setAccessibleName(accessibleName);
  list->setModel(&model);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setUniformItemSizes(true);
  return list;
}

}  // namespace

BrowserPanes::BrowserPanes(SongBrowser& browser, QWidget* parent) : QWidget(parent), browser_(browser) {
  setObjectName("browserPanes");
  artists_ = NewList(browser.Artists(), "artistList", tr("Artists"), this);
  albums_ = NewList(browser.Albums(), "albumList", tr("Albums"), this);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(artists_);
  layout->addWidget(albums_);

  // The selected row is the choice, however it was selected: a click, the
  // arrow keys or a screen reader. Nothing selected is "All".
  auto selected = [](QListView* list) {
    const QModelIndexList rows = list->selectionModel()->selectedIndexes();
    return rows.isEmpty() ? 0 : rows.first().row();
  };
  connect(artists_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this, selected] { browser_.ChooseArtist(browser_.Artists().KeyAt(selected(artists_))); });
  connect(albums_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this, selected] { browser_.ChooseAlbum(browser_.Albums().KeyAt(selected(albums_))); });
  connect(&browser, &SongBrowser::refreshed, this, &BrowserPanes::ShowChoices);
  ShowChoices();
}

// A list that was counted again has lost its selection, and a choice may
// have fallen back to "All".
void BrowserPanes::ShowChoices() {
  const auto show = [](QListView* list, int row) {
    const QModelIndex index = list->model()->index(row, 0);
    if (list->currentIndex() == index && list->selectionModel()->isSelected(index)) return;
    const QSignalBlocker quiet(list->selectionModel());
    list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    list->scrollTo(index);
    list->viewport()->update();
  };
  show(artists_, browser_.Artists().RowOf(browser_.Filter().artist));
  show(albums_, browser_.Albums().RowOf(browser_.Filter().album));
}
