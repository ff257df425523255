// Twins: a product or customer registered on two terminals before they exchanged it (one barcode,
// internal code or CPF/CNPJ, two identities). Every terminal keeps the one with the lower
// identity, the same everywhere whatever order the creations arrive in; the other is kept as a
// merged row pointing at it (`fundido_em_id`), so that anything still naming it (a movement, a
// sale, a title pushed before the merge) lands on the survivor, and the fields in which it
// differed are listed for a person to decide.
#include <QRegularExpression>

#include "core/utils/log.h"
#include "core/utils/uuid_util.h"
#include "services/sync_service/sync_aplicacao.h"
#include "services/sync_service/sync_outbox_repository.h"
#include "services/sync_service/sync_service.h"

namespace {

const QString kFundido = QStringLiteral("fundido_em_id");
const QString kCodigoGerado = QStringLiteral("codigo_interno_gerado");

// Whether a product's internal code is the one its terminal proposed (no key across terminals).
bool codigoGerado(const QVariantMap& linha) {
  const QVariant v = linha.value(kCodigoGerado);
  if (!SyncCampos::temValor(v)) return false;
  if (v.typeId() == QMetaType::Bool) return v.toBool();
  const QString t = SyncCampos::texto(v).trimmed().toLower();
  return t == QLatin1String("1") || t == QLatin1String("true") || t == QLatin1String("t");
}

// Columns no person compares between twins: the identity, the bookkeeping of the row and of its
// synchronisation, the merge's own marks, figures other rows make, and a user's account state.
bool colunaDeControle(const QString& c) {
  static const QSet<QString> kFora = {QStringLiteral("id"),
                                      QStringLiteral("sync_id"),
                                      QStringLiteral("empresa_id"),
                                      QStringLiteral("version"),
                                      QStringLiteral("sync_status"),
                                      QStringLiteral("synced_at"),
                                      QStringLiteral("last_synced_at"),
                                      QStringLiteral("payload_hash"),
                                      QStringLiteral("criado_em"),
                                      QStringLiteral("atualizado_em"),
                                      QStringLiteral("deletado_em"),
                                      QStringLiteral("criado_por"),
                                      QStringLiteral("atualizado_por"),
                                      QStringLiteral("deletado_por"),
                                      QStringLiteral("motivo_exclusao"),
                                      QStringLiteral("motivo_delecao"),
                                      QStringLiteral("ativo"),
                                      kFundido,
                                      kCodigoGerado,
                                      QStringLiteral("estoque"),
                                      QStringLiteral("is_padrao"),
                                      QStringLiteral("senha"),
                                      QStringLiteral("password_hash"),
                                      QStringLiteral("tentativas_login_falhas"),
                                      QStringLiteral("bloqueado_ate"),
                                      QStringLiteral("ultimo_acesso"),
                                      QStringLiteral("saldo_devedor_centavos")};
  return kFora.contains(c) || c.startsWith(QLatin1String("sync_"));
}

// The fields a person compares between twins: every column the table holds but the control ones,
// in a fixed order so that every terminal lists them alike.
QStringList camposComparados(const QSet<QString>& colunas) {
  QStringList out;
  for (const QString& c : colunas)
    if (!colunaDeControle(c)) out << c;
  out.sort();
  return out;
}

// The column naming a row of `tabela` in the tables that refer to it.
QStringList colunasDeReferencia(const QString& tabela) {
  if (tabela == QLatin1String("produtos")) return {QStringLiteral("produto_id"), QStringLiteral("product_id")};
  return {QStringLiteral("cliente_id"), QStringLiteral("customer_id")};
}

QString textoComparado(const QVariant& v) {
  if (!SyncCampos::temValor(v)) return {};
  if (v.typeId() == QMetaType::Bool) return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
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

// What names the retired twin names the survivor: movements, sales and their items, titles,
// packages, pictures... (the columns as the schema holds them). The balances are left to the caller.
void levarReferencias(DatabaseTransaction& tx, const QString& tabela, const QString& velhoId,
                      const QString& sobreviventeId, const SyncService::ColunasDaTabela& colunas,
                      const std::function<void(const QString&)>& avisar) {
  QStringList tabelas;
  for (const SyncEntityDefinition& d : SyncRegistry::instance().entidadesSincronizaveis()) {
    const QString t = d.localTable.trimmed().toLower();
    if (!t.isEmpty() && t != tabela && !tabelas.contains(t)) tabelas << t;
  }
  static const QRegularExpression kIdentificador(QStringLiteral("^[a-z_][a-z0-9_]*$"));
  for (const QString& t : tabelas) {
    if (!kIdentificador.match(t).hasMatch() || t == QLatin1String("armazem_estoque_saldos")) continue;
    const QSet<QString> cols = colunas(t);
    for (const QString& c : colunasDeReferencia(tabela)) {
      if (!cols.contains(c)) continue;
      try {
        tx.nested([&](DatabaseTransaction& n) {
          n.rawUpdate(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 = ?").arg(t, c), {sobreviventeId, velhoId});
        });
      } catch (const std::exception& e) {
        avisar(QStringLiteral("[PULL][GEMEO] Aviso ao levar %1.%2 ao registro mantido: %3")
                   .arg(t, c, QString::fromUtf8(e.what())));
      }
    }
  }
}

// The local id of the row `localId` was merged into, following a chain; itself when not merged
// or when the survivor is not here.
QString sobreviventeDe(DatabaseExecutor& ex, const QString& tabela, const QString& localId) {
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

QList<QVariantMap> SyncService::gemeosDaChave(DatabaseExecutor& ex, const QString& tabela, const QVariantMap& p,
                                              const QString& identidade, const ColunasDaTabela& colunas) {
  const QSet<QString> cols = colunas(tabela);
  if (!cols.contains(kFundido)) return {};
  const QString eu = identidade.trimmed().toLower();
  // a row holding the key, live or merged into another: a merged one counts by the class it joined
  const QString comClasse = QStringLiteral("(deletado_em IS NULL OR (%1 IS NOT NULL AND %1 <> ''))").arg(kFundido);
  auto achar = [&](const QString& onde, const QVariantList& args) {
    return ex.rawQuery(QStringLiteral("SELECT id FROM %1 WHERE %2 AND %3 ORDER BY id").arg(tabela, onde, comClasse),
                       args);
  };
  struct Achado {
    QVariantMap linha;
    bool porBarras = false;
  };
  QMap<QString, Achado> vivos;  // by identity: the lowest first
  auto juntar = [&](const DbRows& linhas, bool porBarras) {
    for (const DbRow& l : linhas) {
      const QString mantido = sobreviventeDe(ex, tabela, SyncCampos::texto(l.value(QStringLiteral("id"))));
      const DbRows r = ex.rawQuery(
          QStringLiteral("SELECT * FROM %1 WHERE id = ? AND deletado_em IS NULL AND (%2 IS NULL OR %2 = '') LIMIT 1")
              .arg(tabela, kFundido),
          {mantido});
      if (r.isEmpty()) continue;
      const QString chave = identidadeDoGemeo(r.first());
      if (chave == eu || SyncCampos::texto(r.first().value(QStringLiteral("id"))).toLower() == eu) continue;
      Achado& a = vivos[chave];
      a.linha = r.first();
      a.porBarras = a.porBarras || porBarras;
    }
  };

  if (tabela == QLatin1String("produtos")) {
    const QString barras = SyncCampos::texto(SyncCampos::primeiro(p, {"barcode", "codigo_barras"})).trimmed();
    if (!barras.isEmpty()) juntar(achar(QStringLiteral("codigo_barras = ?"), {barras}), true);
    // a code is a key only where people typed it on both sides: the next number each terminal
    // proposes is its own count, and two barcodes that differ are two products whatever the code
    const QString codigo =
        SyncCampos::texto(SyncCampos::primeiro(p, {"internal_code", "codigo_interno", "sku"})).trimmed();
    if (!codigo.isEmpty() && !codigoGerado(p)) {
      QString onde = QStringLiteral("codigo_interno = ?");
      QVariantList args{codigo};
      if (cols.contains(kCodigoGerado)) onde += QStringLiteral(" AND COALESCE(%1, 0) = 0").arg(kCodigoGerado);
      if (!barras.isEmpty()) {
        onde += QStringLiteral(" AND (codigo_barras IS NULL OR TRIM(codigo_barras) = '' OR codigo_barras = ?)");
        args << barras;
      }
      juntar(achar(onde, args), false);
    }
    // A class holding two barcodes would join products this terminal keeps apart (a code linking
    // two products of different barcodes): the code joins nothing there, only the barcode does,
    // and the clash is listed for a person.
    QSet<QString> barrasDaClasse;
    if (!barras.isEmpty()) barrasDaClasse << barras;
    for (const Achado& a : vivos) {
      const QString proprio = SyncCampos::texto(a.linha.value(QStringLiteral("codigo_barras"))).trimmed();
      if (!proprio.isEmpty()) barrasDaClasse << proprio;
      for (const DbRow& f :
           ex.rawQuery(QStringLiteral("SELECT codigo_barras FROM %1 WHERE LOWER(%2) = ?").arg(tabela, kFundido),
                       {identidadeDoGemeo(a.linha)})) {
        const QString b = SyncCampos::texto(f.value(QStringLiteral("codigo_barras"))).trimmed();
        if (!b.isEmpty()) barrasDaClasse << b;
      }
    }
    if (barrasDaClasse.size() > 1)
      for (auto it = vivos.begin(); it != vivos.end();) it = it->porBarras ? std::next(it) : vivos.erase(it);
  } else {
    const QString documento = SyncCampos::texto(SyncCampos::primeiro(p, {"document", "cpf_cnpj"})).trimmed();
    if (documento.isEmpty() || documento == QLatin1String("000.000.000-00")) return {};
    const QVariantList formas = formasDoDocumento(documento);
    QStringList marcas;
    for (qsizetype i = 0; i < formas.size(); ++i) marcas << QStringLiteral("?");
    // the default customer is matched as the default customer, never as a twin
    juntar(achar(QStringLiteral("cpf_cnpj IN (%1) AND COALESCE(is_padrao, 0) = 0").arg(marcas.join(QLatin1Char(','))),
                 formas),
           true);
  }
  QList<QVariantMap> out;
  for (const Achado& a : vivos) out << a.linha;
  return out;
}

QList<QVariantMap> SyncService::gemeosPorChave(DatabaseTransaction& tx, const QString& tabela,
                                               const AlteracaoServidor& a) {
  if (a.exclusao || a.operacao == QLatin1String("UPDATE")) return {};
  return gemeosDaChave(tx, tabela, a.payload, a.syncId.trimmed().isEmpty() ? a.entityId : a.syncId,
                       [&](const QString& t) { return obterColunasTabela(tx, t); });
}

QVariantMap SyncService::comOPayload(DatabaseExecutor& tx, const QString& tabela, const QVariantMap& linha,
                                     const QVariantMap& payload) {
  QVariantMap out = linha;
  const QSet<QString> cols = obterColunasTabela(tx, tabela);
  // references are resolved to this file's rows by their own step: the branch's value stands
  for (auto it = payload.cbegin(); it != payload.cend(); ++it)
    if (cols.contains(it.key()) && !colunaDeControle(it.key()) && !it.key().endsWith(QLatin1String("_id")))
      out.insert(it.key(), it.value());
  return out;
}

void SyncService::registrarCamposDoGemeo(DatabaseTransaction& tx, const QString& tabela, const QString& sobreviventeId,
                                         const QVariantMap& sobrevivente, const QVariantMap& retirado,
                                         const QString& agora) {
  for (const QString& c : camposComparados(obterColunasTabela(tx, tabela))) {
    if (!retirado.contains(c) || !sobrevivente.contains(c)) continue;
    const QString mantido = textoComparado(sobrevivente.value(c));
    const QString outro = textoComparado(retirado.value(c));
    if (mantido == outro) continue;
    // a reference some rows only get after the branch (a catalogue entry, a city) differs only
    // where both name one
    if (c.endsWith(QLatin1String("_id")) && c != QLatin1String("categoria_id") && c != QLatin1String("fornecedor_id") &&
        (mantido.isEmpty() || outro.isEmpty()))
      continue;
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

void SyncService::registrarCodigoRepetido(DatabaseTransaction& tx, const QString& produtoId, const QString& agora) {
  const DbRows r = tx.rawQuery(
      QStringLiteral("SELECT id, sync_id, codigo_interno FROM produtos WHERE id = ? AND deletado_em IS NULL LIMIT 1"),
      {produtoId});
  if (r.isEmpty()) return;
  const QString codigo = SyncCampos::texto(r.first().value(QStringLiteral("codigo_interno"))).trimmed();
  if (codigo.isEmpty()) return;
  const DbRows outros =
      tx.rawQuery(QStringLiteral("SELECT id, sync_id FROM produtos WHERE codigo_interno = ? AND id <> ? AND "
                                 "deletado_em IS NULL ORDER BY id"),
                  {codigo, produtoId});
  for (const DbRow& o : outros) {
    const QString registro = SyncCampos::texto(
        (identidadeDoGemeo(o) > identidadeDoGemeo(r.first()) ? o : r.first()).value(QStringLiteral("id")));
    if (!tx.rawQuery(
               QStringLiteral("SELECT id FROM sync_conflitos_campos WHERE tabela = 'produtos' AND registro_id = ? "
                              "AND campo = 'codigo_interno' AND valor_local = ? LIMIT 1"),
               {registro, codigo})
             .isEmpty())
      continue;
    tx.insert(QStringLiteral("sync_conflitos_campos"), {{QStringLiteral("id"), UuidUtil::v4()},
                                                        {QStringLiteral("tabela"), QStringLiteral("produtos")},
                                                        {QStringLiteral("registro_id"), registro},
                                                        {QStringLiteral("campo"), QStringLiteral("codigo_interno")},
                                                        {QStringLiteral("valor_local"), codigo},
                                                        {QStringLiteral("valor_servidor"), codigo},
                                                        {QStringLiteral("criado_em"), agora}});
    log(QStringLiteral("[PULL][CODIGO_REPETIDO] Produtos %1 e %2 com o código interno \"%3\": listados para "
                       "recodificar um deles.")
            .arg(SyncCampos::texto(o.value(QStringLiteral("id"))), produtoId, codigo));
  }
}

void SyncService::unificarUsuarioPorLogin(DatabaseTransaction& tx, const AlteracaoServidor& a, QVariantMap& valores) {
  const QString tabela = QStringLiteral("usuarios");
  const QString login = SyncCampos::texto(valores.value(QStringLiteral("login"))).trimmed();
  if (login.isEmpty() || a.exclusao || SyncCampos::temValor(valores.value(QStringLiteral("deletado_em")))) return;
  const QSet<QString> cols = obterColunasTabela(tx, tabela);
  if (!cols.contains(QStringLiteral("deletado_em"))) return;
  const QString identidade = (a.syncId.trimmed().isEmpty() ? a.entityId : a.syncId).trimmed().toLower();
  QString onde = QStringLiteral("login = ? AND deletado_em IS NULL");
  QVariantList args{login};
  if (cols.contains(QStringLiteral("empresa_id"))) {
    onde += QStringLiteral(" AND COALESCE(empresa_id, '') = ?");
    args << SyncCampos::texto(valores.value(QStringLiteral("empresa_id")));
  }
  std::optional<QVariantMap> gemeo;
  for (const DbRow& l :
       tx.rawQuery(QStringLiteral("SELECT * FROM usuarios WHERE %1 ORDER BY COALESCE(sync_id, id)").arg(onde), args)) {
    if (identidadeDoGemeo(l) == identidade || SyncCampos::texto(l.value(QStringLiteral("id"))).toLower() == identidade)
      continue;
    gemeo = l;
    break;
  }
  if (!gemeo) return;
  const QString gemeoId = SyncCampos::texto(gemeo->value(QStringLiteral("id")));
  const QString novoId = SyncCampos::texto(valores.value(QStringLiteral("id")));
  if (identidadeDoGemeo(*gemeo) < identidade) {
    // the local user stays: this one is kept as deleted
    valores.insert(QStringLiteral("deletado_em"), a.agora);
    valores.insert(QStringLiteral("ativo"), 0);
    registrarCamposDoGemeo(tx, tabela, gemeoId, *gemeo, valores, a.agora);
    return;
  }
  // the local user gives way to the one arriving
  const QString velhaIdentidade = identidadeDoGemeo(*gemeo);
  const qint64 versao = gemeo->value(QStringLiteral("version")).toLongLong();
  tx.rawUpdate(
      QStringLiteral("UPDATE usuarios SET deletado_em = ?, ativo = 0, atualizado_em = ?, version = ? WHERE id = ?"),
      {a.agora, a.agora, versao + 1, gemeoId});
  registrarCamposDoGemeo(tx, tabela, novoId, valores, *gemeo, a.agora);
  // the terminal that made it tells the others and the server, as a retired twin's maker does
  const bool feitoAqui =
      !tx.rawQuery(QStringLiteral("SELECT id FROM sync_outbox WHERE entity = ? AND entity_id IN (?, ?) AND operation = "
                                  "'INSERT' LIMIT 1"),
                   {tabela, velhaIdentidade, gemeoId})
           .isEmpty();
  if (!feitoAqui) return;
  QVariantMap payload = ultimosValoresDaLinha(tx, tabela, gemeoId);
  const QVariantMap marcas{{QStringLiteral("id"), gemeoId},
                           {QStringLiteral("sync_id"), velhaIdentidade},
                           {QStringLiteral("deletado_em"), a.agora},
                           {QStringLiteral("ativo"), 0},
                           {QStringLiteral("atualizado_em"), a.agora},
                           {QStringLiteral("version"), versao + 1}};
  for (auto it = marcas.constBegin(); it != marcas.constEnd(); ++it) payload.insert(it.key(), it.value());
  adicionarOutbox(tx, tabela, velhaIdentidade, QStringLiteral("UPDATE"), payload, static_cast<int>(versao));
}

void SyncService::juntarAoSobrevivente(DatabaseTransaction& tx, const QString& tabela, const QString& velhoId,
                                       const QString& sobreviventeId, const QString& agora) {
  if (velhoId.isEmpty() || velhoId == sobreviventeId) return;
  levarReferencias(
      tx, tabela, velhoId, sobreviventeId, [&](const QString& t) { return obterColunasTabela(tx, t); },
      [this](const QString& aviso) { log(aviso); });
  if (tabela != QLatin1String("produtos")) return;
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
              {q.toDouble(), agora, s.value(QStringLiteral("armazem_id")), sobreviventeId}) > 0)
        tx.rawDelete(QStringLiteral("DELETE FROM armazem_estoque_saldos WHERE id = ?"),
                     {s.value(QStringLiteral("id"))});
      else
        tx.rawUpdate(QStringLiteral("UPDATE armazem_estoque_saldos SET produto_id = ? WHERE id = ?"),
                     {sobreviventeId, s.value(QStringLiteral("id"))});
    }
  }
  const DbRows r = tx.rawQuery(QStringLiteral("SELECT estoque FROM produtos WHERE id = ? LIMIT 1"), {velhoId});
  const double estoque = r.isEmpty() ? 0.0 : r.first().value(QStringLiteral("estoque")).toDouble();
  if (estoque != 0.0) {
    tx.rawUpdate(QStringLiteral("UPDATE produtos SET estoque = estoque + ? WHERE id = ?"), {estoque, sobreviventeId});
    tx.rawUpdate(QStringLiteral("UPDATE produtos SET estoque = estoque - ? WHERE id = ?"), {estoque, velhoId});
  }
}

void SyncService::acolherFundidos(DatabaseTransaction& tx, const QString& tabela, const QString& sobreviventeId,
                                  const QString& identidade, const QString& agora) {
  if (identidade.trimmed().isEmpty() || !obterColunasTabela(tx, tabela).contains(kFundido)) return;
  for (const DbRow& f :
       tx.rawQuery(QStringLiteral("SELECT * FROM %1 WHERE LOWER(%2) = ? AND id <> ? ORDER BY id").arg(tabela, kFundido),
                   {identidade.trimmed().toLower(), sobreviventeId})) {
    const QString velhoId = SyncCampos::texto(f.value(QStringLiteral("id")));
    juntarAoSobrevivente(tx, tabela, velhoId, sobreviventeId, agora);
    log(QStringLiteral("[PULL][GEMEO] %1 %2, unificado antes de %3 chegar aqui, passa a ele.")
            .arg(tabela, velhoId, sobreviventeId));
  }
}

void SyncService::retirarGemeoLocal(DatabaseTransaction& tx, const QString& tabela, const QVariantMap& retirado,
                                    const QString& sobreviventeId, const AlteracaoServidor& a) {
  const std::optional<QVariantMap> novo = localizarEntidadeLocal(tx, tabela, sobreviventeId, sobreviventeId);
  if (!novo) return;
  retirarGemeoLocal(tx, tabela, retirado, sobreviventeId, a.syncId.trimmed().isEmpty() ? a.entityId : a.syncId,
                    comOPayload(tx, tabela, *novo, a.payload), a.agora);
}

void SyncService::retirarGemeoLocal(DatabaseTransaction& tx, const QString& tabela, const QVariantMap& retirado,
                                    const QString& sobreviventeId, const QString& novaIdentidade,
                                    const QVariantMap& sobrevivente, const QString& agora) {
  const QString velhoId = SyncCampos::texto(retirado.value(QStringLiteral("id")));
  const QString velhaIdentidade = identidadeDoGemeo(retirado);
  if (velhoId.isEmpty() || velhoId == sobreviventeId) return;

  juntarAoSobrevivente(tx, tabela, velhoId, sobreviventeId, agora);
  registrarCamposDoGemeo(tx, tabela, sobreviventeId, sobrevivente, retirado, agora);

  const qint64 versao = retirado.value(QStringLiteral("version")).toLongLong();
  tx.rawUpdate(QStringLiteral("UPDATE %1 SET deletado_em = ?, ativo = 0, %2 = ?, atualizado_em = ?, version = ? "
                              "WHERE id = ?")
                   .arg(tabela, kFundido),
               {agora, novaIdentidade, agora, versao + 1, velhoId});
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
  // It goes as an update carrying the marks, not as a deletion: the server's first load leaves
  // deleted rows out, and a terminal joining later must still find the pointer that the rows
  // written before the merge (its movements, sales, titles) are followed through.
  if (feitoAqui) {
    QVariantMap payload = ultimosValoresDaLinha(tx, tabela, velhoId);
    const QVariantMap marcas{{QStringLiteral("id"), velhoId},
                             {QStringLiteral("sync_id"), velhaIdentidade},
                             {kFundido, novaIdentidade},
                             {QStringLiteral("deletado_em"), agora},
                             {QStringLiteral("deleted_at"), agora},
                             {QStringLiteral("ativo"), 0},
                             {QStringLiteral("active"), 0},
                             {QStringLiteral("atualizado_em"), agora},
                             {QStringLiteral("updated_at"), agora},
                             {QStringLiteral("version"), versao + 1}};
    for (auto it = marcas.constBegin(); it != marcas.constEnd(); ++it) payload.insert(it.key(), it.value());
    adicionarOutbox(tx, tabela, velhaIdentidade, QStringLiteral("UPDATE"), payload, static_cast<int>(versao));
  }
}

QString SyncService::seguirFusao(DatabaseExecutor& ex, const QString& tabela, const QString& localId) {
  if (localId.isEmpty() || (tabela != QLatin1String("produtos") && tabela != QLatin1String("clientes"))) return localId;
  if (!obterColunasTabela(ex, tabela).contains(kFundido)) return localId;
  return sobreviventeDe(ex, tabela, localId);
}

void SyncService::seguirFusoesDaCarga(DatabaseTransaction& tx, const ColunasDaTabela& colunas) {
  for (const QString& tabela : {QStringLiteral("produtos"), QStringLiteral("clientes")}) {
    if (!colunas(tabela).contains(kFundido)) continue;
    const DbRows fundidos = tx.rawQuery(
        QStringLiteral("SELECT id FROM %1 WHERE %2 IS NOT NULL AND %2 <> '' ORDER BY id").arg(tabela, kFundido));
    const bool produto = tabela == QLatin1String("produtos");
    const bool comSaldos = produto && !colunas(QStringLiteral("armazem_estoque_saldos")).isEmpty();
    for (const DbRow& f : fundidos) {
      const QString velhoId = SyncCampos::texto(f.value(QStringLiteral("id")));
      const QString mantido = sobreviventeDe(tx, tabela, velhoId);
      if (mantido == velhoId) continue;
      levarReferencias(tx, tabela, velhoId, mantido, colunas, [](const QString& aviso) { Log::warn(aviso); });
      if (!produto) continue;
      // the balances are derived again from the movements, which now name the survivor
      if (comSaldos) tx.rawDelete(QStringLiteral("DELETE FROM armazem_estoque_saldos WHERE produto_id = ?"), {velhoId});
      tx.rawUpdate(QStringLiteral("UPDATE produtos SET estoque = 0 WHERE id = ?"), {velhoId});
    }
  }
}
