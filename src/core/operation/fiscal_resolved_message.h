#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>

// An action button offered after a fiscal result. The NF-e/NFC-e feature builds these
// from the tax authority's answers; here they are only carried and shown.
struct FiscalAction {
  QString label;
  std::function<void()> callback;  // may be empty
  bool destaque = false;
  QString icon;  // Material icon name; empty: none
};

// The user message that explains a fiscal result.
struct FiscalResolvedMessage {
  QString title;
  QString explanation;
  QString consequence;  // may be empty
  QString nextStepsHeading;
  QString nextSteps;
  QList<QPair<QString, QString>> technicalDetails;  // label -> value, in order
  FiscalAction primaryAction;
  std::optional<FiscalAction> secondaryAction;
};
