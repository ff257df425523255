// Apply branches of payables, receivables, cash-book entries, packagings, payment methods and
// promotions. Each turns the payload into one local row through a field map: for each column
// the payload keys tried in order (the server's English name, then the local one) and the
// value when none holds one.
#include <QDateTime>

#include "core/app_exception.h"
#include "core/database/interfaces/database_executor.h"
#include "services/pricing/promotion_service.h"
#include "services/sync_service/sync_aplicacao.h"
#include "services/sync_service/sync_aplicacao_mapa.h"
#include "services/sync_service/sync_service.h"

QVariant SyncMapa::primeiroDe(const QVariantMap& p, const QStringList& chaves) {
  for (const QString& c : chaves) {
    const QVariant v = p.value(c);
    if (SyncCampos::temValor(v)) return v;
  }
  return {};
}

QVariantMap SyncMapa::montar(const QList<Campo>& campos, const AlteracaoServidor& a) {
  QVariantMap out;
  for (const Campo& c : campos) {
    QVariant v = primeiroDe(a.payload, c.chaves);
    if (!SyncCampos::temValor(v)) {
      if (c.padrao == Padrao::agora)
        v = a.agora;
      else if (c.padrao == Padrao::dataHoje)
        v = a.agora.left(10);
      else
        v = c.valor;
    } else if (c.conversao == Conversao::real) {
      v = SyncCampos::real(v, QString::fromLatin1(c.coluna));
    } else if (c.conversao == Conversao::texto) {
      v = SyncCampos::texto(v);
    }
    out.insert(QString::fromLatin1(c.coluna), v);
  }
  return out;
}

QString SyncMapa::syncIdDe(const AlteracaoServidor& a, bool comUuid) {
  QVariant s = a.payload.value(QStringLiteral("sync_id"));
  if (!SyncCampos::temValor(s) && comUuid) s = a.payload.value(QStringLiteral("uuid"));
  const QString t = SyncCampos::texto(s);
  return t.isEmpty() ? a.entityId : t;
}

QVariant SyncMapa::exclusaoEm(const AlteracaoServidor& a) {
  const QVariant v = SyncCampos::primeiro(a.payload, {"deleted_at", "deletado_em"});
  return SyncCampos::temValor(v) ? v : QVariant(a.agora);
}

void SyncService::gravarPorMapa(DatabaseTransaction& tx, const QString& tabela, const AlteracaoServidor& a,
                                const std::optional<QVariantMap>& local, const QString& syncId,
                                const QVariantMap& exclusao, QVariantMap valores, const QVariant& criadoEm) {
  const QString localId = local ? local->value(QStringLiteral("id")).toString() : QString();
  if (a.exclusao) {
    if (local)
      safeUpdate(tx, tabela, exclusao, QStringLiteral("id = ?"), {localId});
    else
      safeUpdate(tx, tabela, exclusao, QStringLiteral("id = ? OR sync_id = ?"), {a.entityId, syncId});
    return;
  }
  if (!valores.contains(QStringLiteral("sync_id"))) {
    // the sync-id rule: the change's, else the local row's, else the entity id
    QString s = syncId;
    if (s.isEmpty() && local) s = local->value(QStringLiteral("sync_id")).toString();
    valores.insert(QStringLiteral("sync_id"), s.isEmpty() ? a.entityId : s);
  }
  if (!local) {
    if (!valores.contains(QStringLiteral("id"))) valores.insert(QStringLiteral("id"), a.entityId);
    valores.insert(QStringLiteral("criado_em"), criadoEm.isValid() ? criadoEm : QVariant(a.agora));
    safeInsert(tx, tabela, valores, ConflictAlgorithm::Ignore);
  } else {
    safeUpdate(tx, tabela, valores, QStringLiteral("id = ?"), {localId});
  }
}

namespace {

using SyncMapa::Campo;
using SyncMapa::Conversao;
using SyncMapa::Padrao;

Campo campoFin(const char* coluna, QStringList chaves, QVariant valor = {}, Conversao c = Conversao::nenhuma) {
  return {coluna, std::move(chaves), std::move(valor), Padrao::valor, c};
}
Campo campoFinPadrao(const char* coluna, QStringList chaves, Padrao p) {
  return {coluna, std::move(chaves), {}, p, Conversao::nenhuma};
}

// What payables and receivables share after their reference columns.
QList<Campo> camposDeConta(const char* dataBaixa, const QStringList& chavesBaixa, const char* valorBaixa,
                           const QStringList& chavesValorBaixa, const char* descricao) {
  return {campoFin("descricao", {"description", "descricao"}, QString::fromUtf8(descricao)),
          campoFin("documento_numero", {"document_number", "documento_numero"}),
          campoFin("valor_centavos", {"amount_cents", "valor_centavos"}, 0),
          campoFinPadrao("data_emissao", {"issue_date", "data_emissao"}, Padrao::dataHoje),
          campoFinPadrao("data_vencimento", {"due_date", "data_vencimento"}, Padrao::dataHoje),
          campoFin(dataBaixa, chavesBaixa),
          campoFin(valorBaixa, chavesValorBaixa),
          campoFin("desconto_centavos", {"discount_cents", "desconto_centavos"}, 0),
          campoFin("juros_multa_centavos", {"interest_cents", "juros_multa_centavos"}, 0),
          campoFin("status", {"status"}, QStringLiteral("PENDENTE")),
          campoFin("forma_pagamento_nome", {"payment_method_name", "forma_pagamento_nome"}),
          campoFin("observacao", {"notes", "observacao"})};
}

// A barcode of the payload must be text when present.
QString codigoBarrasFin(const QVariantMap& p) {
  return SyncCampos::textoEstrito(SyncCampos::primeiro(p, {"barcode", "codigo_barras"}), QStringLiteral("barcode"));
}

// The title's store, as the sender named it (every terminal of the company holds the stores),
// and the money account it was settled into (accounts travel under one id).
void carregarLoja(const AlteracaoServidor& a, QVariantMap& v) {
  const QVariant loja = SyncCampos::primeiro(a.payload, {"filial_id", "branch_id", "store_id"});
  if (SyncCampos::temValor(loja)) v.insert(QStringLiteral("filial_id"), loja);
  const QVariant conta = SyncCampos::primeiro(a.payload, {"local_conta_id", "account_location_id"});
  if (SyncCampos::temValor(conta)) v.insert(QStringLiteral("local_conta_id"), conta);
}

}  // namespace

bool SyncService::aplicarContaPagar(DatabaseTransaction& tx, const AlteracaoServidor& a) {
  const QString tabela = QStringLiteral("contas_pagar");
  const QString syncId = SyncMapa::syncIdDe(a, false);
  const auto local = localizarEntidadeLocal(tx, tabela, a.entityId, syncId);
  const QVariantMap exclusao{{QStringLiteral("deletado_em"), SyncMapa::exclusaoEm(a)},
                             {QStringLiteral("status"), QStringLiteral("CANCELADA")},
                             {QStringLiteral("atualizado_em"), a.agora}};
  QVariantMap v;
  if (!a.exclusao) {
    const auto fornecedor =
        sanitizarFornecedorId(tx, SyncCampos::primeiro(a.payload, {"supplier_id", "fornecedor_id"}),
                              SyncCampos::primeiro(a.payload, {"fornecedor_sync_id", "supplier_sync_id"}));
    v = SyncMapa::montar(camposDeConta("data_pagamento", {"paid_date", "data_pagamento"}, "valor_pago_centavos",
                                       {"paid_amount_cents", "valor_pago_centavos"}, "Conta a Pagar"),
                         a);
    v.insert(QStringLiteral("fornecedor_id"), fornecedor ? QVariant(*fornecedor) : QVariant());
    v.insert(QStringLiteral("version"), a.versao);
    carregarLoja(a, v);
  }
  gravarPorMapa(tx, tabela, a, local, syncId, exclusao, v);
  return true;
}

bool SyncService::aplicarContaReceber(DatabaseTransaction& tx, const AlteracaoServidor& a) {
  const QString tabela = QStringLiteral("contas_receber");
  const QString syncId = SyncMapa::syncIdDe(a, false);
  const auto local = localizarEntidadeLocal(tx, tabela, a.entityId, syncId);
  const QVariantMap exclusao{{QStringLiteral("deletado_em"), SyncMapa::exclusaoEm(a)},
                             {QStringLiteral("status"), QStringLiteral("CANCELADA")},
                             {QStringLiteral("atualizado_em"), a.agora}};
  QVariantMap v;
  if (!a.exclusao) {
    const auto cliente = sanitizarClienteId(tx, SyncCampos::primeiro(a.payload, {"customer_id", "cliente_id"}),
                                            SyncCampos::primeiro(a.payload, {"cliente_sync_id", "customer_sync_id"}));
    const QVariant vendaBruta = SyncCampos::primeiro(a.payload, {"sale_id", "venda_id"});
    const auto venda =
        sanitizarVendaId(tx, vendaBruta, SyncCampos::primeiro(a.payload, {"venda_sync_id", "sale_sync_id"}));
    v = SyncMapa::montar(
        camposDeConta("data_recebimento", {"received_date", "data_recebimento"}, "valor_recebido_centavos",
                      {"received_amount_cents", "valor_recebido_centavos"}, "Conta a Receber"),
        a);
    v.insert(QStringLiteral("cliente_id"), cliente ? QVariant(*cliente) : QVariant());
    v.insert(QStringLiteral("venda_id"), venda ? QVariant(*venda) : vendaBruta);
    v.insert(QStringLiteral("version"), a.versao);
    carregarLoja(a, v);
  }
  gravarPorMapa(tx, tabela, a, local, syncId, exclusao, v);
  return true;
}

bool SyncService::aplicarLivroCaixa(DatabaseTransaction& tx, const AlteracaoServidor& a) {
  const QString tabela = QStringLiteral("livro_caixa");
  const QString syncId = SyncMapa::syncIdDe(a, false);
  const auto local = localizarEntidadeLocal(tx, tabela, a.entityId, syncId);
  const QVariantMap exclusao{{QStringLiteral("deletado_em"), SyncMapa::exclusaoEm(a)},
                             {QStringLiteral("atualizado_em"), a.agora}};
  static const QList<Campo> kCampos = {
      campoFinPadrao("data_movimento", {"movement_date", "data_movimento"}, Padrao::dataHoje),
      campoFin("tipo", {"type", "tipo"}, QStringLiteral("ENTRADA")),
      campoFin("descricao", {"description", "descricao"}, QStringLiteral("Lançamento")),
      campoFin("documento_numero", {"document_number", "documento_numero"}),
      campoFin("valor_centavos", {"amount_cents", "valor_centavos"}, 0),
      campoFin("origem", {"origin", "origem"}, QStringLiteral("MANUAL")),
      campoFin("origem_id", {"origin_id", "origem_id"}),
      campoFin("forma_pagamento_nome", {"payment_method_name", "forma_pagamento_nome"}),
      campoFin("observacao", {"notes", "observacao"}),
      campoFin("usuario_nome", {"user_name", "usuario_nome"})};
  QVariantMap v;
  if (!a.exclusao) {
    v = SyncMapa::montar(kCampos, a);
    v.insert(QStringLiteral("version"), a.versao);
  }
  gravarPorMapa(tx, tabela, a, local, syncId, exclusao, v);
  return true;
}

bool SyncService::aplicarEmbalagem(DatabaseTransaction& tx, const AlteracaoServidor& a) {
  const QString tabela = QStringLiteral("produto_embalagens");
  const QString syncId = SyncMapa::syncIdDe(a, false);
  const auto local = localizarEntidadeLocal(tx, tabela, a.entityId, syncId);
  if (a.exclusao) {
    gravarPorMapa(tx, tabela, a, local, syncId,
                  {{QStringLiteral("deletado_em"), SyncMapa::exclusaoEm(a)},
                   {QStringLiteral("ativo"), 0},
                   {QStringLiteral("atualizado_em"), a.agora}},
                  {});
    // a table without soft deletion loses the row itself
    try {
      if (!obterColunasTabela(tx, tabela).contains(QStringLiteral("deletado_em"))) {
        tx.nested([&](DatabaseTransaction& n) {
          n.remove(tabela, QStringLiteral("id = ? OR sync_id = ?"),
                   {local ? local->value(QStringLiteral("id")).toString() : a.entityId, syncId});
        });
      }
    } catch (const std::exception&) {
    }
    return true;
  }
  const QString barras = codigoBarrasFin(a.payload);
  const auto produto =
      sanitizarProdutoId(tx, SyncCampos::primeiro(a.payload, {"product_id", "produto_id"}),
                         SyncCampos::primeiro(a.payload, {"produto_sync_id", "product_sync_id"}), barras);
  if (!produto) {
    log(QStringLiteral("[PULL][AVISO] produto_embalagens ignorado: produto não encontrado localmente."));
    return false;
  }
  static const QList<Campo> kCampos = {
      campoFin("codigo_barras", {"barcode", "codigo_barras"}, QString()),
      campoFin("tipo_embalagem", {"package_type", "tipo_embalagem"}, QStringLiteral("UN")),
      campoFin("descricao_embalagem", {"description", "descricao_embalagem"}, QStringLiteral("Embalagem")),
      campoFin("fator_conversao", {"conversion_factor", "fator_conversao"}, 1.0, Conversao::real),
      campoFin("preco_venda_centavos", {"sale_price_cents", "preco_venda_centavos"}),
      campoFin("ativo", {"active", "ativo"}, 1)};
  QVariantMap v = SyncMapa::montar(kCampos, a);
  v.insert(QStringLiteral("produto_id"), *produto);
  v.insert(QStringLiteral("version"), a.versao);
  v.insert(QStringLiteral("atualizado_em"), a.agora);
  gravarPorMapa(tx, tabela, a, local, syncId, {}, v);
  return true;
}

bool SyncService::aplicarFormaPagamento(DatabaseTransaction& tx, const AlteracaoServidor& a) {
  const QString tabela = QStringLiteral("formas_pagamento");
  const QString syncId = SyncMapa::syncIdDe(a, false);
  const QString tipo =
      SyncCampos::texto(SyncCampos::ou(a.payload, {"type", "tipo"}, QStringLiteral("DINHEIRO"))).trimmed().toUpper();
  const QString nome =
      SyncCampos::texto(SyncCampos::ou(a.payload, {"name", "nome"}, QStringLiteral("Pagamento"))).trimmed();
  const auto local = localizarFormaPagamento(tx, a.entityId, nome, tipo, syncId);
  const QVariantMap exclusao{{QStringLiteral("deletado_em"), SyncMapa::exclusaoEm(a)},
                             {QStringLiteral("ativo"), 0},
                             {QStringLiteral("atualizado_em"), a.agora}};
  static const QList<Campo> kCampos = {
      campoFin("icone", {"icon", "icone"}, QStringLiteral("payments")),
      campoFin("cor_hex", {"color_hex", "cor_hex"}, QStringLiteral("#16A34A")),
      campoFin("permite_troco", {"allows_change", "permite_troco"}, 0),
      campoFin("taxa_percentual", {"fee_percent", "taxa_percentual"}, 0.0, Conversao::real),
      campoFin("tipo_taxa", {"fee_type", "tipo_taxa"}, QStringLiteral("NENHUMA")),
      campoFin("ordem", {"sort_order", "ordem"}, 0),
      campoFin("ativo", {"active", "ativo"}, 1)};
  QVariantMap v;
  if (!a.exclusao) {
    v = SyncMapa::montar(kCampos, a);
    v.insert(QStringLiteral("nome"), nome);
    v.insert(QStringLiteral("tipo"), tipo);
    v.insert(QStringLiteral("version"), a.versao);
    v.insert(QStringLiteral("atualizado_em"), a.agora);
  }
  gravarPorMapa(tx, tabela, a, local, syncId, exclusao, v);
  return true;
}

namespace {

// A promotion travels by its uuid, but its items and the sales name it by its row id: a new
// row here takes the origin's id (when free), so that they find it.
void manterIdDaOrigem(DatabaseTransaction& tx, const QString& tabela, const AlteracaoServidor& a, QVariantMap& v) {
  const QString id = SyncCampos::texto(a.payload.value(QStringLiteral("id"))).trimmed();
  if (id.isEmpty() || id == a.entityId) return;
  if (!tx.rawQuery(QStringLiteral("SELECT 1 FROM %1 WHERE id = ? LIMIT 1").arg(tabela), {id}).isEmpty()) return;
  v.insert(QStringLiteral("id"), id);
}

}  // namespace

bool SyncService::aplicarPromocao(DatabaseTransaction& tx, const AlteracaoServidor& a) {
  const QString tabela = QStringLiteral("promocoes");
  const QString syncId = SyncMapa::syncIdDe(a, true);
  const auto local = localizarEntidadeLocal(tx, tabela, a.entityId, syncId);
  const QVariantMap exclusao{
      {QStringLiteral("deletado_em"), SyncMapa::exclusaoEm(a)},
      {QStringLiteral("deletado_por"), SyncCampos::ou(a.payload, {"deleted_by"}, QStringLiteral("sync"))},
      {QStringLiteral("motivo_delecao"),
       SyncCampos::ou(a.payload, {"delete_reason"}, QStringLiteral("Exclusão remota via sync"))},
      {QStringLiteral("ativo"), 0},
      {QStringLiteral("atualizado_em"), a.agora}};
  static const QList<Campo> kCampos = {
      campoFin("company_id", {"company_id", "empresa_id"}),
      campoFin("nome", {"name", "nome"}, QStringLiteral("Promoção")),
      campoFin("descricao", {"description", "descricao"}),
      campoFinPadrao("data_inicio", {"data_inicio", "start_at"}, Padrao::agora),
      campoFinPadrao("data_fim", {"data_fim", "end_at"}, Padrao::agora),
      campoFin("prioridade", {"priority", "prioridade"}, 50),
      campoFin("status", {"status"}, QStringLiteral("ACTIVE")),
      campoFin("ativo", {"active", "ativo"}, 1),
      campoFin("aplica_todas_filiais", {"applies_all_branches", "aplica_todas_filiais"}, 1),
      campoFinPadrao("atualizado_em", {"updated_at", "atualizado_em"}, Padrao::agora)};
  QVariantMap v;
  if (!a.exclusao) {
    v = SyncMapa::montar(kCampos, a);
    v.insert(QStringLiteral("uuid"), syncId);
    v.insert(QStringLiteral("sync_id"), syncId);
    v.insert(QStringLiteral("version"), a.versao);
    if (!local) manterIdDaOrigem(tx, tabela, a, v);
  }
  gravarPorMapa(tx, tabela, a, local, syncId, exclusao, v,
                SyncCampos::ou(a.payload, {"created_at", "criado_em"}, a.agora));
  PromotionService::instance().invalidarCache();
  return true;
}

bool SyncService::aplicarPromocaoItem(DatabaseTransaction& tx, const AlteracaoServidor& a) {
  const QString tabela = QStringLiteral("promocao_itens");
  const QString syncId = SyncMapa::syncIdDe(a, true);
  const auto local = localizarEntidadeLocal(tx, tabela, a.entityId, syncId);
  const QVariantMap exclusao{
      {QStringLiteral("deletado_em"), SyncMapa::exclusaoEm(a)},
      {QStringLiteral("deletado_por"), SyncCampos::ou(a.payload, {"deleted_by"}, QStringLiteral("sync"))},
      {QStringLiteral("motivo_delecao"),
       SyncCampos::ou(a.payload, {"delete_reason"}, QStringLiteral("Exclusão remota via sync"))},
      {QStringLiteral("atualizado_em"), a.agora}};
  static const QList<Campo> kCampos = {
      campoFin("promocao_id", {"promotion_id", "promocao_id"}),
      campoFin("tipo_promocao", {"promotion_type", "tipo_promocao"}, QStringLiteral("precoFixo")),
      campoFin("preco_promocional_centavos", {"promo_price_cents", "preco_promocional_centavos"}),
      campoFin("percentual_desconto", {"discount_percent", "percentual_desconto"}, {}, Conversao::real),
      campoFin("quantidade_minima", {"min_quantity", "quantidade_minima"}, 1.0, Conversao::real),
      campoFin("quantidade_maxima", {"max_quantity", "quantidade_maxima"}, {}, Conversao::real),
      campoFinPadrao("atualizado_em", {"updated_at", "atualizado_em"}, Padrao::agora)};
  QVariantMap v;
  if (!a.exclusao) {
    const QString barras = codigoBarrasFin(a.payload);
    const QVariant produtoBruto = SyncCampos::primeiro(a.payload, {"product_id", "produto_id"});
    const auto produto = sanitizarProdutoId(
        tx, produtoBruto, SyncCampos::primeiro(a.payload, {"produto_sync_id", "product_sync_id"}), barras);
    v = SyncMapa::montar(kCampos, a);
    v.insert(QStringLiteral("uuid"), syncId);
    v.insert(QStringLiteral("sync_id"), syncId);
    // a product not here yet keeps the server's id (the item's column takes no null), so the
    // item finds it once it arrives
    v.insert(QStringLiteral("produto_id"), produto ? QVariant(*produto) : produtoBruto);
    v.insert(QStringLiteral("version"), a.versao);
    if (!local) manterIdDaOrigem(tx, tabela, a, v);
  }
  gravarPorMapa(tx, tabela, a, local, syncId, exclusao, v,
                SyncCampos::ou(a.payload, {"created_at", "criado_em"}, a.agora));
  PromotionService::instance().invalidarCache();
  return true;
}

bool SyncService::aplicarPromocaoFilial(DatabaseTransaction& tx, const AlteracaoServidor& a) {
  const QString tabela = QStringLiteral("promocao_filiais");
  if (a.exclusao) {
    safeUpdate(tx, tabela,
               {{QStringLiteral("deletado_em"), SyncMapa::exclusaoEm(a)},
                {QStringLiteral("deletado_por"), SyncCampos::ou(a.payload, {"deleted_by"}, QStringLiteral("sync"))}},
               QStringLiteral("id = ? OR sync_id = ?"), {a.entityId, a.entityId});
  } else if (tx.rawQuery(QStringLiteral("SELECT id FROM promocao_filiais WHERE id = ? LIMIT 1"), {a.entityId})
                 .isEmpty()) {
    // a link is never updated: it exists or it does not
    safeInsert(tx, tabela,
               {{QStringLiteral("id"), a.entityId},
                {QStringLiteral("sync_id"), a.entityId},
                {QStringLiteral("promocao_id"), SyncCampos::primeiro(a.payload, {"promotion_id", "promocao_id"})},
                {QStringLiteral("filial_id"), SyncCampos::primeiro(a.payload, {"branch_id", "filial_id"})},
                {QStringLiteral("criado_em"), SyncCampos::ou(a.payload, {"created_at", "criado_em"}, a.agora)},
                {QStringLiteral("criado_por"), SyncCampos::primeiro(a.payload, {"created_by", "criado_por"})},
                {QStringLiteral("deletado_em"), SyncCampos::primeiro(a.payload, {"deleted_at", "deletado_em"})},
                {QStringLiteral("deletado_por"), SyncCampos::primeiro(a.payload, {"deleted_by", "deletado_por"})}},
               ConflictAlgorithm::Ignore);
  }
  PromotionService::instance().invalidarCache();
  return true;
}
