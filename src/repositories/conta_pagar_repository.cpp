#include "repositories/conta_pagar_repository.h"

#include <algorithm>

#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/audit/audit_service.h"
#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/movimentos_status.h"
#include "core/utils/date_formatter.h"
#include "core/utils/uuid_util.h"
#include "repositories/limites_retaguarda.h"
#include "repositories/titulo_comum.h"

namespace {

const TituloComum::Tabela& cpTabela() {
  static const TituloComum::Tabela t{
      QStringLiteral("contas_pagar"),
      QStringLiteral("cp"),
      QStringLiteral("valor_pago_centavos"),
      QStringLiteral("fornecedor_nome"),
      QStringLiteral("PARCIALMENTE_PAGO"),
      QStringLiteral("PAGO"),
      QStringLiteral("contas_pagar"),
      QStringLiteral("financeiro.conta_pagar.cancelamento"),
      QStringLiteral("Não é permitido cancelar uma conta a pagar que possui pagamentos ativos. Estorne os pagamentos "
                     "antes de cancelar o título.")};
  return t;
}

QString cpTextoOu(const QVariant& v, const QString& padrao) { return v.isNull() ? padrao : v.toString(); }

bool cpPreenchido(const QVariant& v) { return !v.isNull() && !v.toString().trimmed().isEmpty(); }

}  // namespace

ContaPagarRepository::ContaPagarRepository(std::shared_ptr<Database> database, OutboxPort& outbox)
    : database_(std::move(database)), outbox_(outbox) {}

std::shared_ptr<Database> ContaPagarRepository::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

QList<ContaPagarModel> ContaPagarRepository::getAll(int offset, const QString& busca) const {
  QList<ContaPagarModel> out;
  for (const DbRow& r : TituloComum::pagina(*db(), cpTabela(), offset, busca)) {
    std::optional<PlanoContaModel> plano;
    if (!r.value(QStringLiteral("plano_conta_id")).isNull()) {
      PlanoContaModel p;
      p.id = r.value(QStringLiteral("plano_conta_id")).toString();
      p.nome = cpTextoOu(r.value(QStringLiteral("pc_nome")), QString());
      if (!r.value(QStringLiteral("pc_codigo")).isNull()) p.codigo = r.value(QStringLiteral("pc_codigo")).toString();
      p.tipo = cpTextoOu(r.value(QStringLiteral("pc_tipo")), QStringLiteral("DESPESA"));
      p.corHex = cpTextoOu(r.value(QStringLiteral("pc_cor_hex")), QStringLiteral("#EF4444"));
      p.icone = cpTextoOu(r.value(QStringLiteral("pc_icone")), QStringLiteral("category"));
      plano = p;
    }
    std::optional<LocalContaModel> local;
    if (!r.value(QStringLiteral("local_conta_id")).isNull()) {
      LocalContaModel l;
      l.id = r.value(QStringLiteral("local_conta_id")).toString();
      l.nome = cpTextoOu(r.value(QStringLiteral("lc_nome")), QString());
      l.tipo = cpTextoOu(r.value(QStringLiteral("lc_tipo")), QStringLiteral("CAIXA_FISICO"));
      if (!r.value(QStringLiteral("lc_banco_nome")).isNull())
        l.bancoNome = r.value(QStringLiteral("lc_banco_nome")).toString();
      l.corHex = cpTextoOu(r.value(QStringLiteral("lc_cor_hex")), QStringLiteral("#EF4444"));
      l.icone = cpTextoOu(r.value(QStringLiteral("lc_icone")), QStringLiteral("account_balance"));
      local = l;
    }
    out << ContaPagarModel::fromMap(r, plano, local);
  }
  return out;
}

TituloComum::Totais ContaPagarRepository::totais(const QDate& hoje) const {
  return TituloComum::totais(*db(), cpTabela(), hoje);
}

int ContaPagarRepository::countTotal(const QString& busca) const {
  return TituloComum::contar(*db(), cpTabela(), busca);
}

QVariantMap ContaPagarRepository::inserir(DatabaseExecutor& tx, OutboxPort& outbox, const QVariantMap& row) {
  const QVariantMap linha = TituloComum::filtrado(tx, QStringLiteral("contas_pagar"), row);
  tx.insert(QStringLiteral("contas_pagar"), linha);
  outbox.adicionarOutbox(tx, QStringLiteral("contas_pagar"), linha.value(QStringLiteral("id")).toString(),
                         QStringLiteral("INSERT"), linha, 1);
  return linha;
}

void ContaPagarRepository::insert(const ContaPagarModel& conta) const {
  LimitesRetaguarda::validarValor(conta.valorCentavos, QStringLiteral("O valor do título"));
  LimitesRetaguarda::validarLinha(*db(), QStringLiteral("contas_pagar"), conta.toMap());
  db()->transaction([&](DatabaseTransaction& tx) {
    inserir(tx, outbox_, conta.toMap());
    // a title entered by hand leaves its trail with who entered it, as its cancellation does
    AuditService::instance().logCreate(conta.toMap(), conta.id, QStringLiteral("contas_pagar"), &tx);
  });
}

bool ContaPagarRepository::guardado(const QString& id) const {
  return !id.isEmpty() &&
         !db()->rawQuery(QStringLiteral("SELECT id FROM contas_pagar WHERE id = ? LIMIT 1"), {id}).isEmpty();
}

int ContaPagarRepository::update(const ContaPagarModel& conta) const {
  LimitesRetaguarda::validarValor(conta.valorCentavos, QStringLiteral("O valor do título"));
  LimitesRetaguarda::validarLinha(*db(), QStringLiteral("contas_pagar"), conta.toMap());
  return db()->transaction([&](DatabaseTransaction& tx) {
    const DbRows origem =
        tx.rawQuery(QStringLiteral("SELECT origem_id, origem_tipo FROM contas_pagar WHERE id = ?"), {conta.id});
    if (!origem.isEmpty()) {
      const QVariant id = origem.first().value(QStringLiteral("origem_id"));
      const QVariant tipo = origem.first().value(QStringLiteral("origem_tipo"));
      if (cpPreenchido(id) || (cpPreenchido(tipo) && tipo.toString().trimmed() != QLatin1String("MANUAL")))
        throw AppException(QStringLiteral("Não é permitido alterar um título que vem de origem externa (%1). "
                                          "Alterações devem ser realizadas no módulo de origem.")
                               .arg(cpTextoOu(tipo, QStringLiteral("Externa"))));
    }
    // only what the form edits, over the version it read
    return TituloComum::atualizarDoFormulario(tx, outbox_, cpTabela(), conta.id, conta.toMap());
  });
}

bool ContaPagarRepository::cancelarConta(const QString& id, const QString& motivo) const {
  return TituloComum::cancelar(*db(), outbox_, cpTabela(), id, motivo);
}

int ContaPagarRepository::remove(const QString& id) const {
  const AuditContext quem = AuditContext::current();
  return db()->transaction([&](DatabaseTransaction& tx) {
    if (TituloBaixaEscrita::temBaixaEfetivadaComTituloPreso(tx, QStringLiteral("contas_pagar"), id))
      throw AppException(
          QStringLiteral("Não é permitido excluir uma conta a pagar que possui pagamentos ativos. "
                         "Estorne os pagamentos antes de excluir o título."));
    const QString agora = DateFormatter::toIsoString(QDateTime::currentDateTimeUtc());
    const QString motivo = QStringLiteral("Exclusão de conta a pagar");
    // who removed it, as the receivables keep it
    const QString por = quem.usuarioNome().trimmed().isEmpty() ? QStringLiteral("Sistema") : quem.usuarioNome();
    const DbRows antes = tx.rawQuery(QStringLiteral("SELECT * FROM contas_pagar WHERE id = ? LIMIT 1"), {id});
    const int n = tx.rawUpdate(QStringLiteral("UPDATE contas_pagar SET deletado_em = ?, deletado_por = ?, "
                                              "motivo_cancelamento = ?, atualizado_em = ? WHERE id = ?"),
                               {agora, por, motivo, agora, id});
    AuditEventOptions o;
    o.executor = &tx;
    o.modulo = QStringLiteral("Financeiro");
    o.entidadeId = id;
    o.motivo = motivo;
    o.usuarioId = quem.usuarioId();
    o.usuarioNome = quem.usuarioNome();
    AuditService::instance().recordEvent(AuditAction::cancel, QStringLiteral("contas_pagar"),
                                         QStringLiteral("conta_pagar.cancelada"), o);
    const DbRow linha = antes.isEmpty() ? DbRow{} : antes.first();
    const QString syncId =
        cpPreenchido(linha.value(QStringLiteral("sync_id"))) ? linha.value(QStringLiteral("sync_id")).toString() : id;
    const QVariant versao = linha.value(QStringLiteral("version"));
    outbox_.adicionarExclusaoOutbox(tx, versao.isNull() ? 1 : versao.toInt(), QStringLiteral("contas_pagar"), syncId,
                                    {{QStringLiteral("id"), id},
                                     {QStringLiteral("sync_id"), syncId},
                                     {QStringLiteral("deletado_em"), agora},
                                     {QStringLiteral("deletado_por"), por},
                                     {QStringLiteral("motivo_cancelamento"), motivo},
                                     {QStringLiteral("atualizado_em"), agora}});
    return n;
  });
}

QList<TituloBaixaModel> ContaPagarRepository::obterHistoricoBaixas(const QString& id) const {
  return TituloBaixaEscrita::historico(*db(), id);
}

void ContaPagarRepository::sanitizarDadosInconsistentes() const { TituloComum::sanitizar(*db(), cpTabela()); }

void ContaPagarRepository::baixarPagamento(const PedidoBaixaTitulo& pedido) const {
  TituloBaixaEscrita::baixar(db(), outbox_, TituloBaixaEscrita::Lado::pagar, pedido);
}

bool ContaPagarRepository::estornarBaixa(const QString& tituloId, const QString& baixaId, const QString& motivo,
                                         const TituloBaixaEscrita::LocalEstorno& local) const {
  return TituloBaixaEscrita::estornar(db(), outbox_, TituloBaixaEscrita::Lado::pagar, tituloId, baixaId, motivo, local);
}

void ContaPagarRepository::registrarPagamentoExterno(DatabaseExecutor& tx, OutboxPort& outbox,
                                                     const PagamentoExterno& p) {
  // held before it is read, as a settlement holds it
  tx.rawUpdate(QStringLiteral("UPDATE contas_pagar SET atualizado_em = atualizado_em WHERE id = ?"), {p.tituloId});
  const DbRows achado =
      tx.rawQuery(QStringLiteral("SELECT valor_centavos, COALESCE(valor_pago_centavos, 0) AS pago, desconto_centavos, "
                                 "juros_multa_centavos, status FROM contas_pagar WHERE id = ?"),
                  {p.tituloId});
  if (achado.isEmpty()) return;
  if (!tx.hasTable(QStringLiteral("titulo_baixas"))) {
    // a file without settlement rows adds to what the title holds
    auto n = [](const QVariant& v) { return v.isNull() ? qint64(0) : static_cast<qint64>(v.toDouble()); };
    const DbRow& c = achado.first();
    const qint64 valor = n(c.value(QStringLiteral("valor_centavos")));
    const qint64 pago = n(c.value(QStringLiteral("pago"))) + p.valorCentavos;
    const qint64 saldo = valor + n(c.value(QStringLiteral("juros_multa_centavos"))) -
                         n(c.value(QStringLiteral("desconto_centavos"))) - pago;
    const QString de = c.value(QStringLiteral("status")).toString();
    const QString para = saldo > 0 ? QStringLiteral("PARCIALMENTE_PAGO") : QStringLiteral("PAGO");
    if (de != para)
      if (const auto r = MovimentosStatus::recusa(QStringLiteral("contas_pagar"), QStringLiteral("status"), de, para))
        throw AppException(*r);
    if (tx.rawUpdate(QStringLiteral("UPDATE contas_pagar SET valor_pago_centavos = ?, saldo_centavos = ?, status = ?, "
                                    "data_pagamento = ?, atualizado_em = ? WHERE id = ? AND COALESCE(status, '') = ?"),
                     {pago, std::max<qint64>(saldo, 0), para, p.agoraIso, p.agoraIso, p.tituloId, de}) != 1)
      throw AppException(
          QStringLiteral("O título a pagar mudou em outro terminal ao mesmo tempo. Nada foi gravado: tente de novo."));
    TituloComum::enfileirar(tx, outbox, QStringLiteral("contas_pagar"), p.tituloId, QStringLiteral("UPDATE"));
    return;
  }
  const QVariantMap baixa{{QStringLiteral("id"), UuidUtil::v7()},
                          {QStringLiteral("tipo"), QStringLiteral("PAGAR")},
                          {QStringLiteral("titulo_id"), p.tituloId},
                          {QStringLiteral("data_baixa"), p.agoraIso},
                          {QStringLiteral("valor_pago_centavos"), p.valorCentavos},
                          {QStringLiteral("desconto_centavos"), 0},
                          {QStringLiteral("juros_multa_centavos"), 0},
                          {QStringLiteral("forma_pagamento_nome"), p.formaPagamentoNome},
                          {QStringLiteral("local_conta_id"), QVariant()},
                          {QStringLiteral("caixa_id"), p.caixaId ? QVariant(*p.caixaId) : QVariant()},
                          {QStringLiteral("observacao"), p.observacao},
                          {QStringLiteral("usuario_id"), p.usuarioId ? QVariant(*p.usuarioId) : QVariant()},
                          {QStringLiteral("usuario_nome"), p.usuarioNome},
                          {QStringLiteral("status"), QStringLiteral("EFETIVADA")},
                          {QStringLiteral("criado_em"), p.agoraIso}};
  tx.insert(QStringLiteral("titulo_baixas"), baixa);
  outbox.adicionarOutbox(tx, QStringLiteral("titulo_baixas"), baixa.value(QStringLiteral("id")).toString(),
                         QStringLiteral("INSERT"), baixa, 1);
  // the title's figures from all its settlements, as every other terminal works them out
  TituloBaixaEscrita::recalcularTitulo(tx, TituloBaixaEscrita::Lado::pagar, p.tituloId, p.agoraIso);
  TituloComum::enfileirar(tx, outbox, QStringLiteral("contas_pagar"), p.tituloId, QStringLiteral("UPDATE"));
}
