# Run by `cmake --install`: writes the desktop entry with the launcher and the icon
# named by their paths under the prefix being installed to, so that a menu starts the
# game from any prefix (it searches PATH and the usual share folders only, which
# ~/.local and /usr are among and /opt/... is not). DESTDIR, a packager's staging
# folder, is left out of those paths: the package installs to the prefix itself.
# In: VELORIN_DESKTOP_IN, VELORIN_BINDIR, VELORIN_DATADIR (relative to the prefix).
set(bin "${CMAKE_INSTALL_PREFIX}/${VELORIN_BINDIR}")
set(share "${CMAKE_INSTALL_PREFIX}/${VELORIN_DATADIR}")
cmake_path(NORMAL_PATH bin)
cmake_path(NORMAL_PATH share)

# Exec takes a quoted argument where the path holds a character the entry's format
# reserves: inside the quotes ", `, $ and \ are escaped with a backslash, and every
# backslash is then doubled as in any string of the entry; % is written %%.
set(VELORIN_EXEC "${bin}/velorin")
if(NOT VELORIN_EXEC MATCHES "^[A-Za-z0-9/._+,:@=-]+$")
  string(REPLACE "\\" "\\\\" VELORIN_EXEC "${VELORIN_EXEC}")
  string(REPLACE "\"" "\\\"" VELORIN_EXEC "${VELORIN_EXEC}")
  string(REPLACE "`" "\\`" VELORIN_EXEC "${VELORIN_EXEC}")
  string(REPLACE "$" "\\$" VELORIN_EXEC "${VELORIN_EXEC}")
  string(REPLACE "\\" "\\\\" VELORIN_EXEC "${VELORIN_EXEC}")
  set(VELORIN_EXEC "\"${VELORIN_EXEC}\"")
endif()
string(REPLACE "%" "%%" VELORIN_EXEC "${VELORIN_EXEC}")
set(VELORIN_ICON "${share}/icons/hicolor/256x256/apps/velorin.png")
string(REPLACE "\\" "\\\\" VELORIN_ICON "${VELORIN_ICON}")

set(entry "$ENV{DESTDIR}${share}/applications/velorin.desktop")
message(STATUS "Installing: ${entry}")
configure_file("${VELORIN_DESKTOP_IN}" "${entry}" @ONLY)
