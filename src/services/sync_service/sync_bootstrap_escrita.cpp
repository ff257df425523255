// The bootstrap's row writer: one downloaded batch written in one transaction through the
// entity's mapping, every row kept to the local table's own columns and made storable.
#include <QDateTime>
#include <QRegularExpression>

#include "core/app_exception.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/interfaces/database_executor.h"
#include "core/storage/produto_midia_downloader.h"
#include "core/utils/date_formatter.h"
#include "core/utils/log.h"
#include "repositories/empresa_repository.h"
#include "services/sync_service/sync_aplicacao.h"
#include "services/sync_service/sync_bootstrap_lote.h"
#include "services/sync_service/sync_bootstrap_service.h"
#include "services/sync_service/sync_service.h"

namespace {

// The tables each entity writes; their columns are read before the batch's transaction.
QStringList tabelasDaEntidade(const QString& entidade) {
  static const QHash<QString, QStringList> t = {
      {QStringLiteral("configuracoes"), {}},
      {QStringLiteral("usuarios"), {QStringLiteral("usuarios")}},
      {QStringLiteral("formas_pagamento"), {QStringLiteral("formas_pagamento")}},
      {QStringLiteral("categorias"), {QStringLiteral("categorias")}},
      {QStringLiteral("fornecedores"), {QStringLiteral("fornecedores")}},
      {QStringLiteral("clientes"), {QStringLiteral("clientes")}},
      {QStringLiteral("produtos"), {QStringLiteral("produtos")}},
      {QStringLiteral("embalagens"), {QStringLiteral("produto_embalagens")}},
      {QStringLiteral("promocoes"), {QStringLiteral("promocoes")}},
      {QStringLiteral("promocao_itens"), {QStringLiteral("promocao_itens")}},
      {QStringLiteral("product_price_history"), {QStringLiteral("product_price_history")}},
      {QStringLiteral("plano_contas"), {QStringLiteral("plano_contas")}},
      {QStringLiteral("locais_conta"), {QStringLiteral("locais_conta")}},
      {QStringLiteral("caixas"), {QStringLiteral("caixas")}},
      {QStringLiteral("payment_integrations"), {QStringLiteral("payment_integrations")}},
      {QStringLiteral("payment_terminals"), {QStringLiteral("payment_terminals")}},
      {QStringLiteral("vendas"),
       {QStringLiteral("vendas"), QStringLiteral("venda_itens"), QStringLiteral("venda_pagamentos")}},
      {QStringLiteral("venda_itens"), {QStringLiteral("venda_itens")}},
      {QStringLiteral("venda_pagamentos"), {QStringLiteral("venda_pagamentos")}},
      {QStringLiteral("movimentacoes_estoque"), {QStringLiteral("movimentacoes_estoque")}},
      {QStringLiteral("movimentacoes_caixa"), {QStringLiteral("movimentacoes_caixa")}},
  };
  if (auto it = t.constFind(entidade); it != t.cend()) return *it;
  // a table the registry adds travels under its local table's name
  if (SyncBootstrapService::entidadesDoRegistro().contains(entidade)) return {entidade};
  return {};
}

// This terminal's own synchronisation state of a row, never taken from another's.
bool colunaDeEstadoLocal(const QString& coluna) {
  return coluna.startsWith(QLatin1String("sync_")) && coluna != QLatin1String("sync_id");
}

// The entities the load writes through the pull's own branches.
const QStringList& tabelasPeloPull() {
  static const QStringList t = {QStringLiteral("promocoes"), QStringLiteral("promocao_itens"),
                                QStringLiteral("product_price_history")};
  return t;
}

bool identificadorValido(const QString& nome) {
  static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
  return re.match(nome).hasMatch();
}

}  // namespace

QVariant SyncBootstrapService::_sanitizarValorSqlite(const QVariant& v) { return SyncService::sanitizarValor(v); }

QSet<QString> SyncBootstrapService::_obterColunasTabela(DatabaseExecutor& ex, const QString& tabela) {
  {
    std::lock_guard lock(mutex_);
    if (auto it = _colunasCache.constFind(tabela); it != _colunasCache.cend()) return *it;
  }
  if (!identificadorValido(tabela)) return {};
  QSet<QString> cols;
  try {
    // the server engines answer this from their catalogue with the name bound
    // (DatabaseDialect::getTableInfoQuery); a missing table gives no rows
    for (const DbRow& r : ex.rawQuery(QStringLiteral("PRAGMA table_info(%1)").arg(tabela))) {
      const QString nome = r.value(QStringLiteral("name")).toString();
      if (!nome.isEmpty()) cols.insert(nome);
    }
  } catch (const std::exception&) {
    return {};
  }
  if (cols.isEmpty()) return {};  // asked again next time: the table may be made later
  std::lock_guard lock(mutex_);
  _colunasCache.insert(tabela, cols);
  return cols;
}

void SyncBootstrapService::prepararColunas(DatabaseExecutor& db, const QString& entidade) {
  for (const QString& t : tabelasDaEntidade(entidade)) _obterColunasTabela(db, t);
  _obterColunasTabela(db, QStringLiteral("sync_processed_events"));
  _obterColunasTabela(db, QStringLiteral("sync_outbox"));
}

void SyncBootstrapService::_safeInsertOrReplace(DatabaseExecutor& tx, const QString& tabela, const QVariantMap& linha,
                                                const QVariantMap& doServidor) {
  // the server's row as it is, in place of the local one (a replace where a sale's lines allow)
  const EscopoDeOperacao carga = EscopoDeOperacao::sistema(QStringLiteral("carga inicial"));
  const QSet<QString> cols = _obterColunasTabela(tx, tabela);
  // without the table's own columns the row's keys would become column names: refused
  if (cols.isEmpty())
    throw AppException(
        QStringLiteral("Não foi possível ler as colunas da tabela \"%1\" deste terminal; o lote foi recusado.")
            .arg(tabela));
  QVariantMap valores;
  for (auto it = linha.cbegin(); it != linha.cend(); ++it) {
    if (cols.contains(it.key())) valores.insert(it.key(), _sanitizarValorSqlite(it.value()));
  }
  // what the mapping does not name still comes as the server has it (a replace would put the
  // column's default in its place)
  for (auto it = doServidor.cbegin(); it != doServidor.cend(); ++it) {
    const QString& c = it.key();
    if (!cols.contains(c) || linha.contains(c) || colunaDeEstadoLocal(c)) continue;
    valores.insert(c, _sanitizarValorSqlite(it.value()));
  }
  // a twin's merge pointer as older terminals wrote it, in the form it is compared in
  if (SyncService::tabelaDeGemeos(tabela) && valores.contains(QStringLiteral("fundido_em_id")))
    valores.insert(QStringLiteral("fundido_em_id"),
                   SyncService::ponteiroDaFusao(valores.value(QStringLiteral("fundido_em_id"))));
  // the id a row travels by: the server keys it by the id its writer gave, which a pulled row
  // keeps as its sync id too
  if (cols.contains(QStringLiteral("sync_id")) && !SyncCampos::temValor(valores.value(QStringLiteral("sync_id"))) &&
      SyncCampos::temValor(valores.value(QStringLiteral("id"))))
    valores.insert(QStringLiteral("sync_id"), SyncCampos::texto(valores.value(QStringLiteral("id"))));
  // a row deleted before the load is inactive, whatever flag its last payload carried
  if (cols.contains(QStringLiteral("ativo")) && SyncCampos::temValor(valores.value(QStringLiteral("deletado_em"))) &&
      !SyncCampos::texto(valores.value(QStringLiteral("deletado_em"))).trimmed().isEmpty())
    valores.insert(QStringLiteral("ativo"), 0);
  const QString agora = DateFormatter::toIsoString(QDateTime::currentDateTimeUtc());
  auto preencher = [&](const char* coluna, std::initializer_list<const char*> chaves, const QVariant& padrao,
                       bool comoTexto = false) {
    const QString c = QString::fromLatin1(coluna);
    if (!cols.contains(c) || SyncCampos::temValor(valores.value(c))) return;
    const QVariant v = SyncCampos::primeiro(linha, chaves);
    if (SyncCampos::temValor(v))
      valores.insert(c, comoTexto ? QVariant(SyncCampos::texto(v)) : _sanitizarValorSqlite(v));
    else
      valores.insert(c, padrao);
  };
  if (tabela == QLatin1String("caixas")) {
    preencher("data_abertura", {"data_abertura", "aberto_em", "opened_at"}, agora);
    preencher("valor_abertura_centavos", {"valor_abertura_centavos", "opening_balance_cents", "saldo_inicial_centavos"},
              0);
    preencher("numero_sessao", {"numero_sessao", "session_number", "numero_caixa"}, QStringLiteral("1"), true);
    preencher("status", {"status"}, QStringLiteral("ABERTO"));
  } else if (tabela == QLatin1String("vendas")) {
    const QString id = SyncCampos::temValor(linha.value(QStringLiteral("id")))
                           ? SyncCampos::texto(linha.value(QStringLiteral("id")))
                           : QStringLiteral("00000000");
    preencher("data_hora", {"data_hora", "sale_time", "date_time"}, agora);
    preencher("numero_venda", {"numero_venda", "sale_number"}, QStringLiteral("V-") + id.left(8));
    preencher("subtotal_centavos", {"subtotal_centavos", "subtotal_cents"}, 0);
    preencher("total_centavos", {"total_centavos", "total_cents"}, 0);
    preencher("status", {"status"}, QStringLiteral("FINALIZADA"));
    preencher("forma_pagamento", {"forma_pagamento", "payment_method"}, QStringLiteral("Dinheiro"));
  }
  // a sale written again keeps its lines and payments (a replace would delete it under them)
  const bool noLugar = tabela == QLatin1String("vendas") && cols.contains(QStringLiteral("id"));
  tx.insert(tabela, valores, noLugar ? ConflictAlgorithm::Upsert : ConflictAlgorithm::Replace);

  // an entry this terminal queued for the row before the load (a seeded row) would send its
  // stale values over the server's
  if (_obterColunasTabela(tx, QStringLiteral("sync_outbox")).isEmpty()) return;
  QVariantList ids;
  for (const char* chave : {"id", "sync_id"}) {
    const QString id = SyncCampos::texto(valores.value(QString::fromLatin1(chave))).trimmed();
    if (!id.isEmpty() && !ids.contains(id)) ids << id;
  }
  for (const QVariant& id : ids)
    tx.rawDelete(QStringLiteral("DELETE FROM sync_outbox WHERE entity = ? AND entity_id = ? AND status IN "
                                "('PENDING', 'ERROR')"),
                 {tabela, id});

  // the row as loaded is the one agreed with the server, as a pulled row's is
  if (!_obterColunasTabela(tx, QStringLiteral("sync_versoes_base")).isEmpty() && cols.contains(QStringLiteral("id")))
    SyncService::gravarVersaoBaseDaCarga(tx, tabela, SyncCampos::texto(valores.value(QStringLiteral("id"))));

  // the row came from the server: recorded as received, as a pulled row is, so the scan of local
  // tables never sends it back as this terminal's change (most tables have no sync_status)
  if (_obterColunasTabela(tx, QStringLiteral("sync_processed_events")).isEmpty()) return;
  for (const char* chave : {"id", "sync_id"}) {
    const QString id = SyncCampos::texto(valores.value(QString::fromLatin1(chave))).trimmed();
    if (id.isEmpty()) continue;
    tx.insert(QStringLiteral("sync_processed_events"),
              {{QStringLiteral("event_id"), SyncCampos::eventoDaCarga(tabela, id)},
               {QStringLiteral("entity"), tabela},
               {QStringLiteral("entity_id"), id},
               {QStringLiteral("operation"), QStringLiteral("BOOTSTRAP")},
               {QStringLiteral("processed_at"), agora}},
              ConflictAlgorithm::Ignore);
    break;
  }
}

void SyncBootstrapService::_safeUpdate(DatabaseExecutor& tx, const QVariantMap& linha, const QVariantList& args) {
  const QSet<QString> cols = _obterColunasTabela(tx, QStringLiteral("produtos"));
  if (cols.isEmpty())
    throw AppException(
        QStringLiteral("Não foi possível ler as colunas da tabela \"produtos\" deste terminal; o lote foi recusado."));
  QVariantMap valores;
  for (auto it = linha.cbegin(); it != linha.cend(); ++it) {
    if (cols.contains(it.key()) && it.key().toLower() != QLatin1String("id"))
      valores.insert(it.key(), _sanitizarValorSqlite(it.value()));
  }
  if (valores.isEmpty()) return;
  tx.update(QStringLiteral("produtos"), valores, QStringLiteral("id = ?"), args);
}

void SyncBootstrapService::mapearComoPull(Lote& l, const QString& entidade) {
  for (const QVariant& v : l.itens) {
    if (v.typeId() != QMetaType::QVariantMap) continue;
    const QVariantMap item = v.toMap();
    // the id the writer queued the row by: its sync id, else its id
    QString id;
    for (const char* c : {"sync_id", "id", "uuid"}) {
      id = SyncCampos::texto(item.value(QString::fromLatin1(c))).trimmed();
      if (!id.isEmpty()) break;
    }
    if (id.isEmpty()) {
      Log::warn(QStringLiteral("[BOOTSTRAP] Linha de %1 sem identificação recusada.").arg(entidade));
      continue;
    }
    const QVariantMap alteracao{{QStringLiteral("entity"), entidade},
                                {QStringLiteral("entity_id"), id},
                                {QStringLiteral("operation"), QStringLiteral("INSERT")},
                                {QStringLiteral("event_id"), SyncCampos::eventoDaCarga(entidade, id)},
                                {QStringLiteral("payload"), item}};
    // a row this terminal cannot place is refused with its identity; the rest of the page goes on
    try {
      l.tx.nested([&](DatabaseTransaction& n) { SyncService::instance().aplicarAlteracaoServidor(n, alteracao); });
    } catch (const std::exception& e) {
      Log::warn(
          QStringLiteral("[BOOTSTRAP] Linha %1 de %2 recusada: %3").arg(id, entidade, AppException::mensagemDe(e)));
    }
  }
}

void SyncBootstrapService::mapearPromocoes(Lote& l) { mapearComoPull(l, QStringLiteral("promocoes")); }
void SyncBootstrapService::mapearItensPromocao(Lote& l) { mapearComoPull(l, QStringLiteral("promocao_itens")); }
void SyncBootstrapService::mapearHistoricoPrecos(Lote& l) {
  mapearComoPull(l, QStringLiteral("product_price_history"));
}

void SyncBootstrapService::_garantirDownloadLogo(const QString& caminho) {
  try {
    ProdutoMidiaDownloader::instance().downloadImageFile(caminho, false, [](bool) {});
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[BOOTSTRAP] Erro ao baixar logotipo da empresa: ") + AppException::mensagemDe(e));
  }
}

void SyncBootstrapService::_gravarItensLocais(const std::shared_ptr<Database>& db, const QString& entidade,
                                              const QVariantList& itens, const QVariantMap& resumo) {
  if (!db) throw AppException(QStringLiteral("Banco de dados indisponível."));
  const QString agora = DateFormatter::toIsoString(QDateTime::currentDateTimeUtc());
  {
    // another database (a company or engine switch) has its own columns
    std::lock_guard lock(mutex_);
    if (db->path() != bancoDoCache_) {
      _colunasCache.clear();
      bancoDoCache_ = db->path();
    }
  }
  // read now: a failed catalogue read inside the transaction would spoil it on a server
  prepararColunas(*db, entidade);
  const bool doRegistro = SyncBootstrapService::entidadesDoRegistro().contains(entidade);
  if (tabelasPeloPull().contains(entidade) || doRegistro)
    SyncService::instance().prepararColunas(*db, tabelasDaEntidade(entidade));
  using Mapa = void (SyncBootstrapService::*)(Lote&);
  static const QHash<QString, Mapa> kMapas = {
      {QStringLiteral("configuracoes"), &SyncBootstrapService::mapearConfiguracoes},
      {QStringLiteral("usuarios"), &SyncBootstrapService::mapearUsuarios},
      {QStringLiteral("formas_pagamento"), &SyncBootstrapService::mapearFormasPagamento},
      {QStringLiteral("categorias"), &SyncBootstrapService::mapearCategorias},
      {QStringLiteral("fornecedores"), &SyncBootstrapService::mapearFornecedores},
      {QStringLiteral("clientes"), &SyncBootstrapService::mapearClientes},
      {QStringLiteral("produtos"), &SyncBootstrapService::mapearProdutos},
      {QStringLiteral("embalagens"), &SyncBootstrapService::mapearEmbalagens},
      {QStringLiteral("promocoes"), &SyncBootstrapService::mapearPromocoes},
      {QStringLiteral("promocao_itens"), &SyncBootstrapService::mapearItensPromocao},
      {QStringLiteral("product_price_history"), &SyncBootstrapService::mapearHistoricoPrecos},
      {QStringLiteral("plano_contas"), &SyncBootstrapService::mapearPlanoContas},
      {QStringLiteral("locais_conta"), &SyncBootstrapService::mapearLocaisConta},
      {QStringLiteral("caixas"), &SyncBootstrapService::mapearCaixas},
      {QStringLiteral("payment_integrations"), &SyncBootstrapService::mapearIntegracoesPagamento},
      {QStringLiteral("payment_terminals"), &SyncBootstrapService::mapearTerminaisPagamento},
      {QStringLiteral("vendas"), &SyncBootstrapService::mapearVendas},
      {QStringLiteral("venda_itens"), &SyncBootstrapService::mapearItensVenda},
      {QStringLiteral("venda_pagamentos"), &SyncBootstrapService::mapearPagamentosVenda},
      {QStringLiteral("movimentacoes_estoque"), &SyncBootstrapService::mapearMovimentosEstoque},
      {QStringLiteral("movimentacoes_caixa"), &SyncBootstrapService::mapearMovimentosCaixa},
  };
  const Mapa mapa = kMapas.value(entidade, nullptr);
  db->transaction([&](DatabaseTransaction& tx) {
    Lote l{tx, itens, resumo, agora, db.get()};
    if (mapa)
      (this->*mapa)(l);
    else if (doRegistro)
      mapearComoPull(l, entidade);  // each row as the pull writes it, through its entity's branch
  });
  if (entidade != QLatin1String("configuracoes")) return;

  try {
    EmpresaRepository(db).sincronizarDeConfiguracoes(std::nullopt, db.get());
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[BOOTSTRAP] Erro ao sincronizar empresa localmente: ") + AppException::mensagemDe(e));
  }
  QVariant logo;
  if (!itens.isEmpty() && itens.first().typeId() == QMetaType::QVariantMap)
    logo = itens.first().toMap().value(QStringLiteral("logo_path"));
  const QVariantMap empresa = resumo.value(QStringLiteral("empresa")).toMap();
  if (!SyncCampos::temValor(logo)) logo = empresa.value(QStringLiteral("logo_path"));
  if (!SyncCampos::temValor(logo)) logo = empresa.value(QStringLiteral("logo"));
  if (SyncCampos::temValor(logo) && !SyncCampos::texto(logo).isEmpty()) _garantirDownloadLogo(SyncCampos::texto(logo));
}
