// Gradients: the default and copied gradients, gradient files, the
// current-gradient settings file and the colour table.
#include "Gradient.h"

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <mutex>

#include <Entry.h>
#include <Message.h>
#include <Path.h>
#include <PathMap.h>
#include <RegularFile.h>
#include <SafeSave.h>

#include "KorvaneHost.h"

namespace {

const char kSettingsFile[] = "/boot/home/config/settings/Korvane/gradient";
const size_t kPointBytes = 16;
const size_t kLargestFile = 4 + kPointBytes * GRADIENT_MAX_POINTS;
// A settings file larger than this is not a flattened message of one ref.
const size_t kLargestSettings = 64 * 1024;

std::mutex gFolderLock;
std::string gFolder;

uint32 readLE32(const uint8* p) {
  return uint32(p[0]) | uint32(p[1]) << 8 | uint32(p[2]) << 16 | uint32(p[3]) << 24;
}

void writeLE32(uint8* p, uint32 v) {
  p[0] = uint8(v);
  p[1] = uint8(v >> 8);
  p[2] = uint8(v >> 16);
  p[3] = uint8(v >> 24);
}

float clampUnit(float v, float fallback) {
  // NaN fails both comparisons below and would come through unclamped.
  if (std::isnan(v)) return fallback;
  return v < 0 ? 0 : (v > 1 ? 1 : v);
}

// Keeps a name to a single leaf, because Save and the loading constructor append it straight to
// the folder. Any ".." is refused, so "a..b" is too.
bool safeName(const char* name) {
  return name != nullptr && name[0] != '\0' && std::strchr(name, '/') == nullptr &&
         std::strstr(name, "..") == nullptr;
}

void setName(char (&out)[256], const char* name) {
  size_t length = strnlen(name, sizeof(out) - 1);
  std::memcpy(out, name, length);
  out[length] = '\0';
}

// Kinds 0 and 1 follow the host's current foreground and background at the moment of the call; any
// other kind, or a gradient without a host, uses the stored colour. The table therefore picks up a
// changed host colour only when Calc runs again.
rgb_color pointColour(const Gradient& g, int32 i) {
  if (g.kind[i] == 0 && g.common != nullptr) return g.common->GetFgColor();
  if (g.kind[i] == 1 && g.common != nullptr) return g.common->GetBgColor();
  return g.color[i];
}

// Truncates a channel value; a segment of almost no width has huge
// slopes, whose products can leave the range or be NaN.
uint8 channelByte(float v) {
  // Written as a negation so that NaN gives 0 too. The limits come before the cast because
  // converting an out-of-range float to an integer is undefined.
  if (!(v > 0)) return 0;
  return v >= 255 ? 255 : uint8(int32(v));
}

int32 tableIndex(float t) {
  int32 i = int32(t);
  return i < 0 ? 0 : (i >= GRADIENT_TABLE_SIZE ? GRADIENT_TABLE_SIZE - 1 : i);
}

}  // namespace

std::string GradientFolder() {
  std::lock_guard<std::mutex> lock(gFolderLock);
  if (!gFolder.empty()) return gFolder;
  char exe[4096];
  ssize_t length = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
  std::string folder = ".";
  if (length > 0) {
    exe[length] = '\0';
    folder = exe;
    size_t slash = folder.rfind('/');
    // "/apps/editor" gives "/apps". A program directly under the root gives an empty string, which
    // still works because the appended text starts with a slash.
    folder = slash == std::string::npos ? "." : folder.substr(0, slash);
  }
  return folder + "/Data/Gradients/";
}

void SetGradientFolder(const char* path) {
  std::lock_guard<std::mutex> lock(gFolderLock);
  gFolder = path != nullptr ? path : "";
  if (!gFolder.empty() && gFolder.back() != '/') gFolder += '/';
}

status_t ReadGradientData(const uint8* data, size_t size, Gradient* g) {
  if (data == nullptr || size < 4) return B_BAD_VALUE;
  // A count of 0x80000000 or more turns negative here and fails the next test. All tests come
  // before the first write, so refused data leaves g untouched.
  int32 last = int32(readLE32(data));
  if (last < 1 || last >= GRADIENT_MAX_POINTS) return B_BAD_VALUE;
  if (size < 4 + kPointBytes * size_t(last + 1)) return B_BAD_VALUE;
  g->last = last;
  for (int32 i = 0; i <= last; i++) {
    const uint8* p = data + 4 + kPointBytes * size_t(i);
    uint32 bits = readLE32(p);
    float position, mid;
    std::memcpy(&position, &bits, 4);
    bits = readLE32(p + 4);
    std::memcpy(&mid, &bits, 4);
    g->position[i] = clampUnit(position, 0);
    g->mid[i] = clampUnit(mid, 0.5f);
    g->kind[i] = int32(readLE32(p + 8));
    g->color[i] = rgb_color{p[12], p[13], p[14], p[15]};
  }
  return B_OK;
}

Gradient::Gradient(KorvaneCommon* services) : common(services), last(1), fStatus(B_OK) {
  setName(name, "New Gradient");
  std::memset(mid, 0, sizeof(mid));
  std::memset(position, 0, sizeof(position));
  std::memset(color, 0, sizeof(color));
  std::memset(table, 0, sizeof(table));
  std::memset(kind, 0, sizeof(kind));
  rgb_color fg = {0, 0, 0, 255}, bg = {255, 255, 255, 255};
  if (common != nullptr) {
    fg = common->GetFgColor();
    bg = common->GetBgColor();
  }
  position[0] = 0;
  kind[0] = 0;
  color[0] = fg;
  position[1] = 1;
  // A mid belongs to the segment that ends at its point, so Calc never reads mid[0].
  mid[1] = 0.5f;
  kind[1] = 1;
  color[1] = bg;
  Calc();
}

// Builds the default gradient first, so a refused name or a failed load leaves that in place and
// only fStatus tells of it.
Gradient::Gradient(char* gradientName, KorvaneCommon* services) : Gradient(services) {
  if (!safeName(gradientName)) {
    fStatus = B_BAD_VALUE;
    return;
  }
  std::string path = GradientFolder() + gradientName;
  fStatus = LoadFile(path.c_str());
}

Gradient::Gradient(const Gradient& other, KorvaneCommon* services)
    : common(services), last(other.last), fStatus(B_OK) {
  setName(name, other.name);
  std::memcpy(mid, other.mid, sizeof(mid));
  std::memcpy(position, other.position, sizeof(position));
  std::memcpy(color, other.color, sizeof(color));
  std::memcpy(kind, other.kind, sizeof(kind));
  std::memcpy(table, other.table, sizeof(table));
  // The new host may have other foreground and background colours than the copied table was made
  // with.
  Calc();
}

Gradient::~Gradient() = default;

// Returns its result without setting fStatus; the loading constructor and SetCurrent store it
// themselves.
status_t Gradient::LoadFile(const char* path) {
  if (path == nullptr) return B_BAD_VALUE;
  std::string data;
  status_t status = read_regular_file(platform::map_path(path).c_str(), kLargestFile, &data);
  if (status != B_OK) return status;
  // Decode into a copy, so that a refused file changes nothing.
  Gradient loaded(*this, common);
  status = ReadGradientData(reinterpret_cast<const uint8*>(data.data()), data.size(), &loaded);
  if (status != B_OK) return status;
  last = loaded.last;
  std::memcpy(mid, loaded.mid, sizeof(mid));
  std::memcpy(position, loaded.position, sizeof(position));
  std::memcpy(color, loaded.color, sizeof(color));
  std::memcpy(kind, loaded.kind, sizeof(kind));
  const char* leaf = std::strrchr(path, '/');
  setName(name, leaf != nullptr ? leaf + 1 : path);
  Calc();
  return B_OK;
}

// The early returns leave fStatus as it was; only the result of LoadFile is stored.
void Gradient::SetCurrent() {
  std::string buffer;
  if (read_regular_file(platform::map_path(kSettingsFile).c_str(), kLargestSettings + 1, &buffer) !=
          B_OK ||
      buffer.empty() || buffer.size() > kLargestSettings)
    return;
  BMessage settings;
  entry_ref ref;
  if (settings.Unflatten(buffer.data(), ssize_t(buffer.size())) != B_OK ||
      settings.FindRef("gradient", &ref) != B_OK)
    return;
  BPath path(&ref);
  if (path.InitCheck() != B_OK) return;
  fStatus = LoadFile(path.Path());
}

void Gradient::Save() {
  if (!safeName(name)) {
    fStatus = B_BAD_VALUE;
    return;
  }
  // last is a public field, so it is clamped again here: 19 means 20 points, which exactly fill
  // data.
  int32 points = last < 1 ? 1 : (last >= GRADIENT_MAX_POINTS ? GRADIENT_MAX_POINTS - 1 : last);
  uint8 data[kLargestFile];
  writeLE32(data, uint32(points));
  for (int32 i = 0; i <= points; i++) {
    uint8* p = data + 4 + kPointBytes * size_t(i);
    uint32 bits;
    std::memcpy(&bits, &position[i], 4);
    writeLE32(p, bits);
    std::memcpy(&bits, &mid[i], 4);
    writeLE32(p + 4, bits);
    writeLE32(p + 8, uint32(kind[i]));
    // The stored colour is written even for kinds 0 and 1, not the host's current one.
    p[12] = color[i].red;
    p[13] = color[i].green;
    p[14] = color[i].blue;
    p[15] = color[i].alpha;
  }
  size_t length = 4 + kPointBytes * size_t(points + 1);
  std::string path = platform::map_path((GradientFolder() + name).c_str());
  fStatus = safe_save_file(path.c_str(), data, length);
}

void Gradient::Save(char* newName) {
  if (!safeName(newName)) {
    fStatus = B_BAD_VALUE;
    return;
  }
  // The new name stays even when the write then fails.
  setName(name, newName);
  Save();
}

// Between neighbouring points the colour runs in two straight halves that meet at the truncated
// average of both colours; the end point's mid sets where. Black at 0 to white at 1 with mid 0.5:
// M is 127, and w and rest are both 512. Entry 256 gets 256 * 127 / 512 = 63, entry 512 gets 127,
// and entry 1024 gets 127 + 512 * 128 / 512 = 255.
void Gradient::Calc() {
  if (last < 1) return;
  int32 points = last >= GRADIENT_MAX_POINTS ? GRADIENT_MAX_POINTS - 1 : last;
  for (int32 k = 0; k < points; k++) {
    rgb_color a = pointColour(*this, k), b = pointColour(*this, k + 1);
    const float A[4] = {float(a.red), float(a.green), float(a.blue), float(a.alpha)};
    const float B[4] = {float(b.red), float(b.green), float(b.blue), float(b.alpha)};
    float M[4];
    for (int c = 0; c < 4; c++) M[c] = float((int(A[c]) + int(B[c])) >> 1);
    float v = position[k] * 1024, u = position[k + 1] * 1024;
    float w = (u - v) * mid[k + 1];
    float rest = u - v - w;
    // A half of no width keeps a slope of 0 (it covers at most one entry).
    float slope1[4], slope2[4];
    for (int c = 0; c < 4; c++) {
      slope1[c] = w > 0 ? (M[c] - A[c]) / w : 0;
      slope2[c] = rest > 0 ? (B[c] - M[c]) / rest : 0;
    }
    auto store = [&](float t, const float* base, const float* slope, float offset) {
      rgb_color& e = table[tableIndex(t)];
      float d = t - offset;
      e.red = channelByte(base[0] + d * slope[0]);
      e.green = channelByte(base[1] + d * slope[1]);
      e.blue = channelByte(base[2] + d * slope[2]);
      e.alpha = channelByte(base[3] + d * slope[3]);
    };
    // Both loops include their ends, so the entry at the join can be written twice, ending with M.
    // t keeps the fraction of its start: position 0.3 begins at 307.2 and fills entries 307, 308
    // and so on.
    for (float t = v; t <= v + w; t += 1) store(t, A, slope1, v);
    for (float t = v + w; t <= u; t += 1) store(t, M, slope2, v + w);
  }
}

rgb_color Gradient::GetColor(float where) const {
  // NaN counts as 0 as well. The colour comes from the table alone, so changed points show only
  // after Calc; 0.5 reads entry 511.
  if (!(where > 0)) where = 0;
  if (where > 1) where = 1;
  return table[int32(where * 1023)];
}
