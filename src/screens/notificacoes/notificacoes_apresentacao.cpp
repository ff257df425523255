/*
 * Turns the notification enums and timestamps into what the page and the popover show: Portuguese
 * labels, icon names, colours and short dates. Each enum has its own switch, in which one value
 * breaks out to the return below it, so a value without a case gets that same answer. Both date
 * functions share diasAtras, which picks between today, yesterday and a written date.
 * iconeCategoria builds on categoria and is the one function here that creates a widget.
 */
#include "screens/notificacoes/notificacoes_apresentacao.h"

#include <QLabel>

#include "core/icons/material_icons.h"

namespace NotificacoesApresentacao {

// sistema breaks out to the last return, so a value outside the enum is also shown as "Sistema".
// icone is a glyph name that MaterialIcons::glyph has to know; destaque colours the glyph and
// tinta the tile behind it.
Categoria categoria(NotificacaoCategoria c) {
  switch (c) {
    case NotificacaoCategoria::fiscal:
      return {QStringLiteral("Fiscal"), QStringLiteral("receipt_long"), QColor(0xEA580C), QColor(0xFFEDD5)};
    case NotificacaoCategoria::financeiro:
      return {QStringLiteral("Financeiro"), QStringLiteral("warning_amber"), QColor(0xD97706), QColor(0xFEF9C3)};
    case NotificacaoCategoria::estoque:
      return {QStringLiteral("Estoque"), QStringLiteral("inventory_2"), QColor(0x2563EB), QColor(0xDBEAFE)};
    case NotificacaoCategoria::equipamentos:
      return {QStringLiteral("Equipamentos"), QStringLiteral("print"), QColor(0x0284C7), QColor(0xEDE9FE)};
    case NotificacaoCategoria::vendas:
      return {QStringLiteral("Vendas"), QStringLiteral("shopping_cart"), QColor(0x16A34A), QColor(0xDCFCE7)};
    case NotificacaoCategoria::sistema:
      break;
  }
  return {QStringLiteral("Sistema"), QStringLiteral("info"), QColor(0x1E40AF), QColor(0xE0F2FE)};
}

// media is the fallback here and in corPrioridade; keep the two in step so that label and colour
// agree.
QString rotuloPrioridade(NotificacaoPrioridade p) {
  switch (p) {
    case NotificacaoPrioridade::baixa:
      return QStringLiteral("Baixa");
    case NotificacaoPrioridade::alta:
      return QStringLiteral("Alta");
    case NotificacaoPrioridade::critica:
      return QStringLiteral("Crítica");
    case NotificacaoPrioridade::media:
      break;
  }
  return QStringLiteral("Média");
}

QColor corPrioridade(NotificacaoPrioridade p) {
  switch (p) {
    case NotificacaoPrioridade::baixa:
      return QColor(0x64748B);
    case NotificacaoPrioridade::alta:
      return QColor(0xEA580C);
    case NotificacaoPrioridade::critica:
      return QColor(0xDC2626);
    case NotificacaoPrioridade::media:
      break;
  }
  return QColor(0x2563EB);
}

// pendente is the fallback here and in corStatus, so an unexpected status reads as still open, in
// red.
QString rotuloStatus(NotificacaoStatusResolucao s) {
  switch (s) {
    case NotificacaoStatusResolucao::resolvida:
      return QStringLiteral("Resolvida");
    case NotificacaoStatusResolucao::arquivada:
      return QStringLiteral("Arquivada");
    case NotificacaoStatusResolucao::pendente:
      break;
  }
  return QStringLiteral("Pendente de resolução");
}

QColor corStatus(NotificacaoStatusResolucao s) {
  switch (s) {
    case NotificacaoStatusResolucao::resolvida:
      return QColor(0x16A34A);
    case NotificacaoStatusResolucao::arquivada:
      return QColor(0x475569);
    case NotificacaoStatusResolucao::pendente:
      break;
  }
  return QColor(0xDC2626);
}

namespace {
// Prints the time as it stands, without a zone change; the callers convert to local time first.
QString hora(const QDateTime& t) { return t.time().toString(QStringLiteral("HH:mm")); }
// calendar days of the local dates
int diasAtras(const QDateTime& criadoEm, const QDateTime& agora) {
  // Compares dates, not elapsed hours: 23:50 seen at 00:10 the next day is already 1, yesterday.
  // Older dates and future ones both give -1, which sends the callers to the written date.
  const QDate d = criadoEm.toLocalTime().date();
  const QDate hoje = agora.toLocalTime().date();
  if (d == hoje) return 0;
  if (d == hoje.addDays(-1)) return 1;
  return -1;
}
}  // namespace

QString dataHoraPagina(const QDateTime& criadoEm, const QDateTime& agora) {
  const QDateTime t = criadoEm.toLocalTime();
  switch (diasAtras(criadoEm, agora)) {
    case 0:
      return QStringLiteral("Hoje, ") + hora(t);
    case 1:
      return QStringLiteral("Ontem, ") + hora(t);
    default:
      // Each arg call fills the lowest marker left, so the order of the calls matters. Width 2
      // with a '0' fill turns day 5 into "05".
      return QStringLiteral("%1/%2/%3 %4")
          .arg(t.date().day(), 2, 10, QLatin1Char('0'))
          .arg(t.date().month(), 2, 10, QLatin1Char('0'))
          .arg(t.date().year())
          .arg(hora(t));
  }
}

QString dataHoraPopover(const QDateTime& criadoEm, const QDateTime& agora) {
  const QDateTime t = criadoEm.toLocalTime();
  switch (diasAtras(criadoEm, agora)) {
    case 0:
      return hora(t);
    case 1:
      return QStringLiteral("Ontem, ") + hora(t);
    default:
      // The year is left out here, so the same day of two different years reads alike.
      return QStringLiteral("%1/%2, %3")
          .arg(t.date().day(), 2, 10, QLatin1Char('0'))
          .arg(t.date().month(), 2, 10, QLatin1Char('0'))
          .arg(hora(t));
  }
}

// Glyph size and corner radius follow from lado by integer division: 32 gives an 18 font and an
// 8px radius, 36 gives 20 and 9px. The label belongs to parent.
QLabel* iconeCategoria(NotificacaoCategoria c, int lado, QWidget* parent) {
  const Categoria cat = categoria(c);
  auto* l = new QLabel(MaterialIcons::glyph(cat.icone), parent);
  l->setObjectName(QStringLiteral("notificacaoIcone"));
  l->setFont(MaterialIcons::font(lado / 2 + 2));
  l->setAlignment(Qt::AlignCenter);
  l->setFixedSize(lado, lado);
  l->setStyleSheet(QStringLiteral("color:%1; background:%2; border-radius:%3px;")
                       .arg(cat.destaque.name(), cat.tinta.name())
                       .arg(lado / 4));
  return l;
}

}  // namespace NotificacoesApresentacao
