// L-systems: records, rewriting and the turtle against a Python rewriter
// and turtle, the plant mesh, the plant object and its document chunks.
#include <math.h>

#include <sstream>

#include "doc3de.h"
#include "lsystem.h"
#include "objnew.h"
#include "peer.h"
#include "scenetest.h"
#include "util.h"

namespace {

// The plant window's default L-system, with a unit-square leaf.
lsystemDef *defaultPlant() {
  lsystemDef *ls = newLsystem();
  ls->axiom = gStrdup("F");
  lsystemAddRule(ls, 'F', "F[+/FL][-/FL][&/FL][^/FL][</FL][>/FL]");
  vector3d origin = {0, 0, 0}, direction = {0, 1, 0};
  lsystemAddSymbol(ls, 'L', meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}}), &origin, &direction);
  ls->angle = 30;
  ls->length = 10;
  ls->width = 3;
  ls->widthChange = 35;
  ls->color = 0x7F7F00;
  ls->generations = 1;
  return ls;
}

int count(const char *text, char c) {
  int n = 0;
  for (; *text; text++) n += *text == c;
  return n;
}

class Plants : public SceneTest {};

TEST_F(Plants, TheDefaultPlantHasEightNodesSevenSegmentsAndSixLeaves) {
  lsystemDef *ls = defaultPlant();
  char *rules = lsystemRulesToText(ls);
  EXPECT_STREQ(rules, "F->F[+/FL][-/FL][&/FL][^/FL][</FL][>/FL]\n");
  gFree(rules);
  char *text = lsystemText(ls, nullptr);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(count(text, 'F'), 7);
  EXPECT_EQ(count(text, 'L'), 6);
  lsystemTreeDef *tree = lsystemBuildTree(ls, text);
  EXPECT_EQ(tree->nbNodes, 8);
  EXPECT_EQ(tree->nbSegments, 7);
  EXPECT_EQ(tree->nbLeaves, 6);
  for (int i = 1; i < 7; i++) EXPECT_NEAR(tree->segments[i].width, 3 * 0.65f, 1e-6) << i;
  freeTree(tree);
  gFree(text);
  for (int sides : {3, 6}) {
    obj3dDef *mesh = lsystemBuild(ls, sides);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->nbPoints, 2 * sides * 7 + 6 * 4);
    EXPECT_EQ(mesh->nbFaces, sides * 7 + 6);
    EXPECT_EQ(mesh->nbSegments, 3 * sides * 7 + 6 * 4);
    EXPECT_EQ(mesh->nbNormals, 0);
    EXPECT_EQ(mesh->faces[0].red, 0x7F);
    EXPECT_EQ(mesh->faces[0].green, 0x7F);
    EXPECT_EQ(mesh->faces[0].blue, 0);
    for (int e = 0; e < mesh->nbSegments; e++) {
      EXPECT_LT(mesh->segments[e].p1, mesh->segments[e].p2);
      EXPECT_LT(mesh->segments[e].p2, mesh->nbPoints);
      EXPECT_GE(mesh->segments[e].face1 - mesh->faces, 0);
      EXPECT_LT(mesh->segments[e].face2 - mesh->faces, mesh->nbFaces);
    }
    freeObj3d(mesh);
  }
  freeLsystem(ls);
}

// Axiom "F" without generations: one tube of 2n vertices and n quads from
// the origin up to (0, length, 0), its rings of radius width.
TEST_F(Plants, ASingleStepIsOneTubeAlongY) {
  lsystemDef *ls = newLsystem();
  ls->axiom = gStrdup("F");
  ls->length = 5;
  ls->width = 2;
  obj3dDef *mesh = lsystemBuild(ls, 8);
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->nbPoints, 16);
  EXPECT_EQ(mesh->nbFaces, 8);
  for (int i = 0; i < 16; i++) {
    const vector3d &p = mesh->points[i].local;
    EXPECT_NEAR(p.y, i < 8 ? 0 : 5, 1e-5) << i;
    EXPECT_NEAR(hypotf(p.x, p.z), 2, 1e-5) << i;
  }
  freeObj3d(mesh);
  freeLsystem(ls);
}

TEST_F(Plants, RecordsCopyAddAndDeleteRulesAndSymbols) {
  lsystemDef *ls = defaultPlant();
  lsystemAddRule(ls, 'F', "FF");
  lsystemAddRule(ls, 'X', "F");
  obj3dDef *leaf = meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  vector3d o = {1, 2, 3}, d = {0, 0, 1};
  lsystemAddSymbol(ls, 'K', leaf, &o, &d);  // a later symbol takes a copy
  EXPECT_NE(ls->symbols[1].object, leaf);
  freeObj3d(leaf);
  lsystemDef *copy = lsystemDup(ls);
  lsystemDelRule(ls, 'F');
  lsystemDelRule(ls, 'Q');
  lsystemDelSymbol(ls, 'L');
  char *rules = lsystemRulesToText(ls);
  EXPECT_STREQ(rules, "F->FF\nX->F\n");
  gFree(rules);
  ASSERT_EQ(ls->nbSymbols, 1);
  EXPECT_EQ(ls->symbols[0].symbol, 'K');
  EXPECT_EQ(ls->symbols[0].origin.z, 3);
  ASSERT_EQ(copy->nbRules, 3);
  EXPECT_EQ(copy->nbSymbols, 2);
  EXPECT_NE(copy->axiom, ls->axiom);
  // two rules of one symbol: the first applies
  char *next = lsystemComputeNextGeneration(copy, "FX");
  EXPECT_STREQ(next, "F[+/FL][-/FL][&/FL][^/FL][</FL][>/FL]F");
  gFree(next);
  lsystemDelRule(copy, 'F');
  lsystemDelRule(copy, 'F');
  lsystemAddRule(copy, 'X', "");
  EXPECT_EQ(lsystemComputeNextGeneration(copy, ""), nullptr);
  EXPECT_EQ(lsystemComputeNextGeneration(nullptr, "F"), nullptr);
  EXPECT_EQ(lsystemBuildTree(copy, nullptr), nullptr);
  freeLsystem(copy);
  freeLsystem(ls);
  freeLsystem(nullptr);
}

// The Python rewriter and turtle (same generator, seed and whole-degree
// tables) on a table of L-systems, random percentages included.
struct PeerCase {
  const char *axiom;
  std::vector<std::pair<char, const char *>> rules;
  int generations, seed;
  float angle;
  int angleRandom, lengthDecrease, lengthRandom, widthRandom;
};

const PeerCase peerCases[] = {
    {"F", {{'F', "F[+/FL][-/FL][&/FL][^/FL][</FL][>/FL]"}}, 3, 1, 30, 0, 0, 0, 0},
    {"F", {{'F', "F[+/FL][-/FL][&/FL][^/FL][</FL][>/FL]"}}, 3, 77, 30, 15, 10, 25, 40},
    {"X", {{'X', "F[+X]F[-X]+X"}, {'F', "FF"}}, 5, 3, 20, 10, 0, 5, 0},
    {"F", {{'F', "F&[+F*]<<F[^F/]>|F"}, {'F', "unused"}}, 4, 12345, 22.5f, 30, 5, 30, 10},
    {"A", {{'A', "[&FL!A]>>>>>[&FL!A]>>>>>>>[&FL!A]"}, {'F', "S>>>>>F"}, {'S', "FL"}}, 5, 9, 22, 8, 3, 12, 12},
    {"F", {{'F', "F-F++F-F"}}, 3, 4, 400, 0, 0, 0, 0},  // angle beyond a turn
    {"F", {{'F', "F+F-F"}}, 3, 4, -60, 0, 0, 0, 0},
};

std::string peerInput(const PeerCase &c) {
  std::ostringstream s;
  s << "{\"axiom\": \"" << c.axiom << "\", \"rules\": [";
  for (size_t i = 0; i < c.rules.size(); i++)
    s << (i ? ", " : "") << "[\"" << c.rules[i].first << "\", \"" << c.rules[i].second << "\"]";
  s << "], \"generations\": " << c.generations << ", \"seed\": " << c.seed << ", \"angle\": " << c.angle
    << ", \"angleRandom\": " << c.angleRandom << ", \"length\": 10, \"lengthDecrease\": " << c.lengthDecrease
    << ", \"lengthRandom\": " << c.lengthRandom
    << ", \"width\": 3, \"widthChange\": 35, \"widthRandom\": " << c.widthRandom << "}";
  return s.str();
}

lsystemDef *peerLsystem(const PeerCase &c) {
  lsystemDef *ls = newLsystem();
  ls->axiom = gStrdup(c.axiom);
  for (auto &r : c.rules) lsystemAddRule(ls, r.first, r.second);
  ls->generations = c.generations;
  ls->seed = (uint32_t)c.seed;
  ls->angle = c.angle;
  ls->angleRandom = c.angleRandom;
  ls->length = 10;
  ls->lengthDecrease = c.lengthDecrease;
  ls->lengthRandom = c.lengthRandom;
  ls->width = 3;
  ls->widthChange = 35;
  ls->widthRandom = c.widthRandom;
  return ls;
}

// The numbers of a JSON array of arrays, in order.
std::vector<double> numbersAfter(const std::string &json, const std::string &key) {
  std::vector<double> out;
  size_t at = json.find(key);
  const char *p = json.c_str() + at + key.size();
  while (*p && *p != '}') {
    if ((*p >= '0' && *p <= '9') || *p == '-') {
      char *end;
      out.push_back(strtod(p, &end));
      p = end;
    } else {
      p++;
    }
  }
  return out;
}

TEST_F(Plants, RewritingAndTheTurtleMatchPython) {
  REQUIRE_TOOL("python3", "python3");
  // Every plant in one run of the peer: a line of output each.
  testsupport::TempDir dir;
  std::string plants = "[";
  for (const PeerCase &c : peerCases) plants += (plants.size() > 1 ? ", " : "") + peerInput(c);
  ASSERT_TRUE(testsupport::writeFile(dir.file("in.json"), plants + "]"));
  int status = 0;
  std::istringstream lines(testsupport::runOutput(testsupport::python3() + " " +
                                                      testsupport::shellQuote(SCENE_TESTS_DIR "/lsystem_peer.py") +
                                                      " < " + testsupport::shellQuote(dir.file("in.json")),
                                                  &status));
  ASSERT_EQ(status, 0) << lines.str();
  for (const PeerCase &c : peerCases) {
    std::string out;
    ASSERT_TRUE(std::getline(lines, out)) << "no line for seed " << c.seed;
    lsystemDef *ls = peerLsystem(c);
    char *text = lsystemText(ls, nullptr);
    ASSERT_NE(text, nullptr);
    size_t from = out.find("\"text\": \"") + 9;
    EXPECT_EQ(std::string(text), out.substr(from, out.find('"', from) - from)) << c.axiom << c.seed;
    lsystemTreeDef *tree = lsystemBuildTree(ls, text);
    std::vector<double> nodes = numbersAfter(out, "\"nodes\":");
    ASSERT_EQ(nodes.size(), 3u * tree->nbNodes) << c.seed;
    for (int i = 0; i < tree->nbNodes; i++) {
      const vector3d &p = tree->nodes[i];
      double tolerance = 1e-4 * fmax(1, fabs(nodes[3 * i]) + fabs(nodes[3 * i + 1]) + fabs(nodes[3 * i + 2]));
      ASSERT_NEAR(p.x, nodes[3 * i], tolerance) << "seed " << c.seed << " node " << i;
      ASSERT_NEAR(p.y, nodes[3 * i + 1], tolerance) << "seed " << c.seed << " node " << i;
      ASSERT_NEAR(p.z, nodes[3 * i + 2], tolerance) << "seed " << c.seed << " node " << i;
    }
    freeTree(tree);
    gFree(text);
    freeLsystem(ls);
  }
}

TEST_F(Plants, AlgaeGrowInFibonacciLengths) {
  lsystemDef *ls = newLsystem();
  lsystemAddRule(ls, 'A', "AB");
  lsystemAddRule(ls, 'B', "A");
  char *text = gStrdup("A");
  const char *expected[] = {"AB", "ABA", "ABAAB", "ABAABABA"};
  size_t a = 1, b = 1;
  for (int g = 0; g < 20; g++) {
    char *next = lsystemComputeNextGeneration(ls, text);
    gFree(text);
    text = next;
    if (g < 4) {
      EXPECT_STREQ(text, expected[g]);
    }
    size_t c = a + b;
    a = b;
    b = c;
    EXPECT_EQ(strlen(text), b) << g;
  }
  gFree(text);
  freeLsystem(ls);
}

// Only random percentages let the seed matter; a seed gives one plant.
TEST_F(Plants, TheSeedMattersOnlyWithRandomPercentages) {
  auto nodesOf = [](int seed, int percent) {
    lsystemDef *ls = defaultPlant();
    ls->generations = 2;
    ls->seed = (uint32_t)seed;
    ls->angleRandom = ls->lengthRandom = percent;
    char *text = lsystemText(ls, nullptr);
    lsystemTreeDef *tree = lsystemBuildTree(ls, text);
    std::vector<float> out;
    for (int i = 0; i < tree->nbNodes; i++)
      out.insert(out.end(), {tree->nodes[i].x, tree->nodes[i].y, tree->nodes[i].z});
    freeTree(tree);
    gFree(text);
    freeLsystem(ls);
    return out;
  };
  EXPECT_EQ(nodesOf(1, 0), nodesOf(2, 0));
  EXPECT_EQ(nodesOf(1, 20), nodesOf(1, 20));
  EXPECT_NE(nodesOf(1, 20), nodesOf(2, 20));
  EXPECT_EQ(nodesOf(1, -5), nodesOf(2, -5));  // a negative percentage acts as 0
  EXPECT_EQ(nodesOf(1, -5), nodesOf(1, 0));
}

struct TurtleCase {
  const char *text;
  vector3d last;  // the last node
  float width;    // the last segment's width
};

TEST_F(Plants, TheTurtleFollowsItsCommands) {
  lsystemDef *ls = newLsystem();
  ls->angle = 90;
  ls->length = 1;
  ls->width = 1;
  ls->widthChange = 50;
  const TurtleCase cases[] = {
      {"]]F", {0, 1, 0}, 1},             // "]" on an empty stack changes nothing
      {"F[+F*]F", {0, 2, 0}, 1},         // "]" goes back to the node, heading and width
      {"F|F", {0, 0, 0}, 1},             // "|" goes back along the previous step
      {"//////////F", {0, 1, 0}, 0.2f},  // the width stops at 0.2
      {"*F", {0, 1, 0}, 1.5f},
      {"+F", {0, 0, 1}, 1},        // H about L = x
      {"&F", {-1, 0, 0}, 1},       // pitch about L x H = z
      {"]][[F]]F", {0, 1, 0}, 1},  // closings first open nothing: both brackets still nest
  };
  for (const TurtleCase &c : cases) {
    lsystemTreeDef *tree = lsystemBuildTree(ls, c.text);
    const vector3d &p = tree->nodes[tree->segments[tree->nbSegments - 1].to];
    EXPECT_NEAR(p.x, c.last.x, 1e-5) << c.text;
    EXPECT_NEAR(p.y, c.last.y, 1e-5) << c.text;
    EXPECT_NEAR(p.z, c.last.z, 1e-5) << c.text;
    EXPECT_FLOAT_EQ(tree->segments[tree->nbSegments - 1].width, c.width) << c.text;
    freeTree(tree);
  }
  // a turn is taken in whole degrees 0 .. 359: -90 is 270, 360 is none;
  // an angle that is no number, or past what an int holds, turns by none
  for (auto turn : {std::make_pair(-90.0f, vector3d{0, 0, -1}), std::make_pair(360.0f, vector3d{0, 1, 0}),
                    std::make_pair(NAN, vector3d{0, 1, 0}), std::make_pair(1e10f, vector3d{0, 1, 0}),
                    std::make_pair(-1e10f, vector3d{0, 1, 0})}) {
    ls->angle = turn.first;
    lsystemTreeDef *tree = lsystemBuildTree(ls, "+F");
    EXPECT_NEAR(tree->nodes[1].x, turn.second.x, 1e-5) << turn.first;
    EXPECT_NEAR(tree->nodes[1].y, turn.second.y, 1e-5) << turn.first;
    EXPECT_NEAR(tree->nodes[1].z, turn.second.z, 1e-5) << turn.first;
    freeTree(tree);
  }
  // a width change is varied by 1 + r / 100, r the first number drawn
  // from the seed, taken modulo 2 p + 1, less p
  ls->seed = 7;
  ls->widthRandom = 40;
  zkSrand(7);
  int r = zkRand() % 81 - 40;
  lsystemTreeDef *varied = lsystemBuildTree(ls, "*F");
  EXPECT_FLOAT_EQ(varied->segments[0].width, 1.5f * (1 + r / 100.0f));
  freeTree(varied);
  freeLsystem(ls);
}

// After any commands the heading and left vector stay unit and at right angles.
TEST_F(Plants, HeadingAndLeftStayOrthonormal) {
  lsystemDef *ls = newLsystem();
  vector3d origin = {0, 0, 0}, direction = {0, 1, 0};
  lsystemAddSymbol(ls, 'L', meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}), &origin, &direction);
  ls->angle = 37;
  ls->angleRandom = 40;
  lsystemTreeDef *tree = lsystemBuildTree(ls, "&+L<^L->L&&+L|L^^<<+L&-&-&>L");
  ASSERT_EQ(tree->nbLeaves, 7);
  for (int i = 0; i < tree->nbLeaves; i++) {
    const lsystemLeafDef &leaf = tree->leaves[i];
    EXPECT_NEAR(vectorLen(&leaf.heading), 1, 1e-4);
    EXPECT_NEAR(vectorLen(&leaf.left), 1, 1e-4);
    EXPECT_NEAR(vectorDot(&leaf.heading, &leaf.left), 0, 1e-4);
  }
  freeTree(tree);
  freeLsystem(ls);
}

// The generation that would pass 16 MiB is not applied, and the caller
// learns it; so is one past the bound on all generations' work.
TEST_F(Plants, StopsBeforeTheGenerationPastItsLimit) {
  lsystemDef *ls = newLsystem();
  ls->axiom = gStrdup("F");
  lsystemAddRule(ls, 'F', "FF");
  struct {
    int generations;
    size_t length;
    int tooLong;
  } cases[] = {{3, 8, 0}, {23, (size_t)1 << 23, 0}, {24, (size_t)1 << 23, 1}, {60, (size_t)1 << 23, 1}};
  for (auto c : cases) {
    ls->generations = c.generations;
    int tooLong = -1;
    char *text = lsystemText(ls, &tooLong);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(strlen(text), c.length) << c.generations;
    EXPECT_EQ(tooLong, c.tooLong) << c.generations;
    gFree(text);
  }
  // a generation of exactly the longest text is made, one character more is not
  for (int extra : {1, 2}) {
    std::string text = std::string(((size_t)1 << 23) - 1, 'F') + std::string((size_t)extra, 'X');
    char *next = lsystemComputeNextGeneration(ls, text.c_str());
    if (extra == 1) {
      ASSERT_NE(next, nullptr);
      EXPECT_EQ(strlen(next), (size_t)LSYSTEM_MAX_TEXT);
    } else {
      EXPECT_EQ(next, nullptr);
    }
    if (next) gFree(next);
  }
  EXPECT_EQ(lsystemComputeNextGeneration(ls, nullptr), nullptr);
  EXPECT_EQ(lsystemComputeNextGeneration(nullptr, "F"), nullptr);
  // a huge count over a text that no longer grows ends too
  lsystemDelRule(ls, 'F');
  lsystemAddRule(ls, 'F', "G");
  lsystemAddRule(ls, 'G', "F");
  gFree(ls->axiom);
  ls->axiom = gStrdup(std::string(1000, 'F').c_str());
  ls->generations = 2000000000;
  int tooLong = -1;
  char *text = lsystemText(ls, &tooLong);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(tooLong, 1);
  gFree(text);
  lsystemDelRule(ls, 'F');
  lsystemDelRule(ls, 'G');
  lsystemAddRule(ls, 'X', "Y");
  text = lsystemText(ls, &tooLong);  // a fixed point ends the rewriting at once
  EXPECT_EQ(tooLong, 0);
  EXPECT_EQ(strlen(text), 1000u);
  gFree(text);
  lsystemAddRule(ls, 'F', "");  // an empty generation: no plant, not too long
  EXPECT_EQ(lsystemText(ls, &tooLong), nullptr);
  EXPECT_EQ(tooLong, 0);
  EXPECT_EQ(lsystemBuild(ls, 6), nullptr);
  freeLsystem(ls);
}

// Leaves of two textured symbols index the joined texture list: the second
// symbol's faces are offset by the first one's textures.
TEST_F(Plants, LeafTexturesIndexTheJoinedList) {
  lsystemDef *ls = newLsystem();
  ls->axiom = gStrdup("FAB");
  vector3d origin = {0, 0, 0}, direction = {0, 1, 0};
  obj3dDef *first = texturedMesh(2), *second = texturedMesh(1);
  lsystemAddSymbol(ls, 'A', first, &origin, &direction);
  lsystemAddSymbol(ls, 'B', second, &origin, &direction);
  obj3dDef *mesh = lsystemBuild(ls, 4);
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->nbTextures, 3);
  EXPECT_EQ(mesh->textures[2], second->textures[0]);
  ASSERT_EQ(mesh->nbFaces, 4 + 2 + 1);
  EXPECT_EQ(mesh->faces[4].texture, 0);
  EXPECT_EQ(mesh->faces[5].texture, 1);
  EXPECT_EQ(mesh->faces[6].texture, 2);
  EXPECT_EQ(mesh->faces[6].texturePos[1].v, 2);
  freeObj3d(mesh);
  for (obj3dDef *o : {first, second})
    for (int i = 0; i < o->nbTextures; i++) freeMidmap(o->textures[i]);
  freeObj3d(second);
  freeLsystem(ls);
}

// The plant object keeps a copy of its L-system; the document keeps the
// copy with its rules, numbers, texture and leaf; cut chunks are refused.
TEST_F(Plants, ThePlantRoundTripsThroughADocument) {
  testsupport::TempDir dir;
  edit3d.splineRes = 5;
  lsystemDef *ls = defaultPlant();
  ls->seed = 99;
  ls->angleRandom = 7;
  ls->lengthDecrease = 4;
  ls->lengthRandom = 3;
  ls->widthRandom = 2;
  midmapDef *texture = plainMap(4, 4, 0x336699);
  ls->texture = texture;  // shared: the window's
  modelerNewPlant(&edit3d, ls, nullptr);
  ASSERT_EQ(sceneObjects().size(), 1u);
  editObj3dDef *plant = sceneObjects()[0];
  EXPECT_STREQ(plant->csg3d.name, "Plant 000");
  EXPECT_EQ(plant->csg3d.id, CSG_LSYSTEM);
  EXPECT_EQ(plant->mesh.nbPoints, 2 * 5 * 7 + 6 * 4);
  ASSERT_NE(plant->csg3d.lsystem, nullptr);
  EXPECT_NE(plant->csg3d.lsystem, ls);
  // a rebuild from its own copy, edited in place: the caller frees it after
  lsystemDef *own = plant->csg3d.lsystem;
  modelerNewPlant(&edit3d, own, plant);
  EXPECT_NE(plant->csg3d.lsystem, own);
  freeLsystem(own);
  EXPECT_EQ(sceneObjects().size(), 1u);

  std::string first = dir.file("a.3de"), second = dir.file("b.3de");
  ASSERT_EQ(save3dEdit(&edit3d, first.c_str()), 1);
  int status = -1;
  std::string walk =
      testsupport::runOutput(testsupport::python3() + " " + testsupport::shellQuote(SCENE_TESTS_DIR "/chunkwalk.py") +
                                 " " + testsupport::shellQuote(first),
                             &status);
  EXPECT_EQ(status, 0) << walk;
  ASSERT_EQ(load3dEdit(&edit3d, first.c_str()), 1);
  const lsystemDef *read = sceneObjects()[0]->csg3d.lsystem;
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->seed, 99u);
  EXPECT_STREQ(read->axiom, "F");
  EXPECT_EQ(read->generations, 1);
  EXPECT_EQ(read->angle, 30);
  EXPECT_EQ(read->angleRandom, 7);
  EXPECT_EQ(read->length, 10);
  EXPECT_EQ(read->lengthDecrease, 4);
  EXPECT_EQ(read->lengthRandom, 3);
  EXPECT_EQ(read->width, 3);
  EXPECT_EQ(read->widthChange, 35);
  EXPECT_EQ(read->widthRandom, 2);
  EXPECT_EQ(read->color, 0x7F7F00);
  ASSERT_EQ(read->nbRules, 1);
  EXPECT_STREQ(read->rules[0].replacement, ls->rules[0].replacement);
  ASSERT_EQ(read->nbSymbols, 1);
  EXPECT_EQ(read->symbols[0].symbol, 'L');
  ASSERT_NE(read->symbols[0].object, nullptr);
  EXPECT_EQ(read->symbols[0].object->nbPoints, 4);
  EXPECT_EQ(read->symbols[0].direction.y, 1);
  ASSERT_NE(read->texture, nullptr);
  EXPECT_EQ(read->ownTexture, 1);
  EXPECT_NE(read->texture, texture);
  // a copy of a record owning its texture owns a copy of its own
  lsystemDef *copy = lsystemDup(read);
  EXPECT_NE(copy->texture, read->texture);
  freeLsystem(copy);
  ASSERT_EQ(save3dEdit(&edit3d, second.c_str()), 1);
  std::string good = testsupport::readFile(first);
  size_t at = good.find("lsyseme ");
  ASSERT_NE(at, std::string::npos);
  std::string again = testsupport::readFile(second);
  size_t at2 = again.find("lsyseme ");
  ASSERT_NE(at2, std::string::npos);
  uint32_t size = getBigUint32((const unsigned char *)&good[at + 8]);
  EXPECT_EQ(good.substr(at, 12 + size), again.substr(at2, 12 + size));

  // each child chunk of the L-system claiming more or less than it holds
  for (const char *tag : {"lsyseme ", "lsysbran", "lsyspara", "lsysrule", "lsyssymb", "lsyssymo", "lsyssymd"}) {
    size_t t = good.find(tag);
    ASSERT_NE(t, std::string::npos) << tag;
    uint32_t claim = getBigUint32((const unsigned char *)&good[t + 8]);
    for (uint32_t bad : {0u, claim - 1, claim + 1, 0x7FFFFFF0u}) {
      std::string bytes = good;
      putBigUint32((unsigned char *)&bytes[t + 8], bad);
      std::string path = dir.file("bad.3de");
      ASSERT_TRUE(testsupport::writeFile(path, bytes));
      EXPECT_EQ(load3dEdit(&edit3d, path.c_str()), 0) << tag << " " << bad;
    }
  }
  EXPECT_EQ(sceneObjects().size(), 1u);
  freeLsystem(ls);
  freeMidmap(texture);
}

// A leaf's texture map and material travel with the plant: the L-system
// read owns the map, the scene takes the material, and the plant rebuilt
// from the record read points at a scene texture made from the leaf's map,
// never at a map of an L-system.
TEST_F(Plants, LeafTexturesAndMaterialsTravelInTheDocument) {
  testsupport::TempDir dir;
  edit3d.splineRes = 4;
  rawMaterialDef leafy = defaultMat;
  leafy.id = 7;
  leafy.name = (char *)"leafy";
  leafy.diffuseColor[1] = 200;
  leafy.smoothGroup = 2;
  obj3dDef *leaf = texturedMesh(1);
  midmapDef *map = leaf->textures[0];
  leaf->faces[0].material = &leafy;
  lsystemDef *ls = newLsystem();
  ls->axiom = gStrdup("FL");
  ls->length = 10;
  ls->width = 1;
  vector3d origin = {0, 0, 0}, direction = {0, 1, 0};
  lsystemAddSymbol(ls, 'L', leaf, &origin, &direction);
  modelerNewPlant(&edit3d, ls, nullptr);
  ASSERT_EQ(sceneObjects().size(), 1u);

  std::string path = dir.file("leaf.3de");
  ASSERT_EQ(save3dEdit(&edit3d, path.c_str()), 1);
  ASSERT_EQ(load3dEdit(&edit3d, path.c_str()), 1);
  editObj3dDef *plant = sceneObjects()[0];
  const lsystemSymbolDef &symbol = plant->csg3d.lsystem->symbols[0];
  ASSERT_NE(symbol.object, nullptr);
  ASSERT_EQ(symbol.object->nbTextures, 1);
  EXPECT_EQ(symbol.ownTextures, 1);
  EXPECT_NE(symbol.object->textures[0], map);
  EXPECT_EQ(symbol.object->textures[0]->width, 8);
  const face3dDef &face = symbol.object->faces[0];
  EXPECT_EQ(face.texture, 0);
  ASSERT_NE(face.texturePos, nullptr);
  EXPECT_EQ(face.texturePos[1].v, 2);
  ASSERT_NE(face.material, nullptr);
  EXPECT_STREQ(face.material->name, "leafy");
  EXPECT_EQ(face.material->diffuseColor[1], 200);
  EXPECT_EQ(face.material->smoothGroup, 2);
  EXPECT_EQ(symbol.materials, nullptr);
  bool inScene = false;
  for (listDef *n = edit3d.materials; n; n = n->next) inScene |= n->element == face.material;
  EXPECT_TRUE(inScene);

  // rebuilt from the record read, which the caller then frees
  lsystemDef *own = plant->csg3d.lsystem;
  modelerNewPlant(&edit3d, own, plant);
  freeLsystem(own);
  ASSERT_EQ(plant->mesh.nbTextures, 1);
  const textureElemDef *elem = textureElemOfMidmap(&edit3d, plant->mesh.textures[0]);
  ASSERT_NE(elem, nullptr);
  EXPECT_EQ(elem->raster->width, 8);
  EXPECT_NE(plant->mesh.textures[0], plant->csg3d.lsystem->symbols[0].object->textures[0]);
  lsystemDef *copy = lsystemDup(plant->csg3d.lsystem);
  EXPECT_NE(copy->symbols[0].object->textures[0], plant->csg3d.lsystem->symbols[0].object->textures[0]);
  freeLsystem(copy);

  // read outside a document, the symbol keeps its materials; a copy has its own
  FILE *out = tmpfile();
  ASSERT_EQ(writeLsystemChunk(out, plant->csg3d.lsystem), 1);
  FILE *in = streamOf(bytesOf(out));
  fclose(out);
  chunkDef h;
  ASSERT_TRUE(readChunkHeader(in, &h));
  lsystemDef *alone = newLsystem();
  ASSERT_EQ(readLsystemChunk(in, &h, alone), 1);
  fclose(in);
  ASSERT_NE(alone->symbols[0].materials, nullptr);
  lsystemDef *twin = lsystemDup(alone);
  rawMaterialDef *mine = twin->symbols[0].object->faces[0].material;
  EXPECT_NE(mine, alone->symbols[0].object->faces[0].material);
  EXPECT_EQ(twin->symbols[0].materials->element, mine);
  freeLsystem(twin);
  freeLsystem(alone);
  freeLsystem(ls);
  freeMidmap(map);
}

}  // namespace
