#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

class QWidget;

// Small pieces the synchronisation screen's tabs and dialogs share.
namespace SincronizacaoKit {

// One label/value row: the label in a fixed-width column, the value masked by the log
// sanitiser (addresses, tokens, CPFs never show in clear), in red when `isError`.
// The value label is named "valorDetalhe" so tests and styles can find it.
QWidget* _buildDetailItem(const QString& label, const QString& valor, bool isError = false);

// Brazilian thousands grouping, no decimals: 4567 -> "4.567".
QString _formatarNumero(qint64 numero);

// "Aguardando" without a time; "Hoje, HH:mm:ss" on today's date (local); else "dd/MM HH:mm:ss".
// `agora` is the clock's now (tests pass their own).
QString _formatarDataHora(const std::optional<QDateTime>& quando,
                          const QDateTime& agora = QDateTime::currentDateTime());

}  // namespace SincronizacaoKit
