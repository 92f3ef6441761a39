// Scripts on the machine against their twins in Lua 5.4, the same algorithm
// in each: recursive fib(27), a float loop calling sqrt and sin (single
// precision here, double in Lua: only finiteness is checked), string
// building with stringCat and stringFind, and a quicksort of 100,000 ints
// in an intDArray; then the sizes of the published comparison: fib(30), a
// sum of 10^7 floats and a quicksort of 10^6 ints; then array and call
// work: nested loops over float matrices (110^3 products, 9 times), rays
// tested against an array of sphere records, and recursion of functions
// of 3 and 5 arguments; last, global dynamic arrays read and written in
// loops: rays against spheres kept in five float arrays and a heap sort of
// a float array; a text of lines built by appending to one string, then
// searched; last, the library's arrays as their users write over them: a
// four-neighbour stencil over float arrays, rays against spheres kept in
// float arrays, and recursion of a function of 4 arguments. Each benchmark
// checks its result.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench_rows.h"
#include "zkslib.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace {

// The script half of the comparison; kLua holds the same algorithms for the other side. machine()
// compiles this text once, then runScript looks up a function by name and passes it one int, so a
// function called from a benchmark must take exactly one int parameter; helpers such as quickSort,
// sift, tak and four are reached through a wrapper. Sizes written in the text (110, 64, 200, 300,
// 120) and the filling formulas are repeated in kLua and in the C++ functions ending in Expected,
// so a change in one place must be made in the others too.
const char *kScript = R"(
funcdef int fib(int n)
{
  if (n < 2) return n;
  return fib(n - 1) + fib(n - 2);
}

funcdef float floatLoop(int n)
{
  vardef int i;
  vardef float s, x;
  s = 0.0; x = 0.0;
  for (i = 0; i < n; i++) {
    s = s + sqrt(x) * sin(x);
    x = x + 0.001;
  }
  return s;
}

funcdef int strBench(int count)
{
  vardef string s, t, p, e;
  vardef int i, n;
  s = stringNew(); e = stringNew(); p = stringFromInt(99); n = 0;
  for (i = 0; i < count; i++) {
    t = stringFromInt(i); stringCat(s, t); stringFree(t);
    if (stringLen(s) > 4096) { if (stringFind(s, p, 0) >= 0) n += 1; stringCpy(s, e); }
  }
  stringFree(s); stringFree(e); stringFree(p);
  return n;
}

funcdef float floatSum(int n)
{
  vardef int i;
  vardef float s, x, a, b;
  s = 0.0; x = 1.0; a = 0.5; b = 0.25;
  for (i = 0; i < n; i++) {
    s = s + x;
    x = x * a + b;
  }
  return s;
}

funcdef void quickSort(intDArray a, int lo, int hi)
{
  vardef int i, j, p, t;
  while (lo < hi) {
    p = intDArrayGetNthElem(a, (lo + hi) / 2);
    i = lo; j = hi;
    while (i <= j) {
      while (intDArrayGetNthElem(a, i) < p) i++;
      while (intDArrayGetNthElem(a, j) > p) j--;
      if (i <= j) {
        t = intDArrayGetNthElem(a, i);
        intDArraySetNthElem(a, i, intDArrayGetNthElem(a, j));
        intDArraySetNthElem(a, j, t);
        i++; j--;
      }
    }
    if (j - lo < hi - i) { quickSort(a, lo, j); lo = i; } else { quickSort(a, i, hi); hi = j; }
  }
}

funcdef int sortBench(int n)
{
  vardef intDArray a;
  vardef int i, seed, ok;
  a = intDArrayNew(n); seed = 12345;
  for (i = 0; i < n; i++) {
    seed = seed * 1103515245 + 12345;
    intDArraySetNthElem(a, i, (seed >> 8) & 1048575);
  }
  quickSort(a, 0, n - 1);
  ok = 1;
  for (i = 1; i < n; i++) if (intDArrayGetNthElem(a, i - 1) > intDArrayGetNthElem(a, i)) ok = 0;
  intDArrayFree(a);
  return ok;
}

typedef row float[110];
typedef mat row[110];
vardef mat ma, mb, mc;

funcdef float matBench(int reps)
{
  vardef int i, j, k, r;
  for (i = 0; i < 110; i++)
    for (j = 0; j < 110; j++) {
      ma[i][j] = toFloat((i + 2 * j) & 7) * 0.25;
      mb[i][j] = toFloat((3 * i + j) & 3) * 0.5;
    }
  for (r = 0; r < reps; r++)
    for (i = 0; i < 110; i++)
      for (j = 0; j < 110; j++) {
        mc[i][j] = 0.0;
        for (k = 0; k < 110; k++) mc[i][j] = mc[i][j] + ma[i][k] * mb[k][j];
      }
  return mc[37][91] + mc[109][5];
}

typedef sphere struct { float cx, cy, cz, r; };
vardef sphere spheres[64];

funcdef int rayBench(int size)
{
  vardef int s, x, y, hits;
  vardef float ox, oy, oz, ocx, ocy, ocz, b, c;
  for (s = 0; s < 64; s++) {
    spheres[s].cx = toFloat(s & 7) * 2.5 - 9.0;
    spheres[s].cy = toFloat(s >> 3) * 2.5 - 9.0;
    spheres[s].cz = toFloat(s & 3) * 0.25;
    spheres[s].r = toFloat((s & 5) + 2) * 0.25;
  }
  hits = 0; oz = -20.0;
  for (y = 0; y < size; y++) {
    oy = toFloat(y) * 0.125 - 10.0;
    for (x = 0; x < size; x++) {
      ox = toFloat(x) * 0.125 - 10.0;
      for (s = 0; s < 64; s++) {
        ocx = ox - spheres[s].cx;
        ocy = oy - spheres[s].cy;
        ocz = oz - spheres[s].cz;
        b = ocz;
        c = ocx * ocx + ocy * ocy + ocz * ocz - spheres[s].r * spheres[s].r;
        if (b * b - c > 0.0) hits++;
      }
    }
  }
  return hits;
}

funcdef int tak(int x, int y, int z)
{
  if (y < x) return tak(tak(x - 1, y, z), tak(y - 1, z, x), tak(z - 1, x, y));
  return z;
}

funcdef int five(int n, int a, int b, int c, int d)
{
  if (n < 2) return a - b + c * d;
  return five(n - 1, b, c, d, a) + five(n - 2, d, c, b, a);
}

funcdef int recBench(int n)
{
  return tak(n, n * 2 / 3, n / 3) * 1000000 + five(n, 1, 2, 3, 4);
}

vardef floatDArray sx, sy, sz, sr, sw;

funcdef int rayArrays(int size)
{
  vardef int i, n, x, y, s, hits;
  vardef float ox, oy, cx, cy, cz, c, d;
  n = 200;
  sx = floatDArrayNew(n); sy = floatDArrayNew(n); sz = floatDArrayNew(n); sr = floatDArrayNew(n);
  sw = floatDArrayNew(n);
  for (i = 0; i < n; i++) {
    floatDArraySetNthElem(sx, i, toFloat((i * 37) % 23) - 11.0);
    floatDArraySetNthElem(sy, i, toFloat((i * 53) % 21) - 10.0);
    floatDArraySetNthElem(sz, i, toFloat(i % 7) + 5.0);
    floatDArraySetNthElem(sr, i, toFloat(i % 5 + 1) * 0.5);
    floatDArraySetNthElem(sw, i, toFloat(i % 3) * 0.25 + 0.5);
  }
  hits = 0;
  for (y = 0; y < size; y++) {
    oy = toFloat(y) * 0.125 - 13.75;
    for (x = 0; x < size; x++) {
      ox = toFloat(x) * 0.125 - 13.75;
      for (s = 0; s < n; s++) {
        cx = floatDArrayGetNthElem(sx, s) - ox;
        cy = floatDArrayGetNthElem(sy, s) - oy;
        cz = floatDArrayGetNthElem(sz, s);
        c = cx * cx + cy * cy;
        d = floatDArrayGetNthElem(sr, s) - c;
        if (d > 0.0) {
          if (floatDArrayGetNthElem(sw, s) * cz > 6.0) hits += 2; else hits++;
        }
      }
    }
  }
  floatDArrayFree(sx); floatDArrayFree(sy); floatDArrayFree(sz); floatDArrayFree(sr); floatDArrayFree(sw);
  return hits;
}

vardef floatDArray heap;

funcdef void sift(int start, int end)
{
  vardef int root, child;
  vardef float t;
  root = start;
  while (root * 2 + 1 <= end) {
    child = root * 2 + 1;
    if (child + 1 <= end && floatDArrayGetNthElem(heap, child) < floatDArrayGetNthElem(heap, child + 1))
      child = child + 1;
    if (floatDArrayGetNthElem(heap, root) < floatDArrayGetNthElem(heap, child)) {
      t = floatDArrayGetNthElem(heap, root);
      floatDArraySetNthElem(heap, root, floatDArrayGetNthElem(heap, child));
      floatDArraySetNthElem(heap, child, t);
      root = child;
    } else return;
  }
}

funcdef int heapSort(int n)
{
  vardef int i, seed, ok, start, end;
  vardef float t;
  heap = floatDArrayNew(n); seed = 12345;
  for (i = 0; i < n; i++) {
    seed = seed * 1103515245 + 12345;
    floatDArraySetNthElem(heap, i, toFloat((seed >> 8) & 1048575) * 0.001);
  }
  for (start = (n - 2) / 2; start >= 0; start--) sift(start, n - 1);
  for (end = n - 1; end > 0; end--) {
    t = floatDArrayGetNthElem(heap, end);
    floatDArraySetNthElem(heap, end, floatDArrayGetNthElem(heap, 0));
    floatDArraySetNthElem(heap, 0, t);
    sift(0, end - 1);
  }
  ok = 1;
  for (i = 1; i < n; i++) if (floatDArrayGetNthElem(heap, i - 1) > floatDArrayGetNthElem(heap, i)) ok = 0;
  floatDArrayFree(heap);
  return ok;
}

funcdef float stencil(int sweeps)
{
  vardef floatDArray a, b, t;
  vardef int i, j, k, n, s;
  vardef float sum;
  n = 300;
  a = floatDArrayNew(n * n); b = floatDArrayNew(n * n);
  for (i = 0; i < n; i++)
    for (j = 0; j < n; j++)
      floatDArraySetNthElem(a, i * n + j, toFloat((i * 7 + j * 3) % 17) * 0.125);
  for (s = 0; s < sweeps; s++) {
    for (i = 1; i < n - 1; i++)
      for (j = 1; j < n - 1; j++) {
        k = i * n + j;
        floatDArraySetNthElem(b, k, (floatDArrayGetNthElem(a, k - 1) + floatDArrayGetNthElem(a, k + 1)
          + floatDArrayGetNthElem(a, k - n) + floatDArrayGetNthElem(a, k + n)) * 0.25);
      }
    t = a; a = b; b = t;
  }
  sum = 0.0;
  for (i = 0; i < n * n; i++) sum = sum + floatDArrayGetNthElem(a, i);
  floatDArrayFree(a); floatDArrayFree(b);
  return sum;
}

funcdef int raySpheres(int size)
{
  vardef floatDArray cx, cy, cz, rr;
  vardef int i, n, x, y, s, hits, best;
  vardef float ox, oy, dx, dy, dz, px, py, pz, b, c, d, near;
  n = 120;
  cx = floatDArrayNew(n); cy = floatDArrayNew(n); cz = floatDArrayNew(n); rr = floatDArrayNew(n);
  for (i = 0; i < n; i++) {
    floatDArraySetNthElem(cx, i, toFloat((i * 37) % 29) - 14.0);
    floatDArraySetNthElem(cy, i, toFloat((i * 53) % 27) - 13.0);
    floatDArraySetNthElem(cz, i, toFloat(i % 9) + 8.0);
    floatDArraySetNthElem(rr, i, toFloat(i % 5 + 2) * toFloat(i % 5 + 2) * 0.25);
  }
  hits = 0; dx = 0.0; dy = 0.0; dz = 1.0;
  for (y = 0; y < size; y++) {
    oy = toFloat(y) * 0.125 - 16.0;
    for (x = 0; x < size; x++) {
      ox = toFloat(x) * 0.125 - 16.0;
      near = 1000.0; best = -1;
      for (s = 0; s < n; s++) {
        px = floatDArrayGetNthElem(cx, s) - ox;
        py = floatDArrayGetNthElem(cy, s) - oy;
        pz = floatDArrayGetNthElem(cz, s);
        b = px * dx + py * dy + pz * dz;
        c = px * px + py * py + pz * pz - floatDArrayGetNthElem(rr, s);
        d = b * b - c;
        if (d > 0.0) {
          if (pz < near) { near = pz; best = s; }
        }
      }
      if (best >= 0) hits = hits + best + 1;
    }
  }
  floatDArrayFree(cx); floatDArrayFree(cy); floatDArrayFree(cz); floatDArrayFree(rr);
  return hits;
}

funcdef int four(int n, int a, int b, int c)
{
  if (n < 2) return a + b - c;
  return four(n - 1, b, c, a) + four(n - 2, c, a, b);
}

funcdef int fourRun(int n)
{
  return four(n, 1, 2, 3);
}

funcdef int appendSearch(int count)
{
  vardef string text, line, key;
  vardef int i, n, at;
  text = stringNew();
  for (i = 0; i < count; i++) {
    line = stringFromInt(i); stringCat(line, " the quick brown fox\n");
    stringCat(text, line); stringFree(line);
  }
  key = stringFromInt(4242); n = 0; at = stringFind(text, key, 0);
  while (at >= 0) { n++; at = stringFind(text, key, at + 1); }
  stringFree(key); stringFree(text);
  return n;
}
)";

// The Lua twins. Functions called from C++ are globals, because runLua finds them with
// lua_getglobal; that is why the local fib has the wrapper fibRun. Matrices and spheres are
// indexed from 1 here, so mc[38][92] is the script's mc[37][91], while the arrays that are sorted
// or swept start at 0. The random seed is masked with 0xffffffff because Lua integers have 64
// bits: the mask gives the wrap-around of a 32-bit int, so both sides sort the same numbers.
const char *kLua = R"(
local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end
function fibRun(n) return fib(n) end

local sqrt, sin = math.sqrt, math.sin
function floatLoop(n)
  local s, x = 0.0, 0.0
  for i = 0, n - 1 do s = s + sqrt(x) * sin(x); x = x + 0.001 end
  return s
end

function strBench(count)
  local s, n = "", 0
  for i = 0, count - 1 do
    s = s .. tostring(i)
    if #s > 4096 then if s:find("99", 1, true) then n = n + 1 end s = "" end
  end
  return n
end

function floatSum(n)
  local s, x, a, b = 0.0, 1.0, 0.5, 0.25
  for i = 0, n - 1 do s = s + x; x = x * a + b end
  return s
end

local function quickSort(a, lo, hi)
  while lo < hi do
    local p = a[(lo + hi) // 2]
    local i, j = lo, hi
    while i <= j do
      while a[i] < p do i = i + 1 end
      while a[j] > p do j = j - 1 end
      if i <= j then a[i], a[j] = a[j], a[i]; i = i + 1; j = j - 1 end
    end
    if j - lo < hi - i then quickSort(a, lo, j); lo = i else quickSort(a, i, hi); hi = j end
  end
end

function sortBench(n)
  local a, seed = {}, 12345
  for i = 0, n - 1 do
    seed = (seed * 1103515245 + 12345) & 0xffffffff
    a[i] = (seed >> 8) & 1048575
  end
  quickSort(a, 0, n - 1)
  for i = 1, n - 1 do if a[i - 1] > a[i] then return 0 end end
  return 1
end

local ma, mb, mc = {}, {}, {}
for i = 1, 110 do ma[i], mb[i], mc[i] = {}, {}, {} end
function matBench(reps)
  for i = 1, 110 do
    for j = 1, 110 do
      ma[i][j] = ((i - 1 + 2 * (j - 1)) & 7) * 0.25
      mb[i][j] = ((3 * (i - 1) + j - 1) & 3) * 0.5
    end
  end
  for r = 1, reps do
    for i = 1, 110 do
      for j = 1, 110 do
        mc[i][j] = 0.0
        for k = 1, 110 do mc[i][j] = mc[i][j] + ma[i][k] * mb[k][j] end
      end
    end
  end
  return mc[38][92] + mc[110][6]
end

local spheres = {}
for s = 0, 63 do spheres[s + 1] = {} end
function rayBench(size)
  for s = 0, 63 do
    local sp = spheres[s + 1]
    sp.cx = (s & 7) * 2.5 - 9.0
    sp.cy = (s >> 3) * 2.5 - 9.0
    sp.cz = (s & 3) * 0.25
    sp.r = ((s & 5) + 2) * 0.25
  end
  local hits, oz = 0, -20.0
  for y = 0, size - 1 do
    local oy = y * 0.125 - 10.0
    for x = 0, size - 1 do
      local ox = x * 0.125 - 10.0
      for s = 1, 64 do
        local ocx = ox - spheres[s].cx
        local ocy = oy - spheres[s].cy
        local ocz = oz - spheres[s].cz
        local b = ocz
        local c = ocx * ocx + ocy * ocy + ocz * ocz - spheres[s].r * spheres[s].r
        if b * b - c > 0.0 then hits = hits + 1 end
      end
    end
  end
  return hits
end

local function tak(x, y, z)
  if y < x then return tak(tak(x - 1, y, z), tak(y - 1, z, x), tak(z - 1, x, y)) end
  return z
end
local function five(n, a, b, c, d)
  if n < 2 then return a - b + c * d end
  return five(n - 1, b, c, d, a) + five(n - 2, d, c, b, a)
end
function recBench(n) return tak(n, n * 2 // 3, n // 3) * 1000000 + five(n, 1, 2, 3, 4) end

local sx, sy, sz, sr, sw
function rayArrays(size)
  local n = 200
  sx, sy, sz, sr, sw = {}, {}, {}, {}, {}
  for i = 0, n - 1 do
    sx[i] = ((i * 37) % 23) - 11.0
    sy[i] = ((i * 53) % 21) - 10.0
    sz[i] = (i % 7) + 5.0
    sr[i] = (i % 5 + 1) * 0.5
    sw[i] = (i % 3) * 0.25 + 0.5
  end
  local hits = 0
  for y = 0, size - 1 do
    local oy = y * 0.125 - 13.75
    for x = 0, size - 1 do
      local ox = x * 0.125 - 13.75
      for s = 0, n - 1 do
        local cx = sx[s] - ox
        local cy = sy[s] - oy
        local cz = sz[s]
        local c = cx * cx + cy * cy
        local d = sr[s] - c
        if d > 0.0 then
          if sw[s] * cz > 6.0 then hits = hits + 2 else hits = hits + 1 end
        end
      end
    end
  end
  return hits
end

local heap
local function sift(start, e)
  local root = start
  while root * 2 + 1 <= e do
    local child = root * 2 + 1
    if child + 1 <= e and heap[child] < heap[child + 1] then child = child + 1 end
    if heap[root] < heap[child] then
      local t = heap[root]
      heap[root] = heap[child]
      heap[child] = t
      root = child
    else return end
  end
end
function heapSort(n)
  heap = {}
  local seed = 12345
  for i = 0, n - 1 do
    seed = (seed * 1103515245 + 12345) & 0xffffffff
    heap[i] = ((seed >> 8) & 1048575) * 0.001
  end
  for start = (n - 2) // 2, 0, -1 do sift(start, n - 1) end
  for e = n - 1, 1, -1 do
    local t = heap[e]; heap[e] = heap[0]; heap[0] = t
    sift(0, e - 1)
  end
  for i = 1, n - 1 do if heap[i - 1] > heap[i] then return 0 end end
  return 1
end

function stencil(sweeps)
  local n = 300
  local a, b = {}, {}
  for i = 0, n - 1 do
    for j = 0, n - 1 do
      a[i * n + j] = ((i * 7 + j * 3) % 17) * 0.125
      b[i * n + j] = 0.0
    end
  end
  for s = 1, sweeps do
    for i = 1, n - 2 do
      for j = 1, n - 2 do
        local k = i * n + j
        b[k] = (a[k - 1] + a[k + 1] + a[k - n] + a[k + n]) * 0.25
      end
    end
    a, b = b, a
  end
  local sum = 0.0
  for i = 0, n * n - 1 do sum = sum + a[i] end
  return sum
end

function raySpheres(size)
  local n = 120
  local cx, cy, cz, rr = {}, {}, {}, {}
  for i = 0, n - 1 do
    cx[i] = ((i * 37) % 29) - 14.0
    cy[i] = ((i * 53) % 27) - 13.0
    cz[i] = (i % 9) + 8.0
    rr[i] = (i % 5 + 2) * (i % 5 + 2) * 0.25
  end
  local hits, dx, dy, dz = 0, 0.0, 0.0, 1.0
  for y = 0, size - 1 do
    local oy = y * 0.125 - 16.0
    for x = 0, size - 1 do
      local ox = x * 0.125 - 16.0
      local near, best = 1000.0, -1
      for s = 0, n - 1 do
        local px = cx[s] - ox
        local py = cy[s] - oy
        local pz = cz[s]
        local b = px * dx + py * dy + pz * dz
        local c = px * px + py * py + pz * pz - rr[s]
        local d = b * b - c
        if d > 0.0 then
          if pz < near then near = pz; best = s end
        end
      end
      if best >= 0 then hits = hits + best + 1 end
    end
  end
  return hits
end

local function four(n, a, b, c)
  if n < 2 then return a + b - c end
  return four(n - 1, b, c, a) + four(n - 2, c, a, b)
end
function fourRun(n) return four(n, 1, 2, 3) end

function appendSearch(count)
  local text, n = "", 0
  for i = 0, count - 1 do text = text .. (tostring(i) .. " the quick brown fox\n") end
  local at = text:find("4242", 1, true)
  while at do n = n + 1; at = text:find("4242", at + 1, true) end
  return n
end
)";

// The compiled script, shared by the benchmarks.
scriptMachineDef *machine() {
  // The initialiser of a static local runs on the first call only, so later calls just return the
  // pointer. The machine is kept until the program ends, which means the script's global arrays
  // and matrices outlive a single run; the functions that use them fill them again at their start.
  static scriptMachineDef *m = [] {
    scriptMachineDef *made = zkScriptNewMachine(0);
    zkScriptAddStringCode(made, kScript);
    // Without a compiled program no script benchmark could give a meaningful time, so a failed
    // compile ends the program at once.
    if (!zksCompile(nullptr, made, nullptr)) abort();
    return made;
  }();
  return m;
}

lua_State *lua() {
  // Built once, like the script machine, and shared by the Lua benchmarks.
  static lua_State *L = [] {
    lua_State *made = luaL_newstate();
    // The libraries must be open before the chunk runs: its top level reads math.sqrt and math.sin
    // into locals.
    luaL_openlibs(made);
    // Running the chunk only defines the functions and creates the empty tables; no benchmark work
    // happens here.
    if (luaL_dostring(made, kLua) != LUA_OK) abort();
    return made;
  }();
  return L;
}

// Calls a script function of one int; R0 is its result.
int32_t runScript(const char *name, int32_t arg) {
  // The parameter goes on first, then the function runs, then the result is read. For a function
  // that returns a float, the int returned here has no use: the caller ignores it and reads
  // zkScriptGetFloatParam from the same machine, which it must do before running another script
  // function.
  scriptMachineDef *m = machine();
  zkScriptAddIntParam(m, arg);
  zkScriptRunFunc(m, zkScriptGetFuncAdr(m, name));
  // Balances the one parameter added above, so that repeated iterations do not pile up arguments
  // on the machine's stack.
  zkScriptUnstack(m, 1);
  return zkScriptGetIntParam(m);
}

// Returns a double for integer and float results alike. The integer results compared here are far
// below 2^53, so they pass through the double exactly and can be tested with ==.
double runLua(const char *name, int arg) {
  lua_State *L = lua();
  lua_getglobal(L, name);
  // Pushed as an integer, not as a float, so that //, & and the loop counters in the Lua code stay
  // in integer arithmetic like the script's.
  lua_pushinteger(L, arg);
  // One argument in, one result out. If the call fails, an error value takes the place of the
  // result, so there is one value to pop in both cases.
  lua_pcall(L, 1, 1, 0);
  double r = lua_tonumber(L, -1);
  lua_pop(L, 1);
  return r;
}

// A wrong result turns the run into a reported error instead of a time, so a fast but incorrect
// run cannot enter the comparison.
void check(benchmark::State &state, bool ok) {
  if (!ok) state.SkipWithError("wrong result");
}

// The naive recursion makes 2 * 317811 - 1 = 635,621 calls for n = 27, so this measures little
// besides call, compare and add.
void ScriptFib(benchmark::State &state) {
  for (auto _ : state) check(state, runScript("fib", 27) == 196418);
}
void LuaFib(benchmark::State &state) {
  for (auto _ : state) check(state, runLua("fibRun", 27) == 196418);
}

// x climbs by 0.001 a million times, to about 1000. The rounding of each step differs between
// single and double precision and sin makes the difference visible, so the two sums are not
// compared with one another.
void ScriptFloatLoop(benchmark::State &state) {
  for (auto _ : state) {
    // Run for its float result: the int that runScript returns is dropped and the float is read on
    // the next line.
    runScript("floatLoop", 1000000);
    check(state, std::isfinite(zkScriptGetFloatParam(machine())));
  }
}
void LuaFloatLoop(benchmark::State &state) {
  for (auto _ : state) {
    check(state, std::isfinite(runLua("floatLoop", 1000000)));
  }
}

// The numbers 0 to 199999 have 1,088,890 digits in all. The text is searched and emptied each time
// it passes 4096 characters, that is at 4097 to 4100, which happens 265 times. Each such piece
// spans more than 100 consecutive numbers, so one of them ends in 99 and the search succeeds; the
// result is therefore the number of pieces.
void ScriptStrings(benchmark::State &state) {
  for (auto _ : state) check(state, runScript("strBench", 200000) == 265);
}
// Expects the same 265 as the script. Emptying differs in kind: here s is set to a new value,
// while the script's stringCpy of an empty string keeps the buffer that s already has.
void LuaStrings(benchmark::State &state) {
  for (auto _ : state) check(state, runLua("strBench", 200000) == 265);
}

// The result 1 means that the array was found in ascending order. The seed starts at 12345 in each
// run, so each iteration sorts the same numbers. The sort recurses into the shorter part and loops
// on the longer one, which keeps the depth near log2(n): about 17 levels for 100,000 ints.
void ScriptQuickSort(benchmark::State &state) {
  for (auto _ : state) check(state, runScript("sortBench", 100000) == 1);
}
// Both sides keep bits 8 to 27 of the seed, as (seed >> 8) & 1048575. Those bits do not depend on
// whether the shift copies the sign, so the script's signed int and Lua's masked integer give
// equal values.
void LuaQuickSort(benchmark::State &state) {
  for (auto _ : state) check(state, runLua("sortBench", 100000) == 1);
}

// The three below fill rows of the summary table beside Lua.
const char kFib30[] = "script: fib(30)";
// Each title is handed to both Ours and Peer, so one constant keeps the two halves of a row under
// the same name. The sizes in the titles are plain text: a changed size must be changed here by
// hand as well.
const char kFloatSum[] = "script: sum of 10^7 floats";
const char kQuickSort1M[] = "script: quicksort of 10^6 ints";
const char kLua54[] = "Lua 5.4";

// Three steps above fib(27), which makes about 4.2 times as many calls: 2,692,537.
void ScriptFib30(benchmark::State &state) {
  for (auto _ : state) check(state, runScript("fib", 30) == 832040);
  bench_rows::Ours(state, kFib30);
}
// Calls the global wrapper fibRun, which adds a single call to the recursion.
void LuaFib30(benchmark::State &state) {
  for (auto _ : state) check(state, runLua("fibRun", 30) == 832040);
  bench_rows::Peer(state, kFib30, kLua54);
}

// x settles at 0.5, so the sum is finite and near n / 2 in either precision.
void ScriptFloatSum(benchmark::State &state) {
  // x starts at 1 and its distance from 0.5 halves at each step (1, 0.75, 0.625 and so on), which
  // adds about 1 to n / 2: some 5,000,001 here. In single precision the sum has steps of 0.5
  // between 4,194,304 and 8,388,608, so adding 0.5 still counts. From 8,388,608 on, the step is 1
  // and the sum would stop growing, so n cannot be raised much past 16 million with this kind of
  // check.
  for (auto _ : state) {
    runScript("floatSum", 10000000);
    float s = zkScriptGetFloatParam(machine());
    // The wide window leaves room for rounding but rejects a loop that stopped early or a sum that
    // got stuck.
    check(state, s > 4.0e6f && s < 6.0e6f);
  }
  bench_rows::Ours(state, kFloatSum);
}
void LuaFloatSum(benchmark::State &state) {
  // The same window as for the script, though the double sum comes much closer to n / 2 + 1.
  for (auto _ : state) {
    double s = runLua("floatSum", 10000000);
    check(state, s > 4.0e6 && s < 6.0e6);
  }
  bench_rows::Peer(state, kFloatSum, kLua54);
}

// Ten times the data of ScriptQuickSort, with the recursion only about three levels deeper, at
// some 20.
void ScriptQuickSort1M(benchmark::State &state) {
  for (auto _ : state) check(state, runScript("sortBench", 1000000) == 1);
  bench_rows::Ours(state, kQuickSort1M);
}
void LuaQuickSort1M(benchmark::State &state) {
  for (auto _ : state) check(state, runLua("sortBench", 1000000) == 1);
  bench_rows::Peer(state, kQuickSort1M, kLua54);
}

// The expected results, worked out here: the matrices' words are multiples of 1/16 small
// enough that either precision adds them exactly, and so are the rays' sums.
double matExpected() {
  // Worked out once and kept. The number of repetitions does not appear, because matBench sets
  // each element of mc to 0 before adding up its products, so 9 rounds end with the same matrix as
  // one.
  static double expected = [] {
    // The same formulas, counted from 0, that fill ma and mb in the script. The products are at
    // most 1.75 * 1.5 = 2.625, so an element of the result is at most 110 * 2.625 = 288.75.
    auto a = [](int i, int j) { return ((i + 2 * j) & 7) * 0.25; };
    auto b = [](int i, int j) { return ((3 * i + j) & 3) * 0.5; };
    auto c = [&](int i, int j) {
      double s = 0;
      for (int k = 0; k < 110; k++) s += a(i, k) * b(k, j);
      return s;
    };
    // Only the two elements that matBench returns are computed, not the whole product.
    return c(37, 91) + c(109, 5);
  }();
  return expected;
}

// Counts pairs of ray and sphere, not rays: a ray through two spheres counts twice.
int rayExpected(int size) {
  int hits = 0;
  for (int y = 0; y < size; y++)
    for (int x = 0; x < size; x++)
      for (int s = 0; s < 64; s++) {
        // The rays run along z, so b equals ocz and the ocz * ocz inside c cancels in b * b - c.
        // What is left is r * r - ocx * ocx - ocy * ocy, and the depth of the spheres is not
        // needed here.
        double ocx = (x * 0.125 - 10.0) - ((s & 7) * 2.5 - 9.0);
        double ocy = (y * 0.125 - 10.0) - ((s >> 3) * 2.5 - 9.0);
        double r = ((s & 5) + 2) * 0.25;
        // For x = y = 80 the ray passes through (0, 0). Sphere 36 has its centre at (1, 1) and r =
        // (4 + 2) * 0.25 = 1.5, so 2.25 - 1 - 1 = 0.25 is above 0 and counts as a hit. A ray that
        // just touches a sphere gives 0 and does not count.
        if (r * r - ocx * ocx - ocy * ocy > 0.0) hits++;
      }
  return hits;
}

// The three inner calls rotate the arguments, so a machine that mixed up its argument slots would
// very likely return another value.
int takExpected(int x, int y, int z) {
  return y < x ? takExpected(takExpected(x - 1, y, z), takExpected(y - 1, z, x), takExpected(z - 1, x, y)) : z;
}
// Each call passes on the same four values in another order, so the end cases differ from one
// another and the sum depends on the arguments being passed correctly.
int fiveExpected(int n, int a, int b, int c, int d) {
  return n < 2 ? a - b + c * d : fiveExpected(n - 1, b, c, d, a) + fiveExpected(n - 2, d, c, b, a);
}
// For n = 22 this is tak(22, 14, 7) and five(22, 1, 2, 3, 4). The second recursion has 28,657 end
// cases of at most 13 each, so it stays below 372,542 and cannot reach into the millions that hold
// the first result. Both fit together in an int.
int recExpected(int n) { return takExpected(n, n * 2 / 3, n / 3) * 1000000 + fiveExpected(n, 1, 2, 3, 4); }

const char kMatrices[] = "script: float matrices 110^3 x 9";
const char kRays[] = "script: rays against 64 spheres, 240^2";
const char kRecursion[] = "script: recursion of 3 and 5 arguments";
// 240 * 240 * 64 gives 3,686,400 tests of a ray against a sphere in each run.
constexpr int kRaySize = 240;
constexpr int kRecursionN = 22;

void ScriptMatrices(benchmark::State &state) {
  for (auto _ : state) {
    runScript("matBench", 9);
    // Compared with == on purpose: the sums are exact in single precision, and widening the float
    // to double changes nothing.
    check(state, zkScriptGetFloatParam(machine()) == matExpected());
  }
  bench_rows::Ours(state, kMatrices);
}
void LuaMatrices(benchmark::State &state) {
  // The 9 repetitions match the script's call and the title of the row; all three have to change
  // together.
  for (auto _ : state) check(state, runLua("matBench", 9) == matExpected());
  bench_rows::Peer(state, kMatrices, kLua54);
}

void ScriptRays(benchmark::State &state) {
  for (auto _ : state) check(state, runScript("rayBench", kRaySize) == rayExpected(kRaySize));
  bench_rows::Ours(state, kRays);
}
void LuaRays(benchmark::State &state) {
  for (auto _ : state) check(state, runLua("rayBench", kRaySize) == rayExpected(kRaySize));
  bench_rows::Peer(state, kRays, kLua54);
}

void ScriptRecursion(benchmark::State &state) {
  for (auto _ : state) check(state, runScript("recBench", kRecursionN) == recExpected(kRecursionN));
  bench_rows::Ours(state, kRecursion);
}
void LuaRecursion(benchmark::State &state) {
  for (auto _ : state) check(state, runLua("recBench", kRecursionN) == recExpected(kRecursionN));
  bench_rows::Peer(state, kRecursion, kLua54);
}

// The rays' hits, worked out here: every word is a multiple of 1/64 small enough that either
// precision computes it exactly.
int rayArraysExpected(int size) {
  // Mirrors rayArrays: the values in sr are compared directly with a squared distance, so they act
  // as squared radii, from 0.5 to 2.5.
  int hits = 0;
  for (int y = 0; y < size; y++)
    for (int x = 0; x < size; x++)
      for (int s = 0; s < 200; s++) {
        // The sphere's centre minus the ray's position. Sphere 1 has 37 % 23 = 14, so its centre
        // lies at x = 14 - 11 = 3.
        double cx = ((s * 37) % 23 - 11.0) - (x * 0.125 - 13.75);
        double cy = ((s * 53) % 21 - 10.0) - (y * 0.125 - 13.75);
        double cz = s % 7 + 5.0;
        // A hit counts 2 when weight times depth is above 6. Sphere 5 has weight 1.0 and depth 10,
        // so it counts 2; sphere 0 has 0.5 * 5 = 2.5 and counts 1. The comparison binds tighter
        // than ?:, so the whole choice is what gets added to hits.
        if ((s % 5 + 1) * 0.5 - (cx * cx + cy * cy) > 0.0) hits += ((s % 3) * 0.25 + 0.5) * cz > 6.0 ? 2 : 1;
      }
  return hits;
}

const char kRayArrays[] = "script: rays reading 5 global float arrays, 220^2 x 200";
const char kHeapSort[] = "script: heap sort of 200,000 floats in a global array";
// 220 * 220 * 200 makes 9,680,000 passes of the inner loop, each reading four or five array
// elements.
constexpr int kRayArraysSize = 220;
constexpr int kHeapSortN = 200000;

void ScriptRayArrays(benchmark::State &state) {
  for (auto _ : state) check(state, runScript("rayArrays", kRayArraysSize) == rayArraysExpected(kRayArraysSize));
  bench_rows::Ours(state, kRayArrays);
}
void LuaRayArrays(benchmark::State &state) {
  for (auto _ : state) check(state, runLua("rayArrays", kRayArraysSize) == rayArraysExpected(kRayArraysSize));
  bench_rows::Peer(state, kRayArrays, kLua54);
}

// The result 1 comes from the script's own pass over the array after sorting. The heap is a global
// that is allocated and freed inside each run, so sift reads it through the global and not through
// a parameter.
void ScriptHeapSort(benchmark::State &state) {
  for (auto _ : state) check(state, runScript("heapSort", kHeapSortN) == 1);
  bench_rows::Ours(state, kHeapSort);
}
void LuaHeapSort(benchmark::State &state) {
  for (auto _ : state) check(state, runLua("heapSort", kHeapSortN) == 1);
  bench_rows::Peer(state, kHeapSort, kLua54);
}

// What a search for "4242" finds in the lines "<i> the quick brown fox", i from 0 to count - 1.
int appendSearchExpected(int count) {
  // Builds the same text as the two programs. With 20,000 lines it holds 88,890 digits plus 20,000
  // * 21 other characters, 508,890 in all.
  std::string text;
  for (int i = 0; i < count; i++) text += std::to_string(i) + " the quick brown fox\n";
  int n = 0;
  // The next search starts one character after the last match, as in the script and in Lua, so
  // overlapping matches would count too. Below 20,000 only 4242 and 14242 contain the key, which
  // gives 2.
  for (size_t at = text.find("4242"); at != std::string::npos; at = text.find("4242", at + 1)) n++;
  return n;
}

const char kAppendSearch[] = "script: 20,000 appends to one string, then a search";
constexpr int kAppends = 20000;

void ScriptAppendSearch(benchmark::State &state) {
  // Worked out before the timed loop starts, so building the reference text is not part of the
  // measured time.
  static const int expected = appendSearchExpected(kAppends);
  // The script's text starts with a buffer of 64 bytes that is doubled as it fills, up to 524,288:
  // 13 enlargements for 20,000 appends, as long as the heap grants the doubled size.
  for (auto _ : state) check(state, runScript("appendSearch", kAppends) == expected);
  bench_rows::Ours(state, kAppendSearch);
}
// Lua strings cannot be changed in place, so each append there makes a new text from the old one
// and the line. The row compares that with appending into a growing buffer.
void LuaAppendSearch(benchmark::State &state) {
  static const int expected = appendSearchExpected(kAppends);
  for (auto _ : state) check(state, runLua("appendSearch", kAppends) == expected);
  bench_rows::Peer(state, kAppendSearch, kLua54);
}

// The stencil's sum worked out in double precision; the script's single precision and Lua's
// double come within a thousandth of it.
double stencilExpected(int sweeps) {
  const int n = 300;
  // Both arrays start at zero, and for b this matters: a sweep does not write the border, so b
  // keeps a border of zeros that the next sweep reads once the two are swapped.
  std::vector<double> a(n * n), b(n * n);
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) a[i * n + j] = ((i * 7 + j * 3) % 17) * 0.125;
  for (int s = 0; s < sweeps; s++) {
    // Only inner cells are computed, since a cell on the border has no neighbour on one side and
    // its index would leave the array. Cell (1, 1) is k = 301 and reads 300, 302, 1 and 601.
    for (int i = 1; i < n - 1; i++)
      for (int j = 1; j < n - 1; j++) {
        int k = i * n + j;
        b[k] = (a[k - 1] + a[k + 1] + a[k - n] + a[k + n]) * 0.25;
      }
    // Makes the newest sweep the input of the next one without copying, and leaves the last result
    // in a, where the sum is taken.
    a.swap(b);
  }
  double sum = 0;
  for (double v : a) sum += v;
  return sum;
}

bool nearStencil(double sum, int sweeps) {
  // Kept from the first call, with that call's number of sweeps. Callers must therefore always
  // pass the same number, as both benchmarks do with kStencilSweeps; another one would be compared
  // with the wrong sum.
  static const double expected = stencilExpected(sweeps);
  // The limit is relative to the expected sum, which is positive because the cells start at 0 or
  // above and averaging keeps them so. A NaN fails the comparison and is reported as a wrong
  // result.
  return std::fabs(sum - expected) < expected * 1e-3;
}

// The rays' hits worked out here: every word is a multiple of 1/64 small enough that either
// precision computes it exactly.
int raySpheresExpected(int size) {
  // Not a count of hits but a sum over the rays of the nearest sphere's number plus one, so
  // choosing the wrong sphere changes the result as well.
  int hits = 0;
  for (int y = 0; y < size; y++)
    for (int x = 0; x < size; x++) {
      double ox = x * 0.125 - 16.0, oy = y * 0.125 - 16.0, near = 1000.0;
      int best = -1;
      for (int s = 0; s < 120; s++) {
        double px = ((s * 37) % 29 - 14.0) - ox, py = ((s * 53) % 27 - 13.0) - oy, pz = s % 9 + 8.0;
        // Twice the radius: the script stores (i % 5 + 2) squared times 0.25, so sphere 0 with r =
        // 2 has a squared radius of 1.
        double r = s % 5 + 2.0;
        // The terms in pz cancel, as the rays run along z; they are written out to follow the
        // script's b * b - c. Among spheres at equal depth the strict pz < near keeps the one with
        // the lowest number, and the twins must do the same for the sums to agree.
        if (pz * pz - (px * px + py * py + pz * pz - r * r * 0.25) > 0.0 && pz < near) {
          near = pz;
          best = s;
        }
      }
      // Plus one, because sphere 0 would otherwise add nothing and look like a miss.
      if (best >= 0) hits += best + 1;
    }
  return hits;
}

// The arguments only rotate, so an end case gives 1 + 2 - 3 = 0, 2 + 3 - 1 = 4 or 3 + 1 - 2 = 2
// depending on the order they arrive in. With n = 30 there are 1,346,269 end cases, so the sum is
// at most 5,385,076 and fits in an int.
int fourExpected(int n, int a, int b, int c) {
  return n < 2 ? a + b - c : fourExpected(n - 1, b, c, a) + fourExpected(n - 2, c, a, b);
}

const char kStencil[] = "script: 4-neighbour stencil over float arrays, 300^2 x 80";
const char kRaySpheres[] = "script: rays against 120 spheres in float arrays, 256^2";
const char kFour[] = "script: recursion of 4 arguments";
// Both programs and stencilExpected swap their arrays once per sweep, so after this even number
// the result lies in the array that was filled at the start.
constexpr int kStencilSweeps = 80;
// At a spacing of 0.125 the 256 rays a side run from -16 to 15.875, which takes in the centres of
// the spheres, at -14 to 14 and -13 to 13.
constexpr int kRaySpheresSize = 256;
constexpr int kFourN = 30;

void ScriptStencil(benchmark::State &state) {
  for (auto _ : state) {
    runScript("stencil", kStencilSweeps);
    // Reads the float left by the call just above; nearStencil works in C++ only and does not
    // touch the machine.
    check(state, nearStencil(zkScriptGetFloatParam(machine()), kStencilSweeps));
  }
  bench_rows::Ours(state, kStencil);
}
void LuaStencil(benchmark::State &state) {
  for (auto _ : state) check(state, nearStencil(runLua("stencil", kStencilSweeps), kStencilSweeps));
  bench_rows::Peer(state, kStencil, kLua54);
}

void ScriptRaySpheres(benchmark::State &state) {
  static const int expected = raySpheresExpected(kRaySpheresSize);
  for (auto _ : state) check(state, runScript("raySpheres", kRaySpheresSize) == expected);
  bench_rows::Ours(state, kRaySpheres);
}
void LuaRaySpheres(benchmark::State &state) {
  static const int expected = raySpheresExpected(kRaySpheresSize);
  for (auto _ : state) check(state, runLua("raySpheres", kRaySpheresSize) == expected);
  bench_rows::Peer(state, kRaySpheres, kLua54);
}

void ScriptFour(benchmark::State &state) {
  static const int expected = fourExpected(kFourN, 1, 2, 3);
  // fourRun supplies the starting values 1, 2 and 3, since runScript can pass only one int; the
  // same three are given to fourExpected.
  for (auto _ : state) check(state, runScript("fourRun", kFourN) == expected);
  bench_rows::Ours(state, kFour);
}
void LuaFour(benchmark::State &state) {
  static const int expected = fourExpected(kFourN, 1, 2, 3);
  for (auto _ : state) check(state, runLua("fourRun", kFourN) == expected);
  bench_rows::Peer(state, kFour, kLua54);
}

}  // namespace

// Each side runs five times, the runs of every row shuffled among the others'
// (unless the command line says otherwise: bench_rows::InterleavedMain), so a drift in the machine's
// speed while the program runs falls on ours and the peer's alike; the
// table takes the medians.
BENCHMARK(ScriptFib)->Unit(benchmark::kMillisecond)->Repetitions(5);
// A script benchmark and its Lua twin are registered with the same unit and the same number of
// repetitions, so that their medians rest on equally many runs.
BENCHMARK(LuaFib)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(ScriptFloatLoop)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(LuaFloatLoop)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(ScriptStrings)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(LuaStrings)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(ScriptQuickSort)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(LuaQuickSort)->Unit(benchmark::kMillisecond)->Repetitions(5);
// From this pair on, the benchmarks also call Ours and Peer and so give a row of the table; the
// four pairs before it only report their times.
BENCHMARK(ScriptFib30)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(LuaFib30)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(ScriptFloatSum)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(LuaFloatSum)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(ScriptQuickSort1M)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(LuaQuickSort1M)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(ScriptMatrices)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(LuaMatrices)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(ScriptRays)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(LuaRays)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(ScriptRecursion)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(LuaRecursion)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(ScriptRayArrays)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(LuaRayArrays)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(ScriptHeapSort)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(LuaHeapSort)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(ScriptAppendSearch)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(LuaAppendSearch)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(ScriptStencil)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(LuaStencil)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(ScriptRaySpheres)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(LuaRaySpheres)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(ScriptFour)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(LuaFour)->Unit(benchmark::kMillisecond)->Repetitions(5);

int main(int argc, char **argv) { return bench_rows::InterleavedMain(argc, argv); }
