// Reading the .X fixtures of tests/graphics/fixtures for the model tests.
#pragma once

#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "platform/model/xfile.h"

namespace velorin_test {

std::string XFixturePath(const char* name);
// Loads a fixture; a failure is reported to GoogleTest and leaves the model empty.
platform::model::XModel LoadXFixture(const char* name);
// The bytes of frames_and_materials.x with its one texture name replaced by `name`.
std::string XFixtureNamingTexture(const std::string& name);

// A texture name of a model in <folder>/theme/static/frets/ and what loading the model
// with `root` opens for it: a file name, or empty when the name must be refused.
struct TextureRootCase {
  std::string name;
  std::string root;
  std::string opened;
};
// Lays out under folder a theme with a picture reached by "../", a picture outside it,
// a link to that picture and a link to a folder outside the theme; returns the names
// a model in the theme's frets folder may and may not reach.
std::vector<TextureRootCase> TextureRootCases(const std::string& folder);

// A point carried through a matrix of the column-vector form glm keeps.
inline glm::vec3 Place(const glm::mat4& m, glm::vec3 p) { return glm::vec3(m * glm::vec4(p, 1.0f)); }

inline void ExpectNear(glm::vec3 got, glm::vec3 want) {
  EXPECT_NEAR(got.x, want.x, 1e-4f);
  EXPECT_NEAR(got.y, want.y, 1e-4f);
  EXPECT_NEAR(got.z, want.z, 1e-4f);
}

}  // namespace velorin_test
