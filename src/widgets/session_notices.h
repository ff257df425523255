#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;
class AppOverlayDialog;

// The two notices that tell the operator the login session is being ended from outside.
// They only inform and report how they were closed; nothing else changes here.

// "Entendi"/Enter: true (then `action` runs); close button/Esc: false; click outside:
// no result.
AppOverlayDialog* showSessaoDesconectadaModal(QWidget* context, const QString& message, std::function<void()> action,
                                              const QString& title,
                                              std::function<void(std::optional<bool>)> onResult = {});

// `forcado`: revoked by an administrator (else a request to disconnect). "Entendido"/Enter:
// true; Esc: false; `onConfirm` runs after closing in both cases. Clicks outside do nothing.
AppOverlayDialog* showSessaoRevogadaAvisoModal(QWidget* context, bool forcado, const QString& motivo,
                                               std::function<void()> onConfirm = {},
                                               std::function<void(std::optional<bool>)> onResult = {});

// The user's account was deactivated and its session already ended: says so, with nothing to
// finish. "Entendido"/Enter: true; Esc: false; `onConfirm` runs after closing in both cases.
AppOverlayDialog* showContaDesativadaAvisoModal(QWidget* context, const QString& motivo,
                                                std::function<void()> onConfirm = {},
                                                std::function<void(std::optional<bool>)> onResult = {});

// The product icon: the asset when present, else the initial on a primary-coloured square.
QWidget* buildProductIcon(int size, QWidget* parent);
