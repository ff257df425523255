// Twins: a product or customer registered on two terminals before they exchanged it (one barcode,
// internal code or CPF/CNPJ, two identities). Every terminal keeps the one with the lower
// identity, the same everywhere whatever order the creations arrive in; the other is kept as a
// merged row pointing at it (`fundido_em_id`), so that anything still naming it (a movement, a
// sale, a title pushed before the merge) lands on the survivor, and the fields in which it
// differed are listed for a person to decide.
#include <QRegularExpression>

#include "core/utils/uuid_util.h"
#include "services/sync_service/sync_aplicacao.h"
#include "services/sync_service/sync_outbox_repository.h"
#include "services/sync_service/sync_service.h"

namespace {

const QString kFundido = QStringLiteral("fundido_em_id");

// The fields a person compares between twins.
QStringList camposComparados(const QString& tabela) {
  if (tabela == QLatin1String("produtos"))
    return {QStringLiteral("codigo_interno"),
            QStringLiteral("codigo_barras"),
            QStringLiteral("descricao"),
            QStringLiteral("preco_custo_centavos"),
            QStringLiteral("preco_venda_centavos"),
            QStringLiteral("preco_atacado_centavos"),
            QStringLiteral("preco_promocional_centavos"),
            QStringLiteral("unidade"),
            QStringLiteral("estoque_minimo")};
  return {QStringLiteral("nome"), QStringLiteral("cpf_cnpj"), QStringLiteral("telefone"), QStringLiteral("email"),
          QStringLiteral("limite_credito_centavos")};
}

// The column naming a row of `tabela` in the tables that refer to it.
QStringList colunasDeReferencia(const QString& tabela) {
  if (tabela == QLatin1String("produtos")) return {QStringLiteral("produto_id"), QStringLiteral("product_id")};
  return {QStringLiteral("cliente_id"), QStringLiteral("customer_id")};
}

QString textoComparado(const QVariant& v) {
  if (!SyncCampos::temValor(v)) return {};
  if (SyncCampos::ehNumero(v)) {
    const double d = v.toDouble();
    if (d == static_cast<double>(static_cast<qint64>(d))) return QString::number(static_cast<qint64>(d));
    return QString::number(d, 'g', 15);
  }
  return SyncCampos::texto(v).trimmed();
}

// The spellings one CPF or CNPJ may be stored in: as typed, digits only, and masked.
QVariantList formasDoDocumento(const QString& documento) {
  QString digitos;
  for (const QChar c : documento)
    if (c.isDigit()) digitos += c;
  QVariantList formas{documento};
  if (!digitos.isEmpty() && digitos != documento) formas << digitos;
  QString mascara;
  if (digitos.size() == 11)
    mascara =
        QStringLiteral("%1.%2.%3-%4").arg(digitos.mid(0, 3), digitos.mid(3, 3), digitos.mid(6, 3), digitos.mid(9, 2));
  else if (digitos.size() == 14)
    mascara = QStringLiteral("%1.%2.%3/%4-%5")
                  .arg(digitos.mid(0, 2), digitos.mid(2, 3), digitos.mid(5, 3), digitos.mid(8, 4), digitos.mid(12, 2));
  if (!mascara.isEmpty() && !formas.contains(mascara)) formas << mascara;
  return formas;
}

}  // namespace

QString SyncService::identidadeDoGemeo(const QVariantMap& linha) {
  const QString s = SyncCampos::texto(linha.value(QStringLiteral("sync_id"))).trimmed();
  return (s.isEmpty() ? SyncCampos::texto(linha.value(QStringLiteral("id"))).trimmed() : s).toLower();
}

bool SyncService::sobreviveALocal(const QVariantMap& gemeoLocal, const AlteracaoServidor& a) {
  const QString outra = (a.syncId.trimmed().isEmpty() ? a.entityId : a.syncId).trimmed().toLower();
  return identidadeDoGemeo(gemeoLocal) < outra;
}

bool SyncService::linhaFundida(const std::optional<QVariantMap>& linha) {
  return linha && !SyncCampos::texto(linha->value(kFundido)).trimmed().isEmpty();
}

std::optional<QVariantMap> SyncService::gemeoPorChave(DatabaseTransaction& tx, const QString& tabela,
                                                      const AlteracaoServidor& a) {
  if (a.exclusao || a.operacao == QLatin1String("UPDATE")) return std::nullopt;
  const QSet<QString> cols = obterColunasTabela(tx, tabela);
  if (!cols.contains(kFundido)) return std::nullopt;
  const QString identidade = (a.syncId.trimmed().isEmpty() ? a.entityId : a.syncId).trimmed().toLower();
  auto primeira = [&](const QString& onde, const QVariantList& args) -> std::optional<QVariantMap> {
    // the oldest identity first, so that three twins meet on one survivor
    const DbRows r = tx.rawQuery(QStringLiteral("SELECT * FROM %1 WHERE %2 AND deletado_em IS NULL AND (%3 IS NULL OR "
                                                "%3 = '') ORDER BY COALESCE(sync_id, id) LIMIT 5")
                                     .arg(tabela, onde, kFundido),
                                 args);
    for (const DbRow& l : r)
      if (identidadeDoGemeo(l) != identidade &&
          SyncCampos::texto(l.value(QStringLiteral("id"))).toLower() != identidade)
        return l;
    return std::nullopt;
  };
  const QVariantMap& p = a.payload;
  if (tabela == QLatin1String("produtos")) {
    const QString barras = SyncCampos::texto(SyncCampos::primeiro(p, {"barcode", "codigo_barras"})).trimmed();
    if (!barras.isEmpty()) {
      if (auto g = primeira(QStringLiteral("codigo_barras = ?"), {barras})) return g;
    }
    const QString codigo =
        SyncCampos::texto(SyncCampos::primeiro(p, {"internal_code", "codigo_interno", "sku"})).trimmed();
    if (!codigo.isEmpty()) {
      if (auto g = primeira(QStringLiteral("codigo_interno = ?"), {codigo})) return g;
    }
    return std::nullopt;
  }
  const QString documento = SyncCampos::texto(SyncCampos::primeiro(p, {"document", "cpf_cnpj"})).trimmed();
  if (documento.isEmpty() || documento == QLatin1String("000.000.000-00")) return std::nullopt;
  const QVariantList formas = formasDoDocumento(documento);
  QStringList marcas;
  for (qsizetype i = 0; i < formas.size(); ++i) marcas << QStringLiteral("?");
  // the default customer is matched as the default customer, never as a twin
  return primeira(QStringLiteral("cpf_cnpj IN (%1) AND COALESCE(is_padrao, 0) = 0").arg(marcas.join(QLatin1Char(','))),
                  formas);
}

void SyncService::registrarCamposDoGemeo(DatabaseTransaction& tx, const QString& tabela, const QString& sobreviventeId,
                                         const QVariantMap& sobrevivente, const QVariantMap& retirado,
                                         const QString& agora) {
  for (const QString& c : camposComparados(tabela)) {
    if (!retirado.contains(c)) continue;
    const QString mantido = textoComparado(sobrevivente.value(c));
    const QString outro = textoComparado(retirado.value(c));
    if (mantido == outro) continue;
    tx.insert(QStringLiteral("sync_conflitos_campos"),
              {{QStringLiteral("id"), UuidUtil::v4()},
               {QStringLiteral("tabela"), tabela},
               {QStringLiteral("registro_id"), sobreviventeId},
               {QStringLiteral("campo"), c},
               {QStringLiteral("valor_local"), outro.isEmpty() ? QVariant() : QVariant(outro)},
               {QStringLiteral("valor_servidor"), mantido.isEmpty() ? QVariant() : QVariant(mantido)},
               {QStringLiteral("criado_em"), agora}});
  }
  log(QStringLiteral("[PULL][GEMEO] %1 %2 e %3 são o mesmo registro: mantido %2.")
          .arg(tabela, sobreviventeId, SyncCampos::texto(retirado.value(QStringLiteral("id")))));
}

void SyncService::retirarGemeoLocal(DatabaseTransaction& tx, const QString& tabela, const QVariantMap& retirado,
                                    const QString& sobreviventeId, const AlteracaoServidor& a) {
  const QString velhoId = SyncCampos::texto(retirado.value(QStringLiteral("id")));
  const QString velhaIdentidade = identidadeDoGemeo(retirado);
  const QString novaIdentidade = a.syncId.trimmed().isEmpty() ? a.entityId : a.syncId;
  if (velhoId.isEmpty() || velhoId == sobreviventeId) return;
  const std::optional<QVariantMap> novo = localizarEntidadeLocal(tx, tabela, sobreviventeId, sobreviventeId);
  if (!novo) return;

  // what names the retired twin here names the survivor: movements, sales and their items,
  // titles, packages, pictures... (the columns as the schema holds them)
  QStringList tabelas;
  for (const SyncEntityDefinition& d : SyncRegistry::instance().entidadesSincronizaveis()) {
    const QString t = d.localTable.trimmed().toLower();
    if (!t.isEmpty() && t != tabela && !tabelas.contains(t)) tabelas << t;
  }
  static const QRegularExpression kIdentificador(QStringLiteral("^[a-z_][a-z0-9_]*$"));
  const bool produto = tabela == QLatin1String("produtos");
  for (const QString& t : tabelas) {
    if (!kIdentificador.match(t).hasMatch() || t == QLatin1String("armazem_estoque_saldos")) continue;
    const QSet<QString> cols = obterColunasTabela(tx, t);
    for (const QString& c : colunasDeReferencia(tabela)) {
      if (!cols.contains(c)) continue;
      try {
        tx.nested([&](DatabaseTransaction& n) {
          n.rawUpdate(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 = ?").arg(t, c), {sobreviventeId, velhoId});
        });
      } catch (const std::exception& e) {
        log(QStringLiteral("[PULL][GEMEO] Aviso ao levar %1.%2 ao registro mantido: %3")
                .arg(t, c, QString::fromUtf8(e.what())));
      }
    }
  }
  if (produto) {
    // its stock joins the survivor's, warehouse by warehouse: the balances are the sums of both
    // ledgers, which now name one product
    if (!obterColunasTabela(tx, QStringLiteral("armazem_estoque_saldos")).isEmpty()) {
      for (const DbRow& s : tx.rawQuery(
               QStringLiteral("SELECT id, armazem_id, quantidade FROM armazem_estoque_saldos WHERE produto_id = ?"),
               {velhoId})) {
        const QVariant q = s.value(QStringLiteral("quantidade"));
        if (tx.rawUpdate(
                QStringLiteral("UPDATE armazem_estoque_saldos SET quantidade = quantidade + ?, atualizado_em = ? "
                               "WHERE armazem_id = ? AND produto_id = ?"),
                {q.toDouble(), a.agora, s.value(QStringLiteral("armazem_id")), sobreviventeId}) > 0)
          tx.rawDelete(QStringLiteral("DELETE FROM armazem_estoque_saldos WHERE id = ?"),
                       {s.value(QStringLiteral("id"))});
        else
          tx.rawUpdate(QStringLiteral("UPDATE armazem_estoque_saldos SET produto_id = ? WHERE id = ?"),
                       {sobreviventeId, s.value(QStringLiteral("id"))});
      }
    }
    const double estoque = retirado.value(QStringLiteral("estoque")).toDouble();
    if (estoque != 0.0) {
      tx.rawUpdate(QStringLiteral("UPDATE produtos SET estoque = estoque + ? WHERE id = ?"), {estoque, sobreviventeId});
      tx.rawUpdate(QStringLiteral("UPDATE produtos SET estoque = estoque - ? WHERE id = ?"), {estoque, velhoId});
    }
  }
  registrarCamposDoGemeo(tx, tabela, sobreviventeId, *novo, retirado, a.agora);

  const qint64 versao = retirado.value(QStringLiteral("version")).toLongLong();
  tx.rawUpdate(QStringLiteral("UPDATE %1 SET deletado_em = ?, ativo = 0, %2 = ?, atualizado_em = ?, version = ? "
                              "WHERE id = ?")
                   .arg(tabela, kFundido),
               {a.agora, novaIdentidade, a.agora, versao + 1, velhoId});
  // a row merged into the retired one follows it to the survivor
  tx.rawUpdate(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 = ?").arg(tabela, kFundido),
               {novaIdentidade, velhaIdentidade});
  // the terminal that made the retired twin tells the others (and the server) it is merged; a
  // terminal that only received it leaves that to its maker
  const bool feitoAqui =
      !tx.rawQuery(
             QStringLiteral("SELECT id FROM sync_outbox WHERE entity = ? AND entity_id IN (?, ?) AND operation IN "
                            "('INSERT', 'DELETE') LIMIT 1"),
             {tabela, velhaIdentidade, velhoId})
           .isEmpty();
  if (feitoAqui)
    adicionarExclusaoOutbox(tx, static_cast<int>(versao), tabela, velhaIdentidade,
                            {{QStringLiteral("id"), velhoId},
                             {QStringLiteral("sync_id"), velhaIdentidade},
                             {kFundido, novaIdentidade},
                             {QStringLiteral("version"), versao + 1}});
}

QString SyncService::seguirFusao(DatabaseExecutor& ex, const QString& tabela, const QString& localId) {
  if (localId.isEmpty() || (tabela != QLatin1String("produtos") && tabela != QLatin1String("clientes"))) return localId;
  if (!obterColunasTabela(ex, tabela).contains(kFundido)) return localId;
  QString atual = localId;
  // a short chain at most: three twins merge into the oldest
  for (int salto = 0; salto < 8; ++salto) {
    const DbRows r =
        ex.rawQuery(QStringLiteral("SELECT %1 FROM %2 WHERE id = ? LIMIT 1").arg(kFundido, tabela), {atual});
    const QString destino = r.isEmpty() ? QString() : SyncCampos::texto(r.first().value(kFundido)).trimmed();
    if (destino.isEmpty()) return atual;
    DbRows alvo = ex.rawQuery(QStringLiteral("SELECT id FROM %1 WHERE sync_id = ? LIMIT 1").arg(tabela), {destino});
    if (alvo.isEmpty())
      alvo = ex.rawQuery(QStringLiteral("SELECT id FROM %1 WHERE id = ? LIMIT 1").arg(tabela), {destino});
    // the survivor not here yet: the reference stays where it is
    if (alvo.isEmpty()) return atual;
    const QString proximo = SyncCampos::texto(alvo.first().value(QStringLiteral("id")));
    if (proximo == atual) return atual;
    atual = proximo;
  }
  return atual;
}
