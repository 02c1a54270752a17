// What the desktop program keeps between runs, in one settings file: the recent plot files, the
// recent functions and the last session (the plot as a plot file's text, and the windows'
// geometry). The file's path is the platform's, so tests keep theirs in a folder of their own.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace graph3d {

inline constexpr int kRecentPlots = 10;
inline constexpr int kRecentFunctions = 20;

struct KeptSession {
  QString PlotText;
  QByteArray PanelGeometry;
  QByteArray ViewGeometry;
};

class KeptPlots {
 public:
  explicit KeptPlots(QString settingsPath) : path_(std::move(settingsPath)) {}

  QStringList RecentPlots() const;
  // Most recent first, each once, at most kRecentPlots.
  void AddRecentPlot(const QString& path);
  void RemoveRecentPlot(const QString& path);

  QStringList RecentFunctions() const;
  void AddRecentFunction(const QString& function);

  void KeepSession(const KeptSession& session);
  // Empty PlotText: no session was kept.
  KeptSession LastSession() const;

 private:
  QStringList List(const char* key) const;
  void SetList(const char* key, const QStringList& list);

  QString path_;
};

}  // namespace graph3d
