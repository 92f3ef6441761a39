// The tool tables of the running program, as start-up leaves them from the
// shipped settings: every tool with a settings key or a tip shows an icon of
// 32 x 32 pixels, no two tools of a table share their picture, and no label
// stands in for an icon any more. A sheet of every table's icons is left
// beside the test program (tool_tables.png), one row a table.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "action3dwin.h"
#include "livetest.h"
#include "modicons.h"
#include "modtoolicons.h"
#include "peer.h"
#include "pnm.h"
#include "programtest.h"
#include "tempdir.h"
#include "toolframe.h"

namespace {

// A tool the toolbox shows as a button: it has a key or something to say.
bool isButton(const toolFuncDef &tool) { return tool.key || (tool.tip && tool.tip[0]); }

bool samePixels(const rasterDef *a, const rasterDef *b) {
  return a->width == b->width && a->height == b->height &&
         !memcmp(a->pixels, b->pixels, sizeof(int) * (size_t)a->width * (size_t)a->height);
}

// Every registered table's icons side by side, a row each, on grey.
void saveSheet(const std::string &png) {
  const int cell = 34, columns = 18;
  testsupport::Image sheet;
  sheet.width = columns * cell;
  sheet.height = toolsCount * cell;
  sheet.pixels.assign((size_t)sheet.width * sheet.height, 0xC0C0C0);
  for (int t = 0; t < toolsCount; t++) {
    if (!toolTables[t].table) continue;
    for (int i = 0; i < toolTables[t].count && i < columns; i++) {
      const rasterDef *icon = toolTables[t].table[i].icon;
      for (int y = 0; icon && y < icon->height && y < cell; y++)
        for (int x = 0; x < icon->width && x < cell; x++) {
          int p = icon->pixels[y * icon->width + x];
          if (p != -1) sheet.pixels[(size_t)(t * cell + 1 + y) * sheet.width + i * cell + 1 + x] = (uint32_t)p;
        }
    }
  }
  testsupport::TempDir dir;
  const std::string ppm = dir.file("sheet.ppm");
  ASSERT_TRUE(testsupport::writePpm(ppm, sheet));
  EXPECT_EQ(testsupport::magickConvert(ppm, png), 0);
  printf("picture: %s\n", png.c_str());
}

}  // namespace

TEST(ToolIcons, EveryToolOfEveryTableShowsAnIconOfItsOwn) {
  programtest::ProgramRun run(programtest::shippedSettings());
  ASSERT_NE(run.window, nullptr);
  programtest::QuitOnFailure guard{run.window};
  programtest::idle();
  for (int t = 0; t < toolsCount; t++) {
    const toolTableDef &table = toolTables[t];
    ASSERT_NE(table.table, nullptr) << table.name << " is not registered";
    for (int i = 0; i < table.count; i++) {
      const toolFuncDef &tool = table.table[i];
      if (!isButton(tool)) continue;
      ASSERT_NE(tool.icon, nullptr) << table.name << " entry " << i << ": \"" << (tool.tip ? tool.tip : "") << "\"";
      EXPECT_EQ(tool.icon->width, 32) << table.name << " entry " << i;
      EXPECT_EQ(tool.icon->height, 32) << table.name << " entry " << i;
      EXPECT_EQ(tool.label, nullptr) << table.name << " entry " << i << " keeps its label";
      for (int j = 0; j < i; j++) {
        const toolFuncDef &other = table.table[j];
        if (isButton(other) && other.icon) {
          EXPECT_FALSE(samePixels(tool.icon, other.icon))
              << table.name << ": entries " << j << " and " << i << " look alike";
        }
      }
    }
  }
  saveSheet(testsupport::besideProgram("tool_tables.png"));

  // The object toolbox shows the icons with their shortcut letters.
  const toolGrpItemDef &first = win3d.funcBox.tools[0];
  ASSERT_NE(first.image, nullptr);
  EXPECT_EQ(first.label, nullptr);
  EXPECT_FALSE(samePixels(first.image, toolTables[toolsObj3d].table[0].icon)) << "no letter on the select tool";
  programtest::quit(run.window);
  guard.done = true;
  ASSERT_EQ(run.program.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(run.program.get(), 0);
}

namespace {

// A pixel as the toolbox shows it: clear pixels over the toolbox's grey.
int shown(int pixel) { return pixel == -1 ? 0xC0C0C0 : pixel; }

int distance(int a, int b) {
  return abs((a >> 16 & 255) - (b >> 16 & 255)) + abs((a >> 8 & 255) - (b >> 8 & 255)) + abs((a & 255) - (b & 255));
}

// Pixels of two equal-sized buttons that a user tells apart, outside the
// shortcut letter's cell (the last 7 columns, from the ninth-last to the
// second-last row), where the letter hides whatever the icon drew.
int visibleDifference(const rasterDef *a, const rasterDef *b) {
  int count = 0;
  for (int y = 0; y < a->height; y++)
    for (int x = 0; x < a->width; x++) {
      bool inCell = x >= a->width - 7 && y >= a->height - 9 && y <= a->height - 2;
      if (!inCell && distance(shown(a->pixels[y * a->width + x]), shown(b->pixels[y * b->width + x])) > 96) count++;
    }
  return count;
}

}  // namespace

// Every two buttons of a table, drawn as the toolbox draws them (scaled to
// the button, the shortcut letter on), differ outside the letter's cell in
// enough pixels to be told apart, at each icon size the settings offer.
TEST(ToolIcons, EveryTwoButtonsOfATableDifferOutsideTheirLetters) {
  programtest::ProgramRun run(programtest::shippedSettings());
  ASSERT_NE(run.window, nullptr);
  programtest::QuitOnFailure guard{run.window};
  programtest::idle();
  for (int size : {16, 24, 32}) {
    const int side = size >= 32 ? 32 : size + 1, enough = side * side / 64;
    for (int t = 0; t < toolsCount; t++) {
      const toolTableDef &table = toolTables[t];
      ASSERT_NE(table.table, nullptr) << table.name;
      std::vector<rasterDef *> buttons(table.count, nullptr);
      for (int i = 0; i < table.count; i++)
        if (isButton(table.table[i])) buttons[i] = modelerToolButtonImage(table.table[i].icon, i, size);
      for (int i = 0; i < table.count; i++)
        for (int j = 0; j < i; j++)
          if (buttons[i] && buttons[j]) {
            EXPECT_GE(visibleDifference(buttons[i], buttons[j]), enough)
                << table.name << " at " << size << ": entries " << j << " and " << i << " look alike";
          }
      for (rasterDef *b : buttons) freeRaster(b);
    }
  }
  programtest::quit(run.window);
  guard.done = true;
  ASSERT_EQ(run.program.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(run.program.get(), 0);
}

TEST(ToolIcons, EachNamedIconOfTheToolTablesIsBuiltIn) {
  for (int t = 0; t < nbToolIconTables; t++) {
    const toolIconTableDef &table = toolIconTables[t];
    bool registered = false;
    for (int r = 0; r < toolsCount; r++)
      if (!strcmp(toolTables[r].name, table.table)) {
        registered = true;
        EXPECT_EQ(table.count, toolTables[r].count) << table.table;
      }
    EXPECT_TRUE(registered) << table.table;
    for (int i = 0; i < table.count; i++)
      if (table.icons[i]) {
        EXPECT_NE(modelerIcon(table.icons[i]), nullptr) << table.icons[i];
      }
  }
}
