#!/bin/bash
# Builds the hashing harness against a build folder's object3d: $1 = build folder, $2 = output.
B=$1; W=$(cd "$(dirname "$0")/../../../.." && pwd)
g++ -O2 -std=c++17 -I$W/modeller/object3d/tests -I$W/modeller/object3d -I$W/modeller/foundation -I$W/testsupport \
  "$W/modeller/object3d/tests/harness/shapebool_hashes.cpp" -o "$2" \
  $B/modeller/object3d/libobject3d.a $B/modeller/foundation/libfoundation.a -lgeos_c -lgtest -ljpeg -lm \
  $B/platform/support/libbe_support.a $B/platform/kernel/libbe_kernel.a -ldl $B/platform/base/libbe_base.a -lpthread
