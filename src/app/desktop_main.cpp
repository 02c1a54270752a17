#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <cstdio>
#include <string>
#include <vector>

#include "control_panel.h"
#include "desktop_entry.h"
#include "printable_text.h"

namespace {

// As the command line's status for a start that cannot go on.
constexpr int kExitNoDisplay = 2;
constexpr char kNoDisplay[] =
    "graph3d: no display found (DISPLAY and WAYLAND_DISPLAY are unset, or the display refused "
    "the connection); 'graph3d --render FILE.png' draws without one\n";

[[noreturn]] void NoDisplay() {
  std::fputs(kNoDisplay, stderr);
  std::fflush(stderr);
  // Qt would abort; nothing is set up yet that needs an orderly end.
  _exit(kExitNoDisplay);
}

// Qt's own choice, or one of the two that draw on a display; others (offscreen, vnc, ...)
// need none.
bool DisplayPlatform() {
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  return platform.isEmpty() || platform.startsWith("xcb") || platform.startsWith("wayland");
}

bool DisplayNamed() {
  return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// While the application starts, Qt's messages are held back: if the platform cannot start,
// its warnings and fatal message become the one line above; otherwise they go out as usual.
struct HeldMessage {
  QtMsgType type;
  std::string category;
  QString text;
};
std::vector<HeldMessage> heldMessages;

// Qt's messages as Qt formats them, made printable: they may quote paths and texts from files.
void PrintMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  const std::string line =
      graph3d::PrintableText(qFormatLogMessage(type, context, text).toStdString());
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

void ReleaseStartUpMessages() {
  qInstallMessageHandler(PrintMessage);
  for (const HeldMessage& message : heldMessages) {
    const QMessageLogContext context(nullptr, 0, nullptr, message.category.c_str());
    qt_message_output(message.type, context, message.text);
  }
  heldMessages.clear();
}

void HoldStartUpMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type != QtFatalMsg) {
    heldMessages.push_back({type, context.category ? context.category : "", text});
    return;
  }
  if (DisplayPlatform()) NoDisplay();
  // A platform named by hand that failed: Qt's own words say more, without the abort.
  ReleaseStartUpMessages();
  std::fprintf(stderr, "%s\n", graph3d::PrintableText(text.toStdString()).c_str());
  std::fflush(stderr);
  _exit(kExitNoDisplay);
}

}  // namespace

extern "C" int graph3d_desktop_main(int argc, char** argv) {
  if (DisplayPlatform() && !DisplayNamed()) NoDisplay();
  qInstallMessageHandler(HoldStartUpMessage);
  QApplication app(argc, argv);
  ReleaseStartUpMessages();
  QApplication::setApplicationName(graph3d::kApplicationTitle);
  QApplication::setQuitOnLastWindowClosed(false);  // closing the view window ends it, no other
  graph3d::DesktopPlatform platform;
  graph3d::TControl_Panel controlPanel(platform);
  // 'graph3d FILE': the plot opens, and its run starts, once the windows are up.
  if (argc == 2) {
    const QString path = QFile::decodeName(argv[1]);
    QTimer::singleShot(0, &controlPanel,
                       [&controlPanel, path] { controlPanel.OpenPlotFrom(path); });
  }
  return app.exec();
}
