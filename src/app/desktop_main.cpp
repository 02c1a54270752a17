#include <QApplication>

#include "control_panel.h"
#include "desktop_entry.h"

extern "C" int graph3d_desktop_main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(graph3d::kApplicationTitle);
  QApplication::setQuitOnLastWindowClosed(false);  // closing the view window ends it, no other
  graph3d::DesktopPlatform platform;
  graph3d::TControl_Panel controlPanel(platform);
  return app.exec();
}
