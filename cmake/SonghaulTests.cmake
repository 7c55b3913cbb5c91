# SPDX-License-Identifier: GPL-3.0-or-later
# Every test carries one label, so that each kind can be run alone:
#   unit     plain tests of the code beneath the windows, no root needed
#   gui      the windows, on Qt's offscreen platform, no root needed
#   device   tests that need root, FUSE, loop devices, mounts or a D-Bus daemon
#   fuzz     the fuzz targets' saved findings (sanitized build only)
#   package  the Debian package (root)
# `ctest -L unit` is the quick set a contributor runs without root.
include_guard(GLOBAL)
include(GoogleTest)

# songhaul_add_gtests(TARGET LABEL unit|gui [TIMEOUT SECONDS]
#                     [ENVIRONMENT VAR=VALUE] [DEVICE PATTERN...])
# Registers the GoogleTest cases of TARGET with CTest under LABEL, each with
# its own TIMEOUT (default 60 s for unit, 120 s for gui). gui tests get
# QT_QPA_PLATFORM=offscreen. DEVICE names the cases (gtest filter patterns
# such as Suite.Name or Suite.*) that need root, mounts or a bus: they are
# labelled device instead, share the `mounts` lock (they mount and unmount
# beside tests that list what is mounted) and get at least 180 s. A device
# case renamed without updating its pattern still runs, with LABEL.
function(songhaul_add_gtests target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "LABEL;TIMEOUT;ENVIRONMENT" "DEVICE")
  if(NOT arg_LABEL MATCHES "^(unit|gui)$")
    message(FATAL_ERROR "songhaul_add_gtests(${target}): LABEL must be unit or gui")
  endif()
  if(arg_LABEL STREQUAL gui)
    set(default_timeout 120)
    if(NOT arg_ENVIRONMENT)
      set(arg_ENVIRONMENT QT_QPA_PLATFORM=offscreen)
    endif()
  else()
    set(default_timeout 60)
  endif()
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT ${default_timeout})
  endif()
  set(common DISCOVERY_TIMEOUT 60)
  set(environment)
  if(arg_ENVIRONMENT)
    set(environment ENVIRONMENT ${arg_ENVIRONMENT})
  endif()

  set(filter)
  if(arg_DEVICE)
    list(JOIN arg_DEVICE ":" patterns)
    set(filter TEST_FILTER "-${patterns}")
    set(device_timeout ${arg_TIMEOUT})
    if(device_timeout LESS 180)
      set(device_timeout 180)
    endif()
    gtest_discover_tests(${target} ${common} TEST_FILTER "${patterns}"
      PROPERTIES LABELS device TIMEOUT ${device_timeout} RESOURCE_LOCK mounts ${environment})
  endif()
  gtest_discover_tests(${target} ${common} ${filter}
    PROPERTIES LABELS ${arg_LABEL} TIMEOUT ${arg_TIMEOUT} ${environment})
endfunction()

# songhaul_label_test(NAME LABEL label [TIMEOUT SECONDS] [PROPERTY VALUE...])
# Labels a test added with add_test and gives it a timeout (default 120 s).
function(songhaul_label_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "LABEL;TIMEOUT" "")
  if(NOT arg_LABEL MATCHES "^(unit|gui|device|fuzz|package)$")
    message(FATAL_ERROR "songhaul_label_test(${name}): unknown label '${arg_LABEL}'")
  endif()
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 120)
  endif()
  set_tests_properties(${name} PROPERTIES LABELS ${arg_LABEL} TIMEOUT ${arg_TIMEOUT} ${arg_UNPARSED_ARGUMENTS})
endfunction()
