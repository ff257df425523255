/*
 * Builds the label/value row and formats the numbers and times that the synchronisation tabs and
 * dialogs share. The functions keep no state, and the formatting does not depend on the system
 * locale.
 */
#include "screens/configuracoes/sincronizacao/sincronizacao_kit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QWidget>

#include "core/utils/sanitizador_log.h"

namespace SincronizacaoKit {

QWidget* _buildDetailItem(const QString& label, const QString& valor, bool isError) {
  auto* linha = new QWidget;
  linha->setObjectName(QStringLiteral("linhaDetalhe"));
  auto* lay = new QHBoxLayout(linha);
  lay->setContentsMargins(0, 3, 0, 3);
  lay->setSpacing(8);
  auto* rotulo = new QLabel(label);
  rotulo->setObjectName(QStringLiteral("rotuloDetalhe"));
  rotulo->setFixedWidth(240);
  rotulo->setWordWrap(true);
  rotulo->setStyleSheet(QStringLiteral("background:transparent;color:#64748B;font-weight:600;"));
  // Masked before it reaches the label, so selecting and copying the text cannot give the clear
  // value either.
  auto* valorLabel = new QLabel(SanitizadorLog::limpar(valor));
  valorLabel->setObjectName(QStringLiteral("valorDetalhe"));
  valorLabel->setWordWrap(true);
  valorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  valorLabel->setTextFormat(Qt::PlainText);
  // Exposes the error state as a property, so it can be read without parsing the style sheet.
  valorLabel->setProperty("isError", isError);
  valorLabel->setStyleSheet(isError ? QStringLiteral("background:transparent;color:#DC2626;")
                                    : QStringLiteral("background:transparent;color:#0F172A;"));
  lay->addWidget(rotulo, 0, Qt::AlignTop);
  lay->addWidget(valorLabel, 1);
  return linha;
}

QString _formatarNumero(qint64 numero) {
  QLocale br(QLocale::Portuguese, QLocale::Brazil);
  // Clears any option that would omit the group separator, which the thousands dots depend on.
  br.setNumberOptions(QLocale::DefaultNumberOptions);
  return br.toString(numero);
}

QString _formatarDataHora(const std::optional<QDateTime>& quando, const QDateTime& agora) {
  // An invalid time is treated like a missing one.
  if (!quando || !quando->isValid()) return QStringLiteral("Aguardando");
  // Both sides are compared as local dates: at UTC-3, 01:30 UTC on the 11th belongs to the 10th.
  const QDateTime local = quando->toLocalTime();
  if (local.date() == agora.toLocalTime().date())
    return QStringLiteral("Hoje, ") + local.toString(QStringLiteral("HH:mm:ss"));
  return local.toString(QStringLiteral("dd/MM HH:mm:ss"));
}

}  // namespace SincronizacaoKit
