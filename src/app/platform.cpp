/*
 * Puts up the program's message boxes and file dialogs with Qt's ready-made widgets and ends its
 * event loop. A box or dialog runs an event loop of its own, so the call blocks until the user
 * closes it, while timers and other events are still handled. The choosers only return a path,
 * empty when cancelled, and leave reading or writing the file to the caller. ShowFault goes
 * through the Platform interface, so it works with any implementation.
 */
#include "platform.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QStandardPaths>

#include "float_fault.h"

namespace graph3d {
namespace {

// The box has no parent, so it blocks input to all the program's windows, whichever one the
// failure came from.
void ShowModalBox(const QString& caption, const QString& text,
                  const QString& informativeText = {}) {
  QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok);
  if (!informativeText.isEmpty()) box.setInformativeText(informativeText);
  box.exec();
}

}  // namespace

void DesktopPlatform::ShowErrorBox(const QString& text, const QString& informativeText) {
  ShowModalBox(QStringLiteral("Error"), text, informativeText);
}

void DesktopPlatform::ShowFaultBox(const QString& text) {
  ShowModalBox(QString::fromUtf8(kApplicationTitle), text);
}

// Every running event loop is told to end; they unwind as the handlers inside them return.
void DesktopPlatform::EndProgram() {
  // exit returns to its caller at once, so the statements after an EndProgram call still run.
  QCoreApplication::exit(0);
}

QString DesktopPlatform::ChooseSavePath(QWidget* parent) {
  QFileDialog dialog(parent, QStringLiteral("Save Picture"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  const QString png = QStringLiteral("PNG image (*.png)");
  const QString svg = QStringLiteral("SVG picture (*.svg)");
  dialog.setNameFilters({png, svg});
  dialog.selectNameFilter(png);
  dialog.setDefaultSuffix(QStringLiteral("png"));
  // The ending follows the kind the user picks, unless the name already has one.
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& filter) {
    // The filter arrives as its whole text, so it is compared with the string given to
    // setNameFilters. With SVG picked, "plot" becomes "plot.svg", while a typed "plot.png" stays
    // as it is.
    dialog.setDefaultSuffix(filter == svg ? QStringLiteral("svg") : QStringLiteral("png"));
  });
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front();
}

QString DesktopPlatform::ChooseAnimationPath(QWidget* parent) {
  QFileDialog dialog(parent, QStringLiteral("Save Animation"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  const QString gif = QStringLiteral("Animated GIF (*.gif)");
  const QString png = QStringLiteral("Numbered PNG images, name-001.png ... (*.png)");
  const QString svg = QStringLiteral("Numbered SVG pictures, name-001.svg ... (*.svg)");
  dialog.setNameFilters({gif, png, svg});
  dialog.selectNameFilter(gif);
  dialog.setDefaultSuffix(QStringLiteral("gif"));
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& filter) {
    // Three kinds here, with GIF as the fallback that matches the filter selected at the start.
    dialog.setDefaultSuffix(filter == svg   ? QStringLiteral("svg")
                            : filter == png ? QStringLiteral("png")
                                            : QStringLiteral("gif"));
  });
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front();
}

void DesktopPlatform::ShowWarningBox(QWidget* parent, const QString& caption, const QString& text) {
  QMessageBox::warning(parent, caption, text);
}

void DesktopPlatform::ShowTextBox(QWidget* parent, const QString& caption, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, caption, QString(), QMessageBox::Ok, parent);
  box.setTextFormat(Qt::RichText);
  // Escaping comes first, so "a<b" is shown as typed instead of being read as a tag. The pre
  // element then keeps the runs of spaces and line breaks that form the columns.
  box.setText(QStringLiteral("<pre>") + text.toHtmlEscaped() + QStringLiteral("</pre>"));
  box.exec();
}

QString DesktopPlatform::ChoosePlotPath(QWidget* parent, bool forSaving) {
  QFileDialog dialog(parent, forSaving ? QStringLiteral("Save Plot") : QStringLiteral("Open Plot"));
  dialog.setAcceptMode(forSaving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // Opening accepts only a file that exists; saving also accepts a new name.
  dialog.setFileMode(forSaving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setNameFilters({QStringLiteral("Plot file (*.toml)"), QStringLiteral("Any file (*)")});
  if (forSaving) dialog.setDefaultSuffix(QStringLiteral("toml"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front();
}

QString DesktopPlatform::SettingsPath() {
  // Only the path is built: the folder may not exist yet, and nothing is created here.
  return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
         QStringLiteral("/graph3d.ini");
}

void ShowFault(Platform& platform, const char* faultText) {
  platform.ShowFaultBox(QString::fromStdString(FaultBoxText(faultText)));
}

}  // namespace graph3d
