// Fixture loading for the model tests.
#include "xfile_test_fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/file.h"

namespace velorin_test {

// Joins the name under the test source folder fixed at build time; the name itself is not checked.
std::string XFixturePath(const char* name) {
  return std::string(VELORIN_TEST_SOURCE_DIR) + "/tests/graphics/fixtures/" + name;
}

// A failed load adds a GoogleTest failure carrying the loader's error text, yet the model is still
// returned as the loader left it.
platform::model::XModel LoadXFixture(const char* name) {
  platform::model::XModel model;
  std::string error;
  EXPECT_TRUE(platform::model::LoadXFile(XFixturePath(name), model, &error)) << name << ": " << error;
  return model;
}

std::string XFixtureNamingTexture(const std::string& name) {
  std::string bytes;
  EXPECT_TRUE(platform::ReadWholeFile(XFixturePath("frames_and_materials.x"), bytes));
  // The file's one texture name as it is written there: quotes included and the backslash doubled.
  const std::string written = "\"tex\\\\red.png\"";
  const size_t at = bytes.find(written);
  EXPECT_NE(at, std::string::npos);
  // Without a match the bytes come back unchanged, so the caller still gets a parseable file after
  // the failure is reported.
  if (at == std::string::npos) return bytes;
  std::string escaped;  // a backslash is written twice inside the file's strings
  // For example, "a\b" becomes "a\\b", the form the file uses for its own name.
  for (char c : name) {
    if (c == '\\') escaped += '\\';
    escaped += c;
  }
  return bytes.replace(at, written.size(), "\"" + escaped + "\"");
}

std::vector<TextureRootCase> TextureRootCases(const std::string& folder) {
  namespace fs = std::filesystem;
  const std::string theme = folder + "/theme";
  const std::string frets = theme + "/static/frets";
  fs::create_directories(frets);
  fs::create_directories(theme + "/static/board");
  std::ofstream(theme + "/static/board/side.png") << "the theme's picture";
  std::ofstream(folder + "/outside.png") << "a picture outside the theme";
  // create_symlink throws if the link already exists, so each call needs a fresh folder.
  fs::create_symlink(folder + "/outside.png", theme + "/static/board/link.png");
  fs::create_symlink(folder, theme + "/static/away");
  // Opened paths stay unresolved, keeping frets and "..", and a name written with backslashes is
  // expected to open the same file as its slash form.
  return {
      {"../board/side.png", theme, frets + "/../board/side.png"},
      {"..\\board\\side.png", theme, frets + "/../board/side.png"},
      {theme + "/static/board/side.png", theme, theme + "/static/board/side.png"},
      {"../../../outside.png", theme, ""},
      {folder + "/outside.png", theme, ""},
      {"../board/link.png", theme, ""},   // a link that leads out of the theme
      {"../away/outside.png", theme, ""},  // through a folder link
      {"C:\\art\\side.png", theme, ""},
      {"../board/side.png", "", ""},  // without a root, the model's own folder is it
  };
}

}  // namespace velorin_test
