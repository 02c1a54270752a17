/*
 * Stores the recent lists and the last session in an ini file. Each call opens its own QSettings
 * on path_ and holds nothing in memory, so a read sees what the last write left. Adding to or
 * removing from a recent list reads it whole, changes it and writes it back.
 */
#include "kept_plots.h"

#include <QSettings>

namespace graph3d {
namespace {

constexpr char kPlotsKey[] = "recent/plots";
constexpr char kFunctionsKey[] = "recent/functions";
constexpr char kSessionPlotKey[] = "session/plot";
constexpr char kSessionPanelKey[] = "session/panelGeometry";
constexpr char kSessionViewKey[] = "session/viewGeometry";

// Taking out the old entry first keeps each text once: c put first in a, b, c gives c, a, b, and
// with most at 2 the b is dropped. Entries match by exact text, so two spellings of one path both
// stay.
QStringList WithFirst(QStringList list, const QString& first, int most) {
  list.removeAll(first);
  list.prepend(first);
  while (list.size() > most)
    list.removeLast();
  return list;
}

}  // namespace

// A key that was never written gives an empty list.
QStringList KeptPlots::List(const char* key) const {
  return QSettings(path_, QSettings::IniFormat).value(QString::fromUtf8(key)).toStringList();
}

void KeptPlots::SetList(const char* key, const QStringList& list) {
  QSettings(path_, QSettings::IniFormat).setValue(QString::fromUtf8(key), list);
}

QStringList KeptPlots::RecentPlots() const {
  return List(kPlotsKey);
}

void KeptPlots::AddRecentPlot(const QString& path) {
  SetList(kPlotsKey, WithFirst(RecentPlots(), path, kRecentPlots));
}

void KeptPlots::RemoveRecentPlot(const QString& path) {
  QStringList list = RecentPlots();
  list.removeAll(path);
  SetList(kPlotsKey, list);
}

QStringList KeptPlots::RecentFunctions() const {
  return List(kFunctionsKey);
}

void KeptPlots::AddRecentFunction(const QString& function) {
  SetList(kFunctionsKey, WithFirst(RecentFunctions(), function, kRecentFunctions));
}

void KeptPlots::KeepSession(const KeptSession& session) {
  QSettings settings(path_, QSettings::IniFormat);
  settings.setValue(QString::fromUtf8(kSessionPlotKey), session.PlotText);
  settings.setValue(QString::fromUtf8(kSessionPanelKey), session.PanelGeometry);
  settings.setValue(QString::fromUtf8(kSessionViewKey), session.ViewGeometry);
}

// Values that were never kept come back empty, so the first start needs no special case.
KeptSession KeptPlots::LastSession() const {
  const QSettings settings(path_, QSettings::IniFormat);
  KeptSession session;
  session.PlotText = settings.value(QString::fromUtf8(kSessionPlotKey)).toString();
  session.PanelGeometry = settings.value(QString::fromUtf8(kSessionPanelKey)).toByteArray();
  session.ViewGeometry = settings.value(QString::fromUtf8(kSessionViewKey)).toByteArray();
  return session;
}

}  // namespace graph3d
