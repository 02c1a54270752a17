#include "platform.h"

#include <QCoreApplication>
#include <QMessageBox>

#include "float_fault.h"

namespace graph3d {
namespace {

void ShowModalBox(const QString& caption, const QString& text) {
  QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok);
  box.exec();
}

}  // namespace

void DesktopPlatform::ShowErrorBox(const QString& text) {
  ShowModalBox(QStringLiteral("Error"), text);
}

void DesktopPlatform::ShowFaultBox(const QString& text) {
  ShowModalBox(QString::fromUtf8(kApplicationTitle), text);
}

// Every running event loop is told to end; they unwind as the handlers inside them return.
void DesktopPlatform::EndProgram() {
  QCoreApplication::exit(0);
}

void ShowFault(Platform& platform, const char* faultText) {
  platform.ShowFaultBox(QString::fromStdString(FaultBoxText(faultText)));
}

}  // namespace graph3d
