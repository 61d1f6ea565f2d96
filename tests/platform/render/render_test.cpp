// Rendering components as scene data: fields read from a scene file and copied with templates, shared
// materials and a renderer's own copy, the camera's view, 3D text and debug drawing.
#include <filesystem>
#include <fstream>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/camera.h"
#include "platform/render/debug_draw.h"
#include "platform/render/gl/view_math.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/text_mesh.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/scene_file.h"
#include "render_fixture.h"

namespace heist::test {

// A behaviour holding materials the way the game controller holds its brick materials.
class MaterialHolder : public Behaviour {
  HEIST_COMPONENT(MaterialHolder)
 public:
  // Scene files fill these by name: choices and picked from the scene's material table, renderer
  // from the id of the object that has the MeshRenderer.
  std::vector<MaterialRef> choices;
  MaterialRef picked;
  Ref<MeshRenderer> renderer;
  // Exactly one line per call, so the number of lines DebugDraw collects tells how many holders
  // were asked to draw.
  void onDebugDraw(DebugDraw& draw) override { draw.line(Vec3(0.0f), Vec3(1.0f)); }
};

// The names given here are the keys used in the scene JSON, and load errors repeat them in their
// paths, as in /objects/0/components/0/picked. Renaming one means changing the scenes and the
// expected messages below.
HEIST_REGISTER(MaterialHolder) {
  return std::move(describe<MaterialHolder>("MaterialHolder")
                       .field("choices", &MaterialHolder::choices)
                       .field("picked", &MaterialHolder::picked)
                       .field("renderer", &MaterialHolder::renderer));
}

namespace {

// Most tests below load this scene and lean on its details: Wall and Roof both have brick in slot
// 0, there is one camera and one placed MaterialHolder, and the template's holder refers to the
// template itself. Check those tests before adding or reordering anything here.
const char* kScene = R"({
  "materials": {
    "brick": {"colour": "#b5452c"},
    "glass": {"colour": [1, 1, 1, 0.3], "shader": "transparent"},
    "water": "#3060c0"
  },
  "models": {
    "car": [{"mesh": "box", "size": [2, 0.8, 4]},
            {"mesh": "cylinder", "size": [0.7, 0.3, 0.7], "position": [0.9, 0.35, 1.3], "slot": 1}]
  },
  "objects": [
    {"id": "wall", "name": "Wall", "components": [
      {"type": "MeshRenderer", "mesh": "capsule", "size": [0.5, 2, 0.5], "materials": ["brick", "glass"],
       "castShadows": false, "receiveShadows": false, "useLightProbes": false, "useReflectionProbes": false}]},
    {"id": "roof", "name": "Roof", "components": [{"type": "MeshRenderer", "materials": ["brick"]}]},
    {"name": "Car", "components": [{"type": "MeshRenderer", "model": "car", "materials": ["water", "glass"]}]},
    {"name": "Cam", "position": [0, 0, -10], "components": [
      {"type": "Camera", "fieldOfView": 40, "nearClip": 0.01, "farClip": 150, "background": "#102030"}]},
    {"name": "Sun", "components": [{"type": "Light", "direction": [0, -1, 0], "shadows": false}]},
    {"name": "Gate", "components": [{"type": "TextMesh", "text": "250$", "size": 0.5, "colour": "#ff0000", "align": "left"}]},
    {"name": "Holder", "components": [
      {"type": "MaterialHolder", "choices": ["brick", "water"], "picked": "glass", "renderer": "roof"}]}
  ],
  "templates": [
    {"id": "brickTemplate", "name": "Brick", "components": [
      {"type": "MeshRenderer", "materials": ["brick"], "size": [0.4, 0.2, 0.2]},
      {"type": "TextMesh", "text": "x"},
      {"type": "MaterialHolder", "renderer": "brickTemplate", "picked": "water"}]}
  ]
})";

TEST_F(RenderFixture, FieldsAreReadFromTheSceneFile) {
  load(kScene);
  auto* wall = object("Wall").get<MeshRenderer>();
  ASSERT_NE(wall, nullptr);
  EXPECT_EQ(wall->mesh, MeshKind::Capsule);
  EXPECT_EQ(wall->size, Vec3(0.5f, 2.0f, 0.5f));
  ASSERT_EQ(wall->materialCount(), 2u);
  EXPECT_EQ(wall->material()->name, "brick");
  // Slot order follows the list in the file, so slot 1 is glass. Its colour is given as four
  // numbers, the last of them the alpha of 0.3.
  EXPECT_EQ(wall->materials()[1]->shader, Shader::Transparent);
  EXPECT_FLOAT_EQ(wall->materials()[1]->colour.w, 0.3f);
  // The scene turns all four flags off, so a single one left on makes the whole expression true
  // and the check fail.
  EXPECT_FALSE(wall->castShadows || wall->receiveShadows || wall->useLightProbes || wall->useReflectionProbes);
  EXPECT_TRUE(wall->visible());

  auto* car = object("Car").get<MeshRenderer>();
  ASSERT_TRUE(car->model);
  EXPECT_EQ(car->model->name, "car");
  ASSERT_EQ(car->model->parts.size(), 2u);
  EXPECT_EQ(car->model->parts[1].mesh, MeshKind::Cylinder);
  // The box names no slot and the cylinder names slot 1, so the model needs two materials, which
  // is what Car lists.
  EXPECT_EQ(car->model->slotsUsed(), 2);

  auto* cam = object("Cam").get<Camera>();
  EXPECT_FLOAT_EQ(cam->fieldOfView, 40.0f);
  EXPECT_FLOAT_EQ(cam->nearClip, 0.01f);
  EXPECT_FLOAT_EQ(cam->farClip, 150.0f);
  // The last byte of #102030 is blue, 0x30 = 48, which becomes 48 / 255, about 0.188, on the 0 to
  // 1 scale.
  EXPECT_NEAR(cam->background.z, 0x30 / 255.0f, 1e-6f);
  EXPECT_EQ(Camera::main(scene()), cam);

  EXPECT_FALSE(object("Sun").get<Light>()->shadows);
  EXPECT_EQ(Light::sun(scene()), object("Sun").get<Light>());

  auto* text = object("Gate").get<TextMesh>();
  EXPECT_EQ(text->text(), "250$");
  EXPECT_EQ(text->align, TextAlign::Left);
  EXPECT_FLOAT_EQ(text->size, 0.5f);
}

TEST_F(RenderFixture, RenderersThatNameAMaterialShareIt) {
  load(kScene);
  Materials* table = Materials::of(scene());
  ASSERT_NE(table, nullptr);
  // The table's own entry is the reference point: each renderer and the holder must have this very
  // material, not an equal one, or the colour change at the end would not reach Roof.
  MaterialRef brick = table->find("brick");
  EXPECT_EQ(object("Wall").get<MeshRenderer>()->material(), brick);
  EXPECT_EQ(object("Roof").get<MeshRenderer>()->material(), brick);
  auto* holder = object("Holder").get<MaterialHolder>();
  ASSERT_EQ(holder->choices.size(), 2u);
  EXPECT_EQ(holder->choices[0], brick);
  EXPECT_EQ(holder->picked, table->find("glass"));
  // A change of the shared material shows on every renderer that holds it.
  brick->colour = Vec4(0.0f, 1.0f, 0.0f, 1.0f);
  EXPECT_EQ(object("Roof").get<MeshRenderer>()->material()->colour, Vec4(0.0f, 1.0f, 0.0f, 1.0f));
}

TEST_F(RenderFixture, OwnMaterialIsACopyThatLeavesOtherRenderersAlone) {
  load(kScene);
  auto* wall = object("Wall").get<MeshRenderer>();
  auto* roof = object("Roof").get<MeshRenderer>();
  MaterialRef brick = Materials::of(scene())->find("brick");
  // Kept by value, so a write that reached the shared material through the wall's copy would show
  // up as a difference.
  Vec4 before = brick->colour;

  // The copy takes the shared material's place in slot 0, so edits through this reference show on
  // the wall alone. The reference lasts only as long as something holds the copy, which is why
  // firstCopy is taken before the slot is set again.
  Material& own = wall->ownMaterial();
  own.colour = Vec4(1.0f, 1.0f, 1.0f, 0.2f);
  EXPECT_TRUE(wall->ownsMaterial());
  EXPECT_TRUE(own.isCopy());
  EXPECT_EQ(own.copiedFrom, "brick");
  EXPECT_EQ(own.shader, brick->shader);
  EXPECT_EQ(wall->material().get(), &own);
  EXPECT_EQ(roof->material(), brick);
  EXPECT_EQ(brick->colour, before);
  EXPECT_EQ(wall->materials()[1]->name, "glass");  // only slot 0 is copied

  // The same copy on later calls, until a material is set again.
  EXPECT_EQ(&wall->ownMaterial(), &own);
  MaterialRef firstCopy = wall->material();  // kept alive, so a new copy cannot take its address
  wall->setMaterial(brick);
  // Setting a material ends the ownership, even when it is the one the copy was made from. The
  // next ownMaterial() then copies brick afresh, and the old copy keeps its edited colour for
  // whoever still holds it.
  EXPECT_FALSE(wall->ownsMaterial());
  EXPECT_EQ(wall->material(), brick);
  EXPECT_NE(&wall->ownMaterial(), firstCopy.get());
  EXPECT_EQ(firstCopy->colour, Vec4(1.0f, 1.0f, 1.0f, 0.2f));

  // The state dump tells a copy from the material it came from.
  const FieldInfo* f = MeshRenderer::staticType().findField("materials");
  // Slot 0 is written as an object whose copyOf names the source, slot 1 as the plain material
  // name.
  nlohmann::json dumped = f->write(*wall);
  EXPECT_EQ(dumped[0]["copyOf"], "brick");
  EXPECT_EQ(dumped[1], "glass");
}

TEST_F(RenderFixture, OwnMaterialOfARendererWithNoSlotIsAWhiteDefault) {
  load(R"({"objects": [{"name": "Bare", "components": [{"type": "MeshRenderer"}]}]})");
  auto* r = object("Bare").get<MeshRenderer>();
  EXPECT_EQ(r->material(), nullptr);
  // There is no slot 0 to copy here, so the call has to add one. The count goes from 0 to 1 and
  // the new material is opaque white.
  Material& own = r->ownMaterial();
  EXPECT_EQ(r->materialCount(), 1u);
  EXPECT_EQ(own.colour, Vec4(1.0f));
}

TEST_F(RenderFixture, SettingEverySlotKeepsTheSlotCount) {
  load(kScene);
  auto* wall = object("Wall").get<MeshRenderer>();
  MaterialRef water = Materials::of(scene())->find("water");
  // What painting a house does: every slot takes the same material itself.
  wall->setMaterials(std::vector<MaterialRef>(wall->materialCount(), water));
  // setMaterials() takes the whole list, so the caller sizes it from materialCount() to keep the
  // count. The assert stops the test before slots 0 and 1 are read from a list that is too short.
  ASSERT_EQ(wall->materialCount(), 2u);
  EXPECT_EQ(wall->materials()[0], water);
  EXPECT_EQ(wall->materials()[1], water);
}

TEST_F(RenderFixture, TemplateCopiesKeepFieldsAndShareMaterials) {
  load(kScene);
  GameObject* brickTemplate = nullptr;
  // Templates are in the same list as placed objects and need the isTemplate() check to be told
  // apart. The search runs before any copies are made.
  for (auto& o : scene().objects())
    if (o->name() == "Brick" && o->isTemplate()) brickTemplate = o.get();
  ASSERT_NE(brickTemplate, nullptr);
  GameObject& a = scene().instantiate(*brickTemplate);
  GameObject& b = scene().instantiate(*brickTemplate);
  auto* ra = a.get<MeshRenderer>();
  auto* rb = b.get<MeshRenderer>();
  EXPECT_EQ(ra->size, Vec3(0.4f, 0.2f, 0.2f));
  EXPECT_EQ(ra->material(), Materials::of(scene())->find("brick"));
  // Copying an object copies its reference to the material and not the material itself, so a
  // change to brick would show on both copies and on Wall and Roof.
  EXPECT_EQ(ra->material(), rb->material());
  EXPECT_EQ(a.get<TextMesh>()->text(), "x");
  // References inside the copy point at the copy.
  EXPECT_EQ(a.get<MaterialHolder>()->renderer.get(), ra);
  EXPECT_EQ(a.get<MaterialHolder>()->picked, Materials::of(scene())->find("water"));

  // A copy made from a renderer that owns a copy gets a copy of its own when it asks.
  ra->ownMaterial().colour = Vec4(1.0f, 0.0f, 0.0f, 1.0f);
  GameObject& c = scene().instantiate(a);
  auto* rc = c.get<MeshRenderer>();
  // The ownership is not copied along with the material. If it were, c would take a's red copy for
  // its own and paint it blue, and the last check would fail.
  EXPECT_FALSE(rc->ownsMaterial());
  rc->ownMaterial().colour = Vec4(0.0f, 0.0f, 1.0f, 1.0f);
  EXPECT_EQ(ra->material()->colour, Vec4(1.0f, 0.0f, 0.0f, 1.0f));
}

struct BadScene {
  // This becomes the end of the test's name, so it has to be unique and made of characters that
  // gtest accepts there, without spaces or dashes.
  const char* name;
  const char* json;
  const char* path;    // where the message must point
  const char* reason;  // and what it must say
};

// RenderFixture already derives from gtest's Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class BadRenderScene : public RenderFixture, public ::testing::WithParamInterface<BadScene> {};

// Three separate searches, so neither the order of the parts nor the words between them is fixed.
// The whole message is printed when one fails.
TEST_P(BadRenderScene, FailsWithPathAndReason) {
  std::string message = loadError(GetParam().json);
  EXPECT_NE(message.find("test.json"), std::string::npos) << message;
  EXPECT_NE(message.find(GetParam().path), std::string::npos) << message;
  EXPECT_NE(message.find(GetParam().reason), std::string::npos) << message;
}

// Each scene has one fault, and the path counts from 0: /materials/1 is the second name in the
// list. A reason may be just the start of the message, as with the mesh kinds, so adding a kind at
// the end of that list does not break its case. Where the names on offer are listed, the scene
// decides them: one case expects "brick" and another, with no materials at all, expects "none".
INSTANTIATE_TEST_SUITE_P(
    Render, BadRenderScene,
    ::testing::Values(
        BadScene{
            "UnknownMaterial",
            R"({"materials": {"brick": "#ff0000"}, "objects": [{"components": [{"type": "MeshRenderer", "materials": ["brick", "brik"]}]}]})",
            "/objects/0/components/0/materials/1", "no material named \"brik\" (declared: \"brick\")"},
        BadScene{"MaterialInABehaviourField",
                 R"({"objects": [{"components": [{"type": "MaterialHolder", "picked": "gold"}]}]})",
                 "/objects/0/components/0/picked", "no material named \"gold\" (declared: none)"},
        BadScene{"UnknownModel", R"({"objects": [{"components": [{"type": "MeshRenderer", "model": "truck"}]}]})",
                 "/objects/0/components/0/model", "no model named \"truck\""},
        BadScene{"UnknownMeshKind", R"({"objects": [{"components": [{"type": "MeshRenderer", "mesh": "cone"}]}]})",
                 "/objects/0/components/0/mesh", "one of \"box\" \"sphere\""},
        BadScene{"UnknownShader", R"({"materials": {"m": {"colour": "#ffffff", "shader": "toon"}}, "objects": []})",
                 "/materials/m/shader", "one of \"standard\""},
        BadScene{"BadColour", R"({"materials": {"m": {"colour": "#fffff"}}, "objects": []})", "/materials/m/colour",
                 "expected a colour"},
        BadScene{"UnknownMaterialKey", R"({"materials": {"m": {"color": "#ffffff"}}, "objects": []})",
                 "/materials/m/color", "not \"color\""},
        BadScene{"MaterialsNotAnObject", R"({"materials": ["m"], "objects": []})", "/materials",
                 "expected an object of material names"},
        BadScene{"ModelPartSlot", R"({"models": {"car": [{"mesh": "box", "slot": -1}]}, "objects": []})",
                 "/models/car/0/slot", "from 0 to 31"},
        BadScene{"EmptyModel", R"({"models": {"car": []}, "objects": []})", "/models/car", "one or more parts"},
        BadScene{"CameraFieldOfViewNotANumber",
                 R"({"objects": [{"components": [{"type": "Camera", "fieldOfView": "wide"}]}]})",
                 "/objects/0/components/0/fieldOfView", "expected a number"}),
    [](const auto& info) { return std::string(info.param.name); });

// A prefab file names the materials of the scene that uses it; a bad name points into the prefab file.
TEST_F(RenderFixture, PrefabsNameTheScenesMaterials) {
  namespace fs = std::filesystem;
  // The process id keeps two test runs on one machine from writing to, or removing, each other's
  // files.
  fs::path dir = fs::temp_directory_path() / ("heist_render_prefab_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // The stream is a temporary that closes at the end of the statement, so the text is on disk
  // before a scene is loaded.
  auto write = [&](const char* name, const char* text) { std::ofstream(dir / name) << text; };
  write("house.json",
        R"({"root": {"name": "House", "components": [{"type": "MeshRenderer", "materials": ["wall"]}]}})");
  // The same prefab but for the misspelt material name, so that name is the only thing the load
  // can fail on.
  write("badhouse.json",
        R"({"root": {"name": "House", "components": [{"type": "MeshRenderer", "materials": ["wal"]}]}})");
  // Two uses of one prefab, to show that both get the same material object. The prefab is given by
  // bare file name and is found beside the scene file.
  write("island.json",
        R"({"materials": {"wall": "#ffeedd"}, "objects": [{"prefab": "house.json"}, {"prefab": "house.json"}]})");
  write("badisland.json", R"({"materials": {"wall": "#ffeedd"}, "objects": [{"prefab": "badhouse.json"}]})");

  Scene& s = scenes.adopt(loadSceneFile(dir / "island.json", services));
  std::vector<MeshRenderer*> renderers = s.findAll<MeshRenderer>();
  ASSERT_EQ(renderers.size(), 2u);
  EXPECT_EQ(renderers[0]->material(), Materials::of(s)->find("wall"));
  EXPECT_EQ(renderers[0]->material(), renderers[1]->material());

  // A load that returns is a failure too, hence ADD_FAILURE. The expected path begins at /root
  // because it is counted inside the prefab file, not from the place in the scene that uses it.
  try {
    loadSceneFile(dir / "badisland.json", services);
    ADD_FAILURE() << "loaded";
  } catch (const LoadError& e) {
    std::string m = e.what();
    EXPECT_NE(m.find("badhouse.json: at /root/components/0/materials/0: no material named \"wal\""), std::string::npos)
        << m;
  }
  fs::remove_all(dir);
}

TEST_F(RenderFixture, TextMeshRevisionMovesOnlyWhenTheTextChanges) {
  load(kScene);
  auto* text = object("Gate").get<TextMesh>();
  // Compared with a starting value, so the test does not depend on how many revisions loading the
  // scene has used up.
  uint32_t r = text->revision();
  // The same text the scene gave it, so nothing changes. The different text after it must add
  // exactly one.
  text->setText("250$");
  EXPECT_EQ(text->revision(), r);
  text->setText("300$");
  EXPECT_EQ(text->text(), "300$");
  EXPECT_EQ(text->revision(), r + 1);
}

TEST_F(RenderFixture, CameraLooksAlongItsForward) {
  load(kScene);
  auto* cam = object("Cam").get<Camera>();  // at z = -10, looking along +z
  // Read from right to left: the view takes a world point into the camera's space, then the
  // projection takes it to clip space. The aspect is width over height, here a tall screen.
  Mat4 m = cam->projection(9.0f / 16.0f) * cam->view();
  // The three points lie 10 units ahead of the camera, 10 behind it and 160 ahead. The sign of w
  // tells front from back, and dividing by w gives the depth that runs from -1 to 1 between the
  // clip planes.
  Vec4 ahead = m * Vec4(0.0f, 0.0f, 0.0f, 1.0f);
  Vec4 behind = m * Vec4(0.0f, 0.0f, -20.0f, 1.0f);
  Vec4 beyondFar = m * Vec4(0.0f, 0.0f, 150.0f, 1.0f);
  EXPECT_GT(ahead.w, 0.0f);
  EXPECT_LT(std::abs(ahead.z / ahead.w), 1.0f);  // inside the clip volume
  EXPECT_LT(behind.w, 0.0f);
  EXPECT_GT(beyondFar.z / beyondFar.w, 1.0f);  // past the far clip plane (150 away from the camera)
  // A camera that is switched off is not the main one.
  cam->enabled = false;
  // The scene has no other camera to fall back on, so the answer is null and callers have to allow
  // for that.
  EXPECT_EQ(Camera::main(scene()), nullptr);
}

// Where points land on the screen for a camera at z = -10 looking along +z: world +x is on the right and
// +y is up, so a drag to the right moves the robber to the right of the picture. Drawing and taps use the
// camera's own matrices, so the renderer's helper must agree exactly.
TEST_F(RenderFixture, CameraPutsWorldRightOnTheRightOfTheScreen) {
  load(kScene);
  auto* cam = object("Cam").get<Camera>();
  struct Case {
    Vec3 point;
    int side;  // -1 left of centre / below, 0 centre, +1 right / above
    int up;
  };
  // Points on each side of the centre along both axes, then one farther off in depth that is right
  // and up at once.
  const Case cases[] = {
      {{0.0f, 0.0f, 0.0f}, 0, 0}, {{3.0f, 0.0f, 0.0f}, 1, 0},   {{-3.0f, 0.0f, 0.0f}, -1, 0},
      {{0.0f, 2.0f, 0.0f}, 0, 1}, {{0.0f, -2.0f, 0.0f}, 0, -1}, {{2.0f, 2.0f, 20.0f}, 1, 1},
  };
  const Mat4 m = cam->projection(9.0f / 16.0f) * cam->view();
  // 540 by 960 is the same 9:16 as the projection above. worldToScreen() has only this size to
  // take its aspect from, so the two must change together or the pixel checks fail.
  const Vec2 screen(540.0f, 960.0f);
  for (const Case& c : cases) {
    const Vec4 clip = m * Vec4(c.point, 1.0f);
    ASSERT_GT(clip.w, 0.0f);
    const Vec2 ndc = Vec2(clip) / clip.w;
    // Rounding can leave a centred point slightly off 0, so anything within 1e-4 counts as centre.
    auto sign = [](float v) { return std::abs(v) < 1e-4f ? 0 : (v > 0 ? 1 : -1); };
    EXPECT_EQ(sign(ndc.x), c.side) << c.point.x << "," << c.point.y << "," << c.point.z;
    EXPECT_EQ(sign(ndc.y), c.up) << c.point.x << "," << c.point.y << "," << c.point.z;
    Vec2 px;
    ASSERT_TRUE(gl::worldToScreen(*cam, c.point, screen, &px));
    // From -1..1 to pixels: the centre, 0, lands at x = 270 and y = 480. The y formula subtracts
    // because pixel rows count down from the top while clip space has +y up.
    EXPECT_NEAR(px.x, (ndc.x * 0.5f + 0.5f) * screen.x, 1e-3f);
    EXPECT_NEAR(px.y, (0.5f - ndc.y * 0.5f) * screen.y, 1e-3f);
  }
  // Compared exactly, since a helper working out its own matrices could put the drawn picture
  // slightly off from where taps are tested.
  EXPECT_EQ(gl::viewOf(*cam), cam->view());
  EXPECT_EQ(gl::projectionOf(*cam, 0.5f), cam->projection(0.5f));
}

TEST_F(RenderFixture, DebugDrawCollectsFromActiveBehaviours) {
  load(kScene);
  DebugDraw draw;
  // Something for collect() to clear: if it only added to what was there, this sphere would still
  // be in the list.
  draw.wireSphere(Vec3(0.0f), 1.0f);
  draw.collect(scene());  // clears first: one holder in the scene, none from the template
  EXPECT_EQ(draw.lines().size(), 1u);
  EXPECT_TRUE(draw.spheres().empty());
  // With its only active holder switched off, the scene adds nothing, and the line from the
  // collect() before must be gone as well.
  object("Holder").setActive(false);
  draw.collect(scene());
  EXPECT_TRUE(draw.empty());

  draw.wireBox(Vec3(0.0f), Vec3(1.0f, 2.0f, 3.0f), kIdentity);
  // The drawing was empty before wireBox(), so the lines are the box's 12 edges and nothing else.
  ASSERT_EQ(draw.lines().size(), 12u);
  for (const DebugDraw::Line& l : draw.lines()) {
    // The absolute value makes the direction an edge was drawn in irrelevant.
    Vec3 d = glm::abs(l.to - l.from);
    // Each edge runs along one axis, with that axis's full length.
    int axes = (d.x > 0) + (d.y > 0) + (d.z > 0);
    EXPECT_EQ(axes, 1);
    // The size passed in is half of each side, so 1, 2 and 3 give edges of 2, 4 and 6. The exact
    // comparison works because the box is centred on the origin and not rotated.
    EXPECT_TRUE(d.x == 2.0f || d.y == 4.0f || d.z == 6.0f);
  }
}

}  // namespace
}  // namespace heist::test
