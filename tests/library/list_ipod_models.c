// SPDX-License-Identifier: GPL-3.0-or-later
/* list_ipod_models: prints libgpod's table of iPod models, one a line:
 * NUMBER, CAPACITY in GB, MODEL and GENERATION as libgpod names them,
 * separated by tabs. The window's own table is checked against it. Test
 * tool only. */
#include <gpod/itdb.h>
#include <stdio.h>

int main(void) {
  for (const Itdb_IpodInfo* info = itdb_info_get_ipod_info_table(); info->model_number; ++info)
    printf("%s\t%g\t%s\t%s\n", info->model_number, info->capacity,
           itdb_info_get_ipod_model_name_string(info->ipod_model),
           itdb_info_get_ipod_generation_string(info->ipod_generation));
  return 0;
}
