/*
 * Attaches a popup list of functions to a line edit and opens it on the down arrow. The model
 * holds the strings, the completer shows them, and the event filter decides when; a choice
 * replaces the field's whole text.
 */
#include "recent_functions.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStringListModel>

namespace graph3d {

// The field is the parent, so it deletes this object, and the model and completer with it.
RecentFunctions::RecentFunctions(QLineEdit& field) : QObject(&field), field_(field) {
  model_ = new QStringListModel(this);
  completer_ = new QCompleter(model_, this);
  completer_->setObjectName(QStringLiteral("RecentFunctions"));
  // Not the field's own completer: that one would pop up, and complete inline, while typing.
  completer_->setWidget(&field);
  // Unfiltered: the popup lists the whole model, whatever the field contains.
  completer_->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
  connect(completer_, qOverload<const QString&>(&QCompleter::activated), &field,
          &QLineEdit::setText);
  field.installEventFilter(this);
}

void RecentFunctions::SetFunctions(const QStringList& functions) {
  model_->setStringList(functions);
}

QStringList RecentFunctions::Functions() const {
  return model_->stringList();
}

bool RecentFunctions::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &field_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down &&
      static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier && model_->rowCount() > 0) {
    completer_->setCompletionPrefix(QString());
    completer_->complete();
    // The key is consumed here; with an empty list or a modifier held, it goes on to the field.
    return true;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace graph3d
