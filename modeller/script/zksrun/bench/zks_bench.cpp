// Scripts on the machine against their twins in Lua 5.4, the same algorithm
// in each: recursive fib(27), a float loop calling sqrt and sin (single
// precision here, double in Lua: only finiteness is checked), string
// building with stringCat and stringFind, and a quicksort of 100,000 ints
// in an intDArray; then the sizes of the published comparison: fib(30), a
// sum of 10^7 floats and a quicksort of 10^6 ints. Each benchmark checks its
// result.
#include <benchmark/benchmark.h>

#include <cmath>

#include "bench_rows.h"
#include "zkscomp.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace {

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
)";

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
)";

// The compiled script, shared by the benchmarks.
scriptMachineDef *machine() {
  static scriptMachineDef *m = [] {
    scriptMachineDef *made = zkScriptNewMachine(0);
    zkScriptAddStringCode(made, kScript);
    if (!zksCompile(nullptr, made, nullptr)) abort();
    return made;
  }();
  return m;
}

lua_State *lua() {
  static lua_State *L = [] {
    lua_State *made = luaL_newstate();
    luaL_openlibs(made);
    if (luaL_dostring(made, kLua) != LUA_OK) abort();
    return made;
  }();
  return L;
}

// Calls a script function of one int; R0 is its result.
int32_t runScript(const char *name, int32_t arg) {
  scriptMachineDef *m = machine();
  zkScriptAddIntParam(m, arg);
  zkScriptRunFunc(m, zkScriptGetFuncAdr(m, name));
  zkScriptUnstack(m, 1);
  return zkScriptGetIntParam(m);
}

double runLua(const char *name, int arg) {
  lua_State *L = lua();
  lua_getglobal(L, name);
  lua_pushinteger(L, arg);
  lua_pcall(L, 1, 1, 0);
  double r = lua_tonumber(L, -1);
  lua_pop(L, 1);
  return r;
}

void check(benchmark::State &state, bool ok) {
  if (!ok) state.SkipWithError("wrong result");
}

void ScriptFib(benchmark::State &state) {
  for (auto _ : state) check(state, runScript("fib", 27) == 196418);
}
void LuaFib(benchmark::State &state) {
  for (auto _ : state) check(state, runLua("fibRun", 27) == 196418);
}

void ScriptFloatLoop(benchmark::State &state) {
  for (auto _ : state) {
    runScript("floatLoop", 1000000);
    check(state, std::isfinite(zkScriptGetFloatParam(machine())));
  }
}
void LuaFloatLoop(benchmark::State &state) {
  for (auto _ : state) {
    check(state, std::isfinite(runLua("floatLoop", 1000000)));
  }
}

void ScriptStrings(benchmark::State &state) {
  for (auto _ : state) check(state, runScript("strBench", 200000) == 265);
}
void LuaStrings(benchmark::State &state) {
  for (auto _ : state) check(state, runLua("strBench", 200000) == 265);
}

void ScriptQuickSort(benchmark::State &state) {
  for (auto _ : state) check(state, runScript("sortBench", 100000) == 1);
}
void LuaQuickSort(benchmark::State &state) {
  for (auto _ : state) check(state, runLua("sortBench", 100000) == 1);
}

// The three below fill rows of the summary table beside Lua.
const char kFib30[] = "script: fib(30)";
const char kFloatSum[] = "script: sum of 10^7 floats";
const char kQuickSort1M[] = "script: quicksort of 10^6 ints";
const char kLua54[] = "Lua 5.4";

void ScriptFib30(benchmark::State &state) {
  for (auto _ : state) check(state, runScript("fib", 30) == 832040);
  bench_rows::Ours(state, kFib30);
}
void LuaFib30(benchmark::State &state) {
  for (auto _ : state) check(state, runLua("fibRun", 30) == 832040);
  bench_rows::Peer(state, kFib30, kLua54);
}

// x settles at 0.5, so the sum is finite and near n / 2 in either precision.
void ScriptFloatSum(benchmark::State &state) {
  for (auto _ : state) {
    runScript("floatSum", 10000000);
    float s = zkScriptGetFloatParam(machine());
    check(state, s > 4.0e6f && s < 6.0e6f);
  }
  bench_rows::Ours(state, kFloatSum);
}
void LuaFloatSum(benchmark::State &state) {
  for (auto _ : state) {
    double s = runLua("floatSum", 10000000);
    check(state, s > 4.0e6 && s < 6.0e6);
  }
  bench_rows::Peer(state, kFloatSum, kLua54);
}

void ScriptQuickSort1M(benchmark::State &state) {
  for (auto _ : state) check(state, runScript("sortBench", 1000000) == 1);
  bench_rows::Ours(state, kQuickSort1M);
}
void LuaQuickSort1M(benchmark::State &state) {
  for (auto _ : state) check(state, runLua("sortBench", 1000000) == 1);
  bench_rows::Peer(state, kQuickSort1M, kLua54);
}

}  // namespace

BENCHMARK(ScriptFib)->Unit(benchmark::kMillisecond);
BENCHMARK(LuaFib)->Unit(benchmark::kMillisecond);
BENCHMARK(ScriptFloatLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(LuaFloatLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(ScriptStrings)->Unit(benchmark::kMillisecond);
BENCHMARK(LuaStrings)->Unit(benchmark::kMillisecond);
BENCHMARK(ScriptQuickSort)->Unit(benchmark::kMillisecond);
BENCHMARK(LuaQuickSort)->Unit(benchmark::kMillisecond);
BENCHMARK(ScriptFib30)->Unit(benchmark::kMillisecond);
BENCHMARK(LuaFib30)->Unit(benchmark::kMillisecond);
BENCHMARK(ScriptFloatSum)->Unit(benchmark::kMillisecond);
BENCHMARK(LuaFloatSum)->Unit(benchmark::kMillisecond);
BENCHMARK(ScriptQuickSort1M)->Unit(benchmark::kMillisecond);
BENCHMARK(LuaQuickSort1M)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
