#include "repositories/cliente_repository.h"

#include "core/database/escopo_de_operacao.h"
#include "core/database/versao_lida.h"
#include "repositories/limites_retaguarda.h"

#include "core/app_exception.h"
#include "core/audit/audit_service.h"
#include "core/audit/auditable_repository_helper.h"
#include "core/database/database_helper.h"
#include "core/database/texto_dobrado_sql.h"
#include "core/utils/clock.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/mask_utils.h"
#include "repositories/outbox_port.h"
#include "repositories/registro_vivo.h"

namespace {

const QString kTabelaClientes = QStringLiteral("clientes");

// The open amount of a receivable; null parts count as 0.
const char* const kValorAberto =
    "(cr.valor_centavos + COALESCE(cr.juros_multa_centavos, 0) - COALESCE(cr.desconto_centavos, 0) - "
    "COALESCE(cr.valor_recebido_centavos, 0))";

// Open titles that are the customer's debt: those entered by hand and a sale's on-account
// (fiado / crediário) part. A sale's card settlement forecast names the customer too, but the
// card company owes it. What a sale's title is comes from how the sale wrote it (its
// description): a settlement by PIX renames its payment form, and the debt stays the
// customer's all the same.
QString condicaoTitulosAbertos() {
  return QStringLiteral(
             "cr.status IN ('PENDENTE', 'EM_ABERTO', 'PARCIALMENTE_RECEBIDO') AND cr.deletado_em IS NULL "
             "AND %1 > 0 AND (cr.venda_id IS NULL OR LOWER(COALESCE(cr.descricao, '')) LIKE '%fiado%' OR "
             "LOWER(COALESCE(cr.descricao, '')) LIKE '%credi_rio%' OR LOWER(COALESCE(cr.forma_pagamento_nome, '')) "
             "LIKE '%fiado%' OR LOWER(COALESCE(cr.forma_pagamento_nome, '')) LIKE '%credi_rio%')")
      .arg(QString::fromLatin1(kValorAberto));
}

// Sums come back as integers, reals or numeric text depending on the engine.
qint64 inteiroDaSoma(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return 0;
  bool ok = false;
  const qint64 n = v.toLongLong(&ok);
  if (ok) return n;
  return static_cast<qint64>(v.toString().toDouble());
}

std::optional<QString> textoOuNada(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return std::nullopt;
  return v.toString();
}

bool linhaEPadrao(const DbRow& row) { return inteiroDaSoma(row.value(QStringLiteral("is_padrao"))) == 1; }

// The document as typed, before the row's normalisation could cut or drop a character.
void exigirDocumentoValidoCli(const ClienteModel& cliente) {
  if (cliente.cpfCnpj) {
    const QString erro = MaskUtils::erroCpfCnpj(*cliente.cpfCnpj, QStringLiteral("CPF/CNPJ do cliente"));
    if (!erro.isEmpty()) throw AppException(erro);
  }
}

// A record stored before the rule keeps its other fields editable (an inactivation, a phone):
// the pair is judged when it is written new or changed.
void exigirInscricaoDoContribuinteCli(const ClienteModel& cliente, const DbRow* antes) {
  const QString erro = ClienteRepository::erroInscricaoEstadual(cliente.indicadorIe, cliente.rgIe);
  if (erro.isEmpty()) return;
  const QVariantMap novo = cliente.toMap();
  if (antes &&
      antes->value(QStringLiteral("indicador_ie")).toString() ==
          novo.value(QStringLiteral("indicador_ie")).toString() &&
      antes->value(QStringLiteral("rg_ie")).toString() == novo.value(QStringLiteral("rg_ie")).toString())
    return;
  throw AppException(erro);
}

// The document decides the person type wherever the record was made; without one, the
// record's own choice stays.
QString tipoDoDocumentoCli(const ClienteModel& cliente) {
  return DocumentNormalizer::tipoPessoa(cliente.cpfCnpj.value_or(QString()), cliente.tipoPessoa);
}

}  // namespace

QString ClienteRepository::erroInscricaoEstadual(const QString& indicadorIe, const std::optional<QString>& inscricao) {
  if (indicadorIe.trimmed() != QLatin1String("1")) return {};
  const QString texto = inscricao.value_or(QString());
  for (const QChar c : texto)
    if (c.isDigit()) return {};
  return QStringLiteral(
      "Um cliente \"1 — Contribuinte ICMS\" precisa da sua Inscrição Estadual em números (\"ISENTO\" não é uma "
      "inscrição). Informe a Inscrição Estadual, ou escolha \"2 — Contribuinte Isento\" se o cliente é isento de "
      "inscrição.");
}

ClienteRepository::ClienteRepository(std::shared_ptr<Database> database, OutboxPort& outbox, const Clock* clock)
    : database_(std::move(database)), outbox_(outbox), clock_(clock) {}

std::shared_ptr<Database> ClienteRepository::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

// The title's own overdue rule: due before today began, in local time (a title due yesterday
// at 21:30 is stored with today's UTC date, and is overdue all the same).
TituloComum::CondicaoSql ClienteRepository::vencidoHoje(const QString& coluna) const {
  const QDateTime agora = (clock_ ? *clock_ : Clock::system()).now();
  return TituloComum::venceAntesDoDia(coluna, agora.toLocalTime().date());
}

QList<ClienteModel> ClienteRepository::getClientes(int limite, std::optional<int> offset, const QString& busca) const {
  QString where = QStringLiteral("deletado_em IS NULL AND ativo = 1");
  QVariantList args;
  const QString termo = busca.trimmed();
  if (!termo.isEmpty()) {
    // names accents and case aside; the document and the phone as typed
    const auto d = db();
    where += QStringLiteral(" AND (%1 OR cpf_cnpj LIKE ? OR %2 OR celular LIKE ? OR %3)")
                 .arg(TextoDobradoSql::contem(*d, QStringLiteral("nome")),
                      TextoDobradoSql::contem(*d, QStringLiteral("email")),
                      TextoDobradoSql::contem(*d, QStringLiteral("cidade_nome")));
    const QString padrao = QLatin1Char('%') + termo + QLatin1Char('%');
    const QString dobrado = TextoDobradoSql::contendo(termo);
    args << dobrado << padrao << dobrado << padrao << dobrado;
  }
  // page figures are our own integers, written in so every engine reads them alike
  QString sql = QStringLiteral("SELECT * FROM clientes WHERE %1 ORDER BY is_padrao DESC, nome ASC LIMIT %2")
                    .arg(where)
                    .arg(limite);
  if (offset) sql += QStringLiteral(" OFFSET %1").arg(*offset);
  QList<ClienteModel> out;
  for (const DbRow& r : db()->rawQuery(sql, args)) out.append(ClienteModel::fromMap(r));
  return out;
}

int ClienteRepository::countClientes() const {
  const DbRows rows =
      db()->rawQuery(QStringLiteral("SELECT COUNT(*) AS total FROM clientes WHERE deletado_em IS NULL AND ativo = 1"));
  return rows.isEmpty() ? 0 : static_cast<int>(inteiroDaSoma(rows.first().value(QStringLiteral("total"))));
}

std::optional<ClienteModel> ClienteRepository::getClienteById(const QString& id) const {
  const DbRows rows =
      db()->rawQuery(QStringLiteral("SELECT * FROM clientes WHERE id = ? AND deletado_em IS NULL LIMIT 1"), {id});
  if (rows.isEmpty()) return std::nullopt;
  return ClienteModel::fromMap(rows.first());
}

std::optional<ClienteModel> ClienteRepository::getClienteByCpfCnpj(const QString& documento) const {
  const QString canonico = DocumentNormalizer::normalizeCpfCnpj(documento);
  if (canonico.isEmpty()) return std::nullopt;
  // rows written before documents were reduced to digits may still carry their mask
  const DbRows rows = db()->rawQuery(
      QStringLiteral("SELECT * FROM clientes WHERE deletado_em IS NULL AND UPPER(REPLACE(REPLACE(REPLACE(REPLACE("
                     "COALESCE(cpf_cnpj, ''), '.', ''), '-', ''), '/', ''), ' ', '')) = ? ORDER BY id LIMIT 1"),
      {canonico});
  if (rows.isEmpty()) return std::nullopt;
  return ClienteModel::fromMap(rows.first());
}

bool ClienteRepository::exists(const QString& id) const {
  if (id.isEmpty()) return false;
  return !db()->rawQuery(QStringLiteral("SELECT id FROM clientes WHERE id = ? LIMIT 1"), {id}).isEmpty();
}

qint64 ClienteRepository::insert(const ClienteModel& cliente) const {
  exigirDocumentoValidoCli(cliente);
  exigirInscricaoDoContribuinteCli(cliente, nullptr);
  LimitesRetaguarda::validarLinha(*db(), kTabelaClientes, cliente.toMap());
  QVariantMap row = AuditableRepositoryHelper::applyAuditOnInsert(cliente.toMap());
  row.insert(QStringLiteral("tipo_pessoa"), tipoDoDocumentoCli(cliente));
  return db()->transaction([&](DatabaseTransaction& tx) {
    const qint64 r = tx.insert(QStringLiteral("clientes"), row);
    AuditService::instance().logCreate(row, cliente.id, QStringLiteral("cliente"), &tx);
    outbox_.adicionarOutbox(tx, kTabelaClientes, cliente.syncId, QStringLiteral("INSERT"), row, 1);
    return r;
  });
}

int ClienteRepository::update(const ClienteModel& cliente) const {
  if (cliente.isPadrao) throw ClientePadraoException(QStringLiteral("alterado"));
  exigirDocumentoValidoCli(cliente);
  LimitesRetaguarda::validarLinha(*db(), kTabelaClientes, cliente.toMap());
  return db()->transaction([&](DatabaseTransaction& tx) {
    const DbRows antes = tx.rawQuery(QStringLiteral("SELECT * FROM clientes WHERE id = ? LIMIT 1"), {cliente.id});
    if (antes.isEmpty()) VersaoLida::recusarExcluido(kTabelaClientes);
    // a record that lost its flag on the way must not turn the stored default into a plain customer
    if (linhaEPadrao(antes.first())) throw ClientePadraoException(QStringLiteral("alterado"));
    exigirInscricaoDoContribuinteCli(cliente, &antes.first());
    QVariantMap row = AuditableRepositoryHelper::applyAuditOnUpdate(cliente.toMap(), cliente.version);
    row.insert(QStringLiteral("tipo_pessoa"), tipoDoDocumentoCli(cliente));
    const int n = VersaoLida::gravar(tx, kTabelaClientes, cliente.id, row, cliente.version);
    const QVariant v = row.value(QStringLiteral("version"));
    AuditService::instance().logUpdate(row, antes.first(), cliente.id, QStringLiteral("cliente"), &tx,
                                       v.canConvert<int>() ? v.toInt() : 1);
    outbox_.adicionarOutbox(tx, kTabelaClientes, cliente.syncId, QStringLiteral("UPDATE"), row, cliente.version);
    return n;
  });
}

int ClienteRepository::deleteSoft(const QString& id) const {
  return db()->transaction([&](DatabaseTransaction& tx) {
    const DbRows antes = tx.rawQuery(QStringLiteral("SELECT * FROM clientes WHERE id = ? LIMIT 1"), {id});
    if (antes.isEmpty()) return 0;
    const DbRow& anterior = antes.first();
    if (linhaEPadrao(anterior)) throw ClientePadraoException(QStringLiteral("excluído"));
    const QVariant vAntes = anterior.value(QStringLiteral("version"));
    const int versao = vAntes.isNull() ? 1 : static_cast<int>(inteiroDaSoma(vAntes));
    const QString motivo = QString::fromUtf8(kMotivoExclusao);
    const QVariantMap colunas = AuditableRepositoryHelper::buildSoftDeleteMap(motivo, versao);
    const int n = tx.update(QStringLiteral("clientes"), colunas, QStringLiteral("id = ?"), {id});
    if (n == 0) return 0;
    AuditService::instance().logSoftDelete(anterior, id, QStringLiteral("cliente"), &tx, motivo);
    const QString syncId = anterior.value(QStringLiteral("sync_id")).toString();
    const QString identidade = syncId.isEmpty() ? id : syncId;
    QVariantMap payload = colunas;
    payload.insert(QStringLiteral("id"), id);
    payload.insert(QStringLiteral("sync_id"), identidade);
    outbox_.adicionarExclusaoOutbox(tx, versao, kTabelaClientes, identidade, payload);
    return n;
  });
}

QList<ClienteCreditoResumo> ClienteRepository::getResumoCreditoTodosClientes() const {
  auto d = db();
  // older layouts have no mobile column: the phone stands in (asked of the catalogue, never
  // learnt from a failing statement)
  bool temCelular = false;
  for (const DbRow& c : d->rawQuery(QStringLiteral("PRAGMA table_info(clientes)")))
    if (c.value(QStringLiteral("name")).toString().compare(QLatin1String("celular"), Qt::CaseInsensitive) == 0)
      temCelular = true;
  const QString fone = temCelular ? QStringLiteral("c.celular") : QStringLiteral("c.telefone");
  const TituloComum::CondicaoSql vencido = vencidoHoje(QStringLiteral("cr.data_vencimento"));
  const QString sql = QStringLiteral(
                          "SELECT c.id, c.nome, c.cpf_cnpj, %1 AS celular, c.limite_credito_centavos, "
                          "COALESCE(SUM(t.aberto), 0) AS total_aberto, COUNT(t.id) AS qtd_titulos, "
                          "COALESCE(SUM(CASE WHEN t.vencido = 1 THEN t.aberto ELSE 0 END), 0) AS total_vencido, "
                          "COALESCE(SUM(t.vencido), 0) AS qtd_vencidos "
                          "FROM clientes c LEFT JOIN (SELECT cr.id, cr.cliente_id, %2 AS aberto, "
                          "CASE WHEN %4 THEN 1 ELSE 0 END AS vencido FROM contas_receber cr WHERE %3) t "
                          "ON t.cliente_id = c.id WHERE c.deletado_em IS NULL "
                          "GROUP BY c.id, c.nome, c.cpf_cnpj, %1, c.limite_credito_centavos ORDER BY c.nome ASC")
                          .arg(fone, QString::fromLatin1(kValorAberto), condicaoTitulosAbertos(), vencido.sql);
  QList<ClienteCreditoResumo> out;
  for (const DbRow& r : d->rawQuery(sql, vencido.binds)) {
    ClienteCreditoResumo s;
    s.id = r.value(QStringLiteral("id")).toString();
    s.nome = r.value(QStringLiteral("nome")).toString();
    s.cpfCnpj = textoOuNada(r.value(QStringLiteral("cpf_cnpj")));
    s.celular = textoOuNada(r.value(QStringLiteral("celular")));
    s.limiteCreditoCentavos = inteiroDaSoma(r.value(QStringLiteral("limite_credito_centavos")));
    s.totalAbertoCentavos = inteiroDaSoma(r.value(QStringLiteral("total_aberto")));
    s.qtdTitulos = static_cast<int>(inteiroDaSoma(r.value(QStringLiteral("qtd_titulos"))));
    s.totalVencidoCentavos = inteiroDaSoma(r.value(QStringLiteral("total_vencido")));
    s.creditoDisponivelCentavos = s.limiteCreditoCentavos - s.totalAbertoCentavos;
    out.append(s);
  }
  return out;
}

std::optional<bool> ClienteRepository::limiteCobreEm(DatabaseExecutor& tx, const QString& clienteId, qint64 centavos) {
  // the row lock first, in its own statement: on PostgreSQL the next statement then reads
  // what the sale that held it committed; on MariaDB the sum inside an update is a locking read.
  // Both set the limit to itself: a lock of the sale's own act, not a change of the customer.
  const EscopoDeOperacao trava = EscopoDeOperacao::sistema(QStringLiteral("trava do limite do cliente"));
  const QString travar =
      QStringLiteral("UPDATE clientes SET limite_credito_centavos = limite_credito_centavos WHERE id = ?");
  if (tx.rawUpdate(travar, {clienteId}) == 0) return std::nullopt;
  RegistroVivo::exigir(tx, RegistroVivo::Tipo::cliente, clienteId);
  const QString cabe =
      travar + QStringLiteral(
                   " AND limite_credito_centavos - (SELECT COALESCE(SUM(%1), 0) FROM contas_receber cr "
                   "WHERE cr.cliente_id = ? AND %2) >= ?")
                   .arg(QString::fromLatin1(kValorAberto), condicaoTitulosAbertos());
  return tx.rawUpdate(cabe, {clienteId, clienteId, centavos}) > 0;
}

qint64 ClienteRepository::creditoDisponivelEm(DatabaseExecutor& tx, const QString& clienteId) {
  const DbRows rows = tx.rawQuery(
      QStringLiteral("SELECT c.limite_credito_centavos - (SELECT COALESCE(SUM(%1), 0) FROM contas_receber cr WHERE "
                     "cr.cliente_id = c.id AND %2) AS disponivel FROM clientes c WHERE c.id = ?")
          .arg(QString::fromLatin1(kValorAberto), condicaoTitulosAbertos()),
      {clienteId});
  return rows.isEmpty() ? 0 : inteiroDaSoma(rows.first().value(QStringLiteral("disponivel")));
}

ClienteCreditoResumo ClienteRepository::obterResumoCreditoCliente(const QString& id) const {
  ClienteCreditoResumo s;
  s.id = id;
  const auto cliente = getClienteById(id);
  if (!cliente) {
    s.nome = QStringLiteral("Cliente não encontrado");
    return s;
  }
  const TituloComum::CondicaoSql vencido = vencidoHoje(QStringLiteral("cr.data_vencimento"));
  const QString sql = QStringLiteral(
                          "SELECT COALESCE(SUM(%1), 0) AS total_aberto, COUNT(*) AS qtd_titulos, "
                          "COALESCE(SUM(CASE WHEN %3 THEN %1 ELSE 0 END), 0) AS "
                          "total_vencido FROM contas_receber cr WHERE cr.cliente_id = ? AND %2")
                          .arg(QString::fromLatin1(kValorAberto), condicaoTitulosAbertos(), vencido.sql);
  const DbRows rows = db()->rawQuery(sql, vencido.binds + QVariantList{id});
  s.nome = cliente->nome;
  s.cpfCnpj = cliente->cpfCnpj;
  s.celular = cliente->celular;
  s.limiteCreditoCentavos = cliente->limiteCreditoCentavos;
  if (!rows.isEmpty()) {
    s.totalAbertoCentavos = inteiroDaSoma(rows.first().value(QStringLiteral("total_aberto")));
    s.qtdTitulos = static_cast<int>(inteiroDaSoma(rows.first().value(QStringLiteral("qtd_titulos"))));
    s.totalVencidoCentavos = inteiroDaSoma(rows.first().value(QStringLiteral("total_vencido")));
  }
  s.creditoDisponivelCentavos = s.limiteCreditoCentavos - s.totalAbertoCentavos;
  return s;
}
