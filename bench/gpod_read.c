// SPDX-License-Identifier: GPL-3.0-or-later
/* gpod_read FILE: reads an iPod database with libgpod and prints how many
 * tracks and playlists it holds: the yardstick library_read_bench measures
 * the program's own reader against. Bench tool only; the program never
 * links libgpod. */
#include <gpod/itdb.h>
#include <stdio.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: gpod_read FILE\n");
    return 2;
  }
  GError* error = NULL;
  Itdb_iTunesDB* itdb = itdb_parse_file(argv[1], &error);
  if (!itdb) {
    fprintf(stderr, "gpod_read: %s\n", error ? error->message : "cannot read");
    return 1;
  }
  printf("%u tracks, %u playlists\n", g_list_length(itdb->tracks), g_list_length(itdb->playlists));
  itdb_free(itdb);
  return 0;
}
