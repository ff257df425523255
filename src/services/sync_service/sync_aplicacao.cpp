// Applying one pulled change: read once, skipped when its event was applied before, sent to
// the branch of its entity, and recorded as processed when the branch finishes. Tables
// without a branch of their own are written column by column, but only the tables the
// registry says this terminal receives.
#include "services/sync_service/sync_aplicacao.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/app_exception.h"
#include "core/database/empresa_da_loja.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/migrations/initial_password.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/database/sync_entity_registry.h"
#include "core/database/usuarios_do_primeiro_inicio.h"
#include "core/utils/date_formatter.h"
#include "repositories/empresa_repository.h"
#include "repositories/livro_caixa_repository.h"
#include "services/fiscal/fiscal_ibs_cbs_resolver_service.h"
#include "services/sync_service/sync_outbox_repository.h"
#include "services/sync_service/sync_service.h"

namespace {

// A key of the change that must be text when present.
QString textoDaAlteracao(const QVariantMap& c, const char* chave) {
  const QVariant v = c.value(QString::fromLatin1(chave));
  if (!SyncCampos::temValor(v)) return {};
  if (v.typeId() != QMetaType::QString)
    throw AppException(QStringLiteral("O campo \"%1\" da alteração não é um texto.").arg(QString::fromLatin1(chave)));
  return v.toString();
}

qint64 versaoDaAlteracao(const QVariant& v) {
  if (!SyncCampos::ehNumero(v)) throw AppException(QStringLiteral("A versão recebida do servidor não é um número."));
  return SyncCampos::inteiro(v, QStringLiteral("version"));
}

bool marcaExclusao(const QVariant& v) {
  if (!SyncCampos::temValor(v)) return false;
  const QString t = SyncCampos::texto(v);
  return !t.isEmpty() && t != QLatin1String("null");
}

}  // namespace

// Whether a pull replaced the hash of a user this installation seeded, who now opens with the
// company's password; then the installation's initial-password file, which would name a password
// that no longer opens it, is removed.
bool SyncCampos::esquecerSenhaInicialSubstituida(Database* db, const QVariantMap& antes, const QVariantMap& gravados) {
  const QString id = antes.value(QStringLiteral("id")).toString();
  if (!UsuariosDoPrimeiroInicio::eh(id)) return false;
  const QString novo = SyncCampos::texto(gravados.value(QStringLiteral("password_hash"))).trimmed();
  if (novo.isEmpty()) return false;
  // the seeded row may hold its hash in the older column
  for (const char* c : {"password_hash", "senha"})
    if (SyncCampos::texto(antes.value(QString::fromLatin1(c))).trimmed() == novo) return false;
  auto* local = dynamic_cast<SqliteDatabase*>(db);
  const QString arquivo = InitialPassword::arquivoPara(local ? local->path() : QString());
  return QFile::exists(arquivo) && QFile::remove(arquivo);
}

QString SyncCampos::empresaDoArquivo(DatabaseExecutor& ex) { return EmpresaDaLoja::id(ex); }

QString SyncCampos::empresaDoUsuario(DatabaseExecutor& ex, const QVariant& recebida) {
  const QString doArquivo = empresaDoArquivo(ex);
  const QString nomeada = temValor(recebida) ? texto(recebida).trimmed() : QString();
  if (nomeada.isEmpty() || nomeada == doArquivo || !ex.hasTable(QStringLiteral("empresa"))) return doArquivo;
  // the tenant, the central's code or another till's placeholder are this shop under other
  // names: only a company this file holds keeps its own users
  const bool outraDoArquivo =
      !ex.rawQuery(QStringLiteral("SELECT id FROM empresa WHERE id = ? LIMIT 1"), {nomeada}).isEmpty();
  return outraDoArquivo ? nomeada : doArquivo;
}

QString SyncCampos::idNovaLinha(DatabaseExecutor& ex, const QString& tabela, const AlteracaoServidor& a) {
  const QString proprio = SyncCampos::id(a.payload.value(QStringLiteral("id")));
  if (proprio.isEmpty() || proprio == a.entityId) return a.entityId;
  const bool livre =
      ex.rawQuery(QStringLiteral("SELECT id FROM %1 WHERE id = ? LIMIT 1").arg(tabela), {proprio}).isEmpty();
  return livre ? proprio : a.entityId;
}

QString SyncCampos::numeroVendaLivre(DatabaseExecutor& ex, const QString& numero, const QString& idLocal,
                                     const QString& idServidor) {
  auto tomado = [&](const QString& n) {
    return !ex.rawQuery(QStringLiteral("SELECT id FROM vendas WHERE numero_venda = ? AND id != ? LIMIT 1"),
                        {n, idLocal})
                .isEmpty();
  };
  if (!tomado(numero)) return numero;
  // a number this terminal gives from its own blocks or series is on one of its receipts: the
  // sale arriving with it is refused rather than renumbered
  bool proprio = numero.contains(QLatin1Char('-')) && ex.hasTable(QStringLiteral("vendas_numeracao")) &&
                 !ex.rawQuery(QStringLiteral("SELECT 1 FROM vendas_numeracao WHERE id = ? LIMIT 1"),
                              {QStringLiteral("serie:") + numero.section(QLatin1Char('-'), 0, 0)})
                      .isEmpty();
  bool soDigitos = !numero.isEmpty() && numero.size() <= 12;
  for (const QChar c : numero) soDigitos = soDigitos && c >= u'0' && c <= u'9';
  if (!proprio && soDigitos && ex.hasTable(QStringLiteral("vendas_numeracao_faixas")))
    proprio = !ex.rawQuery(QStringLiteral("SELECT 1 FROM vendas_numeracao_faixas WHERE inicio <= ? AND fim >= ? AND "
                                          "proximo > ? LIMIT 1"),
                           {numero.toLongLong(), numero.toLongLong(), numero.toLongLong()})
                   .isEmpty();
  if (proprio)
    throw AppException(
        QStringLiteral("A venda %1 chegou com o número %2, já dado por este terminal a outra venda: recusada.")
            .arg(idServidor, numero));
  // ids made within the same hours share their first six characters, so a second sale
  // clashing on one number would meet the first one's suffix
  const QString curto = numero + QLatin1Char('_') + idServidor.left(6);
  return tomado(curto) ? numero + QLatin1Char('_') + idServidor : curto;
}

void SyncService::registrarInconsistencia(DatabaseTransaction& tx, const QString& detalhes, const QString& entity,
                                          const QString& entitySyncId, const QString& eventId, const QString& criadoEm,
                                          const QString& operation, const QString& tipo) {
  try {
    SyncCampos::isolado(tx, [&](DatabaseTransaction& n) {
      n.insert(QStringLiteral("sync_inconsistencias"),
               {{QStringLiteral("id"), gerarUuidV4()},
                {QStringLiteral("entity"), entity},
                {QStringLiteral("entity_sync_id"), entitySyncId},
                {QStringLiteral("event_id"), eventId},
                {QStringLiteral("operation"), operation},
                {QStringLiteral("tipo_inconsistencia"), tipo},
                {QStringLiteral("detalhes"), detalhes},
                {QStringLiteral("resolvido"), 0},
                {QStringLiteral("criado_em"), criadoEm}},
               ConflictAlgorithm::Ignore);
    });
  } catch (const std::exception&) {
  }
}

void SyncService::aplicarAlteracaoServidor(DatabaseTransaction& tx, const QVariantMap& change) {
  AlteracaoServidor a;
  a.entidade = textoDaAlteracao(change, "entity").trimmed().toLower();
  a.entityId = textoDaAlteracao(change, "entity_id").trimmed();
  const QString op = textoDaAlteracao(change, "operation").trimmed().toUpper();
  a.operacao = op.isEmpty() ? QStringLiteral("UPDATE") : op;
  {
    QVariant e = change.value(QStringLiteral("event_id"));
    if (!SyncCampos::temValor(e)) e = change.value(QStringLiteral("operation_uuid"));
    a.eventId = SyncCampos::texto(e).trimmed();
  }
  a.origem = textoDaAlteracao(change, "origin_device_id").trimmed();
  const QVariant bruto = change.value(QStringLiteral("payload"));
  bool temPayload = false;
  if (bruto.typeId() == QMetaType::QVariantMap) {
    a.payload = bruto.toMap();
    temPayload = true;
  } else if (bruto.typeId() == QMetaType::QString && !bruto.toString().isEmpty()) {
    const QJsonDocument d = QJsonDocument::fromJson(bruto.toString().toUtf8());
    if (d.isObject()) {
      a.payload = d.object().toVariantMap();
      temPayload = true;
    }
  }
  // a change this terminal cannot place is refused whole (the page's caller records it with
  // its identity and goes on with the next change)
  if (a.entidade.isEmpty()) throw AppException(QStringLiteral("Alteração recebida sem a tabela (entity): recusada."));
  if (a.entityId.isEmpty())
    throw AppException(
        QStringLiteral("Alteração de \"%1\" recebida sem a chave da linha (entity_id): recusada.").arg(a.entidade));
  if (!temPayload)
    throw AppException(QStringLiteral("Alteração de \"%1\" %2 recebida sem o conteúdo da linha: recusada.")
                           .arg(a.entidade, a.entityId));
  if (a.entidade == QLatin1String("product") || a.entidade == QLatin1String("produtos"))
    a.payload = SyncCampos::semBarrasSemValor(std::move(a.payload));
  {
    // a row of another company never enters this company's file (a file whose company is not
    // known yet, its tenant provisional, has no company to compare with)
    QString empresa = tenantId().trimmed();
    if (tenantProvisorio(empresa)) empresa.clear();
    for (const QVariant& v :
         {change.value(QStringLiteral("tenant_id")), a.payload.value(QStringLiteral("tenant_id"))}) {
      const QString outra = SyncCampos::temValor(v) ? SyncCampos::texto(v).trimmed() : QString();
      if (!empresa.isEmpty() && !outra.isEmpty() && outra.compare(empresa, Qt::CaseInsensitive) != 0)
        throw AppException(QStringLiteral("Alteração de \"%1\" %2 pertence a outra empresa (%3): recusada.")
                               .arg(a.entidade, a.entityId, outra));
    }
  }

  // another till's first-start user names nobody here, and this till's own never changes by a pull:
  // the same id is every till's
  if (SyncService::linhaDoPrimeiroInicio(a.entidade, a.entityId)) {
    log(QStringLiteral("[PULL][USUARIOS] Usuário do primeiro início ") + a.entityId +
        QStringLiteral(" recebido: não aplicado."));
    return;
  }

  if (!a.eventId.isEmpty()) {
    bool processado = false;
    try {
      SyncCampos::isolado(tx, [&](DatabaseTransaction& n) {
        processado =
            !n.rawQuery(QStringLiteral("SELECT event_id FROM sync_processed_events WHERE event_id = ? LIMIT 1"),
                        {a.eventId})
                 .isEmpty();
      });
    } catch (const std::exception&) {
      processado = false;
    }
    if (processado) {
      log(QStringLiteral("[PULL][IDEMPOTÊNCIA] Evento ") + a.eventId +
          QStringLiteral(" já foi processado anteriormente. Ignorando retry."));
      return;
    }
  }

  a.agora = DateFormatter::toIsoString(QDateTime::currentDateTimeUtc());
  produtosSeguidos_.clear();
  {
    QVariant s = change.value(QStringLiteral("server_sequence"));
    if (!SyncCampos::temValor(s)) s = change.value(QStringLiteral("sequence"));
    a.sequencia = SyncCampos::ehNumero(s) ? s.toLongLong() : SyncCampos::texto(s).trimmed().toLongLong();
  }
  const QVariant versaoPayload = a.payload.value(QStringLiteral("version"));
  const QVariant versaoAlteracao = change.value(QStringLiteral("version"));
  if (SyncCampos::temValor(versaoPayload))
    a.versao = versaoDaAlteracao(versaoPayload);
  else if (SyncCampos::temValor(versaoAlteracao))
    a.versao = versaoDaAlteracao(versaoAlteracao);
  a.exclusao = a.operacao == QLatin1String("DELETE") || marcaExclusao(a.payload.value(QStringLiteral("deleted_at"))) ||
               marcaExclusao(a.payload.value(QStringLiteral("deletado_em")));
  {
    const QVariant s = a.payload.value(QStringLiteral("sync_id"));
    a.syncId = SyncCampos::temValor(s) ? SyncCampos::texto(s) : a.entityId;
  }

  using Ramo = bool (SyncService::*)(DatabaseTransaction&, const AlteracaoServidor&);
  static const QList<std::pair<QStringList, Ramo>> kRamos = {
      {{"product", "produtos"}, &SyncService::aplicarProduto},
      {{"product_image", "product_images"}, &SyncService::aplicarImagemProduto},
      {{"category", "categorias"}, &SyncService::aplicarCategoria},
      {{"customer", "clientes"}, &SyncService::aplicarCliente},
      {{"supplier", "fornecedores"}, &SyncService::aplicarFornecedor},
      {{"sale", "sales", "vendas"}, &SyncService::aplicarVenda},
      {{"sale_item", "sale_items", "venda_itens"}, &SyncService::aplicarItemVenda},
      {{"sale_payment", "sale_payments", "venda_pagamentos"}, &SyncService::aplicarPagamentoVenda},
      {{"stock_movement", "movimentacoes_estoque"}, &SyncService::aplicarMovimentoEstoque},
      {{"cash_register", "caixas"}, &SyncService::aplicarCaixa},
      {{"cash_movement", "movimentacoes_caixa"}, &SyncService::aplicarMovimentoCaixa},
      {{"promotion_branch", "promocao_filiais"}, &SyncService::aplicarPromocaoFilial},
      {{"fiscal_document", "fiscal_documento", "fiscal_documentos"}, &SyncService::aplicarDocumentoFiscal},
      {{"sale_cancellation", "sale_cancellations", "cancelamento_venda", "cancelamentos_venda"},
       &SyncService::aplicarCancelamentoVenda},
      {{"fiscal_inutilizacao"}, &SyncService::aplicarInutilizacao},
      {{"titulo_baixas"}, &SyncService::aplicarBaixaTitulo},
      {{"fiscal_reserva_numero"}, &SyncService::aplicarReservaNumero},
      {{"payment_integrations", "payment_integration"}, &SyncService::aplicarIntegracaoPagamento},
      {{"payment_terminals", "payment_terminal"}, &SyncService::aplicarTerminalPagamento},
      // the settings table holds this terminal's tokens and cursor: only the company's keys
      {{"configuracoes", "empresa", "tenants"}, &SyncService::aplicarEmpresa},
  };
  // the tables of the table-driven branch first, then the branches of their own
  const TabelaAplicada* tabela = tabelaAplicada(a.entidade);
  Ramo ramo = &SyncService::aplicarGenerico;
  if (!tabela) {
    for (const auto& [chaves, r] : kRamos) {
      if (chaves.contains(a.entidade)) {
        ramo = r;
        break;
      }
    }
  }
  const bool generico = !tabela && ramo == &SyncService::aplicarGenerico;
  // a table neither a branch nor the registry knows is refused, not skipped unseen (a branch
  // that keeps its record through the generic writer may find no table of its own: that is fine)
  if (generico && !SyncRegistry::instance().obter(a.entidade))
    throw AppException(QStringLiteral("Tabela \"%1\" desconhecida neste terminal: alteração %2 recusada.")
                           .arg(a.entidade, a.entityId));
  const std::optional<LinhaAntesDoPull> antes = lerLinhaAntesDoPull(tx, a);
  const ReferidosAntes referidos = lerReferidosAntes(tx, a);
  if (!(tabela ? aplicarPorTabela(tx, a, *tabela) : (this->*ramo)(tx, a))) return;
  if (a.entidade == QLatin1String("perfis_fiscais_ibscbs") || a.entidade == QLatin1String("regras_fiscais_ibscbs"))
    FiscalIbsCbsResolverService::instance().invalidarCache();
  if (!generico) SyncCampos::completarComPayload(*this, tx, a);
  seguirReativacao(tx, a);
  anotarProdutosSeguidos(tx, a);
  if (a.entidade == QLatin1String("product") || a.entidade == QLatin1String("produtos"))
    separarClassesDoCodigo(tx, SyncCampos::texto(SyncCampos::primeiro(a.payload, {"internal_code", "codigo_interno"})),
                           a.agora);
  if (antes)
    mesclarComVersaoBase(tx, a, *antes);
  else
    marcarAlteracoesLocaisSuperadas(tx, a);
  reviverReferidosExcluidos(tx, a, referidos);
  derivarTotaisDoCaixa(tx, a);
  derivarFigurasDoTitulo(tx, a);

  if (a.eventId.isEmpty()) return;
  try {
    SyncCampos::isolado(tx, [&](DatabaseTransaction& n) {
      n.insert(QStringLiteral("sync_processed_events"),
               {{QStringLiteral("event_id"), a.eventId},
                {QStringLiteral("server_sequence"), a.sequencia},
                {QStringLiteral("entity"), a.entidade},
                {QStringLiteral("entity_id"), a.entityId},
                {QStringLiteral("operation"), a.operacao},
                {QStringLiteral("processed_at"), a.agora}},
               ConflictAlgorithm::Ignore);
    });
  } catch (const std::exception&) {
  }
}

void SyncService::marcarAlteracoesLocaisSuperadas(DatabaseTransaction& tx, const AlteracaoServidor& a) {
  // The other terminal's change of this row reached the server first. This terminal's unsent
  // change of it, pushed later with a cursor past that one, would win on the server and every
  // other terminal while this row keeps the other's value: it loses here as it would there.
  if (SyncOutboxRepository::isAppendOnly(a.entidade)) return;
  try {
    tx.nested([&](DatabaseTransaction& n) {
      const int n2 =
          n.rawUpdate(QStringLiteral("UPDATE sync_outbox SET status = 'CONFLICT', last_error = ?, updated_at = ? "
                                     " WHERE LOWER(TRIM(entity)) = ? AND entity_id IN (?, ?) AND status IN "
                                     "('PENDING', 'ERROR', 'SENDING')"),
                      {QStringLiteral("Registro alterado em outro terminal antes do envio desta alteração; "
                                      "a versão do outro terminal foi mantida."),
                       a.agora, a.entidade, a.entityId, a.syncId});
      if (n2 > 0)
        log(QStringLiteral("[PULL][CONFLITO] %1 %2: alteração local não enviada substituída pela do servidor.")
                .arg(a.entidade, a.entityId));
    });
  } catch (const std::exception& e) {
    log(QStringLiteral("[PULL][CONFLITO] Aviso ao marcar alteração local superada: ") + QString::fromUtf8(e.what()));
  }
}

bool SyncService::aplicarGenerico(DatabaseTransaction& tx, const AlteracaoServidor& a) {
  // only a table the registry says this terminal receives: a key from the server never names
  // another local table (the users, the outbox...)
  const std::optional<SyncEntityDefinition> def = SyncRegistry::instance().obter(a.entidade);
  const bool recebe =
      def && (def->direction == SyncDirection::bidirecional || def->direction == SyncDirection::recebimento);
  if (!recebe) {
    log(QStringLiteral("[PULL][GENERIC_FALLBACK] Entidade \"") + a.entidade +
        QStringLiteral("\" não é recebida por este terminal. Alteração ignorada."));
    return true;
  }
  const QString tabela = def->localTable.trimmed().toLower();
  const QSet<QString> cols = obterColunasTabela(tx, tabela);
  if (cols.isEmpty()) return true;  // the table is not on this terminal yet
  // a supplier note imported on two terminals is one note on each
  if ((tabela == QLatin1String("pre_entradas") || tabela == QLatin1String("pre_entrada_itens")) &&
      unificarNotaDeEntrada(tx, tabela, a))
    return true;
  const bool temSyncId = cols.contains(QStringLiteral("sync_id"));
  const QString where = temSyncId ? QStringLiteral("id = ? OR sync_id = ?") : QStringLiteral("id = ?");
  const QVariantList args =
      temSyncId ? QVariantList{a.entityId, a.syncId.isEmpty() ? a.entityId : a.syncId} : QVariantList{a.entityId};

  if (a.exclusao) {
    if (cols.contains(QStringLiteral("deletado_em"))) {
      QVariantMap v{{QStringLiteral("deletado_em"), SyncCampos::ou(a.payload, {"deleted_at", "deletado_em"}, a.agora)}};
      if (cols.contains(QStringLiteral("ativo"))) v.insert(QStringLiteral("ativo"), 0);
      if (cols.contains(QStringLiteral("atualizado_em"))) v.insert(QStringLiteral("atualizado_em"), a.agora);
      if (cols.contains(QStringLiteral("sync_status")))
        v.insert(QStringLiteral("sync_status"), QStringLiteral("SYNCED"));
      // a row ended by an edit (a trip cancelled: its status and reason with the mark) or by a
      // deletion (its last values travel with it) arrives in that final state; one never seen
      // here is kept as it ended, as its writer keeps it
      if (tabela != QLatin1String("usuarios") && tabela != QLatin1String("locais_conta")) {
        static const QSet<QString> kSoMarcas = {QStringLiteral("sync_id"),         QStringLiteral("version"),
                                                QStringLiteral("deletado_por"),    QStringLiteral("atualizado_por"),
                                                QStringLiteral("motivo_exclusao"), QStringLiteral("criado_em")};
        QVariantMap linha;
        bool alemDasMarcas = false;
        for (auto it = a.payload.cbegin(); it != a.payload.cend(); ++it)
          if (it.key() != QLatin1String("id") && cols.contains(it.key()) && !v.contains(it.key())) {
            linha.insert(it.key(), sanitizarValor(it.value()));
            alemDasMarcas = alemDasMarcas || !kSoMarcas.contains(it.key());
          }
        const bool soMarcas = a.operacao == QLatin1String("DELETE") && !alemDasMarcas;
        if (!soMarcas && !localizarEntidadeLocal(tx, tabela, a.entityId, a.syncId)) {
          linha.insert(v);
          if (cols.contains(QStringLiteral("id")))
            linha.insert(QStringLiteral("id"), SyncCampos::idNovaLinha(tx, tabela, a));
          if (temSyncId && !SyncCampos::temValor(linha.value(QStringLiteral("sync_id"))))
            linha.insert(QStringLiteral("sync_id"), a.syncId.isEmpty() ? a.entityId : a.syncId);
          if (cols.contains(QStringLiteral("criado_em")) &&
              !SyncCampos::temValor(linha.value(QStringLiteral("criado_em"))))
            linha.insert(QStringLiteral("criado_em"), a.agora);
          try {
            tx.nested([&](DatabaseTransaction& n) { safeInsert(n, tabela, linha, ConflictAlgorithm::Ignore); });
          } catch (const std::exception& e) {
            log(QStringLiteral("[PULL][GENERIC_DELETE] Entidade ") + tabela + QStringLiteral(" ID=") + a.entityId +
                QStringLiteral(" excluída antes de chegar aqui: não guardada (") + QString::fromUtf8(e.what()) +
                QStringLiteral(")."));
          }
          return true;
        }
        // the other engine may leave empty a column this file keeps NOT NULL: the rest still arrives
        QVariantMap comLinha = v;
        comLinha.insert(linha);
        try {
          tx.nested([&](DatabaseTransaction& n) { safeUpdate(n, tabela, comLinha, where, args); });
        } catch (const std::exception&) {
          for (auto it = linha.cbegin(); it != linha.cend(); ++it)
            if (!it.value().isNull()) v.insert(it.key(), it.value());
          safeUpdate(tx, tabela, v, where, args);
        }
        log(QStringLiteral("[PULL][GENERIC_DELETE] Entidade ") + tabela + QStringLiteral(" ID=") + a.entityId +
            QStringLiteral(" marcada como deletada via soft delete."));
        return true;
      }
      safeUpdate(tx, tabela, v, where, args);
      log(QStringLiteral("[PULL][GENERIC_DELETE] Entidade ") + tabela + QStringLiteral(" ID=") + a.entityId +
          QStringLiteral(" marcada como deletada via soft delete."));
    } else {
      tx.remove(tabela, where, args);
      log(QStringLiteral("[PULL][GENERIC_DELETE] Entidade ") + tabela + QStringLiteral(" ID=") + a.entityId +
          QStringLiteral(" excluída (hard delete)."));
    }
    return true;
  }

  const bool usuarios = tabela == QLatin1String("usuarios");
  QVariantMap valores;
  for (auto it = a.payload.cbegin(); it != a.payload.cend(); ++it) {
    if (it.key() == QLatin1String("id") || !cols.contains(it.key())) continue;
    if (usuarios && !SyncCampos::colunasDoUsuarioRecebidas().contains(it.key())) continue;
    valores.insert(it.key(), sanitizarValor(it.value()));
  }
  if (usuarios) {
    // no hash received keeps the local one
    const QString hash = SyncCampos::texto(valores.value(QStringLiteral("password_hash"))).trimmed();
    if (hash.isEmpty() || hash == QLatin1String("hash")) valores.remove(QStringLiteral("password_hash"));
    // a user pulled for this company belongs to the shop's id here, whatever id of the shop the
    // sending terminal gave it: the users' list and the twins by login meet on one id
    if (cols.contains(QStringLiteral("empresa_id")))
      valores.insert(QStringLiteral("empresa_id"),
                     SyncCampos::empresaDoUsuario(tx, a.payload.value(QStringLiteral("empresa_id"))));
  }
  if (temSyncId && !SyncCampos::temValor(valores.value(QStringLiteral("sync_id"))))
    valores.insert(QStringLiteral("sync_id"), a.syncId.isEmpty() ? a.entityId : a.syncId);
  if (cols.contains(QStringLiteral("sync_status")))
    valores.insert(QStringLiteral("sync_status"), QStringLiteral("SYNCED"));
  if (cols.contains(QStringLiteral("version"))) valores.insert(QStringLiteral("version"), a.versao);
  if (cols.contains(QStringLiteral("atualizado_em"))) valores.insert(QStringLiteral("atualizado_em"), a.agora);

  const std::optional<QVariantMap> local = localizarEntidadeLocal(tx, tabela, a.entityId, a.syncId);
  if (tabela == QLatin1String("locais_conta")) {
    // the balance here is what this terminal's postings moved: a pulled row never sets it; a new
    // account opens at its opening figure
    const QString atual = QStringLiteral("saldo_atual_centavos");
    const QString inicial = QStringLiteral("saldo_inicial_centavos");
    valores.remove(atual);
    if (local)
      valores.remove(inicial);
    else if (cols.contains(atual))
      valores.insert(atual, SyncCampos::temValor(valores.value(inicial)) ? valores.value(inicial) : QVariant(0));
  }
  if (!local) {
    if (a.operacao == QLatin1String("UPDATE")) {
      // a change of a row this terminal never got is not done: it is put to a person
      log(QStringLiteral("[PULL][INCONSISTENCIA][MISSING_BASE_ENTITY] Entidade ") + tabela + QStringLiteral(" ID=") +
          a.entityId + QStringLiteral(" não encontrada para UPDATE: alteração não aplicada."));
      registrarInconsistencia(tx, QStringLiteral("UPDATE recebido para registro inexistente neste terminal."), tabela,
                              a.entityId, a.eventId, a.agora, a.operacao, QStringLiteral("MISSING_BASE_ENTITY"));
      return false;
    }
    if (cols.contains(QStringLiteral("id")))
      valores.insert(QStringLiteral("id"), SyncCampos::idNovaLinha(tx, tabela, a));
    if (cols.contains(QStringLiteral("criado_em")))
      valores.insert(QStringLiteral("criado_em"), SyncCampos::ou(a.payload, {"criado_em"}, a.agora));
    if (usuarios && cols.contains(QStringLiteral("senha"))) valores.insert(QStringLiteral("senha"), QString());
    // one login per company: a user made on two terminals before they exchanged it is one person
    if (usuarios) unificarUsuarioPorLogin(tx, a, valores);
    safeInsert(tx, tabela, valores, ConflictAlgorithm::Ignore);
    // an insert the engine ignored (a key another row holds) is no insert
    if (cols.contains(QStringLiteral("id")) &&
        tx.rawQuery(QStringLiteral("SELECT id FROM %1 WHERE id = ? LIMIT 1").arg(tabela),
                    {valores.value(QStringLiteral("id"))})
            .isEmpty()) {
      log(QStringLiteral("[PULL][INCONSISTENCIA][INSERT_IGNORADO] Entidade ") + tabela + QStringLiteral(" ID=") +
          a.entityId + QStringLiteral(" não inserida: outro registro deste terminal ocupa a mesma chave."));
      registrarInconsistencia(tx, QStringLiteral("Registro recebido não inserido: a chave já pertence a outro."),
                              tabela, a.entityId, a.eventId, a.agora, a.operacao, QStringLiteral("INSERT_IGNORADO"));
      return false;
    }
    // entries of a new account that came before it count from its opening figure
    if (tabela == QLatin1String("locais_conta"))
      LivroCaixaRepository::recalcularSaldoDaConta(tx, valores.value(QStringLiteral("id")).toString(), a.agora);
    log(QStringLiteral("[PULL][GENERIC_INSERT] Entidade ") + tabela + QStringLiteral(" ID=") + a.entityId +
        QStringLiteral(" inserida."));
    return true;
  }
  const QString localId = local->value(QStringLiteral("id")).toString();
  safeUpdate(tx, tabela, valores, QStringLiteral("id = ?"), {localId});
  log(QStringLiteral("[PULL][GENERIC_UPDATE] Entidade ") + tabela + QStringLiteral(" ID=") + localId +
      QStringLiteral(" atualizada."));
  if (usuarios && SyncCampos::esquecerSenhaInicialSubstituida(database().get(), *local, valores))
    log(QStringLiteral("[PULL][USUARIOS] Senha do usuário ") + localId +
        QStringLiteral(" substituída pela da empresa: arquivo de senhas iniciais removido."));
  return true;
}
