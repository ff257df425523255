#include "repositories/despesa_recorrente_repository.h"

#include "core/app_exception.h"
#include "core/audit/audit_service.h"
#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/larguras_texto_servidor.h"
#include "core/database/texto_dobrado_sql.h"
#include "core/database/versao_lida.h"
#include "core/utils/date_formatter.h"
#include "core/utils/log.h"
#include "repositories/limites_retaguarda.h"

namespace {

QVariant drrNulo(const std::optional<QString>& t) { return t ? QVariant(*t) : QVariant(); }

QVariant drrHora(const std::optional<QDateTime>& t) {
  return t ? QVariant(DespesaRecorrenteModel::horaLocal(*t)) : QVariant();
}

}  // namespace

const QString DespesaRecorrenteRepository::kCriarTabela = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS despesas_recorrentes ("
    "id TEXT PRIMARY KEY, empresa_id TEXT, filial_id TEXT, usuario_id TEXT, descricao TEXT NOT NULL, "
    "fornecedor_id TEXT, fornecedor_nome TEXT, plano_conta_id TEXT, local_conta_id TEXT, centro_custo TEXT, "
    "tipo TEXT NOT NULL DEFAULT 'FIXO', valor_centavos INTEGER NOT NULL DEFAULT 0, "
    "periodicidade TEXT NOT NULL DEFAULT 'MENSAL', dia_vencimento INTEGER NOT NULL DEFAULT 5, "
    "data_inicio TEXT NOT NULL, data_fim TEXT, forma_pagamento_prevista TEXT, "
    "status TEXT NOT NULL DEFAULT 'ATIVO', observacao TEXT, ultima_competencia_gerada TEXT, "
    "criado_em TEXT NOT NULL, atualizado_em TEXT, deletado_em TEXT, deletado_por TEXT)");

DespesaRecorrenteRepository::DespesaRecorrenteRepository(std::shared_ptr<Database> database)
    : database_(std::move(database)) {}

std::shared_ptr<Database> DespesaRecorrenteRepository::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

void DespesaRecorrenteRepository::garantirTabela() const {
  try {
    const EscopoDeOperacao estrutura = EscopoDeOperacao::estrutura(QStringLiteral("tabela das despesas recorrentes"));
    db()->execute(kCriarTabela);
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[DespesaRecorrenteRepository] Erro ao garantir tabela: ") + QString::fromUtf8(e.what()));
  }
}

QList<DespesaRecorrenteModel> DespesaRecorrenteRepository::listar(bool apenasAtivas, const QString& busca) const {
  garantirTabela();
  QString sql = QStringLiteral("SELECT * FROM despesas_recorrentes WHERE deletado_em IS NULL");
  QVariantList args;
  if (apenasAtivas) sql += QStringLiteral(" AND status = 'ATIVO'");
  if (!busca.trimmed().isEmpty()) {
    const Database& d = *db();
    sql += QStringLiteral(" AND (%1 LIKE ?%3 OR %2 LIKE ?%3)")
               .arg(TextoDobradoSql::coluna(d, QStringLiteral("descricao")),
                    TextoDobradoSql::coluna(d, QStringLiteral("COALESCE(fornecedor_nome, '')")),
                    QLatin1String(TextoDobradoSql::kEscape));
    const QString termo = TextoDobradoSql::contendo(busca);
    args << termo << termo;
  }
  sql += QStringLiteral(" ORDER BY descricao ASC");
  QList<DespesaRecorrenteModel> out;
  for (const QVariantMap& r : db()->rawQuery(sql, args)) out << DespesaRecorrenteModel::fromMap(r);
  return out;
}

namespace {

// What the trail keeps of a rule: the columns its form edits.
QVariantMap drrTrilha(const DespesaRecorrenteModel& d, const QString& periodicidade) {
  return {{QStringLiteral("descricao"), d.descricao},
          {QStringLiteral("fornecedor_nome"), drrNulo(d.fornecedorNome)},
          {QStringLiteral("tipo"), d.tipo},
          {QStringLiteral("valor_centavos"), d.valorCentavos},
          {QStringLiteral("periodicidade"), periodicidade},
          {QStringLiteral("dia_vencimento"), d.diaVencimento},
          {QStringLiteral("status"), d.status}};
}

}  // namespace

void DespesaRecorrenteRepository::salvar(const DespesaRecorrenteModel& d) const {
  garantirTabela();
  LimitesRetaguarda::validarLinha(*db(), QStringLiteral("despesas_recorrentes"),
                                  {{QStringLiteral("descricao"), d.descricao},
                                   {QStringLiteral("fornecedor_nome"), drrNulo(d.fornecedorNome)},
                                   {QStringLiteral("centro_custo"), drrNulo(d.centroCusto)},
                                   {QStringLiteral("tipo"), d.tipo},
                                   {QStringLiteral("valor_centavos"), d.valorCentavos},
                                   {QStringLiteral("forma_pagamento_prevista"), drrNulo(d.formaPagamentoPrevista)},
                                   {QStringLiteral("observacao"), drrNulo(d.observacao)}});
  // each month's payable takes the description with its reference " (Ref. MM/AAAA)" and the
  // supplier's name: a rule whose payable cannot be written on a server is refused here
  const int larguraDescricao =
      LargurasTextoServidor::largura(QStringLiteral("contas_pagar"), QStringLiteral("descricao")) - 15;
  if (larguraDescricao > 0 && LargurasTextoServidor::caracteres(d.descricao) > larguraDescricao)
    throw AppException(QStringLiteral("A descrição tem %1 caracteres; cabem até %2, pois cada conta a pagar gerada "
                                      "leva também o mês de referência.")
                           .arg(LargurasTextoServidor::caracteres(d.descricao))
                           .arg(larguraDescricao));
  if (d.fornecedorNome)
    LimitesRetaguarda::validarTextos(*db(), QStringLiteral("contas_pagar"),
                                     {{QStringLiteral("fornecedor_nome"), *d.fornecedorNome,
                                       LimitesRetaguarda::rotuloDaColuna(QStringLiteral("fornecedor_nome"))}});
  const QString periodicidade = Periodicidade::nome(d.periodicidade);
  // the rule and its trail in one transaction
  db()->transaction([&](DatabaseTransaction& tx) { salvarNa(tx, d, periodicidade); });
}

void DespesaRecorrenteRepository::salvarNa(DatabaseExecutor& tx, const DespesaRecorrenteModel& d,
                                           const QString& periodicidade) const {
  const DbRows antes = tx.rawQuery(QStringLiteral("SELECT * FROM despesas_recorrentes WHERE id = ?;"), {d.id});
  const bool existe = !antes.isEmpty();
  if (!existe) {
    tx.rawInsert(QStringLiteral("INSERT INTO despesas_recorrentes (id, empresa_id, filial_id, usuario_id, descricao, "
                                "fornecedor_id, fornecedor_nome, plano_conta_id, local_conta_id, centro_custo, tipo, "
                                "valor_centavos, periodicidade, dia_vencimento, data_inicio, data_fim, "
                                "forma_pagamento_prevista, status, observacao, ultima_competencia_gerada, criado_em, "
                                "atualizado_em, deletado_em, deletado_por) "
                                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {d.id,
                  drrNulo(d.empresaId),
                  drrNulo(d.filialId),
                  drrNulo(d.usuarioId),
                  d.descricao,
                  drrNulo(d.fornecedorId),
                  drrNulo(d.fornecedorNome),
                  drrNulo(d.planoContaId),
                  drrNulo(d.localContaId),
                  drrNulo(d.centroCusto),
                  d.tipo,
                  d.valorCentavos,
                  periodicidade,
                  d.diaVencimento,
                  DespesaRecorrenteModel::horaLocal(d.dataInicio),
                  drrHora(d.dataFim),
                  drrNulo(d.formaPagamentoPrevista),
                  d.status,
                  drrNulo(d.observacao),
                  drrNulo(d.ultimaCompetenciaGerada),
                  DespesaRecorrenteModel::horaLocal(d.criadoEm),
                  drrHora(d.atualizadoEm),
                  drrHora(d.deletadoEm),
                  drrNulo(d.deletadoPor)});
    AuditService::instance().logCreate(drrTrilha(d, periodicidade), d.id, QStringLiteral("despesas_recorrentes"), &tx);
    return;
  }
  // over the stamp the form read: a save, an inactivation or a deletion of another terminal since
  // is named and nothing is written; the months already generated are the processing's, never the form's
  VersaoLida::gravarSobreCarimbo(
      tx, QStringLiteral("despesas_recorrentes"), d.id,
      {{QStringLiteral("descricao"), d.descricao},
       {QStringLiteral("fornecedor_id"), drrNulo(d.fornecedorId)},
       {QStringLiteral("fornecedor_nome"), drrNulo(d.fornecedorNome)},
       {QStringLiteral("plano_conta_id"), drrNulo(d.planoContaId)},
       {QStringLiteral("local_conta_id"), drrNulo(d.localContaId)},
       {QStringLiteral("centro_custo"), drrNulo(d.centroCusto)},
       {QStringLiteral("tipo"), d.tipo},
       {QStringLiteral("valor_centavos"), d.valorCentavos},
       {QStringLiteral("periodicidade"), periodicidade},
       {QStringLiteral("dia_vencimento"), d.diaVencimento},
       {QStringLiteral("data_inicio"), DespesaRecorrenteModel::horaLocal(d.dataInicio)},
       {QStringLiteral("data_fim"), drrHora(d.dataFim)},
       {QStringLiteral("forma_pagamento_prevista"), drrNulo(d.formaPagamentoPrevista)},
       {QStringLiteral("status"), d.status},
       {QStringLiteral("observacao"), drrNulo(d.observacao)},
       {QStringLiteral("atualizado_em"), DespesaRecorrenteModel::horaLocal(QDateTime::currentDateTime())}},
      QStringLiteral("atualizado_em"), DateFormatter::parseIsoStringOrNull(d.atualizadoEmLido));
  AuditService::instance().logUpdate(drrTrilha(d, periodicidade), antes.first(), d.id,
                                     QStringLiteral("despesas_recorrentes"), &tx);
}

void DespesaRecorrenteRepository::excluirLogicamente(const QString& id) const {
  db()->transaction([&](DatabaseTransaction& tx) {
    const DbRows antes = tx.rawQuery(QStringLiteral("SELECT * FROM despesas_recorrentes WHERE id = ?"), {id});
    const int n = tx.rawUpdate(QStringLiteral("UPDATE despesas_recorrentes SET deletado_em = ?, deletado_por = '', "
                                              "status = 'INATIVO' WHERE id = ?"),
                               {DespesaRecorrenteModel::horaLocal(QDateTime::currentDateTime()), id});
    if (n > 0 && !antes.isEmpty())
      AuditService::instance().logSoftDelete(antes.first(), id, QStringLiteral("despesas_recorrentes"), &tx);
  });
}

void DespesaRecorrenteRepository::atualizarUltimaCompetencia(const QString& id, const QString& competencia) const {
  db()->rawUpdate(
      QStringLiteral("UPDATE despesas_recorrentes SET ultima_competencia_gerada = ?, atualizado_em = ? WHERE id = ?"),
      {competencia, DespesaRecorrenteModel::horaLocal(QDateTime::currentDateTime()), id});
}
