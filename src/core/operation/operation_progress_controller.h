/*
 * Holds the state of a multi-step operation for a view that rereads it through the accessors
 * whenever `changed` fires. The owner changes that state through the step and finish methods, and
 * the outcome fields gain meaning once finished() is true.
 */
#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

#include "core/operation/fiscal_resolved_message.h"

enum class OperationStepStatus { pending, running, success, error };

// The key is what the controller's methods look up. If two steps share one, the first in the list
// is found and the later one cannot be addressed.
struct OperationStep {
  QString key;
  QString title;
  QString detail;
  OperationStepStatus status = OperationStepStatus::pending;
};

// Drives the progress dialog of a multi-step operation. The caller owns it and moves it
// step by step; each change notifies once at its end.
class OperationProgressController : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(OperationProgressController)

 public:
  OperationProgressController(QList<OperationStep> steps, QString subtitle, QString title, QObject* parent = nullptr);

  // The accessors returning references point into the controller: they must not outlive it, and
  // what they show changes with the next step.
  const QList<OperationStep>& steps() const { return steps_; }
  const QString& title() const { return title_; }
  const QString& subtitle() const { return subtitle_; }
  // An index into steps(), but 0 for an empty list too, so check the size before using it.
  int currentStep() const { return current_; }
  const QString& currentDetail() const { return currentDetail_; }
  bool finished() const { return finished_; }
  // Also false while the operation is still running; read it together with finished().
  bool success() const { return success_; }
  // Can be empty even after a failure, because both failing methods accept nullopt.
  const std::optional<FiscalResolvedMessage>& errorMessage() const { return error_; }
  const QString& resultTitle() const { return resultTitle_; }
  const QString& resultMessage() const { return resultMessage_; }
  const QString& protocol() const { return protocol_; }
  const QList<FiscalAction>& actions() const { return actions_; }

  void startStep(const QString& key, const QString& detail);
  void completeStep(const QString& key);
  void failStep(const QString& key, std::optional<FiscalResolvedMessage> error);
  void finishError(std::optional<FiscalResolvedMessage> error);
  void finishSuccess(QList<FiscalAction> actions = {}, QString resultMessage = {}, QString protocol = {},
                     QString resultTitle = {});

 signals:
  void changed();

 private:
  int indexOf(const QString& key) const;

  QList<OperationStep> steps_;
  QString title_;
  QString subtitle_;
  int current_ = 0;
  QString currentDetail_;
  bool finished_ = false;
  bool success_ = false;
  std::optional<FiscalResolvedMessage> error_;
  QString resultTitle_;
  QString resultMessage_;
  QString protocol_;
  QList<FiscalAction> actions_;
};
