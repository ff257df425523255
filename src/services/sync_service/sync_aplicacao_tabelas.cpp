// The tables applied through one table-driven branch: payables, receivables, cash-book entries,
// packagings, payment methods, promotions and their items, and the service vertical (services,
// work orders and their items, the DPS, the NFS-e and its events). Each row of the table says
// how a change of that table lands: its field map (for each column the payload keys tried in
// order and the value when none holds one), how a deletion lands, how the row is written, and
// the hooks where a table really differs (references looked up here, values the map cannot
// say, a change refused).
#include <QByteArray>

#include <functional>

#include "core/app_exception.h"
#include "core/database/interfaces/database_executor.h"
#include "repositories/livro_caixa_repository.h"
#include "services/pricing/promotion_service.h"
#include "services/sync_service/sync_aplicacao.h"
#include "services/sync_service/sync_aplicacao_mapa.h"
#include "services/sync_service/sync_service.h"

namespace {

using SyncMapa::Campo;
using SyncMapa::Conversao;
using SyncMapa::Padrao;

}  // namespace

// One row of the table that drives aplicarPorTabela. The rows are written with designated
// initializers, which C++ wants in the order of declaration, so moving a field here means moving
// it in the rows that name it.
struct SyncService::TabelaAplicada {
  // What a table's hook sees and adds to the mapped row: values that win over the map, and
  // defaults written only where the row still has no value.
  struct Preparo {
    // The references point at objects of the running aplicarPorTabela call. A hook must not keep
    // them, or the struct, beyond its own call.
    SyncService& sync;
    DatabaseTransaction& tx;
    const AlteracaoServidor& a;
    // The row found before any hook ran, or empty when the change is new here. It still shows the
    // old values while the new row is being prepared.
    const std::optional<QVariantMap>& local;
    // Already holds the version, the apply time and the deletion marks when the hook starts, where
    // the table uses them. A hook that inserts the same key replaces them.
    QVariantMap valores;
    // Filled into the row after the merge with the local values and before `valores`. An entry
    // here thus loses to the payload, to a merged local value and to `valores`.
    QVariantMap padroes;
  };
  // What aplicarPorTabela does after the preparing hook. `ignorar` makes it return true and
  // `recusar` false; both leave before the row is written and before the `depois` hook.
  enum class Veredito {
    aplicar,
    ignorar,  // nothing written, the change counts as applied
    recusar   // nothing written, the change is not applied (no event recorded)
  };
  // The modes also differ in what they take for a deletion: the first two go by the exclusao flag
  // of the change, while `cancelar` goes by the operation name.
  enum class Exclusao {
    marcar,    // a deletion marks the row (deletado_em, atualizado_em and `marcas`)
    remover,   // a deletion removes the row
    cancelar,  // only the DELETE operation, and only on a local row: `marcas`
    nenhuma    // a deletion is written as any change
  };
  // The two writers settle the sync id in different places: gravarPorMapa is handed the one
  // already worked out, whereas for gravarServico aplicarPorTabela puts it into the row itself.
  enum class Escrita {
    porMapa,  // gravarPorMapa: the sync-id rule there, `criado_em` when inserted
    servico   // gravarServico: the payload's sync id, else the local row's, else the entity id
  };

  QString tabela;
  // A name should stand in one row only, because tabelaAplicada stops at the first row that lists
  // it.
  QStringList entidades;  // the names a change of the table comes under
  QList<Campo> campos;
  // Rows that say nothing keep the record and mark it, which is the case for payables, receivables
  // and promotions.
  Exclusao exclusao = Exclusao::marcar;
  QVariantMap marcas = {};  // of a deletion, besides the times
  // False for nfse_dps, where a cancellation changes the status and leaves the time of the last
  // change alone.
  bool marcaAtualizadoEm = true;
  // The columns must exist in the table when this is set; it is turned on for promotions and their
  // items.
  bool marcaQuemExcluiu = false;           // deletado_por and motivo_delecao from the payload
  bool removeSemColunaDeExclusao = false;  // a table without soft deletion loses the row
  // Handed to syncIdDe when the sync id of the change is worked out. The hook that fills a
  // promotion's identity passes true as well, and the two must agree or the lookup and the stored
  // sync id drift apart.
  bool syncIdComUuid = false;
  // Not the only way to get a version: aplicarPorTabela also writes it when the table turns out to
  // have the column.
  bool comVersao = false;        // `version`: the change's
  bool comAtualizadoEm = false;  // `atualizado_em`: the apply time
  bool empresaPadrao = false;    // `empresa_id`: this terminal's company when the payload names none
  // an UPDATE keeps the local value of what the payload leaves out (its sync id too)
  bool mesclaNaAtualizacao = false;
  Escrita escrita = Escrita::porMapa;
  bool criadoEmDoPayload = false;  // porMapa: `criado_em` from the payload, else the apply time
  // When false, an UPDATE without a local row is dropped by gravarServico, yet the change still
  // counts as applied and `depois` still runs.
  bool criaEmUpdate = true;        // servico: an UPDATE of a missing row inserts it
  bool comCriadoEm = true;         // servico: an inserted row takes `criado_em`
  // Replaces the usual lookup by id and sync id. It runs first, before deletions are handled, and
  // exactly once per change; the cash book relies on this because its hook also moves a balance.
  std::function<std::optional<QVariantMap>(SyncService&, DatabaseTransaction&, const AlteracaoServidor&,
                                           const QString& syncId)>
      localizar = {};
  // Runs before the payload is mapped. It may also throw, as packagings do for a missing product,
  // and then nothing of the row has been written.
  std::function<Veredito(Preparo&)> preparar = {};
  // Runs after the write with the final row, or with an empty map after a deletion by marks or by
  // removal. It is not called for a cancelled row, so a hook needed there would have to be wired
  // in.
  std::function<void(SyncService&, DatabaseTransaction&, const AlteracaoServidor&, const QVariantMap& linha)> depois =
      {};
};

namespace {

// The given value is the fallback when none of the keys holds one. Without a value the column is
// left with an empty default.
Campo campoTab(const char* coluna, QStringList chaves, QVariant valor = {}, Conversao c = Conversao::nenhuma) {
  return {coluna, std::move(chaves), std::move(valor), Padrao::valor, c};
}
// For fallbacks that depend on the moment of applying, such as the current time or day. The list
// is built once, so a fixed value could not express them.
Campo campoTabPadrao(const char* coluna, QStringList chaves, Padrao p) {
  return {coluna, std::move(chaves), {}, p, Conversao::nenhuma};
}
// A column the payload names as the local one.
Campo colunaLocal(const char* coluna, QVariant valor = {}) {
  // The column name is also the only payload key tried, so an English alias does not reach the
  // column through this helper.
  return campoTab(coluna, {QString::fromLatin1(coluna)}, std::move(valor));
}
Campo colunaLocalPadrao(const char* coluna, Padrao p) {
  return campoTabPadrao(coluna, {QString::fromLatin1(coluna)}, p);
}

// What payables and receivables share after their reference columns.
QList<Campo> camposDeConta(const char* dataBaixa, const QStringList& chavesBaixa, const char* valorBaixa,
                           const QStringList& chavesValorBaixa, const char* descricao) {
  // The English key is tried before the local one in the shared columns. The settlement date and
  // amount have no default, so an open title keeps them empty, while issue and due dates fall back
  // on the current day.
  return {campoTab("descricao", {"description", "descricao"}, QString::fromUtf8(descricao)),
          campoTab("documento_numero", {"document_number", "documento_numero"}),
          campoTab("valor_centavos", {"amount_cents", "valor_centavos"}, 0),
          campoTabPadrao("data_emissao", {"issue_date", "data_emissao"}, Padrao::dataHoje),
          campoTabPadrao("data_vencimento", {"due_date", "data_vencimento"}, Padrao::dataHoje),
          campoTab(dataBaixa, chavesBaixa),
          campoTab(valorBaixa, chavesValorBaixa),
          campoTab("desconto_centavos", {"discount_cents", "desconto_centavos"}, 0),
          campoTab("juros_multa_centavos", {"interest_cents", "juros_multa_centavos"}, 0),
          campoTab("status", {"status"}, QStringLiteral("PENDENTE")),
          campoTab("forma_pagamento_nome", {"payment_method_name", "forma_pagamento_nome"}),
          campoTab("observacao", {"notes", "observacao"})};
}

// A barcode of the payload must be text when present.
QString codigoBarrasTab(const QVariantMap& p) {
  // The label passed along is "barcode" even when the value came under codigo_barras.
  return SyncCampos::textoEstrito(SyncCampos::primeiro(p, {"barcode", "codigo_barras"}), QStringLiteral("barcode"));
}

// The title's store, as the sender named it (every terminal of the company holds the stores),
// and the money account it was settled into (accounts travel under one id).
void carregarLoja(const AlteracaoServidor& a, QVariantMap& v) {
  // Inserted only when the payload names a store. Otherwise the column is absent from the row, and
  // not set to null, so an old sender that knows no stores does not put a blank in it.
  const QVariant loja = SyncCampos::primeiro(a.payload, {"filial_id", "branch_id", "store_id"});
  if (SyncCampos::temValor(loja)) v.insert(QStringLiteral("filial_id"), loja);
  // The same rule for the money account: a missing key adds no column instead of an empty one.
  const QVariant conta = SyncCampos::primeiro(a.payload, {"local_conta_id", "account_location_id"});
  if (SyncCampos::temValor(conta)) v.insert(QStringLiteral("local_conta_id"), conta);
}

// A promotion travels by its uuid, but its items and the sales name it by its row id: a new
// row here takes the origin's id (when free), so that they find it.
void manterIdDaOrigem(DatabaseTransaction& tx, const QString& tabela, const AlteracaoServidor& a, QVariantMap& v) {
  // Here the payload's own id matters, which can differ from the entity id: a promotion sent with
  // id "17" under a uuid is to be stored as "17" if that id is unused.
  const QString id = SyncCampos::texto(a.payload.value(QStringLiteral("id"))).trimmed();
  // With no id, or with one equal to the entity id, there is nothing to override and the writer
  // chooses the id.
  if (id.isEmpty() || id == a.entityId) return;
  // A table name cannot be bound as a parameter, so it is put into the text; the callers pass
  // fixed names. When any row already has the id it is left alone, since taking it would clash on
  // the key.
  if (!tx.rawQuery(QStringLiteral("SELECT 1 FROM %1 WHERE id = ? LIMIT 1").arg(tabela), {id}).isEmpty()) return;
  v.insert(QStringLiteral("id"), id);
}

// The payment method's name and type as this terminal keeps them (they also find its row).
QString tipoDaForma(const AlteracaoServidor& a) {
  // Trimming and upper case make " pix " and "PIX" the same type. The lookup and the stored row
  // both use this result, so they cannot disagree on the spelling.
  return SyncCampos::texto(SyncCampos::ou(a.payload, {"type", "tipo"}, QStringLiteral("DINHEIRO"))).trimmed().toUpper();
}
// The name is trimmed but keeps its case. Without one, "Pagamento" is both searched for and
// stored.
QString nomeDaForma(const AlteracaoServidor& a) {
  return SyncCampos::texto(SyncCampos::ou(a.payload, {"name", "nome"}, QStringLiteral("Pagamento"))).trimmed();
}

// A number's text as an integer; 1 when absent or not an integer.
qint64 inteiroOuUm(const QVariant& v) {
  // Numbers of orders, DPS, notes and event sequences come through here, so a change without its
  // number is written as number 1.
  if (!SyncCampos::temValor(v)) return 1;
  bool ok = false;
  // The flag is needed because a failed conversion returns 0, which could not be told from a real
  // 0. "007" gives 7 and "0" stays 0, while "A7" gives 1.
  const qint64 n = SyncCampos::texto(v).trimmed().toLongLong(&ok);
  return ok ? n : 1;
}

// A stored PDF: bytes from a list of integers, the text's own bytes when it is a PDF already,
// else base64 (the text itself when it is not base64).
QVariant pdfDoPayload(const QVariant& v) {
  if (!SyncCampos::temValor(v)) return {};
  // The list form carries one byte value per element and is rebuilt in order. An empty list gives
  // an empty byte array, which is not the same as the invalid value of an absent PDF.
  if (v.typeId() == QMetaType::QVariantList) {
    QByteArray b;
    for (const QVariant& e : v.toList()) b.append(static_cast<char>(e.toInt()));
    return b;
  }
  // Only text that is not empty needs to be told apart below. Bytes that already are a QByteArray
  // go back as they came.
  if (v.typeId() != QMetaType::QString || v.toString().isEmpty()) return v;
  const QString t = v.toString();
  // Raw PDF text is turned into bytes before base64 is tried, because its first character alone
  // would make the strict decoding fail.
  if (t.startsWith(QLatin1String("%PDF"))) return t.toUtf8();
  // Strict decoding serves as the test for base64. Any text that happens to be valid base64 is
  // decoded, so "abcd" comes back as three bytes and not as text.
  const auto dec = QByteArray::fromBase64Encoding(t.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  return dec ? QVariant(*dec) : QVariant(t);
}

// Reads one exact key with no alias; a missing key goes through the same conversion as an invalid
// QVariant.
QString textoOuVazio(const QVariantMap& p, const char* chave) {
  return SyncCampos::texto(p.value(QString::fromLatin1(chave)));
}

// Turns a lookup into a reference. A found row gives its local id, which may differ from the one
// sent; otherwise the sent id is kept, so the reference can match once the row arrives.
QString idLocalOu(const std::optional<QVariantMap>& linha, const QString& id) {
  return linha ? linha->value(QStringLiteral("id")).toString() : id;
}

// The DPS as its payload names it: every column under its local name.
QList<Campo> camposDoDps() {
  // empresa_id and dps_id_tag have no default here because theirs depend on the terminal and on
  // the change, while this list is built once. aplicarPorTabela and the hook of nfse_dps supply
  // them through `padroes`.
  return {colunaLocal("empresa_id"),
          colunaLocal("filial_id"),
          colunaLocal("ordem_servico_id"),
          colunaLocal("serie", QStringLiteral("1")),
          colunaLocalPadrao("data_emissao", Padrao::agora),
          colunaLocalPadrao("competencia", Padrao::dataHoje),
          colunaLocal("ambiente", QStringLiteral("2")),
          colunaLocal("status", QStringLiteral("RASCUNHO")),
          colunaLocal("prestador_cnpj_cpf", QString()),
          colunaLocal("prestador_im"),
          colunaLocal("prestador_razao", QStringLiteral("Prestador")),
          colunaLocal("prestador_municipio_ibge", QString()),
          colunaLocal("prestador_op_simp_nac", 1),
          colunaLocal("prestador_reg_ap_trib_sn"),
          colunaLocal("prestador_reg_esp_trib", 0),
          colunaLocal("tomador_tipo_pessoa", QStringLiteral("PF")),
          colunaLocal("tomador_cnpj_cpf"),
          colunaLocal("tomador_id_estrangeiro"),
          colunaLocal("tomador_razao", QStringLiteral("Tomador")),
          colunaLocal("tomador_im"),
          colunaLocal("tomador_cep"),
          colunaLocal("tomador_logradouro"),
          colunaLocal("tomador_numero"),
          colunaLocal("tomador_complemento"),
          colunaLocal("tomador_bairro"),
          colunaLocal("tomador_municipio_ibge"),
          colunaLocal("tomador_uf"),
          colunaLocal("tomador_pais_codigo", QStringLiteral("1058")),
          colunaLocal("tomador_email"),
          colunaLocal("tomador_telefone"),
          colunaLocal("intermediario_cnpj_cpf"),
          colunaLocal("intermediario_razao"),
          colunaLocal("municipio_prestacao_ibge", QString()),
          colunaLocal("pais_prestacao_codigo", QStringLiteral("1058")),
          colunaLocal("codigo_tributacao_nacional", QString()),
          colunaLocal("codigo_tributacao_municipal"),
          colunaLocal("discriminacao_servico", QString()),
          colunaLocal("nbs_codigo"),
          colunaLocal("valor_servico_centavos", 0),
          colunaLocal("valor_desconto_incondicionado_centavos", 0),
          colunaLocal("valor_desconto_condicionado_centavos", 0),
          colunaLocal("valor_deducoes_centavos", 0),
          colunaLocal("base_calculo_iss_centavos", 0),
          colunaLocal("aliquota_iss", 0.0),
          colunaLocal("valor_iss_centavos", 0),
          colunaLocal("responsavel_retencao", 1),
          colunaLocal("valor_iss_retido_centavos", 0),
          colunaLocal("valor_ret_pis_centavos", 0),
          colunaLocal("valor_ret_cofins_centavos", 0),
          colunaLocal("valor_ret_inss_centavos", 0),
          colunaLocal("valor_ret_ir_centavos", 0),
          colunaLocal("valor_ret_csll_centavos", 0),
          colunaLocal("cclass_trib"),
          colunaLocal("ind_op"),
          colunaLocal("base_calculo_ibscbs_centavos", 0),
          colunaLocal("aliquota_ibs", 0.0),
          colunaLocal("valor_ibs_centavos", 0),
          colunaLocal("aliquota_cbs", 0.0),
          colunaLocal("valor_cbs_centavos", 0),
          colunaLocal("valor_total_tributos_centavos", 0),
          colunaLocal("valor_liquido_centavos", 0),
          colunaLocal("dps_id_tag"),
          colunaLocal("xml_dps_assinado"),
          colunaLocal("erro_codigo"),
          colunaLocal("erro_mensagem")};
}

// A promotion and its items travel by their uuid: the row keeps it as its sync id.
void identidadeDaPromocao(DatabaseTransaction& tx, const QString& tabela, const AlteracaoServidor& a,
                          const std::optional<QVariantMap>& local, QVariantMap& v) {
  // Worked out with the uuid flag on, as the rows of both tables have it, so the stored value is
  // the one the lookup used.
  const QString syncId = SyncMapa::syncIdDe(a, true);
  v.insert(QStringLiteral("uuid"), syncId);
  v.insert(QStringLiteral("sync_id"), syncId);
  // Only a new row may take the sender's id. Changing the id of an existing row would cut off the
  // items and sales that already name it.
  if (!local) manterIdDaOrigem(tx, tabela, a, v);
}

void invalidarPromocoes(SyncService&, DatabaseTransaction&, const AlteracaoServidor&, const QVariantMap&) {
  // Both promotion tables use this as their `depois` hook, so writes and marked deletions alike
  // make the service give up what it has cached. No argument is needed, since the whole cache is
  // meant.
  PromotionService::instance().invalidarCache();
}

}  // namespace

// The table of rules behind aplicarPorTabela, built on the first call and kept until the program
// ends. It is shared by all later calls, so rows may hold constants and hooks, but nothing that
// belongs to one change or one tenant.
const QList<SyncService::TabelaAplicada>& SyncService::tabelasAplicadas() {
  using E = TabelaAplicada::Exclusao;
  using W = TabelaAplicada::Escrita;
  using V = TabelaAplicada::Veredito;
  using Preparo = TabelaAplicada::Preparo;
  // the local id of the row a reference names (by its id, else its sync id), else the id as sent
  static constexpr auto idReferido = [](Preparo& p, const char* tabela, const char* chaveId, const char* chaveSyncId) {
    // The lambda is static, so the hooks can call it without capturing it. It reads both keys of
    // the reference and falls back on the sent id, which is empty when the payload has none.
    const QString id = textoOuVazio(p.a.payload, chaveId);
    return idLocalOu(
        p.sync.localizarEntidadeLocal(p.tx, QString::fromLatin1(tabela), id, textoOuVazio(p.a.payload, chaveSyncId)),
        id);
  };
  // The shared marks of titles, orders, DPS and notes. Each row copies them, and excluirPorTabela
  // adds the times to a copy of its own.
  const QVariantMap cancelada{{QStringLiteral("status"), QStringLiteral("CANCELADA")}};
  const QVariantMap inativa{{QStringLiteral("ativo"), 0}};
  static const QList<TabelaAplicada> kTabelas = {
      {.tabela = QStringLiteral("contas_pagar"),
       .entidades = {"account_payable", "contas_pagar"},
       .campos = camposDeConta("data_pagamento", {"paid_date", "data_pagamento"}, "valor_pago_centavos",
                               {"paid_amount_cents", "valor_pago_centavos"}, "Conta a Pagar"),
       .marcas = cancelada,
       .comVersao = true,
       .preparar =
           [](Preparo& p) {
             // The supplier can be named by id or by sync id, under either language's key.
             const auto fornecedor = p.sync.sanitizarFornecedorId(
                 p.tx, SyncCampos::primeiro(p.a.payload, {"supplier_id", "fornecedor_id"}),
                 SyncCampos::primeiro(p.a.payload, {"fornecedor_sync_id", "supplier_sync_id"}));
             // A supplier that cannot be resolved becomes an empty value, and the title is still
             // written. The key is always set, so an update also clears a stored supplier when
             // none is resolved.
             p.valores.insert(QStringLiteral("fornecedor_id"), fornecedor ? QVariant(*fornecedor) : QVariant());
             carregarLoja(p.a, p.valores);
             return V::aplicar;
           }},
      {.tabela = QStringLiteral("contas_receber"),
       .entidades = {"account_receivable", "contas_receber"},
       .campos = camposDeConta("data_recebimento", {"received_date", "data_recebimento"}, "valor_recebido_centavos",
                               {"received_amount_cents", "valor_recebido_centavos"}, "Conta a Receber"),
       .marcas = cancelada,
       .comVersao = true,
       .preparar =
           [](Preparo& p) {
             // The client is resolved like the supplier of a payable and is likewise left empty
             // when not found.
             const auto cliente =
                 p.sync.sanitizarClienteId(p.tx, SyncCampos::primeiro(p.a.payload, {"customer_id", "cliente_id"}),
                                           SyncCampos::primeiro(p.a.payload, {"cliente_sync_id", "customer_sync_id"}));
             // The raw value is kept beside the resolved one because it is still needed if the
             // sale is not here.
             const QVariant vendaBruta = SyncCampos::primeiro(p.a.payload, {"sale_id", "venda_id"});
             const auto venda = p.sync.sanitizarVendaId(
                 p.tx, vendaBruta, SyncCampos::primeiro(p.a.payload, {"venda_sync_id", "sale_sync_id"}));
             p.valores.insert(QStringLiteral("cliente_id"), cliente ? QVariant(*cliente) : QVariant());
             // Unlike the client, an unresolved sale keeps the reference as sent, so the
             // receivable can be tied to its sale when that arrives. It is empty only if the
             // payload named none.
             p.valores.insert(QStringLiteral("venda_id"), venda ? QVariant(*venda) : vendaBruta);
             carregarLoja(p.a, p.valores);
             return V::aplicar;
           }},
      {.tabela = QStringLiteral("livro_caixa"),
       .entidades = {"financial_ledger", "livro_caixa"},
       .campos = {campoTabPadrao("data_movimento", {"movement_date", "data_movimento"}, Padrao::dataHoje),
                  campoTab("tipo", {"type", "tipo"}, QStringLiteral("ENTRADA")),
                  campoTab("descricao", {"description", "descricao"}, QStringLiteral("Lançamento")),
                  campoTab("documento_numero", {"document_number", "documento_numero"}),
                  campoTab("valor_centavos", {"amount_cents", "valor_centavos"}, 0),
                  campoTab("origem", {"origin", "origem"}, QStringLiteral("MANUAL")),
                  campoTab("origem_id", {"origin_id", "origem_id"}),
                  campoTab("forma_pagamento_nome", {"payment_method_name", "forma_pagamento_nome"}),
                  campoTab("observacao", {"notes", "observacao"}),
                  campoTab("usuario_nome", {"user_name", "usuario_nome"})},
       .comVersao = true,
       // an entry moves its account's balance here as where it was made: whatever the stored
       // row did is taken off before the change is written, and what it does now put on after
       .localizar =
           [](SyncService& s, DatabaseTransaction& tx, const AlteracaoServidor& a, const QString& syncId) {
             // The row has to be read before the write, since it is the only record of the amount
             // and accounts the balance was last moved by.
             std::optional<QVariantMap> local =
                 s.localizarEntidadeLocal(tx, QStringLiteral("livro_caixa"), a.entityId, syncId);
             // The factor -1 undoes the stored entry and the `depois` hook applies the new one
             // with 1. An entry of 5000 cents corrected to 7000 moves the balance by -5000 and
             // +7000, so by 2000 in all. Calling this lookup twice for one change would take the
             // amount off twice.
             if (local) LivroCaixaRepository::moverSaldoDaEntrada(tx, *local, -1, a.agora);
             return local;
           },
       .preparar =
           [](Preparo& p) {
             // the accounts and the plan of accounts this terminal knows the entry's by
             const auto referencia = [&](const char* tabela, std::initializer_list<const char*> chaves) {
               // One reference may travel as an id or as a sync id under the same key, so the text
               // is offered to the lookup as both.
               const QVariant bruto = SyncCampos::primeiro(p.a.payload, chaves);
               const QString id = SyncCampos::texto(bruto).trimmed();
               // No reference gives an empty value, which also clears a stored one on an update.
               // This exit keeps the lookup from running with an empty id.
               if (id.isEmpty()) return QVariant();
               const std::optional<QVariantMap> linha =
                   p.sync.localizarEntidadeLocal(p.tx, QString::fromLatin1(tabela), id, id);
               // An account that is not here yet keeps the id as sent and does not block the
               // entry.
               return linha ? linha->value(QStringLiteral("id")) : QVariant(id);
             };
             p.valores.insert(QStringLiteral("local_conta_id"),
                              referencia("locais_conta", {"local_conta_id", "account_location_id"}));
             // The second account of an entry, resolved among the same accounts as the first.
             p.valores.insert(
                 QStringLiteral("local_conta_destino_id"),
                 referencia("locais_conta", {"local_conta_destino_id", "destination_account_location_id"}));
             p.valores.insert(QStringLiteral("plano_conta_id"),
                              referencia("plano_contas", {"plano_conta_id", "account_category_id"}));
             return V::aplicar;
           },
       .depois =
           [](SyncService& s, DatabaseTransaction& tx, const AlteracaoServidor& a, const QVariantMap&) {
             // The row is read again because the map handed to the hook is empty after a deletion.
             // The stored row holds what counts in both cases, with its marks and the resolved
             // accounts.
             const std::optional<QVariantMap> agora =
                 s.localizarEntidadeLocal(tx, QStringLiteral("livro_caixa"), a.entityId, SyncMapa::syncIdDe(a, false));
             // When the row is no longer found nothing is put on, so the amount taken off before
             // stays off.
             if (agora) LivroCaixaRepository::moverSaldoDaEntrada(tx, *agora, 1, a.agora);
           }},
      {.tabela = QStringLiteral("produto_embalagens"),
       .entidades = {"product_package", "produto_embalagens"},
       .campos = {campoTab("codigo_barras", {"barcode", "codigo_barras"}, QString()),
                  campoTab("tipo_embalagem", {"package_type", "tipo_embalagem"}, QStringLiteral("UN")),
                  campoTab("descricao_embalagem", {"description", "descricao_embalagem"}, QStringLiteral("Embalagem")),
                  campoTab("fator_conversao", {"conversion_factor", "fator_conversao"}, 1.0, Conversao::real),
                  campoTab("preco_venda_centavos", {"sale_price_cents", "preco_venda_centavos"}),
                  campoTab("ativo", {"active", "ativo"}, 1)},
       .marcas = inativa,
       .removeSemColunaDeExclusao = true,
       .comVersao = true,
       .comAtualizadoEm = true,
       .preparar =
           [](Preparo& p) {
             // The barcode is read first because it also helps to find the product when neither
             // the id nor the sync id does.
             const QString barras = codigoBarrasTab(p.a.payload);
             const auto produto = p.sync.sanitizarProdutoId(
                 p.tx, SyncCampos::primeiro(p.a.payload, {"product_id", "produto_id"}),
                 SyncCampos::primeiro(p.a.payload, {"produto_sync_id", "product_sync_id"}), barras);
             // A packaging without a product cannot be written. Which way it fails depends on
             // whether the payload names one: a named product may still come, an unnamed one
             // cannot be waited for.
             if (!produto) {
               // held until its product arrives: a later page may bring it
               const QString nomeado =
                   SyncCampos::texto(SyncCampos::primeiro(p.a.payload, {"product_id", "produto_id"})).trimmed();
               // Returns false through `recusar`, so the change is not counted as applied. A
               // payload with only a product sync id also lands here, since the text tested is
               // that of the product id.
               if (nomeado.isEmpty()) {
                 p.sync.log(QStringLiteral("[PULL][AVISO] produto_embalagens ignorado: sem produto."));
                 return V::recusar;
               }
               // Carries the parent table and the id that is awaited, so the caller knows which
               // arrival the change depends on. It leaves aplicarPorTabela before anything is
               // written for the packaging.
               throw PaiAusente(QStringLiteral("produtos"), nomeado,
                                QStringLiteral("Embalagem %1 aguarda o produto %2, que ainda não chegou a este "
                                               "terminal.")
                                    .arg(p.a.entityId, nomeado));
             }
             p.valores.insert(QStringLiteral("produto_id"), *produto);
             return V::aplicar;
           }},
      {.tabela = QStringLiteral("formas_pagamento"),
       .entidades = {"payment_method", "formas_pagamento"},
       .campos = {campoTab("icone", {"icon", "icone"}, QStringLiteral("payments")),
                  campoTab("cor_hex", {"color_hex", "cor_hex"}, QStringLiteral("#16A34A")),
                  campoTab("permite_troco", {"allows_change", "permite_troco"}, 0),
                  campoTab("taxa_percentual", {"fee_percent", "taxa_percentual"}, 0.0, Conversao::real),
                  campoTab("tipo_taxa", {"fee_type", "tipo_taxa"}, QStringLiteral("NENHUMA")),
                  campoTab("ordem", {"sort_order", "ordem"}, 0), campoTab("ativo", {"active", "ativo"}, 1)},
       .marcas = inativa,
       .comVersao = true,
       .comAtualizadoEm = true,
       // found by its name and type too: the terminals seed the same methods under their own ids
       .localizar =
           [](SyncService& s, DatabaseTransaction& tx, const AlteracaoServidor& a, const QString& syncId) {
             // Name and type go through the same two helpers as the stored values below.
             // Normalising them differently here would miss an existing method and add a second
             // one.
             return s.localizarFormaPagamento(tx, a.entityId, nomeDaForma(a), tipoDaForma(a), syncId);
           },
       .preparar =
           [](Preparo& p) {
             // Name and type are not in the field list because their normalised forms must win
             // over the raw payload text.
             p.valores.insert(QStringLiteral("nome"), nomeDaForma(p.a));
             p.valores.insert(QStringLiteral("tipo"), tipoDaForma(p.a));
             return V::aplicar;
           }},
      {.tabela = QStringLiteral("promocoes"),
       .entidades = {"promotion", "promocoes"},
       .campos = {campoTab("company_id", {"company_id", "empresa_id"}),
                  campoTab("nome", {"name", "nome"}, QStringLiteral("Promoção")),
                  campoTab("descricao", {"description", "descricao"}),
                  campoTabPadrao("data_inicio", {"data_inicio", "start_at"}, Padrao::agora),
                  campoTabPadrao("data_fim", {"data_fim", "end_at"}, Padrao::agora),
                  campoTab("prioridade", {"priority", "prioridade"}, 50),
                  campoTab("status", {"status"}, QStringLiteral("ACTIVE")), campoTab("ativo", {"active", "ativo"}, 1),
                  campoTab("aplica_todas_filiais", {"applies_all_branches", "aplica_todas_filiais"}, 1),
                  campoTabPadrao("atualizado_em", {"updated_at", "atualizado_em"}, Padrao::agora)},
       .marcas = inativa,
       .marcaQuemExcluiu = true,
       .syncIdComUuid = true,
       .comVersao = true,
       .criadoEmDoPayload = true,
       .preparar =
           [](Preparo& p) {
             // Sets uuid and sync_id, and for a new row possibly the id, in `valores`, so no
             // mapped column can override them.
             identidadeDaPromocao(p.tx, QStringLiteral("promocoes"), p.a, p.local, p.valores);
             return V::aplicar;
           },
       .depois = invalidarPromocoes},
      {.tabela = QStringLiteral("promocao_itens"),
       .entidades = {"promotion_item", "promocao_itens"},
       .campos = {campoTab("promocao_id", {"promotion_id", "promocao_id"}),
                  campoTab("tipo_promocao", {"promotion_type", "tipo_promocao"}, QStringLiteral("precoFixo")),
                  campoTab("preco_promocional_centavos", {"promo_price_cents", "preco_promocional_centavos"}),
                  campoTab("percentual_desconto", {"discount_percent", "percentual_desconto"}, {}, Conversao::real),
                  campoTab("quantidade_minima", {"min_quantity", "quantidade_minima"}, 1.0, Conversao::real),
                  campoTab("quantidade_maxima", {"max_quantity", "quantidade_maxima"}, {}, Conversao::real),
                  campoTabPadrao("atualizado_em", {"updated_at", "atualizado_em"}, Padrao::agora)},
       .marcaQuemExcluiu = true,
       .syncIdComUuid = true,
       .comVersao = true,
       .criadoEmDoPayload = true,
       .preparar =
           [](Preparo& p) {
             const QString barras = codigoBarrasTab(p.a.payload);
             const QVariant produtoBruto = SyncCampos::primeiro(p.a.payload, {"product_id", "produto_id"});
             // Unlike a packaging, an item whose product is missing is not held back.
             const auto produto = p.sync.sanitizarProdutoId(
                 p.tx, produtoBruto, SyncCampos::primeiro(p.a.payload, {"produto_sync_id", "product_sync_id"}), barras);
             // a product not here yet keeps the server's id (the item's column takes no null), so the
             // item finds it once it arrives
             p.valores.insert(QStringLiteral("produto_id"), produto ? QVariant(*produto) : produtoBruto);
             // Comes after the product on purpose only in reading order; the two steps share
             // nothing but the map they fill. The local row is passed so that an existing item
             // keeps its id.
             identidadeDaPromocao(p.tx, QStringLiteral("promocao_itens"), p.a, p.local, p.valores);
             return V::aplicar;
           },
       .depois = invalidarPromocoes},
      // the service vertical: its payloads use the local column names
      {.tabela = QStringLiteral("servicos"),
       .entidades = {"servicos", "servico", "services"},
       .campos = {colunaLocal("empresa_id"), colunaLocal("codigo_interno", QStringLiteral("SRV")),
                  colunaLocal("descricao", QStringLiteral("Serviço")), colunaLocal("descricao_completa"),
                  colunaLocal("unidade", QStringLiteral("UN")), colunaLocal("valor_padrao_centavos", 0),
                  colunaLocal("codigo_lista_servico"), colunaLocal("codigo_tributacao_nacional"),
                  colunaLocal("codigo_tributacao_municipal"), colunaLocal("aliquota_iss", 0.0),
                  colunaLocal("iss_retido_padrao", 0), colunaLocal("ativo", 1)},
       .marcas = inativa,
       .comAtualizadoEm = true,
       .empresaPadrao = true,
       .mesclaNaAtualizacao = true,
       .escrita = W::servico,
       .preparar =
           [](Preparo& p) {
             // Lets through everything except an UPDATE with no row to merge into. Such a change
             // may hold a single column, and inserting it would fill the others with defaults like
             // "SRV".
             if (p.a.operacao != QLatin1String("UPDATE") || p.local) return V::aplicar;
             const QString syncId = SyncMapa::syncIdDe(p.a, false);
             p.sync.log(QStringLiteral("[PULL][INCONSISTENCIA][MISSING_BASE_ENTITY] Serviço sync_id=") + syncId +
                        QStringLiteral(" não encontrado para UPDATE. Criação rejeitada."));
             p.sync.registrarInconsistencia(p.tx,
                                            QStringLiteral("Tentativa de UPDATE de serviço inexistente no SQLite."),
                                            QStringLiteral("servicos"), syncId, p.a.eventId, p.a.agora, p.a.operacao,
                                            QStringLiteral("MISSING_BASE_ENTITY"));
             // The change counts as applied although no service was written, since the
             // inconsistency record above is what remains of it.
             return V::ignorar;
           }},
      {.tabela = QStringLiteral("ordens_servico"),
       .entidades = {"ordens_servico", "ordem_servico", "service_orders"},
       .campos = {colunaLocal("cliente_nome", QStringLiteral("Cliente")), colunaLocal("cliente_documento"),
                  colunaLocal("status", QStringLiteral("ABERTA")), colunaLocalPadrao("data_abertura", Padrao::agora),
                  colunaLocal("data_previsao"), colunaLocal("data_conclusao"), colunaLocal("valor_total_centavos", 0),
                  colunaLocal("valor_desconto_centavos", 0), colunaLocal("valor_liquido_centavos", 0),
                  colunaLocal("observacoes"), colunaLocal("nfse_id"), colunaLocal("empresa_id")},
       .marcas = cancelada,
       .comAtualizadoEm = true,
       .empresaPadrao = true,
       .escrita = W::servico,
       .criaEmUpdate = false,
       .preparar =
           [](Preparo& p) {
             // The client is resolved before the fallback is chosen, because a local id must win
             // over the one sent.
             const QVariant clienteBruto = SyncCampos::primeiro(p.a.payload, {"cliente_id", "customer_id"});
             const auto cliente = p.sync.sanitizarClienteId(
                 p.tx, clienteBruto, SyncCampos::primeiro(p.a.payload, {"cliente_sync_id", "customer_sync_id"}));
             const QVariant pCliente = p.a.payload.value(QStringLiteral("cliente_id"));
             p.valores.insert(QStringLiteral("numero"), inteiroOuUm(p.a.payload.value(QStringLiteral("numero"))));
             // Takes the resolved id, else cliente_id as sent, else "default_cli". The column is
             // therefore filled for each order that is written.
             p.valores.insert(QStringLiteral("cliente_id"), cliente ? QVariant(*cliente)
                                                            : SyncCampos::temValor(pCliente)
                                                                ? pCliente
                                                                : QVariant(QStringLiteral("default_cli")));
             return V::aplicar;
           }},
      {.tabela = QStringLiteral("ordem_servico_itens"),
       .entidades = {"ordem_servico_itens", "service_order_items"},
       .campos = {colunaLocal("descricao", QStringLiteral("Serviço Item")), colunaLocal("quantidade", 1.0),
                  colunaLocal("valor_unitario_centavos", 0), colunaLocal("valor_desconto_centavos", 0),
                  colunaLocal("valor_total_centavos", 0)},
       .exclusao = E::remover,
       .escrita = W::servico,
       .comCriadoEm = false,
       .preparar =
           [](Preparo& p) {
             // Both references of an item are turned into local ids. A parent that is missing
             // leaves the sent id in place and does not stop the item.
             p.valores.insert(QStringLiteral("ordem_servico_id"),
                              idReferido(p, "ordens_servico", "ordem_servico_id", "ordem_servico_sync_id"));
             p.valores.insert(QStringLiteral("servico_id"), idReferido(p, "servicos", "servico_id", "servico_sync_id"));
             return V::aplicar;
           }},
      {.tabela = QStringLiteral("nfse_dps"),
       .entidades = {"nfse_dps", "dps"},
       .campos = camposDoDps(),
       .exclusao = E::cancelar,
       .marcas = cancelada,
       .marcaAtualizadoEm = false,
       .comAtualizadoEm = true,
       .empresaPadrao = true,
       .escrita = W::servico,
       .criaEmUpdate = false,
       .preparar =
           [](Preparo& p) {
             // The type is checked along with the value: true and the integer 1 give 1, while the
             // text "true", the floating-point 1.0 and a missing key give 0.
             const QVariant retido = p.a.payload.value(QStringLiteral("iss_retido"));
             const bool retidoSim = (retido.typeId() == QMetaType::Bool && retido.toBool()) ||
                                    ((retido.typeId() == QMetaType::LongLong || retido.typeId() == QMetaType::Int) &&
                                     retido.toLongLong() == 1);
             p.padroes.insert(QStringLiteral("dps_id_tag"), p.a.entityId);
             p.valores.insert(QStringLiteral("iss_retido"), retidoSim ? 1 : 0);
             p.valores.insert(QStringLiteral("numero"), inteiroOuUm(p.a.payload.value(QStringLiteral("numero"))));
             return V::aplicar;
           }},
      {.tabela = QStringLiteral("nfse"),
       .entidades = {"nfse", "nota_fiscal_servico"},
       .campos = {colunaLocal("filial_id"), colunaLocal("codigo_verificacao"),
                  colunaLocalPadrao("data_emissao", Padrao::agora), colunaLocalPadrao("competencia", Padrao::dataHoje),
                  colunaLocal("ambiente", QStringLiteral("2")), colunaLocal("status", QStringLiteral("AUTORIZADA")),
                  colunaLocal("link_danfse"), colunaLocal("link_qrcode"), colunaLocal("xml_nfse", QString()),
                  colunaLocal("conta_receber_id"), colunaLocal("empresa_id")},
       .exclusao = E::cancelar,
       .marcas = cancelada,
       .comAtualizadoEm = true,
       .empresaPadrao = true,
       .escrita = W::servico,
       .criaEmUpdate = false,
       .preparar =
           [](Preparo& p) {
             // a note is known by its access key: without one there is nothing to keep
             const QString chave = textoOuVazio(p.a.payload, "chave_acesso");
             // Leaves before the DPS is looked up and counts as applied. Deletions do not come
             // this way: `cancelar` handles them earlier, so cancelling a note needs no key.
             if (chave.isEmpty()) return V::ignorar;
             p.valores.insert(QStringLiteral("dps_id"), idReferido(p, "nfse_dps", "dps_id", "dps_sync_id"));
             p.valores.insert(QStringLiteral("chave_acesso"), chave);
             p.valores.insert(QStringLiteral("numero_nfse"),
                              inteiroOuUm(p.a.payload.value(QStringLiteral("numero_nfse"))));
             // Always set, so a payload without a PDF names the column with an empty value on an
             // update too.
             p.valores.insert(QStringLiteral("danfse_pdf"),
                              pdfDoPayload(p.a.payload.value(QStringLiteral("danfse_pdf"))));
             return V::aplicar;
           }},
      {.tabela = QStringLiteral("nfse_eventos"),
       .entidades = {"nfse_eventos", "nfse_evento", "nfse_events"},
       .campos = {colunaLocal("tipo_evento", QStringLiteral("CANCELAMENTO")),
                  colunaLocal("descricao_evento", QStringLiteral("Cancelamento")),
                  colunaLocalPadrao("data_evento", Padrao::agora), colunaLocal("codigo_motivo", QStringLiteral("1")),
                  colunaLocal("justificativa", QStringLiteral("Cancelamento via Sincronização")),
                  colunaLocal("chave_substituta"), colunaLocal("protocolo"),
                  colunaLocal("status_evento", QStringLiteral("REGISTRADO")), colunaLocal("codigo_retorno"),
                  colunaLocal("mensagem_retorno"), colunaLocal("xml_envio"), colunaLocal("xml_retorno")},
       .exclusao = E::nenhuma,
       .escrita = W::servico,
       .preparar =
           [](Preparo& p) {
             // An event can be stored before its note; it then keeps the note id as sent, and the
             // hook below finds no note to change.
             p.valores.insert(QStringLiteral("nfse_id"), idReferido(p, "nfse", "nfse_id", "nfse_sync_id"));
             p.valores.insert(QStringLiteral("sequencia_evento"),
                              inteiroOuUm(p.a.payload.value(QStringLiteral("sequencia_evento"))));
             return V::aplicar;
           },
       // a cancellation or a substitution moves the status of its note
       .depois =
           [](SyncService& s, DatabaseTransaction& tx, const AlteracaoServidor& a, const QVariantMap& linha) {
             // Looked up anew because the hooks share no state besides the row. Deletions of
             // events are written as ordinary changes, so the row handed in is always a filled
             // one.
             const auto nfse = s.localizarEntidadeLocal(tx, QStringLiteral("nfse"), textoOuVazio(a.payload, "nfse_id"),
                                                        textoOuVazio(a.payload, "nfse_sync_id"));
             if (!nfse) return;
             // Read from the final row, so the default type takes part: an event without
             // tipo_evento cancels its note.
             const QString tipo = SyncCampos::texto(linha.value(QStringLiteral("tipo_evento")));
             // Only these two types have a status of their own. Any other gives an empty text, and
             // the note is left as it is.
             const QString status = tipo == QLatin1String("CANCELAMENTO")   ? QStringLiteral("CANCELADA")
                                    : tipo == QLatin1String("SUBSTITUICAO") ? QStringLiteral("SUBSTITUIDA")
                                                                            : QString();
             if (!status.isEmpty())
               s.safeUpdate(tx, QStringLiteral("nfse"),
                            {{QStringLiteral("status"), status}, {QStringLiteral("atualizado_em"), a.agora}},
                            QStringLiteral("id = ?"), {nfse->value(QStringLiteral("id"))});
           }},
  };
  return kTabelas;
}

const SyncService::TabelaAplicada* SyncService::tabelaAplicada(const QString& entidade) {
  // Compares names exactly, letter case included, and returns a pointer into the static table,
  // which stays valid for the whole run. A null result means the change has no row here and needs
  // another way of being applied.
  for (const TabelaAplicada& t : tabelasAplicadas())
    if (t.entidades.contains(entidade)) return &t;
  return nullptr;
}

QString SyncService::tabelaLocalDaAlteracao(const QString& entidade) {
  // The table of this file is asked first, then the branches with code of their own, and the
  // registry last. The first that knows the name decides.
  if (const TabelaAplicada* t = tabelaAplicada(entidade)) return t->tabela;
  const QString doRamo = SyncCampos::tabelaDoRamoDe(entidade);
  if (!doRamo.isEmpty()) return doRamo;
  const std::optional<SyncEntityDefinition> def = SyncRegistry::instance().obter(entidade);
  // Only the registry's name is trimmed and put in lower case. A name that nobody knows gives an
  // empty string, which callers have to expect.
  return def ? def->localTable.trimmed().toLower() : QString();
}

// Runs one change through its table row: find the local row, handle a deletion, let the hook
// prepare, map the payload, lay the values over each other, write, and run the closing hook. False
// comes back only for a change the hook refuses.
bool SyncService::aplicarPorTabela(DatabaseTransaction& tx, const AlteracaoServidor& a, const TabelaAplicada& t) {
  using E = TabelaAplicada::Exclusao;
  const QString syncId = SyncMapa::syncIdDe(a, t.syncIdComUuid);
  // This must stay the first access to the row: the cash-book hook takes the old amount off the
  // balance here, for deletions as well as for updates.
  const std::optional<QVariantMap> local =
      t.localizar ? t.localizar(*this, tx, a, syncId) : localizarEntidadeLocal(tx, t.tabela, a.entityId, syncId);

  // a deletion that carries the row as it ended (an edit saved just before it, or a row made and
  // deleted before it arrived) writes those values with the marks instead of the marks alone
  bool comLinha = false;
  // Applies to marked tables only. Tables that remove or cancel have no use for the final values.
  if (t.exclusao == E::marcar && a.exclusao) {
    // Columns that a bare deletion may carry anyway. Finding one of them says nothing about
    // whether the row itself came along.
    static const QSet<QString> kMarcas = {QStringLiteral("id"),
                                          QStringLiteral("sync_id"),
                                          QStringLiteral("deletado_em"),
                                          QStringLiteral("ativo"),
                                          QStringLiteral("atualizado_em"),
                                          QStringLiteral("deletado_por"),
                                          QStringLiteral("atualizado_por"),
                                          QStringLiteral("motivo_exclusao"),
                                          QStringLiteral("motivo_delecao"),
                                          QStringLiteral("version"),
                                          QStringLiteral("criado_em")};
    for (const Campo& c : t.campos) {
      const QString coluna = QString::fromLatin1(c.coluna);
      // One real column is enough, looked up by its local name. A deletion of a payable with
      // valor_centavos 5000 counts as carrying its row; one with only version and motivo_delecao
      // does not.
      if (!kMarcas.contains(coluna) && SyncCampos::temValor(a.payload.value(coluna))) comLinha = true;
    }
  }
  switch (t.exclusao) {
    case E::marcar:
    case E::remover:
      // For `remover` the row test is never true, so each flagged deletion removes. A marked
      // deletion with its row leaves the switch and is written further down like a change.
      if (a.exclusao && !comLinha) {
        excluirPorTabela(tx, a, t, local, syncId);
        // The closing hook runs for deletions too, with an empty map: promotions drop their cache
        // and the cash book puts on what the stored row still does.
        if (t.depois) t.depois(*this, tx, a, {});
        return true;
      }
      break;
    case E::cancelar:
      // A flagged deletion under another operation name is not caught here and goes on as an
      // ordinary write.
      if (a.operacao == QLatin1String("DELETE")) {
        excluirPorTabela(tx, a, t, local, syncId);
        return true;
      }
      break;
    // Deletions get no treatment of their own, so the payload is mapped and written in full.
    case E::nenhuma:
      break;
  }

  // Holds references to this call's arguments and to `local`, all of which outlive it. The two
  // maps start empty.
  TabelaAplicada::Preparo p{*this, tx, a, local, {}, {}};
  // a versioned table holds the version its row came with, whatever its flags say
  if (t.comVersao || obterColunasTabela(tx, t.tabela).contains(QStringLiteral("version")))
    p.valores.insert(QStringLiteral("version"), a.versao);
  if (t.comAtualizadoEm) p.valores.insert(QStringLiteral("atualizado_em"), a.agora);
  // The marks go into `valores`, the last layer, so they win over the values the row carries: a
  // payload status PENDENTE still ends as CANCELADA for a payable.
  if (comLinha) {
    p.valores.insert(QStringLiteral("deletado_em"), SyncMapa::exclusaoEm(a));
    for (auto it = t.marcas.cbegin(); it != t.marcas.cend(); ++it) p.valores.insert(it.key(), it.value());
    // The same two columns that excluirPorTabela fills for a deletion without its row, with the
    // same fallback texts.
    if (t.marcaQuemExcluiu) {
      p.valores.insert(QStringLiteral("deletado_por"),
                       SyncCampos::ou(a.payload, {"deleted_by", "deletado_por"}, QStringLiteral("sync")));
      p.valores.insert(QStringLiteral("motivo_delecao"),
                       SyncCampos::ou(a.payload, {"delete_reason"}, QStringLiteral("Exclusão remota via sync")));
    }
  }
  // A default and not a fixed value, so the company named by the payload, or the local one in a
  // merge, is kept.
  if (t.empresaPadrao) p.padroes.insert(QStringLiteral("empresa_id"), tenantId());
  if (t.preparar) {
    using Veredito = TabelaAplicada::Veredito;
    // The hook runs after the standard values are set, so it can replace them, and before the
    // mapping, so a change it turns away costs no further work.
    const Veredito veredito = t.preparar(p);
    if (veredito == Veredito::ignorar) return true;
    if (veredito == Veredito::recusar) return false;
  }
  // The first of four layers: payload or field default, then merged local values, then `padroes`,
  // then `valores`. Their order decides who wins, so the blocks below cannot be swapped.
  QVariantMap v = SyncMapa::montar(t.campos, a);
  // Needs all three: the table asks for it, the change is an UPDATE and a local row exists. An
  // insert over an existing row takes the defaults instead.
  const bool mescla = t.mesclaNaAtualizacao && a.operacao == QLatin1String("UPDATE") && local;
  if (mescla) {
    for (const Campo& campo : t.campos) {
      const QString coluna = QString::fromLatin1(campo.coluna);
      // The payload is tested and not the mapped row, because montar has already filled the gaps
      // with defaults. A service stored as "Pintura" and updated without descricao would otherwise
      // become "Serviço". An empty local value leaves the default in place.
      if (!SyncCampos::temValor(a.payload.value(coluna)) && SyncCampos::temValor(local->value(coluna)))
        v.insert(coluna, local->value(coluna));
    }
  }
  // Comes after the merge, so a local empresa_id is not replaced by the tenant's. Entries whose
  // column already has a value are skipped.
  for (auto it = p.padroes.cbegin(); it != p.padroes.cend(); ++it)
    if (!SyncCampos::temValor(v.value(it.key()))) v.insert(it.key(), it.value());
  // Overwrites without a test, empty values included, which is how an unresolved supplier or
  // client ends up cleared.
  for (auto it = p.valores.cbegin(); it != p.valores.cend(); ++it) v.insert(it.key(), it.value());

  if (t.escrita == TabelaAplicada::Escrita::porMapa) {
    // a deletion with its row is written as that row, the marks among its values
    AlteracaoServidor comoLinha = a;
    // The flag is cleared on a copy so that gravarPorMapa takes the write path of a normal change.
    // The original keeps it, and the closing hook still sees a deletion.
    if (comLinha) comoLinha.exclusao = false;
    gravarPorMapa(tx, t.tabela, comoLinha, local, syncId, {}, v,
                  t.criadoEmDoPayload ? SyncCampos::ou(a.payload, {"created_at", "criado_em"}, a.agora) : QVariant());
  } else {
    QString s = SyncCampos::texto(a.payload.value(QStringLiteral("sync_id")));
    // In a merging table the stored sync id is a fallback for an UPDATE only; in the others it is
    // one for any operation. In both cases the payload's own sync id comes first.
    if (s.isEmpty() && local && (!t.mesclaNaAtualizacao || mescla))
      s = local->value(QStringLiteral("sync_id")).toString();
    // The entity id is the last resort, so a row written this way always has a sync id.
    v.insert(QStringLiteral("sync_id"), s.isEmpty() ? a.entityId : s);
    gravarServico(tx, t.tabela, a, local, v, t.criaEmUpdate, t.comCriadoEm);
  }
  // Must follow the write: the cash book reads the stored row again, and an event changes its note
  // only once it is stored itself. The map does not hold the id or criado_em that gravarServico
  // adds to its own copy.
  if (t.depois) t.depois(*this, tx, a, v);
  return true;
}

// Carries out a deletion according to the table's mode: remove the row, cancel it, or mark it
// through gravarPorMapa. aplicarPorTabela calls it only when the deletion does not carry the row.
void SyncService::excluirPorTabela(DatabaseTransaction& tx, const AlteracaoServidor& a, const TabelaAplicada& t,
                                   const std::optional<QVariantMap>& local, const QString& syncId) {
  using E = TabelaAplicada::Exclusao;
  if (t.exclusao == E::remover) {
    // A found row is removed by its own id. Otherwise both identities of the change are tried, and
    // matching nothing is a normal outcome.
    if (local)
      tx.remove(t.tabela, QStringLiteral("id = ?"), {local->value(QStringLiteral("id"))});
    else
      tx.remove(t.tabela, QStringLiteral("id = ? OR sync_id = ?"), {a.entityId, syncId});
    return;
  }
  // A copy, because the table row is constant and shared by all changes, while the times belong to
  // this one.
  QVariantMap marcas = t.marcas;
  if (t.marcaAtualizadoEm) marcas.insert(QStringLiteral("atualizado_em"), a.agora);
  if (t.exclusao == E::cancelar) {
    // Cancelling needs a stored row. None is created just to hold the status, and the caller still
    // reports the change as applied.
    if (local) safeUpdate(tx, t.tabela, marcas, QStringLiteral("id = ?"), {local->value(QStringLiteral("id"))});
    return;
  }
  // Added after the `cancelar` exit, so a cancelled row never gets a deletion time.
  marcas.insert(QStringLiteral("deletado_em"), SyncMapa::exclusaoEm(a));
  if (t.marcaQuemExcluiu) {
    // When the payload does not say who deleted the row, "sync" is stored, and a fixed reason
    // stands in for a missing one.
    marcas.insert(QStringLiteral("deletado_por"), SyncCampos::ou(a.payload, {"deleted_by"}, QStringLiteral("sync")));
    marcas.insert(QStringLiteral("motivo_delecao"),
                  SyncCampos::ou(a.payload, {"delete_reason"}, QStringLiteral("Exclusão remota via sync")));
  }
  // The marks travel in their own argument and the row map stays empty, the reverse of a deletion
  // that carries its row. An unknown row is passed on as an empty `local`.
  gravarPorMapa(tx, t.tabela, a, local, syncId, marcas, {});
  if (!t.removeSemColunaDeExclusao) return;
  try {
    // The columns are looked up while running, because a database may lack deletado_em. Where the
    // column exists, the mark written above is the whole deletion and nothing is removed.
    if (!obterColunasTabela(tx, t.tabela).contains(QStringLiteral("deletado_em"))) {
      tx.nested([&](DatabaseTransaction& n) {
        // Uses the local id when the row was found, else the entity id, and the sync id beside it,
        // so the row goes whichever identity it is stored under.
        n.remove(t.tabela, QStringLiteral("id = ? OR sync_id = ?"), {idLocalOu(local, a.entityId), syncId});
      });
    }
  } catch (const std::exception&) {
  }
}

// Writes the tables of the service vertical. The sync id must already be in the row map, since
// this method adds only id and criado_em, and those only to a new row.
void SyncService::gravarServico(DatabaseTransaction& tx, const QString& tabela, const AlteracaoServidor& a,
                                const std::optional<QVariantMap>& local, QVariantMap v, bool criaEmUpdate,
                                bool comCriadoEm) {
  if (local) {
    // Filters on the stored id, which can differ from the entity id when the row was found by its
    // sync id. The map holds no id, so the primary key is not changed.
    safeUpdate(tx, tabela, v, QStringLiteral("id = ?"), {local->value(QStringLiteral("id"))});
    return;
  }
  // Orders, DPS and notes pass false here, so an UPDATE that finds none of them ends without a
  // write. Items and events pass true and are inserted.
  if (a.operacao == QLatin1String("UPDATE") && !criaEmUpdate) return;
  v.insert(QStringLiteral("id"), a.entityId);
  // Skipped for work-order items, which take no criado_em. Elsewhere the payload's time is used,
  // else the apply time.
  if (comCriadoEm) v.insert(QStringLiteral("criado_em"), SyncCampos::ou(a.payload, {"criado_em"}, a.agora));
  safeInsert(tx, tabela, v, ConflictAlgorithm::Ignore);
}
