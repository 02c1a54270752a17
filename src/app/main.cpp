// With no arguments the desktop program; with arguments the headless command-line render.
#include <QApplication>

#include "command_line.h"
#include "control_panel.h"

int main(int argc, char** argv) {
  if (argc > 1) return graph3d::RunCommandLine(argc, argv);
  QApplication app(argc, argv);
  QApplication::setApplicationName(graph3d::kApplicationTitle);
  QApplication::setQuitOnLastWindowClosed(false);  // closing the view window ends it, no other
  graph3d::DesktopPlatform platform;
  graph3d::TControl_Panel controlPanel(platform);
  return app.exec();
}
