// The batched first load: summary, every entity page by page with a checkpoint in
// `sync_state` after every page, the final check and the hand-over of the initial cursor.
#include <QDateTime>

#include <QHash>
#include "core/database/empresa_da_loja.h"
#include "core/database/escopo_de_operacao.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>
#include <vector>

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/database/database_seeder.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/migrations/filiais_do_banco.h"
#include "core/database/migrations/initial_password.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/database/sync_entity_registry.h"
#include "core/database/usuarios_do_primeiro_inicio.h"
#include "core/utils/date_formatter.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/log.h"
#include "models/movimentacao_estoque_model.h"
#include "repositories/movimentacao_estoque_repository.h"
#include "services/empresa/portas_dos_dados.h"
#include "services/sync_service/sync_aplicacao.h"
#include "services/sync_service/sync_bootstrap_service.h"
#include "services/sync_service/sync_service.h"

namespace {

// A loaded product's stock is what its loaded movements add up to, per warehouse, as the pull
// moves it from there on: never the figure on the server's product row, which is whatever the
// terminal that last pushed the product held (and a resumed load mixes rows of two moments).
// A movement naming no warehouse goes to its store's default, as a pulled one does. Products
// without any movement keep the balance the load seeded from their row.
void derivarEstoqueDaCarga(DatabaseExecutor& tx, const QString& agora) {
  // All four tables are needed before anything is touched. On a database that lacks one of them
  // the balances and the product figures stay as the load wrote them.
  for (const char* t : {"movimentacoes_estoque", "armazem_estoque_saldos", "armazens", "produtos"})
    if (!tx.hasTable(QString::fromLatin1(t))) return;
  // The warehouse key may be empty: it collects movements for which no warehouse could be found.
  // Their quantity still counts in the product's total, but no warehouse row is written for them.
  QHash<QString, QHash<QString, double>> saldos;  // product -> warehouse -> balance
  // Answers already looked up, by store. The value is an optional so that "this store has no
  // warehouse" is remembered too, and the queries run once per store instead of once per movement.
  QHash<QString, std::optional<QString>> padraoDaLoja;
  // Tries the store's own warehouse first, then the database's default one. An empty store id
  // skips the first step, and a nullopt comes back only when neither gives a warehouse.
  const auto armazemPadrao = [&](const QString& filial) -> std::optional<QString> {
    if (auto it = padraoDaLoja.constFind(filial); it != padraoDaLoja.constEnd()) return *it;
    std::optional<QString> a =
        filial.isEmpty() ? std::nullopt : MovimentacaoEstoqueRepository::armazemDaFilial(tx, filial);
    if (!a) {
      // The ORDER BY makes the choice repeatable: with two active default warehouses the lowest id
      // is taken in every run, so the same movements land in the same place.
      const DbRows r = tx.rawQuery(QStringLiteral(
          "SELECT id FROM armazens WHERE is_padrao = 1 AND ativo = 1 AND deletado_em IS NULL ORDER BY id LIMIT 1"));
      if (!r.isEmpty()) a = r.first().value(QStringLiteral("id")).toString();
    }
    padraoDaLoja.insert(filial, a);
    return a;
  };
  const QSet<QString>& saidas = MovimentacaoEstoqueModel::tiposDeSaida();
  // The order of the rows is part of the calculation, because a count without a previous balance
  // replaces what was added up before it. Entry of 10, such a count of 4, sale of 1 gives 3; with
  // the sale read before the count it would give 4. The id settles movements of the same instant.
  // Movements of products that are not in `produtos` are left out.
  for (const DbRow& m : tx.rawQuery(QStringLiteral(
           "SELECT produto_id, armazem_id, filial_id, tipo, quantidade, saldo_anterior FROM "
           "movimentacoes_estoque WHERE produto_id IN (SELECT id FROM produtos) ORDER BY data_hora, id"))) {
    const QString produto = m.value(QStringLiteral("produto_id")).toString();
    QString armazem = m.value(QStringLiteral("armazem_id")).toString().trimmed();
    if (armazem.isEmpty()) armazem = armazemPadrao(m.value(QStringLiteral("filial_id")).toString()).value_or(QString());
    const QString tipo = m.value(QStringLiteral("tipo")).toString().trimmed().toUpper();
    const double q = m.value(QStringLiteral("quantidade")).toDouble();
    // The first movement of a product in a warehouse creates its balance at zero. The reference is
    // used only within this pass of the loop, before another insertion can move the hash's
    // contents.
    double& saldo = saldos[produto][armazem];
    // In a count the quantity is the figure found on the shelf, not a difference. With a running
    // balance of 7, a count of 12 that recorded 10 as its previous balance adds 2 and gives 9; the
    // same count without a previous balance gives 12.
    if (tipo == QLatin1String("AJUSTE")) {
      const QVariant anterior = m.value(QStringLiteral("saldo_anterior"));
      // a count moves its difference from the balance it found; an older release's sets it
      if (anterior.isValid() && !anterior.isNull())
        saldo += q - anterior.toDouble();
      else
        saldo = q;
    } else if (q < 0 || saidas.contains(tipo)) {
      // The absolute value lets both ways of writing an exit agree: an exit type with 3 and a row
      // with -3 each take 3 out. A negative quantity is an exit whatever its type says, since
      // subtracting it with its sign would raise the stock.
      saldo -= std::fabs(q);
    } else {
      // Types outside the exit set count as entries, including one this code does not recognise.
      saldo += std::fabs(q);
    }
  }
  // Only products that had at least one movement are in this map, which is what leaves the seeded
  // balance of the others alone.
  for (auto p = saldos.cbegin(); p != saldos.cend(); ++p) {
    // The old rows of the product go in all warehouses, not just those with movements: a seeded
    // balance left in another warehouse would make the warehouse rows add up to more than the
    // product's total.
    tx.rawDelete(QStringLiteral("DELETE FROM armazem_estoque_saldos WHERE produto_id = ?"), {p.key()});
    double total = 0;
    for (auto a = p->cbegin(); a != p->cend(); ++a) {
      total += a.value();
      if (!a.key().isEmpty()) MovimentacaoEstoqueRepository::semearSaldo(tx, a.key(), p.key(), a.value(), agora);
    }
    // The total includes the part under the empty warehouse key. With 5 in one warehouse and 2
    // that found none, the product shows 7 while its warehouse rows add up to 5.
    tx.rawUpdate(QStringLiteral("UPDATE produtos SET estoque = ? WHERE id = ?"), {total, p.key()});
  }
}

// A tenant still equal to this value is treated as not configured, and the load refuses to start.
const QString kLotesTenantPlaceholder = QStringLiteral("TENANT-DEFAULT-001");
// Both the entity a fresh load starts at and the one that is requested even when the server counts
// zero rows for it.
const QString kLotesEntidadeInicial = QStringLiteral("configuracoes");
// Written as step and as entity when the load ends. It must not match an entity key: a later run
// relies on not finding it in the entity list to start again from the first one.
const QString kLotesConcluido = QStringLiteral("CONCLUIDO");

// Goes as it stands into `permissoes_json` of the administrator that the final check creates when
// no active user exists. It has to remain valid JSON with its two lists, `modulos` and `acoes`.
const QString kPermissoesAdminPadrao = QStringLiteral(
    R"({"modulos":["pdv","dashboard","produtos","categorias","clientes","fornecedores","formas_pagamento","estoque","vendas","caixa","contas_pagar","contas_receber","plano_contas","locais_conta","livro_caixa","financeiro","relatorios","backup","configuracoes","usuarios"],"acoes":["ver","incluir","editar","excluir","desconto_pdv","cancelar_venda","abrir_fechar_caixa","sangria_suprimento","vender_fiado","abrir_gaveta"]})");

QString agoraLotes() { return DateFormatter::toIsoString(QDateTime::currentDateTimeUtc()); }

// The key's value when present (present and empty does not fall back).
QString cfgLotes(const QVariantMap& cfg, const QString& chave, const QString& padrao) {
  // Callers nest this to chain fallbacks, such as the tenant id and then the company document. A
  // key stored with an empty value ends the chain there, so an empty result is possible and has to
  // be tested by the caller.
  return cfg.contains(chave) ? cfg.value(chave).toString() : padrao;
}

// A count of the summary read through its text as a decimal integer; 0 when unreadable.
qint64 contagemDe(const QVariantMap& counts, const QString& entidade) {
  // An entity that the summary does not name and one counted as zero both give 0. Where the
  // difference matters, the load asks `counts.contains` as well.
  bool ok = false;
  const qint64 n = counts.value(entidade).toString().trimmed().toLongLong(&ok);
  return ok ? n : 0;
}

// Reads the offset, total and cursor columns of `sync_state` and the cursor of the summary. Null,
// missing or non-numeric text becomes 0, which for an offset means starting the entity from its
// first row.
qint64 inteiroOuZero(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return 0;
  bool ok = false;
  const qint64 n = v.toString().trimmed().toLongLong(&ok);
  return ok ? n : 0;
}

}  // namespace

// The label comes from the fixed table, else from the registry's definition, else the key itself
// is returned, so progress and error messages still have a name for an entity added later without
// a label here.
QString SyncBootstrapService::rotuloEntidade(const QString& entidade) {
  static const QHash<QString, QString> rotulos = {
      {QStringLiteral("configuracoes"), QStringLiteral("Configurações da Empresa")},
      {QStringLiteral("usuarios"), QStringLiteral("Usuários e Permissões")},
      {QStringLiteral("formas_pagamento"), QStringLiteral("Formas de Pagamento")},
      {QStringLiteral("categorias"), QStringLiteral("Categorias de Produtos")},
      {QStringLiteral("fornecedores"), QStringLiteral("Fornecedores")},
      {QStringLiteral("clientes"), QStringLiteral("Clientes")},
      {QStringLiteral("produtos"), QStringLiteral("Produtos e Preços")},
      {QStringLiteral("embalagens"), QStringLiteral("Embalagens e Grade")},
      {QStringLiteral("promocoes"), QStringLiteral("Promoções")},
      {QStringLiteral("promocao_itens"), QStringLiteral("Itens das Promoções")},
      {QStringLiteral("product_price_history"), QStringLiteral("Histórico de Preços")},
      {QStringLiteral("plano_contas"), QStringLiteral("Plano de Contas")},
      {QStringLiteral("locais_conta"), QStringLiteral("Locais de Caixa/Conta")},
      {QStringLiteral("caixas"), QStringLiteral("Histórico de Caixas")},
      {QStringLiteral("payment_integrations"), QStringLiteral("Integrações de Pagamento")},
      {QStringLiteral("payment_terminals"), QStringLiteral("Maquininhas de Cartão")},
      {QStringLiteral("vendas"), QStringLiteral("Vendas e Cupons")},
      {QStringLiteral("venda_itens"), QStringLiteral("Itens das Vendas")},
      {QStringLiteral("venda_pagamentos"), QStringLiteral("Pagamentos das Vendas")},
      {QStringLiteral("movimentacoes_estoque"), QStringLiteral("Movimentações de Estoque")},
      {QStringLiteral("movimentacoes_caixa"), QStringLiteral("Movimentações de Caixa")},
  };
  if (auto it = rotulos.constFind(entidade); it != rotulos.cend()) return *it;
  if (const auto def = SyncRegistry::instance().obter(entidade)) return def->label;
  return entidade;
}

void SyncBootstrapService::_notificarProgresso(const QString& mensagem, const QString& etapa,
                                               const ProgressoBootstrap& aoProgredir, double fracao) {
  // The callback is optional. When given, it is called directly from the load, so the time it
  // takes is added to the load and an exception it throws goes up through the load.
  if (!aoProgredir) return;
  BootstrapProgress p;
  p.etapa = etapa;
  p.progresso = fracao;
  p.mensagem = mensagem;
  aoProgredir(p);
}

// Only updates: the `sync_state` row for this tenant and store must already exist, and the load
// inserts it before its first page. The offset saved is the next one to request, not that of the
// last row received. The pull cursor is deliberately outside this update, since a resumed load
// still needs the one stored by the first run.
void SyncBootstrapService::_salvarCheckpoint(DatabaseExecutor& db, const QString& tenant, const QString& store,
                                             const QString& entidade, qint64 offset, qint64 total) {
  db.update(QStringLiteral("sync_state"),
            {{QStringLiteral("current_step"), QStringLiteral("BAIXANDO_") + entidade.toUpper()},
             {QStringLiteral("current_entity"), entidade},
             {QStringLiteral("current_offset"), offset},
             {QStringLiteral("total_items_downloaded"), total},
             {QStringLiteral("last_sync_at"), agoraLotes()}},
            QStringLiteral("empresa_id = ? AND filial_id = ?"), {tenant, store});
}

void SyncBootstrapService::_registrarErro(DatabaseExecutor& db, const QString& tenant, const QString& store,
                                          const QString& mensagem) {
  // Called on the way out of a failed load, so a failure to write this record is only logged;
  // thrown on, it would replace the return value that tells the caller the load failed.
  // `last_error` survives later checkpoints and is cleared only when a load completes.
  try {
    // the entity and offset stay: the last checkpoint is where the next run starts
    db.update(QStringLiteral("sync_state"),
              {{QStringLiteral("current_step"), QStringLiteral("ERRO")},
               {QStringLiteral("last_error"), mensagem},
               {QStringLiteral("last_sync_at"), agoraLotes()}},
              QStringLiteral("empresa_id = ? AND filial_id = ?"), {tenant, store});
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[BOOTSTRAP] Erro ao registrar falha da carga inicial: ") + AppException::mensagemDe(e));
  }
}

// Leaves a trace in two places, the program log and the audit table. Neither affects the result of
// the load: a failed insert is logged and the load goes on.
void SyncBootstrapService::registrarEntidadesDesconhecidas(DatabaseExecutor& db, const QStringList& entidades) {
  const QString texto =
      QStringLiteral("O servidor central não conhece %1 tabela(s), que ficaram fora da carga inicial: %2.")
          .arg(entidades.size())
          .arg(entidades.join(QStringLiteral(", ")));
  Log::warn(QStringLiteral("[BOOTSTRAP] ") + texto);
  // in the synchronisation screen's log, beside the cycles' entries
  SyncLogItem item;
  // A new id for each call, so the Replace below adds an entry and does not overwrite one from an
  // earlier load.
  item.id = SyncService::gerarUuidV4();
  item.dataHora = QDateTime::currentDateTime();
  item.tipo = QStringLiteral("INFO");
  item.descricao = QStringLiteral("Carga inicial: tabelas não conhecidas pelo servidor");
  item.detalhes = texto;
  item.modulo = QStringLiteral("SISTEMA");
  item.direcao = QStringLiteral("SISTEMA");
  try {
    db.insert(QStringLiteral("sync_audit_log"), item.toMap(), ConflictAlgorithm::Replace);
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[BOOTSTRAP] Erro ao registrar tabelas fora da carga: ") + AppException::mensagemDe(e));
  }
}

// Checks one thing and repairs the rest. Absent company data makes it return false, while an
// absent administrator or default customer is created. Exceptions, a null database included, also
// end as false. The repairs are separate writes, so those already made stay when a later step
// fails, and the next run finds them and does not repeat them.
bool SyncBootstrapService::_executarVerificacaoFinal(const std::shared_ptr<Database>& db, bool semearAdministrador) {
  try {
    if (!db) throw AppException(QStringLiteral("Banco de dados indisponível."));
    // One of the three keys is enough, and only its presence is tested, not its value.
    const DbRows empresa = db->rawQuery(
        QStringLiteral("SELECT chave FROM configuracoes WHERE chave IN ('nome_fantasia', 'razao_social', 'cnpj_cpf')"));
    if (empresa.isEmpty()) {
      Log::warn(QStringLiteral("[BOOTSTRAP-VERIFICACAO][ERRO] Dados da empresa ausentes nas configurações."));
      return false;
    }

    const qint64 ativos =
        db->firstIntValue(QStringLiteral("SELECT COUNT(*) as c FROM usuarios WHERE ativo = 1 AND deletado_em IS NULL"))
            .value_or(0);
    // With `semearAdministrador` false a database without active users still passes this check;
    // the caller has taken on providing one.
    if (ativos == 0 && semearAdministrador) {
      // the installation's own initial password, never one built into the program; on a
      // server engine the data folder's file
      auto* local = dynamic_cast<SqliteDatabase*>(db.get());
      const QString senha = InitialPassword::obter(local ? local->path() : QString());
      const QString hash = DatabaseMigrations::hashSenhaInicial(senha);
      // the seeded admin's id, unless an inactive row holds it
      QString id = DatabaseSeeder::idSemeado(QStringLiteral("usuarios"), QStringLiteral("admin"));
      if (db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM usuarios WHERE id = ?"), {id}).value_or(0) > 0)
        id = SyncService::gerarUuidV4();
      db->insert(QStringLiteral("usuarios"), {{QStringLiteral("id"), id},
                                              {QStringLiteral("nome"), QStringLiteral("Administrador")},
                                              {QStringLiteral("login"), QStringLiteral("admin")},
                                              {QStringLiteral("cargo"), QStringLiteral("Administrador")},
                                              {QStringLiteral("ativo"), 1},
                                              {QStringLiteral("is_admin"), 1},
                                              {QStringLiteral("version"), 1},
                                              {QStringLiteral("criado_em"), agoraLotes()},
                                              {QStringLiteral("permissoes_json"), kPermissoesAdminPadrao},
                                              {QStringLiteral("senha"), hash}});
      // with its profile from this write on, not from the database's next open
      DatabaseMigrations::vincularAdministradores(*db, id);
      Log::info(QStringLiteral("[BOOTSTRAP-VERIFICACAO] Nenhum usuário ativo: administrador padrão criado."));
    }

    // Any row flagged as default satisfies this, active or not, so a default customer that came
    // with the load is kept and no second one is created.
    if (db->firstIntValue(QStringLiteral("SELECT COUNT(*) as c FROM clientes WHERE is_padrao = 1")).value_or(0) == 0) {
      db->insert(QStringLiteral("clientes"), {{QStringLiteral("id"), QStringLiteral("CLI-PADRAO-CONSUMIDOR")},
                                              {QStringLiteral("nome"), QStringLiteral("Consumidor Final")},
                                              {QStringLiteral("is_padrao"), 1},
                                              {QStringLiteral("ativo"), 1},
                                              {QStringLiteral("tipo_pessoa"), QStringLiteral("PF")},
                                              {QStringLiteral("version"), 1},
                                              {QStringLiteral("criado_em"), agoraLotes()}});
    }

    // Sales and their items are reconciled before the cash sessions below are recalculated,
    // because the session figures are derived from the sales.
    reconciliarVendasEItensSeNecessario(db);
    // the loaded sessions hold the figures the server last had: their movements and sales decide
    db->transaction([&](DatabaseTransaction& tx) {
      // Goes through every session in the database, not only those of this load, in one
      // transaction, so that the figures change together.
      for (const DbRow& c : tx.rawQuery(QStringLiteral("SELECT id FROM caixas")))
        SyncCaixa::derivarFiguras(tx, c.value(QStringLiteral("id")).toString());
    });
    return true;
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[BOOTSTRAP-VERIFICACAO][ERRO] ") + AppException::mensagemDe(e));
    return false;
  }
}

// A seeded row is deleted only if four things hold: the company sent rows for that table, the id
// is one the seeder creates, that id was not received, and no listed column refers to it. Failing
// any of them keeps the row. It depends on the load's received rows already being in
// `sync_processed_events`, so it has to run after the last page.
void SyncBootstrapService::descartarSementesNaoRecebidas(DatabaseExecutor& tx) {
  // One column that may hold the id of a seeded row.
  struct Uso {
    const char* tabela;
    const char* coluna;
  };
  // Each seeded table with the columns that count as use of its rows. A new column that points at
  // one of these tables has to be added here, or a row it refers to could be deleted. Self
  // references such as `parent_id` are listed so that a parent is not removed from under its
  // children.
  static const std::pair<const char*, std::vector<Uso>> kSementes[] = {
      {"formas_pagamento",
       {{"venda_pagamentos", "forma_pagamento_id"},
        {"contas_pagar", "forma_pagamento_id"},
        {"contas_receber", "forma_pagamento_id"},
        {"livro_caixa", "forma_pagamento_id"},
        {"titulo_baixas", "forma_pagamento_id"},
        {"movimentacoes_caixa", "forma_pagamento_id"}}},
      {"categorias", {{"produtos", "categoria_id"}, {"categorias", "categoria_pai_id"}, {"categorias", "parent_id"}}},
      {"locais_conta",
       {{"livro_caixa", "local_conta_id"},
        {"livro_caixa", "local_conta_destino_id"},
        {"contas_pagar", "local_conta_id"},
        {"contas_receber", "local_conta_id"},
        {"titulo_baixas", "local_conta_id"}}},
      {"plano_contas",
       {{"livro_caixa", "plano_conta_id"},
        {"contas_pagar", "plano_conta_id"},
        {"contas_receber", "plano_conta_id"},
        {"plano_contas", "parent_id"},
        {"plano_contas", "conta_pai_id"}}},
  };
  // Without the table of received rows there is no way to tell the company's rows from this
  // terminal's own, so nothing is removed.
  if (_obterColunasTabela(tx, QStringLiteral("sync_processed_events")).isEmpty()) return;
  // the default customer stays (the counter sells to it); the company's, loaded onto it, stands for
  // it: recorded as received, the scan never sends this file's own
  if (!tx.rawQuery(QStringLiteral("SELECT id FROM clientes WHERE id = ? LIMIT 1"),
                   {QString::fromLatin1(DatabaseSeeder::kClientePadraoId)})
           .isEmpty())
    tx.insert(QStringLiteral("sync_processed_events"),
              {{QStringLiteral("event_id"),
                QStringLiteral("semente:clientes:%1").arg(QString::fromLatin1(DatabaseSeeder::kClientePadraoId))},
               {QStringLiteral("entity"), QStringLiteral("clientes")},
               {QStringLiteral("entity_id"), QString::fromLatin1(DatabaseSeeder::kClientePadraoId)},
               {QStringLiteral("operation"), QStringLiteral("BOOTSTRAP")},
               {QStringLiteral("processed_at"), agoraLotes()}},
              ConflictAlgorithm::Ignore);
  for (const auto& [nome, usos] : kSementes) {
    const QString tabela = QString::fromLatin1(nome);
    if (!_obterColunasTabela(tx, tabela).contains(QStringLiteral("id"))) continue;
    // the names its loaded rows were recorded under
    QStringList nomes{tabela};
    // A table may be known by up to three names: its local name, the registry key and the server's
    // entity name. Looking under only one of them would make a received row look like one that
    // never came, and it would be deleted.
    for (const SyncEntityDefinition& def : SyncRegistry::instance().entidadesSincronizaveis())
      if (def.localTable.trimmed().toLower() == tabela) nomes << def.key << def.serverEntity;
    // Blank names are taken out so that an event recorded without an entity is not matched.
    nomes.removeAll(QString());
    nomes.removeDuplicates();
    // One placeholder for each name: three names give "?,?,?". The arguments below must follow the
    // same order, names first and then the id.
    const QString marcas = QStringList(nomes.size(), QStringLiteral("?")).join(QLatin1Char(','));
    // a company that has none of these rows yet (its first terminal, a new company) takes this
    // file's: they are the company's from now on
    {
      QVariantList args;
      for (const QString& n : nomes) args << n;
      // One recorded row under any of the names is enough to show that the company has a list of
      // its own for this table.
      if (tx.rawQuery(QStringLiteral("SELECT 1 FROM sync_processed_events WHERE entity IN (%1) LIMIT 1").arg(marcas),
                      args)
              .isEmpty())
        continue;
    }
    for (const DbRow& r : tx.rawQuery(QStringLiteral("SELECT id FROM %1").arg(tabela))) {
      const QString id = r.value(QStringLiteral("id")).toString();
      // Rows with other ids were created by people or by the company and are not candidates,
      // whatever else is true of them.
      if (!DatabaseSeeder::idDeSemente(tabela, id)) continue;
      QVariantList args;
      for (const QString& n : nomes) args << n;
      args << id;
      if (!tx.rawQuery(QStringLiteral("SELECT 1 FROM sync_processed_events WHERE entity IN (%1) AND entity_id = ? "
                                      "LIMIT 1")
                           .arg(marcas),
                       args)
               .isEmpty())
        continue;
      // The search stops at the first reference found. A table or column that this database does
      // not have cannot hold a reference and is passed over, which also keeps the query below from
      // naming a column that does not exist.
      bool emUso = false;
      for (const Uso& u : usos) {
        const QString t = QString::fromLatin1(u.tabela);
        if (emUso || !_obterColunasTabela(tx, t).contains(QString::fromLatin1(u.coluna))) continue;
        emUso =
            !tx.rawQuery(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? LIMIT 1").arg(t, QString::fromLatin1(u.coluna)),
                         {id})
                 .isEmpty();
      }
      if (emUso) continue;
      tx.rawDelete(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(tabela), {id});
      // Entries still waiting to be sent go with the row; left in the outbox they would send the
      // removed row to the server after all. Entries in other states are kept.
      tx.rawDelete(QStringLiteral("DELETE FROM sync_outbox WHERE entity = ? AND entity_id = ? AND status IN "
                                  "('PENDING', 'ERROR')"),
                   {tabela, id});
      Log::info(
          QStringLiteral("[BOOTSTRAP] %1 %2: semente deste terminal que a empresa não tem, removida.").arg(tabela, id));
    }
  }
}

// Only asks for the summary and starts no load. An empty optional means that no summary was
// obtained, while an empty map means that one arrived without company data. It throws when there
// is no database.
std::optional<QVariantMap> SyncBootstrapService::empresaDoServidor(const std::shared_ptr<Database>& dbDado) {
  const std::shared_ptr<Database> db = dbDado ? dbDado : DatabaseHelper::instance().database();
  if (!db) throw AppException(QStringLiteral("Banco de dados indisponível."));
  const QVariantMap cfg = _obterConfigs(db);
  const QString tenant = cfgLotes(cfg, QStringLiteral("saas_tenant_id"), cfgLotes(cfg, QStringLiteral("cnpj_cpf"), {}));
  // Follows the same rule as the load, so that both ask the server about the same company: a
  // stored tenant id goes unchanged, even if empty, and only its absence leads to the document.
  const QString tenantServidor =
      cfg.contains(QStringLiteral("saas_tenant_id"))
          ? tenant
          : DocumentNormalizer::normalizeCpfCnpj(cfg.value(QStringLiteral("cnpj_cpf")).toString());
  const auto resumo =
      _baixarResumo(urlApi(cfg), cfgLotes(cfg, QStringLiteral("saas_device_id"), QStringLiteral("DEVICE-001")),
                    cfgLotes(cfg, QStringLiteral("saas_store_id"), QStringLiteral("STORE-001")), tenantServidor,
                    cfgLotes(cfg, QStringLiteral("saas_terminal_token"), {}));
  if (!resumo) return std::nullopt;
  return resumo->value(QStringLiteral("empresa")).toMap();
}

bool SyncBootstrapService::executarBootstrapEmLotes(
    const ProgressoBootstrap& aoProgredir, const std::shared_ptr<Database>& dbDado,
    const std::optional<LiberacaoDoAdministrador::Credenciais>& administrador, const OpcoesCarga& opcoes) {
  const EscopoDeOperacao sistema = EscopoDeOperacao::sistema(QStringLiteral("carga inicial"));
  // two runs would write the same checkpoint and count every row twice
  std::unique_lock execucao(execucao_, std::try_to_lock);
  // A second caller does not wait for the first: it gets false at once, with nothing recorded in
  // `sync_state`. The lock is held until this function returns.
  if (!execucao.owns_lock()) {
    Log::warn(QStringLiteral("[BOOTSTRAP] Carga inicial já em andamento; nova execução ignorada."));
    return false;
  }
  // Cleared only with the lock held, since a run in progress would otherwise lose its contents to
  // the refused one.
  produtosDaCarga_.clear();

  const std::shared_ptr<Database> db = dbDado ? dbDado : DatabaseHelper::instance().database();
  if (!db) throw AppException(QStringLiteral("Banco de dados indisponível."));
  {
    const EscopoDeOperacao proprio = EscopoDeOperacao::sistema(QStringLiteral("chaves estrangeiras da carga"));
    db->execute(QStringLiteral("PRAGMA foreign_keys = OFF;"));
  }
  // Turns the keys back on at every exit: the early returns, an exception and the normal end. It
  // swallows its own errors because an exception leaving a destructor ends the program. It keeps a
  // plain reference, so `db` must be declared before it and outlive it.
  struct ReligarChaves {
    Database& db;
    ~ReligarChaves() {
      try {
        const EscopoDeOperacao proprio = EscopoDeOperacao::sistema(QStringLiteral("chaves estrangeiras da carga"));
        db.execute(QStringLiteral("PRAGMA foreign_keys = ON;"));
      } catch (...) {
      }
    }
  } religar{*db};

  const QVariantMap cfg = _obterConfigs(db);
  // Two identifiers run side by side from here. `tenant` is the local one, used in every
  // `sync_state` condition, and `tenantServidor` is the one sent to the server. Swapping them
  // would make the checkpoint updates match no row.
  const QString tenant = cfgLotes(cfg, QStringLiteral("saas_tenant_id"), cfgLotes(cfg, QStringLiteral("cnpj_cpf"), {}));
  const QString store = cfgLotes(cfg, QStringLiteral("saas_store_id"), QStringLiteral("STORE-001"));
  const QString device = cfgLotes(cfg, QStringLiteral("saas_device_id"), QStringLiteral("DEVICE-001"));
  const QString token = cfgLotes(cfg, QStringLiteral("saas_terminal_token"), {});
  // the server knows the company by its identifier, else by its document in canonical form
  const QString tenantServidor =
      cfg.contains(QStringLiteral("saas_tenant_id"))
          ? tenant
          : DocumentNormalizer::normalizeCpfCnpj(cfg.value(QStringLiteral("cnpj_cpf")).toString());
  const QString inicio = agoraLotes();

  // Stops before the server is asked and before a `sync_state` row exists, so this failure is
  // found only in the log.
  if (tenant.isEmpty() || tenant == kLotesTenantPlaceholder) {
    Log::error(QStringLiteral("[BOOTSTRAP] Erro: empresa_id não configurado para inicialização."));
    return false;
  }

  // the company the server answers for, before anything is written: another one's data go over
  // the registered company's only under its administrator's release; refused, nothing is written
  _notificarProgresso(QStringLiteral("Identificando empresa e solicitando resumo dos dados..."),
                      QStringLiteral("iniciando"), aoProgredir, 0.05);
  const QString base = urlApi(cfg);
  const auto resumo = _baixarResumo(base, device, store, tenantServidor, token);
  std::optional<PortasDosDados::Passagem> liberacao;
  // A failed summary is not reported yet: the row that holds the error may not exist before the
  // insert further down. The company check needs the summary, so it is passed over here, and the
  // run ends at the later test before any entity is requested.
  if (resumo) {
    PortasDosDados::Pedido pedido;
    pedido.porta = opcoes.baixarTudo ? PortasDosDados::Porta::baixarTudo : PortasDosDados::Porta::primeiraCarga;
    pedido.administrador = administrador;
    pedido.local = db;
    PortasDosDados::empresaDoServidor(pedido, resumo->value(QStringLiteral("empresa")).toMap());
    liberacao = PortasDosDados::passar(pedido);
  }

  // An id already stored is kept and written back unchanged. Only when the key is absent is one
  // made, from "INST-" and the first eight characters of a new UUID in upper case.
  QString instalacao = cfg.value(QStringLiteral("saas_installation_id")).toString();
  if (!cfg.contains(QStringLiteral("saas_installation_id")))
    instalacao = QStringLiteral("INST-") + SyncService::gerarUuidV4().left(8).toUpper();
  db->insert(QStringLiteral("configuracoes"),
             {{QStringLiteral("chave"), QStringLiteral("saas_installation_id")}, {QStringLiteral("valor"), instalacao}},
             ConflictAlgorithm::Replace);

  // Starting values of a load that has no saved state; they stand when the query below finds no
  // row.
  QString entidadeRetomada = kLotesEntidadeInicial;
  qint64 offsetRetomado = 0;
  qint64 total = 0;
  qint64 cursorGuardado = 0;
  const DbRows estado = db->rawQuery(
      QStringLiteral(
          "SELECT current_entity, current_offset, total_items_downloaded, last_server_cursor FROM sync_state "
          "WHERE empresa_id = ? AND filial_id = ? LIMIT 1"),
      {tenant, store});
  if (estado.isEmpty()) {
    db->insert(QStringLiteral("sync_state"), {{QStringLiteral("empresa_id"), tenant},
                                              {QStringLiteral("filial_id"), store},
                                              {QStringLiteral("installation_id"), instalacao},
                                              {QStringLiteral("terminal_id"), device},
                                              {QStringLiteral("initial_sync_completed"), 0},
                                              {QStringLiteral("initial_sync_started_at"), inicio},
                                              {QStringLiteral("last_server_cursor"), 0},
                                              {QStringLiteral("schema_version"), 1},
                                              {QStringLiteral("current_step"), QStringLiteral("INICIANDO")},
                                              {QStringLiteral("current_entity"), kLotesEntidadeInicial},
                                              {QStringLiteral("current_offset"), 0},
                                              {QStringLiteral("total_items_downloaded"), 0}});
  } else {
    // A null entity leaves the initial one in place, while the numbers are taken as they are, with
    // 0 for anything unreadable.
    const DbRow& r = estado.first();
    const QVariant e = r.value(QStringLiteral("current_entity"));
    if (e.isValid() && !e.isNull()) entidadeRetomada = e.toString();
    offsetRetomado = inteiroOuZero(r.value(QStringLiteral("current_offset")));
    total = inteiroOuZero(r.value(QStringLiteral("total_items_downloaded")));
    cursorGuardado = inteiroOuZero(r.value(QStringLiteral("last_server_cursor")));
  }
  // rows already checkpointed reflect the summary of the run that wrote them
  const bool cargaIniciada = entidades().contains(entidadeRetomada) &&
                             (entidadeRetomada != kLotesEntidadeInicial || offsetRetomado > 0 || total > 0);

  // The `sync_state` row exists by now in either case, so the error can be stored. Entity and
  // offset are untouched, and the next run starts where this one would have.
  if (!resumo) {
    _registrarErro(*db, tenant, store,
                   QStringLiteral("Não foi possível conectar ao servidor para obter o resumo inicial."));
    return false;
  }
  // The administrator's release is recorded before the first page is requested, so it is on file
  // even if the load stops halfway.
  if (liberacao && liberacao->concedida)
    db->transaction([&](DatabaseTransaction& tx) { PortasDosDados::registrar(tx, *liberacao); });
  // A resumed load holds rows of an older summary: the pull must start at the first run's
  // cursor, or what changed between the two summaries in those rows is never pulled. The
  // pull is idempotent, so a change already inside a later page is applied once.
  const qint64 cursorDoResumo = inteiroOuZero(resumo->value(QStringLiteral("initial_cursor")));
  // For example, a first run stored cursor 500 and stopped; the resumed run gets a summary at 800
  // and keeps 500. A load that starts fresh at that moment takes 800.
  const qint64 cursorInicial = cargaIniciada ? std::min(cursorGuardado, cursorDoResumo) : cursorDoResumo;
  // Stored before the first page, so that a run stopped at any point leaves its own cursor for the
  // one that resumes it. Waiting for the end would leave the resumed run with the initial 0.
  if (!cargaIniciada)
    db->update(QStringLiteral("sync_state"), {{QStringLiteral("last_server_cursor"), cursorInicial}},
               QStringLiteral("empresa_id = ? AND filial_id = ?"), {tenant, store});
  const QVariantMap counts = resumo->value(QStringLiteral("counts")).toMap();
  qint64 soma = 0;
  for (const QString& e : entidades()) soma += contagemDe(counts, e);
  // The minimum of 1 avoids a division by zero when the server counts nothing. `total` is captured
  // by reference, so each call sees the current figure: 300 of 1200 rows gives 0.25. The limits
  // keep the bar between the 0.05 shown at the start and the 0.98 of the final check.
  const double denominador = soma > 0 ? static_cast<double>(soma) : 1.0;
  auto fracao = [&total, denominador] { return std::clamp(static_cast<double>(total) / denominador, 0.05, 0.95); };

  QStringList desconhecidas;  // entities the server's summary does not name
  // Net stock movement by product between the two cursors. Empty optional means not asked yet, and
  // an empty map means asked and nothing moved. The answer is fetched at the first page that needs
  // it and shared by the products and the stock movements.
  std::optional<QHash<QString, double>> movimentosNovos;
  QSet<QString> idsMovimentosNovos;  // their rows: the pull writes them, moving the stock once
  const QStringList& lista = entidades();
  // After a completed load the saved entity is `CONCLUIDO`, which is not in the list: `indexOf`
  // gives -1, the maximum turns it into 0 and the load runs from the first entity. `retomando` is
  // then false, so the saved offset is not applied to it.
  const qsizetype inicioLista = std::max<qsizetype>(0, lista.indexOf(entidadeRetomada));
  const bool retomando = lista.contains(entidadeRetomada);
  // a finished entity's checkpoint names the next one: a run stopped before that one's first page
  // resumes there, not at the finished entity again
  auto entidadeConcluida = [&](qsizetype i) {
    // The last entity has no successor and names itself, with offset 0. A run that fails in the
    // final check is therefore resumed at that last entity and not at the beginning.
    const QString& seguinte = i + 1 < lista.size() ? lista.at(i + 1) : lista.at(i);
    _salvarCheckpoint(*db, tenant, store, seguinte, 0, total);
  };
  for (qsizetype i = inicioLista; i < lista.size(); ++i) {
    const QString& entidade = lista.at(i);
    const QString rotulo = rotuloEntidade(entidade);
    const qint64 contagem = contagemDe(counts, entidade);
    // Zero has two meanings here. If the summary names the entity, the server has no rows and it
    // is skipped. If it does not, sale items and payments are still requested and any other entity
    // is noted as unknown. Skipped entities advance the checkpoint as well.
    if (contagem == 0 && entidade != kLotesEntidadeInicial) {
      // an entity the server did not count at all may still hold sale lines or payments
      const bool semContagem = !counts.contains(entidade);
      const bool carregarMesmoAssim =
          semContagem && (entidade == QLatin1String("venda_itens") || entidade == QLatin1String("venda_pagamentos"));
      if (!carregarMesmoAssim) {
        // a server older than this terminal does not know every table: that one stays out
        if (semContagem) desconhecidas << entidade;
        entidadeConcluida(i);
        continue;
      }
    }

    // The saved offset belongs to the entity where the last run stopped; the ones after it start
    // at 0.
    qint64 offset = (retomando && i == inicioLista) ? offsetRetomado : 0;
    while (true) {
      _notificarProgresso(contagem < 1 ? QStringLiteral("Verificando %1...").arg(rotulo)
                                       : QStringLiteral("Recebendo %1 de %2 itens...").arg(offset).arg(contagem),
                          entidade, aoProgredir, fracao());
      const auto lote = _baixarLote(base, device, entidade, static_cast<int>(offset), store, tenantServidor, token);
      // The pages already written stay, and so does their checkpoint, so the next run asks for
      // this same offset again.
      if (!lote) {
        _registrarErro(
            *db, tenant, store,
            QStringLiteral("Falha de conexão ao baixar lote da entidade %1 no offset %2.").arg(entidade).arg(offset));
        return false;
      }
      QVariantList itens = lote->value(QStringLiteral("items")).toList();
      // Ends the entity when the server has fewer rows than the summary counted; without it the
      // loop would go on asking for pages up to the count.
      if (itens.isEmpty()) break;
      // The cursors differ only in a resumed load whose summary is newer. For example, the server
      // shows 20 after a sale of 5 made between them: the net movement is -5, so 20 - (-5) stores
      // 25, and the pull brings the sale and returns it to 20.
      if (entidade == QLatin1String("produtos") && cursorInicial < cursorDoResumo) {
        // this page's stock already holds the movements the pull will bring again from the
        // older cursor: take them out here so each moves the stock once
        if (!movimentosNovos) {
          movimentosNovos = _movimentosEstoqueEntre(base, device, store, tenantServidor, token, cursorInicial,
                                                    cursorDoResumo, &idsMovimentosNovos);
          if (!movimentosNovos) {
            _registrarErro(*db, tenant, store,
                           QStringLiteral("Falha de conexão ao consultar as movimentações de estoque do servidor."));
            return false;
          }
        }
        for (QVariant& item : itens) {
          QVariantMap m = item.toMap();
          const QString id = m.value(QStringLiteral("id")).toString();
          if (!movimentosNovos->contains(id)) continue;
          // The figure is written back under the name it came with. Under the other name the item
          // would carry two stock values.
          const QString campo =
              m.contains(QStringLiteral("stock")) ? QStringLiteral("stock") : QStringLiteral("estoque");
          m.insert(campo, m.value(campo).toDouble() - movimentosNovos->value(id));
          // `toMap` gave a copy, so the corrected map has to be put back into the list to reach
          // the write below.
          item = m;
        }
      }
      if (entidade == QLatin1String("movimentacoes_estoque") && cursorInicial < cursorDoResumo) {
        // Already filled if this run passed through the products with both cursors apart. A run
        // resumed after the products arrives here without it and asks now.
        if (!movimentosNovos) {
          movimentosNovos = _movimentosEstoqueEntre(base, device, store, tenantServidor, token, cursorInicial,
                                                    cursorDoResumo, &idsMovimentosNovos);
          if (!movimentosNovos) {
            _registrarErro(*db, tenant, store,
                           QStringLiteral("Falha de conexão ao consultar as movimentações de estoque do servidor."));
            return false;
          }
        }
        // Left in, these rows would be counted when `derivarEstoqueDaCarga` adds up the movements,
        // and again when the pull brings them.
        itens.erase(
            std::remove_if(itens.begin(), itens.end(),
                           [&](const QVariant& v) {
                             return idsMovimentosNovos.contains(v.toMap().value(QStringLiteral("id")).toString());
                           }),
            itens.end());
      }
      // A page that cannot be written ends the run before its checkpoint is saved, so it is
      // requested again next time. The log gets the entity key and the stored error gets the label
      // shown to the user.
      try {
        _gravarItensLocais(db, entidade, itens, *resumo);
      } catch (const std::exception& e) {
        Log::error(
            QStringLiteral("[BOOTSTRAP] Erro ao gravar entidade %1: %2").arg(entidade, AppException::mensagemDe(e)));
        _registrarErro(
            *db, tenant, store,
            QStringLiteral("Erro ao gravar dados locais de %1: %2").arg(rotulo, AppException::mensagemDe(e)));
        return false;
      }
      offset += itens.size();
      total += itens.size();
      _salvarCheckpoint(*db, tenant, store, entidade, offset, total);
      _notificarProgresso(contagem < 1
                              ? QStringLiteral("%1 configurado.").arg(rotulo)
                              : QStringLiteral("%1 de %2 itens recebidos com sucesso").arg(offset).arg(contagem),
                          entidade, aoProgredir, fracao());
      if (itens.size() < kLimiteLote || offset >= contagem) break;
    }
    entidadeConcluida(i);
  }

  // Reported once for the whole run, in a single entry. A resumed run names only the entities it
  // went through itself.
  if (!desconhecidas.isEmpty()) registrarEntidadesDesconhecidas(*db, desconhecidas);
  // The caller's list is emptied first, so it holds just this run's labels. A run that fails
  // earlier leaves it as it was.
  if (opcoes.naoTrazidas) {
    opcoes.naoTrazidas->clear();
    for (const QString& e : desconhecidas) *opcoes.naoTrazidas << rotuloEntidade(e);
  }

  _notificarProgresso(QStringLiteral("Validando integridade dos dados e finalizando preparação..."),
                      QStringLiteral("finalizando"), aoProgredir, 0.98);
  // Failing here keeps the completed mark and the final cursor from being written, although all
  // the rows are already in the database.
  if (!_executarVerificacaoFinal(db, opcoes.semearAdministrador)) {
    _registrarErro(*db, tenant, store, QStringLiteral("Falha na verificação de integridade final dos dados."));
    return false;
  }

  // the store and its default warehouse the loaded stock stands in: a server database gets them
  // only outside a transaction, so here, before the stock is derived inside one
  try {
    // A failure is tolerated because the derivation can do without it: a movement with no
    // warehouse of its own store goes to the default found in the database, or else counts only in
    // the product's total.
    DatabaseMigrations::garantirFiliaisDoBanco(db);
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[BOOTSTRAP] Loja e armazém padrão não garantidos: ") + AppException::mensagemDe(e));
  }

  // the columns the merged twins' references are looked up in, read before the transaction
  QHash<QString, QSet<QString>> colunasDasReferencias;
  {
    QStringList tabelas{QStringLiteral("produtos"), QStringLiteral("clientes"),
                        QStringLiteral("armazem_estoque_saldos")};
    for (const SyncEntityDefinition& d : SyncRegistry::instance().entidadesSincronizaveis()) {
      // Names are trimmed and put in lower case so that a table registered twice is read once. A
      // lookup later uses the same form, and a table not in this map yields an empty set of
      // columns.
      const QString t = d.localTable.trimmed().toLower();
      if (!t.isEmpty() && !tabelas.contains(t)) tabelas << t;
    }
    for (const QString& t : tabelas) colunasDasReferencias.insert(t, _obterColunasTabela(*db, t));
  }

  // the completed checkpoint and the pull's cursor together: one without the other would
  // either load everything again or pull the whole log over the loaded rows
  db->transaction([&](DatabaseTransaction& tx) {
    const QString agora = agoraLotes();
    // The entity is set to the completed mark and the offset to 0, so a later load starts from the
    // beginning, and the error of an earlier failed run is cleared.
    tx.update(QStringLiteral("sync_state"),
              {{QStringLiteral("initial_sync_completed"), 1},
               {QStringLiteral("initial_sync_completed_at"), agora},
               {QStringLiteral("last_sync_at"), agora},
               {QStringLiteral("last_server_cursor"), cursorInicial},
               {QStringLiteral("current_step"), kLotesConcluido},
               {QStringLiteral("current_entity"), kLotesConcluido},
               {QStringLiteral("current_offset"), 0},
               {QStringLiteral("total_items_downloaded"), total},
               {QStringLiteral("last_error"), QVariant()}},
              QStringLiteral("empresa_id = ? AND filial_id = ?"), {tenant, store});
    // The cursor is also kept as text in `configuracoes`. Both copies are written in this
    // transaction so that they cannot disagree.
    tx.insert(QStringLiteral("configuracoes"),
              {{QStringLiteral("chave"), QStringLiteral("last_server_cursor")},
               {QStringLiteral("valor"), QString::number(cursorInicial)}},
              ConflictAlgorithm::Replace);
    tx.insert(QStringLiteral("configuracoes"),
              {{QStringLiteral("chave"), QStringLiteral("initial_sync_completed")},
               {QStringLiteral("valor"), QStringLiteral("1")}},
              ConflictAlgorithm::Replace);
    // the seeded rows are the company's now, as loaded: this file's own that the company does not
    // hold (another id, removed there) go, unless something here already names them; left, the
    // scan of local tables would send them to every terminal
    descartarSementesNaoRecebidas(tx);
    // Comes after the discard, so that only the seeded rows that stay are marked as the company's.
    DatabaseSeeder::marcarSementesDaEmpresa(tx);
    // The references of merged rows are followed before the stock is derived, so that the
    // movements are added up under the product they end up naming.
    SyncService::seguirFusoesDaCarga(tx, [&](const QString& t) { return colunasDasReferencias.value(t); });
    derivarEstoqueDaCarga(tx, agora);
  });
  // the loaded company under the shop's one id, with what was seeded or loaded under its other names
  EmpresaDaLoja::levarAoDocumentoNaChegada(*db, QStringLiteral("Carga inicial"));
  // the shop's administrator loaded here retires the first start's users
  UsuariosDoPrimeiroInicio::aposentarSeALojaTemAdministrador(*db);
  // The value 1.0 is sent only on this path. The failed exits leave the bar at its last position,
  // and their reason is in `last_error` where the state row was reached.
  _notificarProgresso(QStringLiteral("Seus dados foram atualizados e o Balcora está pronto para uso."),
                      QStringLiteral("concluido"), aoProgredir, 1.0);
  Log::info(QStringLiteral("[BOOTSTRAP] Concluído com sucesso! %1 itens baixados. Cursor inicial: %2")
                .arg(total)
                .arg(cursorInicial));
  return true;
}
