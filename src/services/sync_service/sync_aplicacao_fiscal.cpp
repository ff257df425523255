// Apply branches of fiscal documents, sale cancellations and the company. A fiscal document
// is stored and its key data copied onto its sale; a finished cancellation marks the sale cancelled;
// the company's registration data go into the settings and the company row is rebuilt from
// them. Nothing here talks to the tax authority.
#include <QDateTime>

#include "core/app_exception.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/sync_entity_registry.h"
#include "core/storage/produto_midia_downloader.h"
#include "models/fiscal_sequencia_model.h"
#include "repositories/empresa_repository.h"
#include "services/sync_service/sync_aplicacao.h"
#include "services/sync_service/sync_aplicacao_mapa.h"
#include "services/sync_service/sync_service.h"

namespace {

using SyncMapa::Campo;
using SyncMapa::Conversao;
using SyncMapa::Padrao;

// A number's text as an integer ("000457" is 457); none when it is not one.
std::optional<qint64> inteiroDoTexto(const QVariant& v) {
  bool ok = false;
  // The trim lets " 457 " through, while text with letters or a fraction, or empty text, clears ok
  // and gives none. Callers can thus tell an unreadable number from a number that was really sent.
  const qint64 n = SyncCampos::texto(v).trimmed().toLongLong(&ok);
  return ok ? std::optional<qint64>(n) : std::nullopt;
}

}  // namespace

// Stores the document first and touches the sale last, so a document whose sale can't be resolved
// or updated is still kept. The row is matched by entity id or sync id, which makes a second
// arrival of the same document an update and not a second row.
bool SyncService::aplicarDocumentoFiscal(DatabaseTransaction& tx, const AlteracaoServidor& a) {
  const QVariantMap& p = a.payload;
  const QString syncId = SyncMapa::syncIdDe(a, false);
  const QString chave = SyncCampos::texto(SyncCampos::primeiro(p, {"access_key", "chave_acesso"}));
  // Leaves before any write, and returns true just as a stored document does.
  if (chave.isEmpty()) return true;  // a document without its key is of no use here
  const QVariant vendaBruta = SyncCampos::primeiro(p, {"sale_id", "venda_id"});
  // The optional can be empty; the steps below must therefore test it before using it, and the raw
  // payload value stays at hand for the document's own row.
  const std::optional<QString> venda =
      sanitizarVendaId(tx, vendaBruta, SyncCampos::primeiro(p, {"venda_sync_id", "sale_sync_id"}));

  // Payload keys are tried from left to right, so the English name wins when both are sent. A
  // column without a default, such as digest_value, becomes null when the payload has nothing for
  // it. The identity, number, key and time columns are missing here because they are worked out
  // one by one below.
  static const QList<Campo> kCampos = {
      {"modelo", {"model", "modelo"}, QStringLiteral("65")},
      {"serie", {"series", "serie"}, QStringLiteral("1")},
      {"tipo_emissao", {"emission_type", "tipo_emissao"}, QStringLiteral("1")},
      {"ambiente", {"environment", "ambiente"}, QStringLiteral("PRODUCAO")},
      {"data_emissao", {"issued_at", "data_emissao"}, {}, Padrao::agora},
      {"status_fiscal", {"status", "status_fiscal"}, QStringLiteral("AUTORIZADO")},
      {"natureza_operacao", {"natureza_operacao"}, QStringLiteral("Venda ao Consumidor")},
      {"cfop_predominante", {"cfop_predominante"}, QStringLiteral("5102")},
      {"destinatario_cpf_cnpj", {"recipient_document", "destinatario_cpf_cnpj"}},
      {"destinatario_nome", {"recipient_name", "destinatario_nome"}},
      {"valor_total_centavos", {"total_cents", "valor_total_centavos"}, 0},
      {"cstat", {"cstat"}, {}, Padrao::valor, Conversao::texto},
      {"xmotivo", {"xmotivo"}, {}, Padrao::valor, Conversao::texto},
      {"protocolo_autorizacao", {"protocol", "protocolo_autorizacao"}},
      {"data_autorizacao", {"authorized_at", "data_autorizacao"}},
      {"digest_value", {"digest_value"}},
      {"xml_autorizado", {"xml_authorized", "xml_autorizado"}},
      {"xml_cancelamento", {"xml_cancellation", "xml_cancelamento"}},
      {"qrcode_url", {"qrcode_url"}}};
  QVariantMap v = SyncMapa::montar(kCampos, a);
  const QVariant numeroBruto = SyncCampos::primeiro(p, {"number", "numero"});
  // Three outcomes: no number sent gives 1, "000457" gives 457, and unreadable text such as "A12"
  // gives none. In the last case the document row gets 1 through value_or, while the sale's number
  // columns are set to null.
  const std::optional<qint64> numero =
      SyncCampos::temValor(numeroBruto) ? inteiroDoTexto(numeroBruto) : std::optional<qint64>(1);
  v.insert(QStringLiteral("sync_id"), syncId);
  v.insert(QStringLiteral("empresa_id"), SyncCampos::ou(p, {"tenant_id", "empresa_id"}, tenantId()));
  // When no sale was resolved, the identifier goes in just as the payload carried it, so the
  // document still shows which sale it was sent for.
  v.insert(QStringLiteral("venda_id"), venda ? QVariant(*venda) : vendaBruta);
  v.insert(QStringLiteral("numero"), numero.value_or(1));
  v.insert(QStringLiteral("chave_acesso"), chave);
  // the local record keeps its change time (the column takes no null)
  v.insert(QStringLiteral("atualizado_em"), a.agora);

  const auto local = localizarEntidadeLocal(tx, QStringLiteral("fiscal_documento"), a.entityId, syncId);
  // The id and criado_em are added only for a new row. An update must leave both out, as the row
  // found may carry another id than the change and was created at an earlier time.
  if (!local) {
    v.insert(QStringLiteral("id"), a.entityId);
    v.insert(QStringLiteral("criado_em"), a.agora);
    safeInsert(tx, QStringLiteral("fiscal_documento"), v, ConflictAlgorithm::Ignore);
  } else {
    // Addresses the row by the id it has in this database, not by a.entityId, because the lookup
    // may have matched on the sync id alone.
    safeUpdate(tx, QStringLiteral("fiscal_documento"), v, QStringLiteral("id = ?"),
               {local->value(QStringLiteral("id"))});
  }

  // From here on only the sale is written. With no resolved sale the work ends with the document
  // row in place.
  if (!venda || venda->isEmpty()) return true;
  const QVariant serie = SyncCampos::ou(p, {"series", "serie"}, QStringLiteral("1"));
  const QVariant numeroVenda = numero ? QVariant(*numero) : QVariant();
  // The sale holds the number, series and key in two sets of columns, the _nfe names and the
  // _fiscal names. Both are filled from the same variables so that they can't drift apart; a
  // change to one set has to be made in the other. The status is left out here because it depends
  // on the sale's current row.
  QVariantMap doVenda{
      {QStringLiteral("chave_acesso"), chave},
      {QStringLiteral("numero_nfe"), numeroVenda},
      {QStringLiteral("serie_nfe"), serie},
      {QStringLiteral("protocolo_nfe"), SyncCampos::primeiro(p, {"protocol", "protocolo_autorizacao"})},
      {QStringLiteral("documento_fiscal_id"), a.entityId},
      {QStringLiteral("modelo_fiscal"), SyncCampos::ou(p, {"model", "modelo"}, QStringLiteral("65"))},
      {QStringLiteral("serie_fiscal"), serie},
      {QStringLiteral("numero_fiscal"), numeroVenda},
      {QStringLiteral("chave_acesso_fiscal"), chave},
      {QStringLiteral("status_fiscal"), SyncCampos::ou(p, {"status", "status_fiscal"}, QStringLiteral("AUTORIZADO"))}};
  try {
    // The read of the status and the update run together in a nested step whose exceptions end in
    // the empty catch below. A failing sale update therefore doesn't undo the result of this
    // function: the document stays applied and true is returned.
    tx.nested([&](DatabaseTransaction& n) {
      // a document that arrives after the sale's cancellation, or while one is unfinished, leaves
      // the sale's status to the cancellation
      const DbRows atual = n.rawQuery(QStringLiteral("SELECT status FROM vendas WHERE id = ?"), {*venda});
      // Trimmed and upper-cased before the comparison, so " cancelada" counts as CANCELADA. A sale
      // that isn't in the table gives an empty status, and the update below then matches no row.
      const QString status =
          atual.isEmpty() ? QString() : atual.first().value(QStringLiteral("status")).toString().trimmed().toUpper();
      // A sale in CANCELADA gets the key, number and protocol but keeps its status, because the
      // status column is then absent from the update. A sale in a status outside these three moves
      // to FINALIZADA.
      if (status != QLatin1String("CANCELADA") && status != QLatin1String("CANCELAMENTO_PENDENTE") &&
          status != QLatin1String("RECONCILIACAO_NECESSARIA"))
        doVenda.insert(QStringLiteral("status"), QStringLiteral("FINALIZADA"));
      safeUpdate(n, QStringLiteral("vendas"), doVenda, QStringLiteral("id = ?"), {*venda});
    });
  } catch (const std::exception&) {
  }
  return true;
}

// Works in two steps: first the sale's status, then the cancellation's own row through
// aplicarGenerico. The second step runs even when no sale was resolved, and its result is what the
// caller gets.
bool SyncService::aplicarCancelamentoVenda(DatabaseTransaction& tx, const AlteracaoServidor& a) {
  const QVariantMap& p = a.payload;
  // A payload that names no sale falls back to the change's own entity id as the sale's id.
  const std::optional<QString> venda = sanitizarVendaId(tx, SyncCampos::ou(p, {"sale_id", "venda_id"}, a.entityId),
                                                        SyncCampos::primeiro(p, {"venda_sync_id", "sale_sync_id"}));
  // only a finished run cancels the sale; an unfinished one leaves the status its sale carries
  // (the origin's, which comes with the sale's own change), unless the record names it.
  // A record without a status is a finished cancellation of a sender that kept no runs.
  const QString status = SyncCampos::texto(SyncCampos::primeiro(p, {"status"})).trimmed().toUpper();
  if (venda && !venda->isEmpty()) {
    if (status.isEmpty() || status == QLatin1String("COMPLETED")) {
      // deletado_em takes the time at which this terminal applies the change, not a time from the
      // payload, so it can differ between terminals.
      safeUpdate(tx, QStringLiteral("vendas"),
                 {{QStringLiteral("status"), QStringLiteral("CANCELADA")}, {QStringLiteral("deletado_em"), a.agora}},
                 QStringLiteral("id = ?"), {*venda});
    } else {
      const QString daVenda =
          SyncCampos::texto(SyncCampos::primeiro(p, {"sale_status", "status_venda"})).trimmed().toUpper();
      // Only these three statuses are accepted from an unfinished run. If such a record names
      // CANCELADA as the sale's status, nothing is written, since only the finished branch above
      // may cancel the sale.
      if (daVenda == QLatin1String("CANCELAMENTO_PENDENTE") || daVenda == QLatin1String("RECONCILIACAO_NECESSARIA") ||
          daVenda == QLatin1String("FINALIZADA"))
        safeUpdate(tx, QStringLiteral("vendas"), {{QStringLiteral("status"), daVenda}}, QStringLiteral("id = ?"),
                   {*venda});
    }
  }
  // the cancellation's own record, where this terminal keeps one
  return aplicarGenerico(tx, a);
}

bool SyncService::aplicarInutilizacao(DatabaseTransaction& tx, const AlteracaoServidor& a) {
  // a voiding the authority accepted is a fact of the company's numbering, never edited: every
  // terminal keeps it as it was sent, with its stored document, once
  const QString tabela = QStringLiteral("fiscal_inutilizacao");
  const QSet<QString> cols = obterColunasTabela(tx, tabela);
  // An empty column set means there is no table here to write to. A deletion is ignored as well: a
  // stored voiding is not removed by sync.
  if (cols.isEmpty() || a.exclusao) return true;
  // A row already held under this id or sync id is left exactly as it is, so receiving the same
  // voiding twice changes nothing.
  if (localizarEntidadeLocal(tx, tabela, a.entityId, a.syncId)) return true;
  QVariantMap linha;
  // Keeps only the payload keys that exist as columns here, so a sender with a newer schema
  // doesn't make the insert fail on an unknown column.
  for (auto it = a.payload.cbegin(); it != a.payload.cend(); ++it)
    if (cols.contains(it.key())) linha.insert(it.key(), sanitizarValor(it.value()));
  // Set after the copy so that the change's own id, sync id and version win over payload entries
  // of the same name, and the row counts as SYNCED whatever state the sender had it in.
  linha.insert(QStringLiteral("id"), a.entityId);
  if (cols.contains(QStringLiteral("sync_id"))) linha.insert(QStringLiteral("sync_id"), a.syncId);
  if (cols.contains(QStringLiteral("sync_status")))
    linha.insert(QStringLiteral("sync_status"), QStringLiteral("SYNCED"));
  if (cols.contains(QStringLiteral("version"))) linha.insert(QStringLiteral("version"), a.versao);
  if (!SyncCampos::temValor(linha.value(QStringLiteral("criado_em"))))
    linha.insert(QStringLiteral("criado_em"), a.agora);
  // Checked on the finished row and before the insert. SQLite's insert-or-ignore skips a row that
  // breaks a NOT NULL rule without an error, so an incomplete voiding has to be refused here to be
  // noticed.
  for (const char* c : {"empresa_id", "ambiente", "modelo", "serie", "numero_inicial", "numero_final", "justificativa"})
    if (!SyncCampos::temValor(linha.value(QString::fromLatin1(c))))
      throw AppException(
          QStringLiteral("Inutilização %1 recebida sem \"%2\": recusada.").arg(a.entityId, QString::fromLatin1(c)));
  safeInsert(tx, tabela, linha, ConflictAlgorithm::Ignore);
  return true;
}

bool SyncService::aplicarReservaNumero(DatabaseTransaction& tx, const AlteracaoServidor& a) {
  // a number another terminal took: its series is that terminal's from now on. One whose row
  // is in this database is this database's own (terminals sharing one server database), and
  // their lock already keeps them apart.
  if (a.exclusao || obterColunasTabela(tx, QStringLiteral("fiscal_series_outros_terminais")).isEmpty()) return true;
  // A reservation found by its id in the local table was made in this database, so its series must
  // not be listed as belonging to another terminal.
  if (!tx.rawQuery(QStringLiteral("SELECT id FROM fiscal_reserva_numero WHERE id = ? LIMIT 1"), {a.entityId}).isEmpty())
    return true;
  const QVariantMap& p = a.payload;
  const QString empresa = SyncCampos::texto(SyncCampos::primeiro(p, {"empresa_id"})).trimmed();
  // The environment and series are normalized before they enter the row's key, so spellings that
  // the model maps to the same value share one row and one last number.
  const QString ambiente =
      FiscalSequenciaModel::normalizarAmbiente(SyncCampos::texto(p.value(QStringLiteral("ambiente"))));
  const QString modelo = SyncCampos::texto(p.value(QStringLiteral("modelo"))).trimmed();
  const QString serie = FiscalSequenciaModel::normalizarSerie(SyncCampos::texto(p.value(QStringLiteral("serie"))));
  QString terminal = SyncCampos::texto(p.value(QStringLiteral("terminal_id"))).trimmed();
  // A reservation that doesn't name its terminal is credited to the origin of the change. If that
  // is empty too, the check below refuses it.
  if (terminal.isEmpty()) terminal = a.origem;
  const QVariant numeroBruto = p.value(QStringLiteral("numero"));
  // These parts make up the key and the stored number, so a missing one is an error and not a
  // default: a guessed company or terminal would mark the wrong series as taken.
  if (empresa.isEmpty() || modelo.isEmpty() || terminal.isEmpty() || !SyncCampos::ehNumero(numeroBruto))
    throw AppException(
        QStringLiteral("Reserva de número %1 recebida sem empresa, modelo, terminal ou número: recusada.")
            .arg(a.entityId));
  const qint64 numero = SyncCampos::inteiro(numeroBruto, QStringLiteral("numero"));
  // One row per company, environment, model, series and terminal. Parts "e1", "PRODUCAO", "65",
  // "2" and "t7" give "e1|PRODUCAO|65|2|t7". The order and separator must stay, or rows already
  // stored would no longer be found.
  const QString id = QStringList{empresa, ambiente, modelo, serie, terminal}.join(QLatin1Char('|'));
  const DbRows atual = tx.rawQuery(
      QStringLiteral("SELECT ultimo_numero FROM fiscal_series_outros_terminais WHERE id = ? LIMIT 1"), {id});
  if (atual.isEmpty()) {
    tx.insert(QStringLiteral("fiscal_series_outros_terminais"), {{QStringLiteral("id"), id},
                                                                 {QStringLiteral("empresa_id"), empresa},
                                                                 {QStringLiteral("ambiente"), ambiente},
                                                                 {QStringLiteral("modelo"), modelo},
                                                                 {QStringLiteral("serie"), serie},
                                                                 {QStringLiteral("terminal_id"), terminal},
                                                                 {QStringLiteral("ultimo_numero"), numero},
                                                                 {QStringLiteral("atualizado_em"), a.agora}});
    // Logged only when the row is created, so a series is reported once per terminal and not for
    // each number it takes.
    log(QStringLiteral("[PULL][NUMERACAO] Série %1 do modelo %2 em uso pelo terminal %3 em outro banco de dados.")
            .arg(serie, modelo, terminal));
  } else if (atual.first().value(QStringLiteral("ultimo_numero")).toLongLong() < numero) {
    // The last number only moves up, because reservations may arrive out of order. With 120
    // stored, 118 changes nothing and 125 replaces it; atualizado_em moves only together with the
    // number.
    tx.rawUpdate(
        QStringLiteral("UPDATE fiscal_series_outros_terminais SET ultimo_numero = ?, atualizado_em = ? WHERE id = ?"),
        {numero, a.agora, id});
  }
  return true;
}

// Order matters: the settings are written first, the company row is then rebuilt from them, and
// the logo is fetched last.
bool SyncService::aplicarEmpresa(DatabaseTransaction& tx, const AlteracaoServidor& a) {
  // The left name is the key in configuracoes, the right list holds the payload keys tried in
  // order.
  static const std::pair<const char*, QStringList> kMapa[] = {
      {"razao_social", {"razao_social", "name"}},
      {"nome_fantasia", {"nome_fantasia", "trade_name", "display_name"}},
      {"cnpj_cpf", {"cnpj", "document", "documento"}},
      {"inscricao_estadual", {"inscricao_estadual"}},
      {"inscricao_municipal", {"inscricao_municipal"}},
      {"cnae", {"cnae"}},
      {"regime_tributario", {"regime_tributario"}},
      {"crt", {"crt"}},
      {"cep", {"cep"}},
      {"logradouro", {"logradouro"}},
      {"numero", {"numero"}},
      {"complemento", {"complemento"}},
      {"bairro", {"bairro"}},
      {"cidade", {"cidade", "city"}},
      {"uf", {"uf", "state"}},
      {"codigo_municipio_ibge", {"codigo_municipio_ibge"}},
      {"codigo_uf_ibge", {"codigo_uf_ibge"}},
      {"telefone", {"telefone"}},
      {"whatsapp", {"whatsapp"}},
      {"email", {"email"}},
      {"logo_path", {"logo_path", "logo"}},
  };
  QString logo;
  for (const auto& [chave, chaves] : kMapa) {
    // the first key holding a value decides, even when its text is empty
    const QString valor = SyncCampos::texto(SyncMapa::primeiroDe(a.payload, chaves)).trimmed();
    // An empty value leaves the saved setting alone, so a change can't blank one. With "cnpj" sent
    // as empty text and "document" filled, the first key decides, the text is empty and cnpj_cpf
    // keeps its old value.
    if (valor.isEmpty()) continue;
    tx.insert(QStringLiteral("configuracoes"),
              {{QStringLiteral("chave"), QString::fromLatin1(chave)}, {QStringLiteral("valor"), valor}},
              ConflictAlgorithm::Replace);
    if (QLatin1String(chave) == QLatin1String("logo_path")) logo = valor;
  }
  try {
    // The nested transaction is handed to the repository so that it works within the one that just
    // wrote the settings. If the rebuild throws, the error is logged and the function carries on.
    tx.nested(
        [&](DatabaseTransaction& n) { EmpresaRepository(database()).sincronizarDeConfiguracoes(std::nullopt, &n); });
  } catch (const std::exception& e) {
    log(QStringLiteral("[PULL][EMPRESA] Erro ao sincronizar empresa localmente: ") + AppException::mensagemDe(e));
  }
  // The lower-case copy serves only the prefix test, so "HTTPS" in capitals is recognised too. The
  // download gets the path in its original case, and only when it is neither a web address nor
  // inline data.
  const QString minusculo = logo.toLower();
  if (!logo.isEmpty() && !minusculo.startsWith(QLatin1String("http://")) &&
      !minusculo.startsWith(QLatin1String("https://")) && !minusculo.startsWith(QLatin1String("data:")))
    baixarImagem(logo);
  log(QStringLiteral("[PULL][EMPRESA] Configurações e logotipo da empresa sincronizados via pull."));
  return true;
}
