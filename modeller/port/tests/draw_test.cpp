// Drawing through the port's plain functions, read back from the window's
// surface: exact pixels for points, lines and rectangles (corners
// included), the drawing engine's own shapes and glyphs at the positions the
// port gives them, inversion twice restoring, clips, and images made from
// canvases, rasters and the screen, on the screen depths the port knows.
#include <gtest/gtest.h>

#include <Bitmap.h>
#include <Painter.h>
#include <Screen.h>
#include <TestKit.h>

#include <string.h>

#include <string>
#include <vector>

#include "canvas.h"
#include "color.h"
#include "porttest.h"
#include "raster.h"
#include "zkbe_main.h"

namespace {

constexpr int kWidth = 100, kHeight = 60;  // as opened; the view is 2 pixels larger
constexpr int kSurfaceW = kWidth + 2, kSurfaceH = kHeight + 2;

int redraws = 0;
void countRedraw(int, int) { redraws++; }

// Opens a window on the logic thread and waits for its first redraw record,
// after which the platform has cleared it to the view colour.
int openAndWait() {
  redraws = 0;
  int id = openWindow(4, 4, "draw", kWidth, kHeight, 1, countRedraw, nullptr, nullptr);
  while (redraws == 0) waitEvent(ZKBE_WAIT_FOREVER);
  return id;
}

test_kit::Capture capture(int id) {
  test_kit::Capture c;
  EXPECT_TRUE(test_kit::ReadPixels(zkbeFindWindow(id), &c));
  EXPECT_EQ(c.width, kSurfaceW);
  EXPECT_EQ(c.height, kSurfaceH);
  return c;
}

uint32 cube(int index) { return (uint32)colorToRgb((unsigned char)index); }
const uint32 kBackground = 0xCCCCCC;  // cube index 172

rgb_color rgbOf(uint32 rgb) { return make_color((uint8)(rgb >> 16), (uint8)(rgb >> 8), (uint8)rgb, 255); }

// The same drawing done by the engine directly on a bitmap of the view's
// size, cleared to the view colour.
struct Reference {
  BBitmap bitmap{BRect(0, 0, kSurfaceW - 1, kSurfaceH - 1), B_RGB32};
  Painter painter;
  Reference() {
    painter.SetTarget(&bitmap);
    painter.SetHighColor(rgbOf(kBackground));
    painter.FillRect(bitmap.Bounds());
  }
  void Color(int index) { painter.SetHighColor(rgbOf(cube(index))); }
  uint32 At(int x, int y) const {
    const uint32 *row = (const uint32 *)((const uint8 *)bitmap.Bits() + y * bitmap.BytesPerRow());
    return row[x] & 0xFFFFFF;
  }
};

// Number of pixels that differ; the first one is reported.
int differences(const test_kit::Capture &got, const Reference &want) {
  int count = 0;
  for (int y = 0; y < kSurfaceH; y++)
    for (int x = 0; x < kSurfaceW; x++)
      if ((got.At(x, y) & 0xFFFFFF) != want.At(x, y)) {
        if (count++ == 0)
          ADD_FAILURE() << "first difference at " << x << ", " << y << ": got " << std::hex << got.At(x, y) << " want "
                        << want.At(x, y);
      }
  return count;
}

class Draw : public ::testing::Test {
 protected:
  void SetUp() override { interface_kit::SetScreenMode(1024, 768, B_RGB32); }
};

}  // namespace

TEST_F(Draw, PointsLinesAndRectanglesIncludeTheirCorners) {
  porttest::runPort([] {
    int id = openAndWait();
    setColor(0);
    putRectangle(0, 0, 0, 0);  // one pixel
    putPixel(5, 1);
    putLine(2, 5, 12, 5);
    putLine(20, 2, 25, 7);
    putRectangle(30, 10, 39, 14);
    test_kit::Capture c = capture(id);

    std::vector<std::pair<int, int>> black = {{0, 0}, {5, 1}};
    for (int x = 2; x <= 12; x++) black.push_back({x, 5});
    for (int i = 0; i <= 5; i++) black.push_back({20 + i, 2 + i});
    for (int y = 10; y <= 14; y++)
      for (int x = 30; x <= 39; x++) black.push_back({x, y});
    for (auto [x, y] : black) EXPECT_EQ(c.At(x, y) & 0xFFFFFF, 0u) << x << ", " << y;
    int painted = 0;
    for (uint32 p : c.pixels) painted += (p & 0xFFFFFF) == 0;
    EXPECT_EQ(painted, (int)black.size());
    EXPECT_EQ(c.At(1, 0) & 0xFFFFFF, kBackground);
    EXPECT_EQ(getMaxX(), kSurfaceW - 1);
    EXPECT_EQ(getMaxY(), kSurfaceH - 1);
  });
}

TEST_F(Draw, EllipsesArcsAndTextAsTheEngineDrawsThem) {
  porttest::runPort([] {
    int id = openAndWait();
    Reference want;
    setColor(180);
    putDisc(50, 30, 10, 6);
    want.Color(180);
    want.painter.FillEllipse(BPoint(50, 30), 10, 6);
    setColor(0);
    putEllipse(20, 40, 12, 8);
    putArcEllipse(80, 20, 15, 10, 30, 200);
    want.Color(0);
    want.painter.StrokeEllipse(BPoint(20, 40), 12, 8);
    want.painter.StrokeArc(BPoint(80, 20), 15, 10, 30, 170);

    // Text: one character per cell (a two-byte letter whole in one), y the
    // bottom of the cell, painted over what is there.
    setColor(5);
    putString("A\u00e9|", 10, 55);
    putChar('Q', 60, 55);
    putString(nullptr, 0, 0);
    BFont font(be_fixed_font);
    font.SetSize(12);
    want.Color(5);
    want.painter.SetDrawingMode(B_OP_OVER);
    const char *cells[] = {"A", "\u00e9", "|"};
    for (int i = 0; i < 3; i++)
      want.painter.DrawString(cells[i], (int32)strlen(cells[i]),
                              BPoint(10 + i * charWidth, 55 - zkgui_app->fontDescent), font);
    want.painter.DrawString("Q", 1, BPoint(60, 55 - zkgui_app->fontDescent), font);
    EXPECT_EQ(differences(capture(id), want), 0);

    int width = -1, height = -1;
    stringSize("a\u00e9c", &width, &height);
    EXPECT_EQ(width, 3 * charWidth);
    EXPECT_EQ(height, lineHeight - 3);
    stringSize(nullptr, &width, &height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
  });
}

TEST_F(Draw, InvertingTwiceRestoresEveryPixel) {
  porttest::runPort([] {
    int id = openAndWait();
    setColor(180);
    putRectangle(10, 10, 60, 40);
    setColor(5);
    putDisc(70, 30, 20, 15);
    test_kit::Capture before = capture(id);

    xorLine(0, 0, kSurfaceW - 1, kSurfaceH - 1);
    xorArcEllipse(50, 30, 25, 20, 0, 270);
    test_kit::Capture once = capture(id);
    int inverted = 0;
    for (size_t i = 0; i < once.pixels.size(); i++) {
      uint32 was = before.pixels[i] & 0xFFFFFF, now = once.pixels[i] & 0xFFFFFF;
      if (was == now) continue;
      EXPECT_EQ(now, was ^ 0xFFFFFF) << i;
      inverted++;
    }
    EXPECT_GE(inverted, kSurfaceW);  // the diagonal and the arc

    xorArcEllipse(50, 30, 25, 20, 0, 270);
    xorLine(0, 0, kSurfaceW - 1, kSurfaceH - 1);
    EXPECT_EQ(capture(id).pixels, before.pixels);

    // The mode is back to copy after each: a rectangle, which sets no mode
    // of its own, paints.
    setColor(0);
    putRectangle(0, 0, 5, 0);
    EXPECT_EQ(capture(id).At(3, 0) & 0xFFFFFF, 0u);
    xorArcEllipse(50, 30, 25, 20, 0, 270);
    putRectangle(0, 2, 5, 2);
    EXPECT_EQ(capture(id).At(3, 2) & 0xFFFFFF, 0u);
  });
}

TEST_F(Draw, ParentClipTakesThePlaceOfTheRectangle) {
  porttest::runPort([] {
    int id = openAndWait();
    setParentClipRectangle(10, 10, 40, 40);
    setClipRectangle(20, 20, 30, 30);
    setColor(180);
    putRectangle(0, 0, kSurfaceW - 1, kSurfaceH - 1);
    setParentClipRectangle(0, 0, 0, 0);  // pop
    setParentClipRectangle(0, 0, 0, 0);  // empty stack: nothing
    setClipRectangle(20, 20, 30, 30);
    setColor(0);
    putRectangle(0, 0, kSurfaceW - 1, kSurfaceH - 1);
    setClipRectangle(0, 0, 0, 0);
    setColor(5);
    putPixel(kSurfaceW - 1, kSurfaceH - 1);

    Reference want;
    want.Color(180);
    want.painter.FillRect(BRect(10, 10, 40, 40));
    want.Color(0);
    want.painter.FillRect(BRect(20, 20, 30, 30));
    want.Color(5);
    want.painter.FillRect(BRect(kSurfaceW - 1, kSurfaceH - 1, kSurfaceW - 1, kSurfaceH - 1));
    EXPECT_EQ(differences(capture(id), want), 0);
  });
}

// Only (0, 0, 0, 0) removes a clip or pops a parent clip: a rectangle with
// any one value non-zero clips, or is pushed, as a line of two pixels or as
// nothing when it is turned over. The last pop leaves no clip.
TEST_F(Draw, AnyNonZeroValueMakesAClip) {
  for (bool parent : {false, true}) {
    porttest::runPort([parent] {
      int id = openAndWait();
      const struct {
        int x1, y1, x2, y2, colour;
      } clips[] = {{1, 0, 0, 0, 180}, {0, 1, 0, 0, 180}, {0, 0, 1, 0, 0}, {0, 0, 0, 1, 5}};
      for (const auto &clip : clips) {
        (parent ? setParentClipRectangle : setClipRectangle)(clip.x1, clip.y1, clip.x2, clip.y2);
        setColor(clip.colour);
        putRectangle(0, 0, kSurfaceW - 1, kSurfaceH - 1);
        (parent ? setParentClipRectangle : setClipRectangle)(0, 0, 0, 0);
      }
      putPixel(kSurfaceW - 1, kSurfaceH - 1);

      Reference want;
      want.Color(0);
      want.painter.FillRect(BRect(1, 0, 1, 0));
      want.Color(5);
      want.painter.FillRect(BRect(0, 0, 0, 1));
      want.painter.FillRect(BRect(kSurfaceW - 1, kSurfaceH - 1, kSurfaceW - 1, kSurfaceH - 1));
      EXPECT_EQ(differences(capture(id), want), 0) << (parent ? "parent clips" : "clips");
    });
  }
}

// A holder inside a holder: the inner parent clip stays within the outer
// one, and popping it brings the outer one back.
TEST_F(Draw, NestedParentClipsIntersect) {
  porttest::runPort([] {
    int id = openAndWait();
    setParentClipRectangle(10, 10, 40, 40);
    setParentClipRectangle(30, 5, 60, 35);
    setColor(180);
    putRectangle(0, 0, kSurfaceW - 1, kSurfaceH - 1);
    setParentClipRectangle(0, 0, 0, 0);
    setColor(0);
    putLine(0, 20, kSurfaceW - 1, 20);
    setParentClipRectangle(0, 0, 0, 0);

    Reference want;
    want.Color(180);
    want.painter.FillRect(BRect(30, 10, 40, 35));
    want.Color(0);
    want.painter.FillRect(BRect(10, 20, 40, 20));
    EXPECT_EQ(differences(capture(id), want), 0);
  });
}

TEST_F(Draw, ImagesFromCanvasesRastersAndTheScreen) {
  porttest::runPort([] {
    int id = openAndWait();
    setColor(180);
    putRectangle(0, 0, 30, 30);

    canvasDef *canvas = newCanvas(6, 4);
    for (int i = 0; i < canvas->size; i++) canvas->pixels[i] = (unsigned char)(i * 9);
    int fromCanvas = canvasToImage(canvas);

    rasterDef *raster = newRaster(5, 3, 0x123456);
    raster->pixels[0] = -1;
    raster->pixels[7] = -1;
    raster->pixels[14] = 0xFFEEDD;
    int transparent = rasterToImage(raster);
    int quick = rasterToImageQuick(raster);

    int w = 0, h = 0;
    imageSize(fromCanvas, &w, &h);
    EXPECT_EQ(w, 6);
    EXPECT_EQ(h, 4);
    putImage(fromCanvas, 40, 5);
    putImage(transparent, 2, 2);  // over the red square
    putImage(quick, 2, 10);
    putImage(-7, 0, 0);                                                                           // no such image
    EXPECT_EQ(rasterToImage(nullptr) + rasterToImageQuick(nullptr) + canvasToImage(nullptr), 0);  // none made
    test_kit::Capture c = capture(id);
    for (int y = 0; y < 4; y++)
      for (int x = 0; x < 6; x++) EXPECT_EQ(c.At(40 + x, 5 + y) & 0xFFFFFF, cube((y * 6 + x) * 9)) << x << ", " << y;
    for (int i = 0; i < 15; i++) {
      int x = i % 5, y = i / 5;
      uint32 source = (uint32)raster->pixels[i] & 0xFFFFFF;
      bool clear = raster->pixels[i] == -1;
      EXPECT_EQ(c.At(2 + x, 2 + y) & 0xFFFFFF, clear ? cube(180) : source) << i;
      EXPECT_EQ(c.At(2 + x, 10 + y) & 0xFFFFFF, clear ? 0xFFFFFFu : source) << i;
    }

    // What the screen shows in a rectangle of the window, put back elsewhere.
    int grabbed = getImage(38, 3, 47, 10);
    imageSize(grabbed, &w, &h);
    EXPECT_EQ(w, 10);
    EXPECT_EQ(h, 8);
    putImage(grabbed, 80, 40);
    test_kit::Capture after = capture(id);
    for (int y = 0; y < 8; y++)
      for (int x = 0; x < 10; x++) EXPECT_EQ(after.At(80 + x, 40 + y), c.At(38 + x, 3 + y)) << x << ", " << y;

    freeImage(fromCanvas);
    imageSize(fromCanvas, &w, &h);
    EXPECT_EQ(w + h, 0);
    freeImage(fromCanvas);  // already gone: nothing
    // Images convert back, and single pixels can be set in them.
    putPixelImage(quick, 1, 0, 180);
    putPixelImage(quick, -1, 99, 180);  // outside: nothing
    rasterDef *back = imageToRaster(quick);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->width, raster->width);
    ASSERT_EQ(back->height, raster->height);
    for (int i = 0; i < raster->width * raster->height; i++) {
      uint32 source = raster->pixels[i] == -1 ? 0xFFFFFFu : (uint32)raster->pixels[i] & 0xFFFFFF;
      EXPECT_EQ((uint32)back->pixels[i], i == 1 ? cube(180) : source) << i;
    }
    freeRaster(back);
    EXPECT_EQ(imageToRaster(fromCanvas), nullptr);  // freed above
    freeImage(transparent);
    freeImage(quick);
    freeImage(grabbed);
    freeCanvas(canvas);
    freeRaster(raster);
  });
}

namespace {

// A raster of one transparent pixel beside an opaque one, put over a red
// square on a screen of the given depth: what the window shows there.
std::pair<uint32, uint32> transparentPixelOn(color_space space) {
  interface_kit::SetScreenMode(1024, 768, space);
  std::pair<uint32, uint32> shown{0, 0};
  porttest::runPort([&] {
    int id = openAndWait();
    setColor(180);
    putRectangle(0, 0, 10, 10);
    rasterDef *raster = newRaster(2, 1, 0x0000FF);
    raster->pixels[0] = -1;
    int image = rasterToImage(raster);
    putImage(image, 4, 4);
    test_kit::Capture c = capture(id);
    shown = {c.At(4, 4) & 0xFFFFFF, c.At(5, 4) & 0xFFFFFF};
    freeImage(image);
    freeRaster(raster);
  });
  interface_kit::SetScreenMode(1024, 768, B_RGB32);
  return shown;
}

}  // namespace

TEST(DrawDepths, TransparentRasterPixelsByScreenDepth) {
  const uint32 red = 0xFF0000, blue = 0x0000FF;
  EXPECT_EQ(transparentPixelOn(B_RGB32), std::make_pair(red, blue));
  EXPECT_EQ(transparentPixelOn(B_RGB15), std::make_pair(red, blue));
  // 16 bits have no transparent value: light grey instead.
  std::pair<uint32, uint32> rgb16 = transparentPixelOn(B_RGB16);
  EXPECT_NE(rgb16.first, red);
  EXPECT_NEAR((int)(rgb16.first >> 16), 0xCC, 8);
  EXPECT_NEAR((int)((rgb16.first >> 8) & 255), 0xCC, 8);
  EXPECT_NEAR((int)(rgb16.first & 255), 0xCC, 8);
  EXPECT_EQ(rgb16.second & 0xFFFF00, 0u);  // the opaque blue pixel stays blue
  EXPECT_GE((int)(rgb16.second & 255), 0xF0);
  // 8 bits: through the colour map's inverse table.
  std::pair<uint32, uint32> cmap8 = transparentPixelOn(B_CMAP8);
  EXPECT_EQ(cmap8.first, red);
  BScreen screen;
  rgb_color nearest = screen.ColorForIndex(screen.ColorMap()->index_map[31]);  // 15-bit blue
  EXPECT_EQ(cmap8.second, (uint32)nearest.red << 16 | (uint32)nearest.green << 8 | nearest.blue);
}

namespace {

// Rasters (varied colours, -1 among them) put through a quick image and
// put directly, each on a fresh background, on a screen of the given depth;
// the tall ones, partly above the window, show the seams of the bands the
// port converts them in. A null and an empty raster change nothing. The
// number of window pixels where the two ways differ, or -1 when the empty
// puts changed the window.
int putRasterDifferences(color_space space) {
  interface_kit::SetScreenMode(1024, 768, space);
  int differ = 0;
  porttest::runPort([&] {
    int id = openAndWait();
    auto background = [] {
      setColor(180);
      putRectangle(0, 0, kWidth - 1, kHeight - 1);
    };
    background();
    test_kit::Capture before = capture(id);
    rasterDef empty = {0, 0, nullptr};
    putRaster(nullptr, 0, 0);
    putRaster(&empty, 0, 0);
    if (capture(id).pixels != before.pixels) differ = -1;
    // The second is as wide as the third and shorter than its band; the
    // last is a single pixel.
    const struct {
      int width, height, x, y;
    } cases[] = {{30, 20, 2, 2}, {12, 20, 60, 30}, {12, 300, 40, -118}, {50, 300, 20, -250}, {1, 1, 80, 50}};
    for (const auto &c : cases) {
      rasterDef *raster = newRaster(c.width, c.height, 0);
      for (int i = 0; i < c.width * c.height; i++)
        raster->pixels[i] = i % 17 == 3 ? -1 : (int)((uint32)i * 0x9E3779u & 0xFFFFFF);
      background();
      int image = rasterToImageQuick(raster);
      putImage(image, c.x, c.y);
      freeImage(image);
      test_kit::Capture quick = capture(id);
      background();
      putRaster(raster, c.x, c.y);
      test_kit::Capture direct = capture(id);
      for (size_t i = 0; differ >= 0 && i < quick.pixels.size(); i++) differ += quick.pixels[i] != direct.pixels[i];
      freeRaster(raster);
    }
  });
  interface_kit::SetScreenMode(1024, 768, B_RGB32);
  return differ;
}

}  // namespace

TEST(DrawDepths, PutRasterShowsWhatAQuickImageShows) {
  for (color_space space : {B_RGB32, B_RGB16, B_RGB15, B_CMAP8}) EXPECT_EQ(putRasterDifferences(space), 0) << space;
}

TEST(DrawDepths, CubeColoursMapToTheirOwnEntryOnAn8BitScreen) {
  interface_kit::SetScreenMode(1024, 768, B_CMAP8);
  porttest::runPort([] {
    const color_map *map = system_colors();
    int exact = 0;
    for (int c = 0; c < 216; c++) {
      rgb_color want = rgbOf(cube(c));
      int first = -1;
      for (int i = 0; i < 256 && first < 0; i++)
        if (map->color_list[i].red == want.red && map->color_list[i].green == want.green &&
            map->color_list[i].blue == want.blue)
          first = i;
      if (first < 0) continue;
      exact++;
      EXPECT_EQ(zkgui_app->cubeToScreen[c], first) << c;
      EXPECT_EQ(zkgui_app->colorToCmap8(c), first) << c;
    }
    EXPECT_GT(exact, 0);
    EXPECT_EQ(zkgui_app->colorToCmap8(216), 0);  // no entry: 0, never past the table
    EXPECT_EQ(zkgui_app->colorToCmap8(255), 0);
  });
  interface_kit::SetScreenMode(1024, 768, B_RGB32);
}

// Images made from a raster and from a canvas, two rows of three pixels
// (rows padded in the bitmap), read back with each channel cut to the bits
// the screen's depth keeps; on an 8-bit screen as the colour of the map
// entry each pixel became, channels in their places.
TEST(DrawDepths, ImagesReadBackWithTheScreenDepthsBits) {
  const int colours[] = {0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0x000000};
  const int cubes[] = {0, 5, 30, 180, 215, 100};
  const struct {
    color_space space;
    int keep;  // the bits of each channel kept; 0: through the colour map
  } depths[] = {{B_RGB16, 0xF8FCF8}, {B_RGB15, 0xF8F8F8}, {B_RGB32, 0xFFFFFF}, {B_CMAP8, 0}};
  for (const auto &d : depths) {
    SCOPED_TRACE(d.space);
    interface_kit::SetScreenMode(1024, 768, d.space);
    std::vector<int> back, backCanvas, want, wantCanvas;
    porttest::runPort([&] {
      rasterDef *raster = newRaster(3, 2, 0);
      for (int i = 0; i < 6; i++) raster->pixels[i] = colours[i];
      canvasDef *canvas = newCanvas(3, 2);
      for (int i = 0; i < 6; i++) canvas->lines[i / 3][i % 3] = (unsigned char)cubes[i];
      int image = rasterToImageQuick(raster), fromCanvas = canvasToImage(canvas);
      rasterDef *read = imageToRaster(image), *readCanvas = imageToRaster(fromCanvas);
      if (read) back.assign(read->pixels, read->pixels + read->width * read->height);
      if (readCanvas)
        backCanvas.assign(readCanvas->pixels, readCanvas->pixels + readCanvas->width * readCanvas->height);
      // What an 8-bit screen shows for a colour: the map's entry for its
      // 15 bits, or for a cube index the entry nearest to it.
      const color_map *map = system_colors();
      auto entry = [&](int index) {
        rgb_color c = map->color_list[index];
        return c.red << 16 | c.green << 8 | c.blue;
      };
      for (int c : colours) want.push_back(d.keep ? c & d.keep : entry(map->index_map[zkgui_app->rgbToRgb15(c)]));
      for (int c : cubes) wantCanvas.push_back(d.keep ? (int)cube(c) & d.keep : entry(zkgui_app->cubeToScreen[c]));
      freeRaster(read);
      freeRaster(readCanvas);
      freeImage(image);
      freeImage(fromCanvas);
      freeRaster(raster);
      freeCanvas(canvas);
    });
    EXPECT_EQ(back, want);
    EXPECT_EQ(backCanvas, wantCanvas);
  }
  interface_kit::SetScreenMode(1024, 768, B_RGB32);
}

// The conversions no drawing path uses still agree with the packing rules
// and with the screen's colour map.
TEST(DrawDepths, UnusedColourConversionsFollowThePackingAndTheScreenMap) {
  interface_kit::SetScreenMode(1024, 768, B_CMAP8);
  porttest::runPort([] {
    const color_map *map = system_colors();
    const struct {
      int rgb, rgb15;
    } cases[] = {{0xFF0000, 0x7C00},
                 {0x00FF00, 0x03E0},
                 {0x0000FF, 0x001F},
                 {0x123456, (0x12 >> 3) << 10 | (0x34 >> 3) << 5 | (0x56 >> 3)},
                 {0x070707, 0}};
    for (const auto &c : cases) {
      EXPECT_EQ(zkgui_app->rgb32ToRgb15(c.rgb), c.rgb15) << std::hex << c.rgb;
      EXPECT_EQ(zkgui_app->rgb32ToCmap8(c.rgb), map->index_map[c.rgb15]) << std::hex << c.rgb;
      EXPECT_EQ(zkgui_app->rgb15ToCmap8(c.rgb15 | 0x8000), map->index_map[c.rgb15]) << std::hex << c.rgb;
    }
    for (int i : {0, 1, 100, 255}) {
      int word = zkgui_app->cmap8ToRgb32(i);
      EXPECT_EQ(zkgui_app->cmap8ToRgb15(i), zkgui_app->rgb32ToRgb15(word)) << i;
    }
  });
  interface_kit::SetScreenMode(1024, 768, B_RGB32);
}

// The entry points kept without an engine behind them draw nothing, change
// no image and answer as the callers expect.
TEST_F(Draw, TheKeptStubsLeaveScreenAndImagesAlone) {
  porttest::runPort([] {
    int id = openAndWait();
    setColor(180);
    putRectangle(10, 10, 40, 30);
    rasterDef *raster = newRaster(4, 4, 0x123456);
    int image = rasterToImageQuick(raster);
    test_kit::Capture before = capture(id);
    setColor(20);
    const int points[6] = {0, 0, 50, 0, 25, 40};
    putPolygon(3, points);
    setFont(1, 2, 3);
    putLineImage(image, 0, 0, 3, 3, 20);
    putEllipseImage(image, 2, 2, 1, 1, 20);
    putRectangleImage(image, 0, 0, 3, 3, 20);
    putDiscImage(image, 2, 2, 1, 1, 20);
    EXPECT_EQ(openSound(22050, 8, 1), 1);
    EXPECT_EQ(prepareSoundBuf(nullptr, 0), 1);
    EXPECT_EQ(playSound(nullptr, 0), 1);
    emptySoundCallback();
    test_kit::Capture after = capture(id);
    int changed = 0;
    for (int y = 0; y < kSurfaceH; y++)
      for (int x = 0; x < kSurfaceW; x++) changed += after.At(x, y) != before.At(x, y);
    EXPECT_EQ(changed, 0);
    rasterDef *back = imageToRaster(image);
    ASSERT_NE(back, nullptr);
    for (int i = 0; i < 16; i++) EXPECT_EQ(back->pixels[i] & 0xFFFFFF, 0x123456) << i;
    freeRaster(back);
    freeImage(image);
    freeRaster(raster);
  });
}
