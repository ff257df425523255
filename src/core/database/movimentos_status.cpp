#include "core/database/movimentos_status.h"

#include <QStringList>

#include "core/app_exception.h"
#include "core/database/interfaces/database_executor.h"

namespace MovimentosStatus {

namespace {

// Every move from each of `de` to each of `para`.
QList<Movimento> deCadaUm(const QStringList& de, const QStringList& para) {
  QList<Movimento> out;
  for (const QString& a : de)
    for (const QString& b : para)
      if (a != b) out << Movimento{a, b};
  return out;
}

QList<Movimento> operator+(QList<Movimento> a, const QList<Movimento>& b) {
  a.append(b);
  return a;
}

QList<Coluna> montar() {
  const QString rascunho = QStringLiteral("RASCUNHO"), enviado = QStringLiteral("ENVIADO"),
                parcial = QStringLiteral("PARCIALMENTE_RECEBIDO"), recebido = QStringLiteral("RECEBIDO"),
                cancelado = QStringLiteral("CANCELADO");
  const QString aberta = QStringLiteral("ABERTA"), andamento = QStringLiteral("EM_ANDAMENTO"),
                concluida = QStringLiteral("CONCLUIDA"), faturada = QStringLiteral("FATURADA"),
                cancelada = QStringLiteral("CANCELADA");
  // goods receipt: older names (RECEBIDA, IMPORTADA, COM_PENDENCIAS, CLASSIFICADA) move as the
  // stage they stand for; a note leaves only by its entry into stock or its discard
  const QStringList esperaNota{QStringLiteral("RECEBIDA"), QStringLiteral("IMPORTADA"),
                               QStringLiteral("AGUARDANDO_MERCADORIA"), QStringLiteral("AGUARDANDO_CONFERENCIA")};
  const QString emConferencia = QStringLiteral("EM_CONFERENCIA"),
                comDivergencia = QStringLiteral("CONFERENCIA_COM_DIVERGENCIA");
  const QStringList conferenciaNota = esperaNota + QStringList{emConferencia, comDivergencia};
  const QStringList classificacaoNota{
      QStringLiteral("AGUARDANDO_CLASSIFICACAO"), QStringLiteral("EM_CLASSIFICACAO"),
      QStringLiteral("COM_PENDENCIAS"),           QStringLiteral("AGUARDANDO_APROVACAO"),
      QStringLiteral("PRONTA_PARA_ENTRADA"),      QStringLiteral("CLASSIFICADA")};
  const QStringList itemNota{QStringLiteral("NAO_VINCULADO"), QStringLiteral("VINCULADO"),
                             QStringLiteral("CONVERSAO_PENDENTE"), QStringLiteral("CLASSIFICACAO_PENDENTE"),
                             QStringLiteral("OK")};
  return {
      {QStringLiteral("pre_entradas"), QStringLiteral("status"),
       deCadaUm(esperaNota + QStringList{comDivergencia}, {emConferencia}) +
           deCadaUm(conferenciaNota, {comDivergencia, QStringLiteral("AGUARDANDO_CLASSIFICACAO")}) +
           deCadaUm(classificacaoNota, {QStringLiteral("AGUARDANDO_CLASSIFICACAO"), QStringLiteral("EM_CLASSIFICACAO"),
                                        QStringLiteral("PRONTA_PARA_ENTRADA")}) +
           deCadaUm(conferenciaNota + classificacaoNota + QStringList{QStringLiteral("ENTRADA_PARCIAL")},
                    {QStringLiteral("ENTRADA_CONCLUIDA")}) +
           deCadaUm(conferenciaNota + classificacaoNota, {QStringLiteral("CANCELADA")})},
      // an item is linked, unlinked and converted freely while its note is classified
      {QStringLiteral("pre_entrada_itens"), QStringLiteral("status_item"), deCadaUm(itemNota, itemNota)},
      // a divergence is approved once
      {QStringLiteral("entrada_processo_divergencias"),
       QStringLiteral("status"),
       {{QStringLiteral("PENDENTE"), QStringLiteral("APROVADA")}}},
      // an adjustment that waits for approval enters stock once approved
      {QStringLiteral("ajustes_estoque"),
       QStringLiteral("status"),
       {{QStringLiteral("PENDING_APPROVAL"), QStringLiteral("CONFIRMED")}}},
      // a suggestion is processed by its conversion into orders
      {QStringLiteral("sugestao_compra"),
       QStringLiteral("status"),
       {{QStringLiteral("GERADA"), QStringLiteral("PROCESSADA")}}},
      // an order is received only once sent; received goods are never undone by a status
      {QStringLiteral("pedidos_compra"),
       QStringLiteral("status"),
       {{rascunho, enviado},
        {rascunho, cancelado},
        {enviado, rascunho},
        {enviado, cancelado},
        {enviado, parcial},
        {enviado, recebido},
        {parcial, recebido}}},
      {QStringLiteral("pedido_compra_itens"),
       QStringLiteral("status_item"),
       {{QStringLiteral("PENDENTE"), QStringLiteral("RECEBIDO_PARCIAL")},
        {QStringLiteral("PENDENTE"), QStringLiteral("RECEBIDO")},
        {QStringLiteral("RECEBIDO_PARCIAL"), QStringLiteral("RECEBIDO")}}},
      // the form moves an order freely until it is invoiced (a cancelled one reopened too); the
      // NFS-e invoices it, and its cancellation gives it back as concluded
      {QStringLiteral("ordens_servico"), QStringLiteral("status"),
       deCadaUm({aberta, andamento, concluida, cancelada}, {aberta, andamento, concluida, cancelada}) +
           deCadaUm({aberta, andamento, concluida}, {faturada}) + QList<Movimento>{{faturada, concluida}}},
      {QStringLiteral("dias_operacionais"),
       QStringLiteral("status"),
       {{QStringLiteral("ABERTO"), QStringLiteral("ENCERRADO")},
        {QStringLiteral("EM_FECHAMENTO"), QStringLiteral("ENCERRADO")}}},
      {QStringLiteral("caixas"),
       QStringLiteral("status"),
       {{QStringLiteral("ABERTO"), QStringLiteral("EM_CONFERENCIA")},
        {QStringLiteral("ABERTO"), QStringLiteral("FECHADO")},
        {QStringLiteral("EM_CONFERENCIA"), QStringLiteral("FECHADO")}}},
      // a manifest the authority never had is removed (stored cancelled); one it holds ends only
      // by its event
      {QStringLiteral("mdfe"),
       QStringLiteral("status"),
       {{rascunho, QStringLiteral("AUTORIZADO")},
        {QStringLiteral("EM_DIGITACAO"), QStringLiteral("AUTORIZADO")},
        {rascunho, cancelado},
        {QStringLiteral("EM_DIGITACAO"), cancelado},
        {QStringLiteral("AUTORIZADO"), QStringLiteral("ENCERRADO")},
        {QStringLiteral("AUTORIZADO"), cancelado}}},
  };
}

}  // namespace

const QList<Coluna>& colunas() {
  static const QList<Coluna> todas = montar();
  return todas;
}

const Coluna* coluna(const QString& tabela, const QString& nomeColuna) {
  for (const Coluna& c : colunas())
    if (c.tabela == tabela && c.coluna == nomeColuna) return &c;
  return nullptr;
}

bool temColunas(const QString& tabela) {
  for (const Coluna& c : colunas())
    if (c.tabela == tabela) return true;
  return false;
}

bool permitido(const QString& tabela, const QString& nomeColuna, const QString& de, const QString& para) {
  const Coluna* c = coluna(tabela, nomeColuna);
  if (!c) return false;
  for (const Movimento& m : c->movimentos)
    if (m.de == de && m.para == para) return true;
  return false;
}

std::optional<QString> recusa(const QString& tabela, const QString& nomeColuna, const QString& de,
                              const QString& para) {
  if (permitido(tabela, nomeColuna, de, para)) return std::nullopt;
  return QStringLiteral("Não é possível passar de %1 para %2.")
      .arg(de.isEmpty() ? QStringLiteral("(sem situação)") : de, para);
}

void mover(DatabaseExecutor& tx, const QString& tabela, const QString& nomeColuna, const QString& id, const QString& de,
           const QString& para, const QVariantMap& outros, const QString& recusaMudou) {
  if (const auto r = recusa(tabela, nomeColuna, de, para)) throw AppException(*r);
  QStringList sets{nomeColuna + QStringLiteral(" = ?")};
  QVariantList args{para};
  for (auto it = outros.constBegin(); it != outros.constEnd(); ++it) {
    sets << it.key() + QStringLiteral(" = ?");
    args << it.value();
  }
  args << id << de;
  const int n = tx.rawUpdate(QStringLiteral("UPDATE %1 SET %2 WHERE id = ? AND %3 = ?")
                                 .arg(tabela, sets.join(QStringLiteral(", ")), nomeColuna),
                             args);
  if (n != 1) throw AppException(recusaMudou);
}

}  // namespace MovimentosStatus
