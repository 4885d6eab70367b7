// Mesh hierarchies: textures found beside the model (with the base-name fall-back),
// what a draw sets per material and stage, skinned containers drawn in world space,
// animation set selection and the root-children frame search.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>

#include "graphics/mesh_hierarchy.h"
#include "mesh_recording_device.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "test_support.h"
#include "xfile_test_fixtures.h"

namespace {

using graphics::MeshHierarchy;
using velorin_test::RecordingMeshDevice;

constexpr float kHalf = 0.70710678f;

using velorin_test::ExpectNear;
using velorin_test::Place;

bool HasLine(const std::vector<std::string>& lines, const std::string& text) {
  return std::find(lines.begin(), lines.end(), text) != lines.end();
}

class MeshHierarchyTest : public ::testing::Test {
 protected:
  // Copies a fixture into the temporary folder under models/.
  std::string Put(const char* fixture) {
    std::string bytes;
    EXPECT_TRUE(platform::ReadWholeFile(velorin_test::XFixturePath(fixture), bytes));
    dir.MakeDir("models");
    dir.WriteBytes(std::string("models/") + fixture, bytes);
    return dir.Path(std::string("models/") + fixture);
  }
  testsupport::TempDir dir;
  RecordingMeshDevice device;
};

TEST_F(MeshHierarchyTest, DrawSetsMaterialColourTexturesAndStageOneSlot) {
  const std::string path = Put("frames_and_materials.x");
  dir.MakeDir("models/tex");
  dir.WriteBytes("models/tex/red.png", "not read by the recording device");
  MeshHierarchy h(&device);
  ASSERT_TRUE(h.Load(path));
  EXPECT_EQ(h.fileName, u"frames_and_materials.x");
  ASSERT_EQ(device.texturePaths, std::vector<std::string>{dir.Path("models/tex/red.png")});
  const platform::gfx::Texture* red = device.textures[dir.Path("models/tex/red.png")];

  platform::gfx::Texture maskA(0, 8, 8), maskB(0, 16, 16);
  const platform::gfx::Texture* maskSlot = &maskA;  // a table slot of the asset store
  h.SetTexture(&maskSlot, 1);
  h.SetTexture(&maskSlot, 2);  // ignored
  h.colour = {0.2f, 0.4f, 0.6f};
  h.alpha = 0.5f;
  h.Update(0.0f, glm::mat4(1.0f));
  h.DrawAll();
  ASSERT_EQ(device.draws.size(), 2u);
  for (const auto& draw : device.draws) {
    EXPECT_EQ(draw.material.diffuse, glm::vec4(0.2f, 0.4f, 0.6f, 0.5f));
    EXPECT_EQ(draw.stage1, &maskA);
    ExpectNear(Place(draw.world, {0, 0, 0}), {10, 20, 30});  // the root frame's place
    EXPECT_EQ(draw.corners.size(), 3u);
  }
  EXPECT_EQ(device.draws[0].stage0, red);
  EXPECT_EQ(device.draws[1].stage0, nullptr);
  // The file's emissive stays until the flag asks for the level.
  EXPECT_EQ(device.draws[0].material.emissive, glm::vec4(0.1f, 0.2f, 0.3f, 1.0f));

  // The slot is read at each draw; an override texture replaces every material's own.
  maskSlot = &maskB;
  const platform::gfx::Texture* overrideSlot = &maskA;
  h.SetTexture(&overrideSlot, 0);
  h.emissiveFlag = true;
  h.emissiveLevel = 0.75f;
  device.draws.clear();
  h.DrawAll();
  ASSERT_EQ(device.draws.size(), 2u);
  for (const auto& draw : device.draws) {
    EXPECT_EQ(draw.stage0, &maskA);
    EXPECT_EQ(draw.stage1, &maskB);
    EXPECT_EQ(draw.material.emissive, glm::vec4(0.75f));
  }
  h.SetTexture(nullptr, 1);
  device.draws.clear();
  h.DrawAll();
  EXPECT_EQ(device.draws.at(0).stage1, nullptr);
}

TEST_F(MeshHierarchyTest, TextureLookupFallsBackToTheBaseNameAndLogsFailures) {
  const std::string path = Put("frames_and_materials.x");
  struct Case {
    const char* what;
    const char* fileBesideModel;  // null: none
    bool deviceRefuses;
    const char* logLine;          // null: none
  } cases[] = {
      {"base name beside the model", "red.png", false, nullptr},
      {"base name in another letter case", "RED.PNG", false, nullptr},
      {"nowhere", nullptr, false, "Could not find texture: tex\\red.png"},
      {"unreadable", "red.png", true, "Could not load texture: tex\\red.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* old : {"models/red.png", "models/RED.PNG"}) std::remove(dir.Path(old).c_str());
    platform::InvalidatePathCache();
    const std::string texture = dir.Path("models/red.png");
    if (c.fileBesideModel) dir.WriteBytes(std::string("models/") + c.fileBesideModel, "image");
    RecordingMeshDevice fresh;
    if (c.deviceRefuses) fresh.missing.push_back(texture);
    MeshHierarchy h(&fresh);
    ASSERT_TRUE(h.Load(path));
    h.DrawAll();
    ASSERT_FALSE(fresh.draws.empty());
    const bool textured = c.fileBesideModel != nullptr && !c.deviceRefuses;
    EXPECT_EQ(fresh.draws[0].stage0 != nullptr, textured);
    if (c.logLine) {
      EXPECT_TRUE(HasLine(dir.GameLogTexts(), c.logLine));
    }
  }
}

// A texture name leads from the model's folder and may reach anything inside the
// model's root (its theme), "../" included; a name that leaves the root is not opened
// as written, even where that file exists: only its file-name part beside the model
// may stand in, unless that too is a link leading out.
TEST_F(MeshHierarchyTest, TexturesReachAnywhereInsideTheRootAndNothingOutsideIt) {
  const std::string model = dir.Path("theme/static/frets/side.x");
  auto load = [&](const std::string& name, const std::string& root) {
    dir.WriteBytes("theme/static/frets/side.x", velorin_test::XFixtureNamingTexture(name));
    platform::InvalidatePathCache();
    RecordingMeshDevice fresh;
    MeshHierarchy h(&fresh);
    EXPECT_TRUE(h.Load(model, root));
    return fresh.texturePaths;
  };
  for (const auto& c : velorin_test::TextureRootCases(dir.path())) {
    SCOPED_TRACE(c.name + " within " + c.root);
    const std::vector<std::string> opened = load(c.name, c.root);
    if (c.opened.empty()) {
      EXPECT_TRUE(opened.empty());
      EXPECT_TRUE(HasLine(dir.GameLogTexts(), "Texture Refused, Outside The Model's Root: " + c.name));
    } else {
      EXPECT_EQ(opened, std::vector<std::string>{c.opened});
    }
  }
  // Beside the model: a picture of the name's file-name part stands in; a link there
  // that leads out of the theme does not.
  const std::string root = dir.Path("theme");
  dir.WriteBytes("theme/static/frets/outside.png", "the model's own picture");
  EXPECT_EQ(load(dir.Path("outside.png"), root), std::vector<std::string>{dir.Path("theme/static/frets/outside.png")});
  std::filesystem::create_symlink(dir.Path("outside.png"), dir.Path("theme/static/frets/away.png"));
  EXPECT_TRUE(load("../../../away.png", root).empty());
  EXPECT_TRUE(HasLine(dir.GameLogTexts(), "Texture Refused, Outside The Model's Root: ../../../away.png"));
}

TEST_F(MeshHierarchyTest, FailedLoadLogsTheFileNameAndStaysEmpty) {
  MeshHierarchy h(&device);
  EXPECT_FALSE(h.Load(dir.Path("models/none.x")));
  EXPECT_TRUE(HasLine(dir.GameLogTexts(), "Could Not Load:none.x"));
  // A damaged file says what is wrong with it, so that its maker can mend it.
  dir.WriteBytes("models/cut.x", "xof 0303txt 0032\nFrame Body {\n  Mesh Fan {\n    3;\n");
  EXPECT_FALSE(h.Load(dir.Path("models/cut.x")));
  // The reason comes first, then the file's name.
  const auto lines = dir.GameLogTexts();
  const auto named = std::find(lines.begin(), lines.end(), "Could Not Load:cut.x");
  ASSERT_NE(named, lines.end());
  ASSERT_NE(named, lines.begin());
  EXPECT_EQ(std::prev(named)->rfind("Model Refused: ", 0), 0u);
  EXPECT_GT(std::prev(named)->size(), 15u);
  EXPECT_FALSE(h.HasFrames());
  h.DrawAll();
  EXPECT_TRUE(device.draws.empty());
}

// A mesh whose material has an effect instance naming an effect file is loaded without
// the effect, and the load says so once for each such mesh: its material may be its own
// or a named one it refers to; a mesh whose materials name no effect file says nothing.
TEST_F(MeshHierarchyTest, EachMeshNamingAnEffectFileSaysItIsNotHandled) {
  const auto mesh = [](const std::string& name, const std::string& materials) {
    return "  Mesh " + name +
           " {\n    3;\n    0.0; 0.0; 0.0;,\n    1.0; 0.0; 0.0;,\n    0.0; 1.0; 0.0;;\n    1;\n    3; 0, 1, 2;;\n"
           "    MeshMaterialList {\n      1;\n      1;\n      0;;\n" +
           materials + "    }\n  }\n";
  };
  const std::string colours = "1.0; 1.0; 1.0; 1.0;;\n 0.0;\n 0.0; 0.0; 0.0;;\n 0.0; 0.0; 0.0;;\n";
  const std::string file =
      "xof 0303txt 0032\n"
      "Material Glass {\n" + colours + " EffectInstance { \"glass.fx\"; }\n}\n"
      "Material Plain {\n" + colours + "}\n"
      "Frame Window {\n" + mesh("Pane", "      { Glass }\n") + "}\n"
      "Frame Rail {\n" + mesh("Bar", "      Material {\n" + colours +
                                          " EffectInstance { \"metal.fx\"; EffectParamFloats { \"shine\"; 1; 0.5;; } }\n"
                                          " }\n") +
      "}\n"
      "Frame Floor {\n" + mesh("Boards", "      { Plain }\n") + "}\n";
  dir.MakeDir("models");
  dir.WriteBytes("models/effects.x", file);
  MeshHierarchy h(&device);
  ASSERT_TRUE(h.Load(dir.Path("models/effects.x")));
  h.DrawAll();
  EXPECT_EQ(device.draws.size(), 3u);  // the effects are left out, the meshes are not
  EXPECT_EQ(testsupport::CountOf(dir.GameLogTexts(),
                                 "This .x file references an effect file. Effect files are not handled by this demo"),
            2u);
}

namespace {

// A frame moved by x along the x axis, holding one triangle and then `inner`.
std::string FrameAt(const std::string& name, float x, const std::string& inner = {}) {
  return "Frame " + name + " {\n FrameTransformMatrix { 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, " +
         std::to_string(x) + ", 0.0, 0.0, 1.0;; }\n Mesh { 3; 0.0; 0.0; 0.0;, 1.0; 0.0; 0.0;, 0.0; 1.0; 0.0;; 1; 3; 0, 1, 2;; }\n" +
         inner + "}\n";
}

// A triangle skinned to the named bones (each weighting every corner fully).
std::string SkinnedTriangle(const std::vector<std::string>& bones) {
  std::string mesh = " Mesh { 3; 0.0; 0.0; 0.0;, 1.0; 0.0; 0.0;, 0.0; 1.0; 0.0;; 1; 3; 0, 1, 2;;\n";
  for (const std::string& bone : bones)
    mesh += "  SkinWeights { \"" + bone +
            "\"; 3; 0, 1, 2; 1.0, 1.0, 1.0; 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, "
            "1.0;; }\n";
  return mesh + " }\n";
}

}  // namespace

// A frame draws its siblings before its own children, and the siblings' children the
// last sibling's first.
TEST_F(MeshHierarchyTest, FramesDrawTheirSiblingsBeforeTheirChildren) {
  const std::string file = "xof 0303txt 0032\n" +
                           FrameAt("Root", 0.0f,
                                   FrameAt("A", 1.0f, FrameAt("A1", 10.0f)) + FrameAt("B", 2.0f, FrameAt("B1", 20.0f)) +
                                       FrameAt("C", 3.0f));
  dir.MakeDir("models");
  dir.WriteBytes("models/order.x", file);
  MeshHierarchy h(&device);
  ASSERT_TRUE(h.Load(dir.Path("models/order.x")));
  h.Update(0.0f, glm::mat4(1.0f));
  h.DrawAll();
  std::vector<float> drawnAt;
  for (const auto& draw : device.draws) drawnAt.push_back(draw.world[3].x);
  EXPECT_EQ(drawnAt, (std::vector<float>{0.0f, 1.0f, 2.0f, 3.0f, 22.0f, 11.0f}));  // Root A B C B1 A1
}

// Two skinned meshes of one frame: each says it is skinned, with its own bone count.
TEST_F(MeshHierarchyTest, EachSkinnedMeshGivesItsOwnBoneCount) {
  const std::string file = "xof 0303txt 0032\n"
                           "Frame Root {\n Frame BoneA { }\n Frame BoneB { }\n Frame Body {\n" +
                           SkinnedTriangle({"BoneA", "BoneB"}) + SkinnedTriangle({"BoneA"}) + " }\n}\n";
  dir.MakeDir("models");
  dir.WriteBytes("models/two_skins.x", file);
  MeshHierarchy h(&device);
  ASSERT_TRUE(h.Load(dir.Path("models/two_skins.x")));
  std::vector<std::string> skinLines;
  for (const std::string& line : dir.GameLogTexts())
    if (line.rfind("Mesh has skinning info.", 0) == 0) skinLines.push_back(line);
  EXPECT_EQ(skinLines, (std::vector<std::string>{"Mesh has skinning info.\n Number of bones is: 2",
                                                 "Mesh has skinning info.\n Number of bones is: 1"}));
}

TEST_F(MeshHierarchyTest, AnimationSetsByIndexAndName) {
  MeshHierarchy h(&device);
  ASSERT_TRUE(h.Load(Put("frames_and_materials.x")));
  EXPECT_EQ(h.setCount, 2u);
  EXPECT_EQ(h.GetAnimationSetName(0), "activate");
  EXPECT_EQ(h.GetAnimationSetName(1), "unactive");
  EXPECT_EQ(h.GetAnimationSetName(2), "Error: No set exists");
  EXPECT_FLOAT_EQ(h.period, 1.0f);  // set 0 is on the track from the load

  h.animationTime = 0.3f;
  h.playing = false;
  h.SetAnimationSet(0);  // already current: nothing changes
  EXPECT_FLOAT_EQ(h.animationTime, 0.3f);
  EXPECT_FALSE(h.playing);

  h.SetAnimationSetByName("unactive");
  EXPECT_EQ(h.currentSet, 1u);
  EXPECT_EQ(h.Controller()->GetTrackAnimationSet(), 1u);
  EXPECT_FLOAT_EQ(h.animationTime, 0.0f);
  EXPECT_TRUE(h.playing);
  EXPECT_FLOAT_EQ(h.period, 0.0f);  // a single key at tick 0

  h.SetAnimationSetByName("Error: No set exists");
  h.SetAnimationSetByName("Activate");  // names compare exactly
  EXPECT_EQ(h.currentSet, 1u);
  h.SetAnimationSet(9);  // past the sets: set 0
  EXPECT_EQ(h.currentSet, 0u);
  // Past the sets with set 0 current: set 0 starts again from its beginning.
  h.animationTime = 0.3f;
  h.playing = false;
  h.SetAnimationSet(9);
  EXPECT_EQ(h.currentSet, 0u);
  EXPECT_FLOAT_EQ(h.animationTime, 0.0f);
  EXPECT_TRUE(h.playing);
}

TEST_F(MeshHierarchyTest, FindFrameSearchesOnlyTheRootsChildren) {
  MeshHierarchy h(&device);
  ASSERT_TRUE(h.Load(Put("frames_and_materials.x")));
  glm::mat4 m(0.0f);
  ASSERT_TRUE(h.FindFrame("DO-drum-kit1-ab", m));
  ExpectNear(Place(m, {0, 0, 0}), {1, 2, 3});
  EXPECT_TRUE(h.FindFrame("IO-kit1-kit2", m));
  EXPECT_FALSE(h.FindFrame("Deep", m));  // a grandchild
  EXPECT_FALSE(h.FindFrame("Root", m));
  EXPECT_FALSE(h.FindFrame("do-drum-kit1-ab", m));
}

TEST_F(MeshHierarchyTest, SkinnedMeshIsDrawnInWorldSpaceWithIdentityWorld) {
  MeshHierarchy h(&device);
  ASSERT_TRUE(h.Load(Put("skinned.x")));
  EXPECT_TRUE(HasLine(dir.GameLogTexts(), "Mesh has skinning info.\n Number of bones is: 2"));
  h.SetAnimationSet(1);  // bend
  glm::mat4 world(1.0f);
  world[3] = {0, 0, 10, 1};
  h.Update(0.5f, world);
  h.DrawAll();
  ASSERT_EQ(device.draws.size(), 1u);
  const auto& draw = device.draws[0];
  EXPECT_EQ(draw.world, glm::mat4(1.0f));
  ASSERT_EQ(draw.corners.size(), 3u);
  ExpectNear(draw.corners[0].position, {0, 0, 10});
  ExpectNear(draw.corners[1].position, {2, 0, 10});
  ExpectNear(draw.corners[2].position, {2 + kHalf, -kHalf, 10});
  // A speed divisor of 2 plays half as fast: 0.5 s more reach three quarters of the turn.
  h.speedDivisor = 2.0f;
  h.Update(0.5f, world);
  EXPECT_FLOAT_EQ(h.animationTime, 0.75f);
}

}  // namespace
