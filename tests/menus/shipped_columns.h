// The run folder's shipped theme documents and fonts, each document read once, for the
// menu tests that check a screen's texts against the columns a player sees (a 16:9
// window of 720 lines).
#pragma once

#include <map>
#include <memory>
#include <string>

namespace theme {
class MenuTheme;
}

namespace menustest {

class ShippedColumns {
 public:
  ShippedColumns();
  ~ShippedColumns();
  ShippedColumns(const ShippedColumns&) = delete;
  ShippedColumns& operator=(const ShippedColumns&) = delete;
  // The default theme's document of that name; null when it does not load.
  const theme::MenuTheme* Document(const std::string& name);

 private:
  struct Scene;
  std::unique_ptr<Scene> scene_;
  std::map<std::string, std::unique_ptr<theme::MenuTheme>> documents_;
};

}  // namespace menustest
