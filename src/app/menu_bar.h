// The menu bar shows the context menu's entries, so that a newcomer finds them without knowing
// to right-click. There is one list of actions, the context menu's: the bar's File, View and
// Help menus hold the same QAction objects and follow every change of that list, so an entry
// added once shows in both.
#pragma once

class QAction;
class QMenu;
class QMenuBar;

namespace graph3d {

enum class MenuBarPlace { File, View, Help };

// The bar's menu that holds the action. An action without a place takes the place of the entry
// before it in the context menu (the first one goes into View).
void SetMenuBarPlace(QAction& action, MenuBarPlace place);

// Fills bar with File, View and Help from contextMenu's actions, and keeps them so while both
// live. Submenus appear as the same submenus.
void MirrorInMenuBar(QMenu& contextMenu, QMenuBar& bar);

}  // namespace graph3d
