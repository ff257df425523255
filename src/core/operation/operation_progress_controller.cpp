/*
 * Moves a list of keyed steps through their statuses and keeps the texts and outcome that a view
 * reads back. startStep and completeStep advance the work; failStep, finishError and finishSuccess
 * record how it ended. Each of them writes its fields before emitting, so a directly connected
 * slot sees a consistent state.
 */
#include "core/operation/operation_progress_controller.h"

OperationProgressController::OperationProgressController(QList<OperationStep> steps, QString subtitle, QString title,
                                                         QObject* parent)
    : QObject(parent), steps_(std::move(steps)), title_(std::move(title)), subtitle_(std::move(subtitle)) {
  // The first step runs from construction on, so the caller can go straight to completeStep for
  // it. An empty list skips this, as there is no element 0.
  if (!steps_.isEmpty()) {
    steps_[0].status = OperationStepStatus::running;
    currentDetail_ = steps_[0].detail;
  }
}

int OperationProgressController::indexOf(const QString& key) const {
  for (int i = 0; i < steps_.size(); ++i)
    if (steps_[i].key == key) return i;
  return -1;
}

void OperationProgressController::startStep(const QString& key, const QString& detail) {
  const int i = indexOf(key);
  if (i < 0) return;
  current_ = i;
  steps_[i].status = OperationStepStatus::running;
  currentDetail_ = detail;
  emit changed();
}

void OperationProgressController::completeStep(const QString& key) {
  const int i = indexOf(key);
  if (i < 0) return;
  steps_[i].status = OperationStepStatus::success;
  // Only a pending successor is started. Completing A in A, B makes B current and running, but a B
  // that was already started or ended keeps its status and detail.
  if (i + 1 < steps_.size() && steps_[i + 1].status == OperationStepStatus::pending) {
    current_ = i + 1;
    steps_[i + 1].status = OperationStepStatus::running;
    currentDetail_ = steps_[i + 1].title + QStringLiteral("...");
  }
  emit changed();
}

void OperationProgressController::failStep(const QString& key, std::optional<FiscalResolvedMessage> error) {
  const int i = indexOf(key);
  // An unknown key marks no step, yet the operation still ends with the error below.
  if (i >= 0) {
    steps_[i].status = OperationStepStatus::error;
    current_ = i;
  }
  error_ = std::move(error);
  finished_ = true;
  success_ = false;
  emit changed();
}

void OperationProgressController::finishError(std::optional<FiscalResolvedMessage> error) {
  // The range check also covers an empty list, where current_ stays 0.
  if (current_ >= 0 && current_ < steps_.size() && steps_[current_].status == OperationStepStatus::running)
    steps_[current_].status = OperationStepStatus::error;
  error_ = std::move(error);
  finished_ = true;
  success_ = false;
  emit changed();
}

void OperationProgressController::finishSuccess(QList<FiscalAction> actions, QString resultMessage, QString protocol,
                                                QString resultTitle) {
  // Steps still pending stay pending; only running ones are closed as successful.
  for (auto& s : steps_)
    if (s.status == OperationStepStatus::running) s.status = OperationStepStatus::success;
  finished_ = true;
  success_ = true;
  actions_ = std::move(actions);
  resultMessage_ = std::move(resultMessage);
  protocol_ = std::move(protocol);
  resultTitle_ = std::move(resultTitle);
  emit changed();
}
