#pragma once

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

class QWidget;
class AppOverlayDialog;

enum class PopupType { success, error, warning, info };

struct BlurredPopupOptions {
  QString confirmText = QStringLiteral("OK");
  std::optional<QString> cancelText;
  // Runs after a close by confirmation or auto-close only.
  std::function<void()> onConfirm;
  bool autoClose = true;
  std::optional<int> autoCloseDurationMs;
  std::optional<QString> barcode;
  bool showCountdown = false;
  bool showCloseButton = false;
  bool hideDefaultActions = false;
};

// The message popup of every screen. A success/info message that asks nothing floats as
// a toast (onResult(true) at once, nullptr returned); the title "Sessão Desconectada"
// opens the session-disconnected notice. Otherwise a card over a dimmed backdrop:
// confirm/Enter/auto-close -> true, cancel/close/Esc -> false, click outside -> none.
AppOverlayDialog* showBlurredPopup(QWidget* context, const QString& message, const QString& title, PopupType type,
                                   BlurredPopupOptions options = {},
                                   std::function<void(std::optional<bool>)> onResult = {});

// The point of sale's "code not found" popup: closes itself after 3 s.
AppOverlayDialog* showProdutoNaoEncontradoModal(QWidget* context, const QString& codigo, const QString& titulo,
                                                std::function<void(std::optional<bool>)> onResult = {});

// Value colour of the summary header: only a strong red keeps its colour.
QColor corDoValor(const std::optional<QColor>& cor, const QColor& padrao = QColor(0x0F, 0x17, 0x2A));
