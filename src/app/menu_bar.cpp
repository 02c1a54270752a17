/*
 * Fills the bar's three menus with the context menu's own actions and keeps them in step. A
 * MenuBarMirror watches the context menu and refills all three menus whenever an action joins or
 * leaves it. SetMenuBarPlace marks an action and finds the mirror through a property on the
 * context menu.
 */
#include "menu_bar.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QVariant>
#include <array>

namespace graph3d {
namespace {

constexpr char kPlaceProperty[] = "graph3dMenuBarPlace";
constexpr char kMirrorProperty[] = "graph3dMenuBarMirror";

class MenuBarMirror final : public QObject {
 public:
  MenuBarMirror(QMenu& contextMenu, QMenuBar& bar) : QObject(&bar), contextMenu_(&contextMenu) {
    // In the order of MenuBarPlace, whose values Refill uses as indexes into menus_.
    const std::array<const char*, 3> titles = {"&File", "&View", "&Help"};
    const std::array<const char*, 3> names = {"FileMenu", "ViewMenu", "HelpMenu"};
    for (std::size_t i = 0; i < menus_.size(); ++i) {
      menus_[i] = bar.addMenu(QString::fromUtf8(titles[i]));
      menus_[i]->setObjectName(QString::fromUtf8(names[i]));
    }
    contextMenu.setProperty(kMirrorProperty, QVariant::fromValue<QObject*>(this));
    contextMenu.installEventFilter(this);
    Refill();
  }

  // Qt sends the events after the list has changed.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == contextMenu_ &&
        (event->type() == QEvent::ActionAdded || event->type() == QEvent::ActionRemoved))
      Refill();
    return QObject::eventFilter(watched, event);
  }

  // place carries over from one action to the next: Open marked File, Save unmarked, Fit marked
  // View puts Open and Save under File. Clearing the menus does not delete the actions, which they
  // do not own.
  void Refill() {
    if (contextMenu_.isNull()) return;
    for (QMenu* menu : menus_)
      menu->clear();
    int place = static_cast<int>(MenuBarPlace::View);
    for (QAction* action : contextMenu_->actions()) {
      const QVariant given = action->property(kPlaceProperty);
      if (given.isValid()) place = given.toInt();
      menus_[static_cast<std::size_t>(place)]->addAction(action);
    }
  }

 private:
  QPointer<QMenu> contextMenu_;
  std::array<QMenu*, 3> menus_{};
};

}  // namespace

void SetMenuBarPlace(QAction& action, MenuBarPlace place) {
  action.setProperty(kPlaceProperty, static_cast<int>(place));
  // Set after the action joined the context menu: the bar moves it now.
  for (QObject* holder : action.associatedObjects()) {
    // The bar's own menus hold the action too, but lack the property and give null.
    auto* mirror =
        dynamic_cast<MenuBarMirror*>(holder->property(kMirrorProperty).value<QObject*>());
    if (mirror != nullptr) mirror->Refill();
  }
}

void MirrorInMenuBar(QMenu& contextMenu, QMenuBar& bar) {
  // The bar is the mirror's parent and deletes it.
  new MenuBarMirror(contextMenu, bar);
}

}  // namespace graph3d
