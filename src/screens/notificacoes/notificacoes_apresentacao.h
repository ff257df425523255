#pragma once

#include <QColor>
#include <QDateTime>
#include <QString>

#include "models/notificacao_model.h"

class QLabel;
class QWidget;

// How categories, priorities and statuses look on the notifications page and popover.
namespace NotificacoesApresentacao {

struct Categoria {
  QString rotulo;
  QString icone;
  QColor destaque;
  QColor tinta;
};
Categoria categoria(NotificacaoCategoria c);
QString rotuloPrioridade(NotificacaoPrioridade p);
QColor corPrioridade(NotificacaoPrioridade p);
QString rotuloStatus(NotificacaoStatusResolucao s);
QColor corStatus(NotificacaoStatusResolucao s);

// The page: "Hoje, 09:05", "Ontem, 09:05", "05/03/2025 09:05".
QString dataHoraPagina(const QDateTime& criadoEm, const QDateTime& agora);
// The popover: "09:05", "Ontem, 09:05", "05/03, 09:05".
QString dataHoraPopover(const QDateTime& criadoEm, const QDateTime& agora);

// The category's icon on its tinted tile.
QLabel* iconeCategoria(NotificacaoCategoria c, int lado, QWidget* parent);

}  // namespace NotificacoesApresentacao
