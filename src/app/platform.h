// The stand-ins for the platform services the windows rely on: the "Error" box, the default
// error handling of event handlers, and the program's end. Tests substitute a recorder for the
// boxes and the end, so nothing modal opens and the test process lives on.
#pragma once

#include <QString>
#include <exception>

class QWidget;

namespace graph3d {

// Caption of the default error box.
inline constexpr char kApplicationTitle[] = "graph3d";

class Platform {
 public:
  virtual ~Platform() = default;
  // Modal box captioned "Error" with the error icon and one OK button; returns when closed.
  // The informative text, when not empty, stands beneath the text in smaller type.
  virtual void ShowErrorBox(const QString& text, const QString& informativeText) = 0;
  // The default error handling's box, captioned with the application's title.
  virtual void ShowFaultBox(const QString& text) = 0;
  // Ends the message loop; the program ends as soon as the handlers running now return.
  virtual void EndProgram() = 0;
  // The "Save Picture" dialog: PNG (the default) or SVG. The path chosen, with the kind's
  // ending; empty when cancelled.
  virtual QString ChooseSavePath(QWidget* parent) = 0;
  // The "Save Animation" dialog: a GIF (the default), or numbered PNG or SVG files. The path
  // chosen, with the kind's ending; empty when cancelled.
  virtual QString ChooseAnimationPath(QWidget* parent) = 0;
  // A modal warning with one OK button, for what went wrong outside the run (a picture that
  // could not be saved).
  virtual void ShowWarningBox(QWidget* parent, const QString& caption, const QString& text) = 0;
  // A modal box with one OK button that shows a text laid out in columns, in a fixed-pitch font.
  virtual void ShowTextBox(QWidget* parent, const QString& caption, const QString& text) = 0;
  // The "Open Plot" and "Save Plot" dialogs: the path chosen; empty when cancelled.
  virtual QString ChoosePlotPath(QWidget* parent, bool forSaving) = 0;
  // The file that keeps recent plots and functions and the last session.
  virtual QString SettingsPath() = 0;
};

class DesktopPlatform final : public Platform {
 public:
  void ShowErrorBox(const QString& text, const QString& informativeText) override;
  void ShowFaultBox(const QString& text) override;
  void EndProgram() override;
  QString ChooseSavePath(QWidget* parent) override;
  QString ChooseAnimationPath(QWidget* parent) override;
  void ShowWarningBox(QWidget* parent, const QString& caption, const QString& text) override;
  void ShowTextBox(QWidget* parent, const QString& caption, const QString& text) override;
  QString ChoosePlotPath(QWidget* parent, bool forSaving) override;
  // In the user's configuration folder.
  QString SettingsPath() override;
};

// The default error handling at the edge of an event handler: a fault abandons the handler,
// its text is shown with a full stop, and the program goes on. No exception reaches Qt.
void ShowFault(Platform& platform, const char* faultText);

template <class Handler>
void RunHandler(Platform& platform, Handler&& handler) {
  try {
    handler();
  } catch (const std::exception& fault) {
    ShowFault(platform, fault.what());
  }
}

}  // namespace graph3d
