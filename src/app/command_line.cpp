#include "command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QImage>
#include <QImageWriter>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "draw_state.h"
#include "float_fault.h"
#include "plot_run.h"
#include "raster.h"

#ifndef GRAPH3D_VERSION
#define GRAPH3D_VERSION "unknown"
#endif

namespace graph3d {
namespace {

// The view window's client area and image, as the panel's aspect rule sees them.
constexpr int kViewWidth = 750;
constexpr int kViewHeight = 500;

// Shows nothing and lets the run go on to its end; keeps the error text for the exit status.
class HeadlessHost final : public PlotHost {
 public:
  explicit HeadlessHost(PanelTexts texts) : texts_(std::move(texts)) {}

  PanelTexts ReadPanelTexts() override { return texts_; }
  void ShowViewWindow() override {}
  void RepaintImage() override {}
  bool ProcessMessages() override { return true; }
  void ShowError(const std::string& text) override { error_ = text; }

  const std::string& Error() const { return error_; }

 private:
  PanelTexts texts_;
  std::string error_;
};

struct FieldOption {
  const char* name;
  std::string PanelTexts::*field;
  const char* description;
};

const FieldOption kFieldOptions[] = {
    {"function", &PanelTexts::Rov, "The function z = f(x, y)."},
    {"x1", &PanelTexts::X1, "Left edge of the picture plane."},
    {"x2", &PanelTexts::X2, "Right edge of the picture plane."},
    {"y1", &PanelTexts::Y1, "Bottom edge of the picture plane."},
    {"y2", &PanelTexts::Y2,
     "Top edge of the picture plane; without it, derived from the other three edges so that "
     "the plane keeps the proportions of the 750 x 500 image."},
    {"bound-x1", &PanelTexts::BoundX1, "Lower x of the domain."},
    {"bound-x2", &PanelTexts::BoundX2, "Upper x of the domain."},
    {"bound-y1", &PanelTexts::BoundY1, "Lower y of the domain."},
    {"bound-y2", &PanelTexts::BoundY2, "Upper y of the domain."},
    {"horizontal-angle", &PanelTexts::Alfa,
     "Direction of the centre of projection around the z axis, in degrees."},
    {"vertical-angle", &PanelTexts::Beta,
     "Elevation of the centre of projection above the x-y plane, in degrees."},
    {"distance", &PanelTexts::D, "Distance of the centre of projection from the origin."},
};

bool WritePng(const ImageBuffer& image, const QString& path, QString& why) {
  // The buffer already has Qt's BGR888 layout, padded rows included: wrap it, do not convert.
  const QImage wrapped(image.Bits(), image.Width(), image.Height(), image.BytesPerLine(),
                       QImage::Format_BGR888);
  // The format is given, so the file name is used as it is, whatever its ending.
  QImageWriter writer(path, "png");
  if (writer.write(wrapped)) return true;
  why = writer.errorString();
  return false;
}

}  // namespace

int RunCommandLine(const QStringList& arguments, std::ostream& out, std::ostream& errors) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      "Draws the graph of z = f(x, y) as a wire mesh in central projection, without a window, "
      "and writes the 750 x 500 image as PNG. Without arguments the desktop program starts.");
  const QCommandLineOption helpOption = parser.addHelpOption();
  const QCommandLineOption versionOption = parser.addVersionOption();
  const QCommandLineOption renderOption("render", "Write the picture to <file> as PNG.", "file");
  parser.addOption(renderOption);

  const PanelTexts defaults;
  for (const FieldOption& field : kFieldOptions) {
    const QString defaultText = QString::fromStdString(defaults.*field.field);
    // The top edge has no fixed default: the aspect rule derives it.
    const QString description =
        field.field == &PanelTexts::Y2
            ? QString(field.description)
            : QString("%1 Default: \"%2\".").arg(field.description, defaultText);
    parser.addOption(QCommandLineOption(field.name, description, "text", defaultText));
  }

  if (!parser.parse(arguments)) {
    errors << "graph3d: " << parser.errorText().toStdString() << "\nTry --help.\n";
    return kExitBadCommand;
  }
  if (parser.isSet(helpOption) || parser.isSet("help-all")) {
    out << parser.helpText().toStdString();
    return kExitDrawn;
  }
  if (parser.isSet(versionOption)) {
    out << "graph3d " << GRAPH3D_VERSION << '\n';
    return kExitDrawn;
  }
  if (!parser.positionalArguments().isEmpty()) {
    errors << "graph3d: unexpected argument '"
           << parser.positionalArguments().constFirst().toStdString() << "'\nTry --help.\n";
    return kExitBadCommand;
  }
  if (!parser.isSet(renderOption)) {
    errors << "graph3d: --render FILE.png is required with options\nTry --help.\n";
    return kExitBadCommand;
  }
  const QString path = parser.value(renderOption);

  PanelTexts texts;
  for (const FieldOption& field : kFieldOptions)
    texts.*field.field = parser.value(field.name).toStdString();

  // The image is set up as the view window sets up its own.
  auto draw = std::make_unique<TDraw3D>();
  SetImageSize(*draw, kViewWidth, kViewHeight);
  ClearImage(*draw, 255, 255, 255);

  std::string failure;
  try {
    // As the panel shows the top edge after the x fields have been left.
    if (!parser.isSet("y2"))
      texts.Y2 = SetY2(*draw, texts.X1, texts.X2, texts.Y1, kViewWidth, kViewHeight);
    PlotBounds bounds;
    HeadlessHost host(texts);
    Plocha(*draw, bounds, host);
    failure = host.Error();
  } catch (const FloatFault& fault) {
    failure = std::string(fault.what()) + ".";
  }
  if (!failure.empty()) errors << failure << '\n';

  QString why;
  if (!WritePng(draw->Image, path, why)) {
    errors << "graph3d: cannot write '" << path.toStdString() << "': " << why.toStdString() << '\n';
    return kExitBadCommand;
  }
  return failure.empty() ? kExitDrawn : kExitRunStopped;
}

int RunCommandLine(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i)
    arguments << QString::fromLocal8Bit(argv[i]);

  // Qt's own plumbing wants an application object; a core one needs no display.
  int applicationArgc = argc;
  std::optional<QCoreApplication> application;
  if (QCoreApplication::instance() == nullptr) application.emplace(applicationArgc, argv);
  return RunCommandLine(arguments, std::cout, std::cerr);
}

}  // namespace graph3d
