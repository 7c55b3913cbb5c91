// SPDX-License-Identifier: GPL-3.0-or-later
/* make_itunesdb FILE: writes an iPod database with libgpod, an independent
 * writer, from lines on standard input (fields separated by tabs). FILE may
 * instead be an iPod's root folder, whose SysInfo names the model: the
 * database then goes to iPod_Control/iTunes/iTunesDB and, where tracks have
 * artwork, libgpod's ArtworkDB and .ithmb files in the model's thumbnail
 * formats to iPod_Control/Artwork. The lines:
 *   track TITLE ARTIST ALBUM ALBUMARTIST GENRE COMPOSER FILETYPE IPODPATH
 *         TRACK TRACKS CD CDS YEAR LENGTHMS RATING PLAYCOUNT PLAYED MEDIATYPE
 *   playlist NAME INDEX...      (tracks by their 0-based order above)
 *   podcasts NAME INDEX...
 *   smart NAME INDEX...         (a smart playlist, with one rule)
 *   urls INDEX URL RSS          (a podcast's enclosure and feed URLs)
 *   chapters INDEX TITLE...     (chapter data, a chapter a second)
 *   artwork INDEX IMAGEFILE     (the track's cover, for an iPod's root only)
 *   extra INDEX KEY VALUE...    (further track fields: added, modified,
 *                                skips, skipped, size, samplerate,
 *                                compilation, season, episode, show,
 *                                episodeid; times as Unix time)
 *   zone SECONDS                (the database header's time zone offset)
 * An empty field is left unset. The first playlist written is the master
 * playlist, holding every track, as on an iPod. Test tool only. */
#include <gpod/itdb.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static char* Field(char** line) {
  char* start = *line;
  if (!start) return NULL;
  char* tab = strchr(start, '\t');
  if (tab) {
    *tab = '\0';
    *line = tab + 1;
  } else {
    *line = NULL;
  }
  return start;
}

static gchar* Text(char** line) {
  char* value = Field(line);
  return value && *value ? g_strdup(value) : NULL;
}

static long Number(char** line) {
  char* value = Field(line);
  return value && *value ? strtol(value, NULL, 10) : 0;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: make_itunesdb FILE < LINES\n");
    return 2;
  }
  Itdb_iTunesDB* itdb = itdb_new();
  const gboolean root = g_file_test(argv[1], G_FILE_TEST_IS_DIR);
  if (root) itdb_set_mountpoint(itdb, argv[1]);
  Itdb_Playlist* master = itdb_playlist_new("iPod", FALSE);
  itdb_playlist_set_mpl(master);
  itdb_playlist_add(itdb, master, -1);
  GPtrArray* tracks = g_ptr_array_new();
  char buffer[65536];
  while (fgets(buffer, sizeof buffer, stdin)) {
    buffer[strcspn(buffer, "\n")] = '\0';
    char* line = buffer;
    const char* kind = Field(&line);
    if (strcmp(kind, "track") == 0) {
      Itdb_Track* t = itdb_track_new();
      t->title = Text(&line);
      t->artist = Text(&line);
      t->album = Text(&line);
      t->albumartist = Text(&line);
      t->genre = Text(&line);
      t->composer = Text(&line);
      t->filetype = Text(&line);
      t->ipod_path = Text(&line);
      t->track_nr = Number(&line);
      t->tracks = Number(&line);
      t->cd_nr = Number(&line);
      t->cds = Number(&line);
      t->year = Number(&line);
      t->tracklen = Number(&line);
      t->rating = Number(&line);
      t->playcount = Number(&line);
      t->time_played = Number(&line);
      long mediatype = Number(&line);
      t->mediatype = mediatype ? mediatype : ITDB_MEDIATYPE_AUDIO;
      itdb_track_add(itdb, t, -1);
      itdb_playlist_add_track(master, t, -1);
      g_ptr_array_add(tracks, t);
    } else if (strcmp(kind, "artwork") == 0) {
      long i = strtol(Field(&line), NULL, 10);
      const char* image = Field(&line);
      if (i < 0 || (guint)i >= tracks->len || !image) continue;
      if (!itdb_track_set_thumbnails(g_ptr_array_index(tracks, i), image)) {
        fprintf(stderr, "make_itunesdb: cannot use %s as artwork\n", image);
        return 1;
      }
    } else if (strcmp(kind, "zone") == 0) {
      const char* seconds = Field(&line);
      if (seconds) itdb->tzoffset = (gint32)strtol(seconds, NULL, 10);
    } else if (strcmp(kind, "extra") == 0) {
      long i = strtol(Field(&line), NULL, 10);
      if (i < 0 || (guint)i >= tracks->len) continue;
      Itdb_Track* t = g_ptr_array_index(tracks, i);
      for (char* key; (key = Field(&line)) != NULL;) {
        char* value = Field(&line);
        if (!value) break;
        const long number = strtol(value, NULL, 10);
        if (strcmp(key, "added") == 0)
          t->time_added = number;
        else if (strcmp(key, "modified") == 0)
          t->time_modified = number;
        else if (strcmp(key, "skips") == 0)
          t->skipcount = number;
        else if (strcmp(key, "skipped") == 0)
          t->last_skipped = number;
        else if (strcmp(key, "size") == 0)
          t->size = number;
        else if (strcmp(key, "samplerate") == 0)
          t->samplerate = number;
        else if (strcmp(key, "compilation") == 0)
          t->compilation = number;
        else if (strcmp(key, "season") == 0)
          t->season_nr = number;
        else if (strcmp(key, "episode") == 0)
          t->episode_nr = number;
        else if (strcmp(key, "show") == 0)
          t->tvshow = g_strdup(value);
        else if (strcmp(key, "episodeid") == 0)
          t->tvepisode = g_strdup(value);
      }
    } else if (strcmp(kind, "urls") == 0 || strcmp(kind, "chapters") == 0) {
      long i = strtol(Field(&line), NULL, 10);
      if (i < 0 || (guint)i >= tracks->len) continue;
      Itdb_Track* t = g_ptr_array_index(tracks, i);
      if (strcmp(kind, "urls") == 0) {
        t->podcasturl = Text(&line);
        t->podcastrss = Text(&line);
        continue;
      }
      t->chapterdata = itdb_chapterdata_new();
      guint32 start = 0;
      for (char* title; (title = Field(&line)) != NULL; start += 1000)
        itdb_chapterdata_add_chapter(t->chapterdata, start, title);
    } else if (strcmp(kind, "playlist") == 0 || strcmp(kind, "podcasts") == 0 || strcmp(kind, "smart") == 0) {
      Itdb_Playlist* pl = itdb_playlist_new(Field(&line), strcmp(kind, "smart") == 0);
      if (strcmp(kind, "smart") == 0) itdb_splr_add_new(pl, -1);
      if (strcmp(kind, "podcasts") == 0) itdb_playlist_set_podcasts(pl);
      itdb_playlist_add(itdb, pl, -1);
      for (char* index; (index = Field(&line)) != NULL;) {
        long i = strtol(index, NULL, 10);
        if (i >= 0 && (guint)i < tracks->len) itdb_playlist_add_track(pl, g_ptr_array_index(tracks, i), -1);
      }
    }
  }
  GError* error = NULL;
  if (!(root ? itdb_write(itdb, &error) : itdb_write_file(itdb, argv[1], &error))) {
    fprintf(stderr, "make_itunesdb: %s\n", error ? error->message : "cannot write");
    return 1;
  }
  itdb_free(itdb);
  return 0;
}
