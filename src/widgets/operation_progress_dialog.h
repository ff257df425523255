#pragma once

#include <QPointer>

#include <optional>

#include "core/operation/fiscal_resolved_message.h"
#include "core/widgets/app_overlay_dialog.h"

class OperationProgressController;
class QVariantAnimation;

// Follows an OperationProgressController from the first step to its result, in one of
// three layouts: progress, success or rejection. It only reads the controller (which the
// caller owns) and cannot be closed while the operation runs.
class OperationProgressDialog : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(OperationProgressDialog)

 public:
  enum class Layout { progress, success, rejection };

  static OperationProgressDialog* show(QWidget* context, OperationProgressController* controller);

  OperationProgressDialog(QWidget* context, OperationProgressController* controller);

  Layout currentLayout() const { return layout_; }
  bool detailsOpen() const { return detailsOpen_; }
  static Layout layoutFor(const OperationProgressController& c);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void rebuild();
  QWidget* buildProgress();
  QWidget* buildSuccess();
  QWidget* buildRejection();
  void closeWith(const std::optional<FiscalAction>& action);
  void animateWidth(int width);

  QPointer<OperationProgressController> controller_;
  QWidget* content_ = nullptr;
  Layout layout_ = Layout::progress;
  bool detailsOpen_ = false;
  bool closing_ = false;
  int width_ = 660;
  QVariantAnimation* widthAnimation_ = nullptr;
};
