#!/bin/bash
# build harness against a build dir's object3d; $1 = build dir, $2 = output
B=$1; W=/work/wt/zigzag2
g++ -O2 -std=c++17 -I$W/modeller/object3d/tests -I$W/modeller/object3d -I$W/modeller/foundation -I$W/testsupport \
  /tmp/zz2/hash_results.cpp -o $2 -fuse-ld=mold \
  $B/modeller/object3d/libobject3d.a $B/modeller/foundation/libfoundation.a /usr/lib/x86_64-linux-gnu/libgeos_c.so.1.17.1 /usr/lib/x86_64-linux-gnu/libjpeg.so -lm \
  $B/platform/support/libbe_support.a $B/platform/kernel/libbe_kernel.a -ldl $B/platform/base/libbe_base.a -lpthread
