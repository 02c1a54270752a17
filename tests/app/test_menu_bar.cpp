// The menu bar above the view: the context menu's entries under File, View and Help, the same
// actions, outside the view's 750 x 500.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <set>

#include "desktop_test_support.h"
#include "menu_bar.h"

namespace graph3d {
namespace {

class MenuBarTest : public DesktopTest {
 protected:
  QMenuBar* Bar() { return view.window()->findChild<QMenuBar*>(QStringLiteral("MenuBar")); }
  QMenu* BarMenu(const char* name) {
    return Bar() != nullptr ? Bar()->findChild<QMenu*>(QString::fromUtf8(name)) : nullptr;
  }
  // The menu of the bar holding the action, by its object name; empty when none does.
  QString HolderOf(const QAction* action) {
    for (const char* name : {"FileMenu", "ViewMenu", "HelpMenu"})
      if (BarMenu(name)->actions().contains(action)) return QString::fromUtf8(name);
    return {};
  }
};

TEST_F(MenuBarTest, StandsAboveTheViewOutsideItsImage) {
  ASSERT_NE(Bar(), nullptr);
  EXPECT_TRUE(Bar()->isVisible());
  EXPECT_EQ(view.size(), QSize(750, 500));
  const QRect viewInWindow(view.mapTo(view.window(), QPoint(0, 0)), view.size());
  EXPECT_FALSE(Bar()->geometry().intersects(viewInWindow));
  EXPECT_EQ(view.window()->size(), QSize(750, 500 + Bar()->height()));
  EXPECT_EQ(view.window()->windowTitle(), view.windowTitle());

  QStringList titles;
  for (QAction* menu : Bar()->actions())
    titles << menu->text();
  EXPECT_EQ(titles, QStringList({"&File", "&View", "&Help"}));
}

TEST_F(MenuBarTest, HoldsEveryContextMenuEntryOnce) {
  const struct Case {
    const char* entry;
    const char* menu;
  } cases[] = {
      {"Save Picture…", "FileMenu"},
      {"Copy Picture", "FileMenu"},
      {"Axes", "ViewMenu"},
      {"Hide Lines Behind the Surface", "ViewMenu"},
      {"Mesh", "ViewMenu"},
      {"Fit to Window", "ViewMenu"},
      {"Show Control Panel", "ViewMenu"},
      {"Function Language…", "HelpMenu"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    QAction* found = nullptr;
    for (QAction* action : view.ContextMenu().actions())
      if (action->text() == QString::fromUtf8(c.entry)) found = action;
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(HolderOf(found), QString::fromUtf8(c.menu));
  }
  // Every entry, the table's and any other, is the bar's too, as the same action.
  for (QAction* action : view.ContextMenu().actions()) {
    SCOPED_TRACE(action->text().toStdString());
    int holders = 0;
    for (const char* name : {"FileMenu", "ViewMenu", "HelpMenu"})
      holders += static_cast<int>(BarMenu(name)->actions().count(action));
    EXPECT_EQ(holders, 1);
  }
}

TEST_F(MenuBarTest, EntryAddedLaterShowsInBoth) {
  QAction* added = view.ContextMenu().addAction(QStringLiteral("Later"));
  // Without a place: the menu of the entry before it.
  EXPECT_EQ(HolderOf(added),
            HolderOf(view.ContextMenu().actions().at(view.ContextMenu().actions().size() - 2)));
  SetMenuBarPlace(*added, MenuBarPlace::File);
  EXPECT_EQ(HolderOf(added), "FileMenu");
  // The others keep their places.
  QAction* language = view.ContextMenu().actions().at(view.ContextMenu().actions().size() - 2);
  ASSERT_EQ(language->text(), QStringLiteral("Function Language…"));
  EXPECT_EQ(HolderOf(language), "HelpMenu");
  int triggered = 0;
  QObject::connect(added, &QAction::triggered, [&triggered] { ++triggered; });
  BarMenu("FileMenu")->actions().back()->trigger();
  EXPECT_EQ(triggered, 1);
  view.ContextMenu().removeAction(added);
  EXPECT_EQ(HolderOf(added), QString());
  delete added;
}

}  // namespace
}  // namespace graph3d
