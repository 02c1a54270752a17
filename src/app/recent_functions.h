// The function field offers the functions run lately: the down arrow opens the list, and only a
// choice from it changes the field's text.
#pragma once

#include <QObject>
#include <QStringList>

class QCompleter;
class QLineEdit;
class QStringListModel;

namespace graph3d {

class RecentFunctions final : public QObject {
 public:
  explicit RecentFunctions(QLineEdit& field);

  void SetFunctions(const QStringList& functions);
  QStringList Functions() const;
  QCompleter& Completer() { return *completer_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLineEdit& field_;
  QStringListModel* model_ = nullptr;
  QCompleter* completer_ = nullptr;
};

}  // namespace graph3d
