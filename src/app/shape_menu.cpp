/*
 * Builds the menu entries for the shape options and sets their check marks again when the options
 * change elsewhere. Each entry writes straight into the caller's PlotOptions through a captured
 * reference, and nothing here starts a run. The two functions are tied together by object names:
 * ShowShapeOptions finds what AddShapeOptions created by those strings, so a name has to change in
 * both.
 */
#include "shape_menu.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QWidget>

#include "colour_map.h"
#include "surface_fill.h"

namespace graph3d {

void AddShapeOptions(QMenu& menu, QWidget& window, PlotOptions& options) {
  QAction* hidden = menu.addAction(QStringLiteral("Hide Lines Behind the Surface"));
  hidden->setObjectName(QStringLiteral("HideLines"));
  // The check mark is set before the connection is made, so building the menu does not write to
  // options.
  hidden->setCheckable(true);
  hidden->setChecked(options.HiddenLines);
  hidden->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
  // Adding the action to the window as well lets the shortcut work while the menu is closed.
  window.addAction(hidden);
  QObject::connect(hidden, &QAction::toggled, &window,
                   [&options](bool checked) { options.HiddenLines = checked; });

  QMenu* mesh = menu.addMenu(QStringLiteral("Mesh"));
  mesh->setObjectName(QStringLiteral("Mesh"));
  // A new group is exclusive, which makes the items behave as radio items. Its parent is the
  // submenu, where ShowShapeOptions looks for it.
  auto* group = new QActionGroup(mesh);
  for (const int divisions : kMenuMeshDivisions) {
    QAction* item = mesh->addAction(QString::number(divisions));
    item->setObjectName(QStringLiteral("Mesh%1").arg(divisions));
    item->setCheckable(true);
    item->setChecked(divisions == options.MeshDivisions);
    group->addAction(item);
    // triggered fires on a user's choice but not on setChecked, so ShowShapeOptions can move the
    // check mark without writing to options.
    QObject::connect(item, &QAction::triggered, &window,
                     [&options, divisions] { options.MeshDivisions = divisions; });
  }

  QMenu* style = menu.addMenu(QStringLiteral("Style"));
  style->setObjectName(QStringLiteral("Style"));
  auto* styles = new QActionGroup(style);
  const QString styleTexts[] = {QStringLiteral("Mesh"), QStringLiteral("Surface"),
                                QStringLiteral("Filled")};
  for (const SurfaceStyle choice : kSurfaceStyles) {
    // The style's numeric value is the index, so styleTexts must keep the order of the
    // SurfaceStyle values and gain a text for each new one.
    QAction* item = style->addAction(styleTexts[static_cast<int>(choice)]);
    item->setObjectName(QStringLiteral("Style_%1")
                            .arg(QString::fromUtf8(SurfaceStyleName(choice).data(),
                                                   SurfaceStyleName(choice).size())));
    item->setCheckable(true);
    item->setChecked(choice == options.Style);
    styles->addAction(item);
    QObject::connect(item, &QAction::triggered, &window,
                     [&options, choice] { options.Style = choice; });
  }

  QMenu* palette = menu.addMenu(QStringLiteral("Palette"));
  palette->setObjectName(QStringLiteral("Palette"));
  auto* palettes = new QActionGroup(palette);
  for (const Palette choice : kPalettes) {
    const QString name = QString::fromUtf8(PaletteName(choice).data(), PaletteName(choice).size());
    QAction* item = palette->addAction(name);
    item->setObjectName(QStringLiteral("Palette_%1").arg(name));
    item->setCheckable(true);
    item->setChecked(choice == options.Colours);
    palettes->addAction(item);
    QObject::connect(item, &QAction::triggered, &window,
                     [&options, choice] { options.Colours = choice; });
  }

  QAction* shade = menu.addAction(QStringLiteral("Shade the Surface"));
  shade->setObjectName(QStringLiteral("Shade"));
  shade->setCheckable(true);
  shade->setChecked(options.Shade);
  QObject::connect(shade, &QAction::toggled, &window,
                   [&options](bool checked) { options.Shade = checked; });
}

// setChecked on the two checkable entries does fire toggled, but that only writes back the value
// just read, provided options is the object given to AddShapeOptions.
void ShowShapeOptions(QMenu& menu, const PlotOptions& options) {
  if (auto* hidden = menu.findChild<QAction*>(QStringLiteral("HideLines")))
    hidden->setChecked(options.HiddenLines);
  if (auto* shade = menu.findChild<QAction*>(QStringLiteral("Shade")))
    shade->setChecked(options.Shade);
  const auto showChoice = [&menu](const QString& submenu, const QString& checked) {
    auto* choices = menu.findChild<QMenu*>(submenu);
    auto* group = choices != nullptr ? choices->findChild<QActionGroup*>() : nullptr;
    // A menu without this submenu or its group is left as it is.
    if (group == nullptr) return;
    // An exclusive group keeps its checked item against an uncheck.
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    // Each item is set by comparing names: with MeshDivisions 40, "Mesh40" is checked and the rest
    // unchecked; with 30, "Mesh30" matches no item and all end up unchecked.
    for (QAction* item : choices->actions())
      item->setChecked(item->objectName() == checked);
    // Back to exclusive, so that a user's click cannot uncheck the current item and leave no
    // choice.
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
  };
  const auto text = [](std::string_view name) {
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  };
  showChoice(QStringLiteral("Mesh"), QStringLiteral("Mesh%1").arg(options.MeshDivisions));
  showChoice(QStringLiteral("Style"),
             QStringLiteral("Style_") + text(SurfaceStyleName(options.Style)));
  showChoice(QStringLiteral("Palette"),
             QStringLiteral("Palette_") + text(PaletteName(options.Colours)));
}

}  // namespace graph3d
