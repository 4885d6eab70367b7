// The count of menu theme documents the start-up report divides: every document the
// menus read counts once, a reload counts afresh, and a full load reads as all of the
// shell's fixed total.
#include <gtest/gtest.h>

#include "tests/menus/menu_harness.h"

namespace menustest {
namespace {

TEST(MenuThemeCount, EveryDocumentCountsOnceAndAFullLoadIsTheWholeTotal) {
  MenuHarness h;
  EXPECT_EQ(h.manager->ThemesLoadedOf(26), 0) << "nothing read yet";
  h.Init();
  const int32_t documents = h.manager->themeDocuments.load();
  EXPECT_GT(documents, 2) << "the container, the overlay and the screens";
  EXPECT_EQ(h.manager->themesLoaded.load(), documents);
  EXPECT_EQ(h.manager->ThemesLoadedOf(26), 26);

  // A reload (another theme chosen) starts the count again rather than adding to it.
  h.manager->LoadMenuThemes(u"themes/default/");
  EXPECT_EQ(h.manager->themesLoaded.load(), documents);
  EXPECT_EQ(h.manager->ThemesLoadedOf(26), 26);
}

TEST(MenuThemeCount, APartLoadScalesDown) {
  MenuHarness h;
  h.Init();
  const int32_t documents = h.manager->themeDocuments.load();
  h.manager->themesLoaded.store(documents / 2);
  EXPECT_LT(h.manager->ThemesLoadedOf(26), 26);
  EXPECT_GE(h.manager->ThemesLoadedOf(26), 26 * (documents / 2) / documents);
  h.manager->themesLoaded.store(0);
  EXPECT_EQ(h.manager->ThemesLoadedOf(26), 0);
}

}  // namespace
}  // namespace menustest
