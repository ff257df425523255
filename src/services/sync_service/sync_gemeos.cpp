// Twins: a product or customer registered on two terminals before they exchanged it (one barcode,
// internal code or CPF/CNPJ, two identities). Every terminal keeps the one with the lower
// identity, the same everywhere whatever order the creations arrive in; the other is kept as a
// merged row pointing at it (`fundido_em_id`), so that anything still naming it (a movement, a
// sale, a title pushed before the merge) lands on the survivor, and the fields in which it
// differed are listed for a person to decide.
#include <QRegularExpression>

#include <cmath>
#include <numeric>

#include "core/database/migrations/database_migrations.h"
#include "core/identidade/cpf_cnpj.h"
#include "core/identidade/gtin.h"
#include "core/utils/date_formatter.h"
#include "core/utils/log.h"
#include "core/utils/uuid_util.h"
#include "models/movimentacao_estoque_model.h"
#include "repositories/limites_retaguarda.h"
#include "repositories/movimentacao_estoque_repository.h"
#include "services/sync_service/sync_aplicacao.h"
#include "services/sync_service/sync_conflitos.h"
#include "services/sync_service/sync_outbox_repository.h"
#include "services/sync_service/sync_service.h"

namespace {

const QString kFundido = QStringLiteral("fundido_em_id");
const QString kCodigoGerado = QStringLiteral("codigo_interno_gerado");
const QString kReferencias = QStringLiteral("sync_fusoes_referencias");
const QString kProdutos = QStringLiteral("produtos");

QString agoraIso() { return DateFormatter::toIsoString(QDateTime::currentDateTimeUtc()); }

// Notes that the rows `ids` of `t` named the product `original` in `coluna` before a merge made
// them name another; a row moved again keeps the first product it named.
void anotarReferencias(DatabaseTransaction& tx, const QString& t, const QString& coluna, const QStringList& ids,
                       const QString& original, const QString& agora) {
  for (const QString& id : ids) {
    if (!tx.rawQuery(QStringLiteral("SELECT registro_id FROM %1 WHERE tabela = ? AND registro_id = ? AND coluna = ? "
                                    "LIMIT 1")
                         .arg(kReferencias),
                     {t, id, coluna})
             .isEmpty())
      continue;
    tx.insert(kReferencias, {{QStringLiteral("tabela"), t},
                             {QStringLiteral("registro_id"), id},
                             {QStringLiteral("coluna"), coluna},
                             {QStringLiteral("original_id"), original},
                             {QStringLiteral("criado_em"), agora}});
  }
}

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
// The columns holding a key of the class a merge keeps: the survivor takes them from its twin
// where it has none.
QStringList colunasDeChave(const QString& tabela) {
  if (tabela == QLatin1String("produtos")) return {QStringLiteral("codigo_barras")};
  if (tabela == QLatin1String("clientes")) return {QStringLiteral("cpf_cnpj")};
  return {};
}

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

// A field's value as stored, as a person reads it in the list of differences.
QString textoDoCampo(const QVariant& v) {
  if (!SyncCampos::temValor(v)) return {};
  if (v.typeId() == QMetaType::Bool) return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
  if (SyncCampos::ehNumero(v)) {
    const double d = v.toDouble();
    if (d == static_cast<double>(static_cast<qint64>(d))) return QString::number(static_cast<qint64>(d));
    return QString::number(d, 'g', 15);
  }
  return SyncCampos::texto(v).trimmed();
}

// A field's value by its meaning: a GTIN or a document by its key, whatever its spelling; a
// quantity left empty is the 0 the pull writes for none.
QString textoComparado(const QString& tabela, const QString& coluna, const QVariant& v) {
  if (coluna == QLatin1String("codigo_barras") || coluna == QLatin1String("cpf_cnpj")) {
    const QString t = textoDoCampo(v);
    if (coluna == QLatin1String("codigo_barras") && Gtin::semCodigo(t)) return {};
    const QString chave = coluna == QLatin1String("cpf_cnpj") ? CpfCnpj::chave(t) : Gtin::chave(t);
    return chave.isEmpty() ? t : chave;
  }
  if (!SyncCampos::temValor(v) &&
      LimitesRetaguarda::tipoDaColuna(tabela, coluna) == LimitesRetaguarda::TipoColuna::quantidade)
    return QStringLiteral("0");
  return textoDoCampo(v);
}

// The spellings one valid CPF or CNPJ may be stored in: canonical, masked and as given; none
// for a document failing its own grammar, which identifies nobody.
QVariantList formasDoDocumento(const QString& documento) {
  const std::optional<CpfCnpj> d = CpfCnpj::ler(documento);
  if (!d) return {};
  QVariantList formas;
  for (const QString& f : d->grafias()) formas << f;
  if (!formas.contains(documento)) formas << documento;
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
      // which rows named the product before, so that a merge undone gives them back
      if (tabela == kProdutos && cols.contains(QStringLiteral("id"))) {
        try {
          tx.nested([&](DatabaseTransaction& n) {
            QStringList ids;
            for (const DbRow& r : n.rawQuery(QStringLiteral("SELECT id FROM %1 WHERE %2 = ?").arg(t, c), {velhoId}))
              ids << SyncCampos::texto(r.value(QStringLiteral("id")));
            anotarReferencias(n, t, c, ids, velhoId, agoraIso());
          });
        } catch (const std::exception& e) {
          avisar(QStringLiteral("[PULL][GEMEO] Aviso ao anotar %1.%2 antes de levar ao registro mantido: %3")
                     .arg(t, c, QString::fromUtf8(e.what())));
        }
      }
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

// A twin's identity as its row stores it, for what the till sends of it: twins compare in the
// pointer's one form (identidadeDoGemeo), but the server names records as written, and "USR-1"
// and "usr-1" are two records there.
QString identidadeComoGuardada(const QVariantMap& linha) {
  const QString s = SyncCampos::texto(linha.value(QStringLiteral("sync_id"))).trimmed();
  return s.isEmpty() ? SyncCampos::texto(linha.value(QStringLiteral("id"))).trimmed() : s;
}

}  // namespace

QString SyncService::identidadeDoGemeo(const QVariantMap& linha) {
  const QString s = SyncCampos::texto(linha.value(QStringLiteral("sync_id"))).trimmed();
  return (s.isEmpty() ? SyncCampos::texto(linha.value(QStringLiteral("id"))).trimmed() : s).toLower();
}

QVariant SyncService::ponteiroDaFusao(const QVariant& valor) {
  const QString p = SyncCampos::texto(valor).trimmed().toLower();
  return p.isEmpty() ? QVariant() : QVariant(p);
}

bool SyncService::tabelaDeGemeos(const QString& tabela) {
  return DatabaseMigrations::tabelasComPonteiroDeFusao().contains(tabela);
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
    // a barcode is a key when it is a GTIN, found by every spelling of it; "SEM GTIN", zeros and
    // a shop's own code join nothing
    const QString barras = SyncCampos::texto(SyncCampos::primeiro(p, {"barcode", "codigo_barras"})).trimmed();
    const QString gtin = Gtin::chave(barras);
    if (!gtin.isEmpty()) {
      const Gtin::ListaDaBusca grafias = Gtin::listaDaBusca(barras);
      juntar(achar(QStringLiteral("codigo_barras IN (%1)").arg(grafias.marcas), grafias.valores), true);
    }
    // a code is a key only where people typed it on both sides: the next number each terminal
    // proposes is its own count, and two GTINs that differ are two products whatever the code
    const QString codigo =
        SyncCampos::texto(SyncCampos::primeiro(p, {"internal_code", "codigo_interno", "sku"})).trimmed();
    if (!codigo.isEmpty() && !codigoGerado(p)) {
      QString onde = QStringLiteral("codigo_interno = ?");
      if (cols.contains(kCodigoGerado)) onde += QStringLiteral(" AND COALESCE(%1, 0) = 0").arg(kCodigoGerado);
      DbRows doCodigo;
      for (const DbRow& l : ex.rawQuery(QStringLiteral("SELECT id, codigo_barras FROM %1 WHERE %2 AND %3 ORDER BY id")
                                            .arg(tabela, onde, comClasse),
                                        {codigo})) {
        const QString outro = Gtin::chave(SyncCampos::texto(l.value(QStringLiteral("codigo_barras"))));
        if (gtin.isEmpty() || outro.isEmpty() || outro == gtin) doCodigo << l;
      }
      juntar(doCodigo, false);
    }
    // A class holding two GTINs would join products this terminal keeps apart (a code linking
    // two products of different barcodes): the code joins nothing there, only the barcode does,
    // and the clash is listed for a person.
    QSet<QString> barrasDaClasse;
    if (!gtin.isEmpty()) barrasDaClasse << gtin;
    for (const Achado& a : vivos) {
      const QString proprio = Gtin::chave(SyncCampos::texto(a.linha.value(QStringLiteral("codigo_barras"))));
      if (!proprio.isEmpty()) barrasDaClasse << proprio;
      for (const DbRow& f :
           ex.rawQuery(QStringLiteral("SELECT codigo_barras FROM %1 WHERE %2 = ?").arg(tabela, kFundido),
                       {identidadeDoGemeo(a.linha)})) {
        const QString b = Gtin::chave(SyncCampos::texto(f.value(QStringLiteral("codigo_barras"))));
        if (!b.isEmpty()) barrasDaClasse << b;
      }
    }
    if (barrasDaClasse.size() > 1)
      for (auto it = vivos.begin(); it != vivos.end();) it = it->porBarras ? std::next(it) : vivos.erase(it);
  } else {
    const QString documento = SyncCampos::texto(SyncCampos::primeiro(p, {"document", "cpf_cnpj"})).trimmed();
    const QVariantList formas = formasDoDocumento(documento);
    if (formas.isEmpty()) return {};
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

void SyncService::fundirGemeosDaEdicao(DatabaseTransaction& tx, const QString& tabela, const QString& localId,
                                       const QString& agora) {
  const DbRows r = tx.rawQuery(
      QStringLiteral("SELECT * FROM %1 WHERE id = ? AND deletado_em IS NULL LIMIT 1").arg(tabela), {localId});
  if (r.isEmpty() || linhaFundida(r.first())) return;
  const QVariantMap editado = r.first();
  if (editado.value(QStringLiteral("is_padrao")).toLongLong() == 1) return;
  const QString eu = identidadeDoGemeo(editado);
  const QList<QVariantMap> classe =
      gemeosDaChave(tx, tabela, editado, eu, [&](const QString& t) { return obterColunasTabela(tx, t); });
  if (classe.isEmpty()) return;
  // the lowest identity stays, as when two creations meet, so every terminal keeps the same one
  const bool editadoFica = eu < identidadeDoGemeo(classe.first());
  const QVariantMap& fica = editadoFica ? editado : classe.first();
  const QString ficaId = SyncCampos::texto(fica.value(QStringLiteral("id")));
  const QString ficaIdentidade = identidadeDoGemeo(fica);
  if (!editadoFica) retirarGemeoLocal(tx, tabela, editado, ficaId, ficaIdentidade, fica, agora);
  for (const QVariantMap& g : classe)
    if (SyncCampos::texto(g.value(QStringLiteral("id"))) != ficaId)
      retirarGemeoLocal(tx, tabela, g, ficaId, ficaIdentidade, fica, agora);
  if (tabela == kProdutos) registrarCodigoRepetido(tx, ficaId, agora);
}

void SyncService::fundirGemeosDasEscritasLocais(Database& db) {
  // customers only: a product's barcode or typed code held here is refused at the write by the
  // duplicate check, while two customers may share a document on one terminal
  const DbRows escritas = db.rawQuery(
      QStringLiteral("SELECT DISTINCT entity, entity_id FROM sync_outbox WHERE entity = 'clientes' AND operation IN "
                     "('INSERT', 'UPDATE') AND status IN ('PENDING', 'ERROR')"));
  for (const DbRow& e : escritas) {
    const QString tabela = SyncCampos::texto(e.value(QStringLiteral("entity")));
    const QString identidade = SyncCampos::texto(e.value(QStringLiteral("entity_id")));
    try {
      db.transaction([&](DatabaseTransaction& tx) {
        if (!obterColunasTabela(tx, tabela).contains(kFundido)) return;
        const std::optional<QVariantMap> linha = localizarEntidadeLocal(tx, tabela, identidade, identidade);
        if (!linha) return;
        fundirGemeosDaEdicao(tx, tabela, SyncCampos::texto(linha->value(QStringLiteral("id"))), agoraIso());
      });
    } catch (const std::exception& ex) {
      // the write still goes: the terminals that receive it merge it as a pulled one
      log(QStringLiteral("[PUSH][GEMEO] Aviso ao unir %1 %2 ao gêmeo deste terminal: %3")
              .arg(tabela, identidade, QString::fromUtf8(ex.what())));
    }
  }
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
    // a key the survivor's payload left out is one it has not: the write below checks the row
    if (!retirado.contains(c) || (!sobrevivente.contains(c) && !colunasDeChave(tabela).contains(c))) continue;
    if (textoComparado(tabela, c, sobrevivente.value(c)) == textoComparado(tabela, c, retirado.value(c))) continue;
    const QString mantido = textoDoCampo(sobrevivente.value(c));
    const QString outro = textoDoCampo(retirado.value(c));
    // the one kept carries every key of its class: a barcode or document only the retired twin
    // had is its own now, so it still sells and is found by it
    const bool semChave = c == QLatin1String("codigo_barras") ? Gtin::semCodigo(mantido) : mantido.isEmpty();
    if (colunasDeChave(tabela).contains(c) && semChave && !Gtin::semCodigo(outro)) {
      // what the one kept holds there is no key ("SEM GTIN" stored by an older release included)
      const int n = tx.rawUpdate(
          QStringLiteral("UPDATE %1 SET %2 = ? WHERE id = ? AND (%2 IS NULL OR TRIM(%2) = '' OR TRIM(%2) = ?)")
              .arg(tabela, c),
          {outro, sobreviventeId, mantido});
      // noted, so that a merge by a code parted later gives the barcode back to its own product
      if (n > 0 && tabela == kProdutos)
        anotarReferencias(tx, tabela, c, {sobreviventeId}, SyncCampos::texto(retirado.value(QStringLiteral("id"))),
                          agora);
      continue;
    }
    // a reference some rows only get after the branch (a catalogue entry, a city) differs only
    // where both name one
    if (c.endsWith(QLatin1String("_id")) && c != QLatin1String("categoria_id") && c != QLatin1String("fornecedor_id") &&
        (mantido.isEmpty() || outro.isEmpty()))
      continue;
    SyncConflitos::registrar(tx, {TipoConflito::gemeo, tabela, sobreviventeId, c, outro, mantido, agora});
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
    SyncConflitos::registrar(tx, {TipoConflito::codigoRepetido, QStringLiteral("produtos"), registro,
                                  QStringLiteral("codigo_interno"), codigo, codigo, agora});
    log(QStringLiteral("[PULL][CODIGO_REPETIDO] Produtos %1 e %2 com o código interno \"%3\": listados para "
                       "recodificar um deles.")
            .arg(SyncCampos::texto(o.value(QStringLiteral("id"))), produtoId, codigo));
  }
}

bool SyncService::listarContaUnificada(DatabaseExecutor& tx, const QString& login, const QString& mantidoId,
                                       const QString& nomeMantido, const QString& nomeRetirado, const QString& agora) {
  // two people's accounts of one login become one: the administrator is told whose password
  // stands and whose account no longer enters (the hashes themselves are never listed)
  const QString tabela = QStringLiteral("usuarios");
  const QString local =
      QStringLiteral("%1 de %2: conta retirada, a senha dela não entra mais").arg(login, nomeRetirado);
  if (!tx.rawQuery(QStringLiteral("SELECT id FROM sync_conflitos_campos WHERE tabela = ? AND registro_id = ? AND "
                                  "campo = 'login' AND valor_local = ? LIMIT 1"),
                   {tabela, mantidoId, local})
           .isEmpty())
    return false;
  SyncConflitos::registrar(tx, {TipoConflito::conta, tabela, mantidoId, QStringLiteral("login"), local,
                                QStringLiteral("%1 de %2: vale a senha desta conta").arg(login, nomeMantido), agora});
  return true;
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
  const auto listarConta = [&](const QString& mantidoId, const QVariantMap& mantido, const QVariantMap& retirado) {
    const QString nomeMantido = SyncCampos::texto(mantido.value(QStringLiteral("nome"))).trimmed();
    const QString nomeRetirado = SyncCampos::texto(retirado.value(QStringLiteral("nome"))).trimmed();
    if (!listarContaUnificada(tx, login, mantidoId, nomeMantido, nomeRetirado, a.agora)) return;
    log(QStringLiteral("[PULL][GEMEO] Login \"%1\" criado em dois terminais: vale a conta de %2; a de %3 foi retirada.")
            .arg(login, nomeMantido, nomeRetirado));
  };
  if (identidadeDoGemeo(*gemeo) < identidade) {
    // the local user stays: this one is kept as deleted
    valores.insert(QStringLiteral("deletado_em"), a.agora);
    valores.insert(QStringLiteral("ativo"), 0);
    registrarCamposDoGemeo(tx, tabela, gemeoId, *gemeo, valores, a.agora);
    listarConta(gemeoId, *gemeo, valores);
    return;
  }
  // the local user gives way to the one arriving
  const QString velhaIdentidade = identidadeDoGemeo(*gemeo);
  const QString identidadeGuardada = identidadeComoGuardada(*gemeo);
  const qint64 versao = gemeo->value(QStringLiteral("version")).toLongLong();
  tx.rawUpdate(
      QStringLiteral("UPDATE usuarios SET deletado_em = ?, ativo = 0, atualizado_em = ?, version = ? WHERE id = ?"),
      {a.agora, a.agora, versao + 1, gemeoId});
  registrarCamposDoGemeo(tx, tabela, novoId, valores, *gemeo, a.agora);
  listarConta(novoId, valores, *gemeo);
  // the terminal that made it tells the others and the server, as a retired twin's maker does
  const bool feitoAqui =
      !tx.rawQuery(QStringLiteral("SELECT id FROM sync_outbox WHERE entity = ? AND entity_id IN (?, ?, ?) AND "
                                  "operation = 'INSERT' LIMIT 1"),
                   {tabela, velhaIdentidade, gemeoId, identidadeGuardada})
           .isEmpty();
  if (!feitoAqui) return;
  QVariantMap payload = ultimosValoresDaLinha(tx, tabela, gemeoId);
  const QVariantMap marcas{{QStringLiteral("id"), gemeoId},
                           {QStringLiteral("sync_id"), identidadeGuardada},
                           {QStringLiteral("deletado_em"), a.agora},
                           {QStringLiteral("ativo"), 0},
                           {QStringLiteral("atualizado_em"), a.agora},
                           {QStringLiteral("version"), versao + 1}};
  for (auto it = marcas.constBegin(); it != marcas.constEnd(); ++it) payload.insert(it.key(), it.value());
  adicionarOutbox(tx, tabela, identidadeGuardada, QStringLiteral("UPDATE"), payload, static_cast<int>(versao));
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
  const QVariant ponteiro = ponteiroDaFusao(identidade);
  if (ponteiro.isNull() || !obterColunasTabela(tx, tabela).contains(kFundido)) return;
  for (const DbRow& f :
       tx.rawQuery(QStringLiteral("SELECT * FROM %1 WHERE %2 = ? AND id <> ? ORDER BY id").arg(tabela, kFundido),
                   {ponteiro, sobreviventeId})) {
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
  const QString identidadeGuardada = identidadeComoGuardada(retirado);
  const QVariant ponteiro = ponteiroDaFusao(novaIdentidade);
  if (velhoId.isEmpty() || velhoId == sobreviventeId) return;

  juntarAoSobrevivente(tx, tabela, velhoId, sobreviventeId, agora);
  registrarCamposDoGemeo(tx, tabela, sobreviventeId, sobrevivente, retirado, agora);

  const qint64 versao = retirado.value(QStringLiteral("version")).toLongLong();
  tx.rawUpdate(QStringLiteral("UPDATE %1 SET deletado_em = ?, ativo = 0, %2 = ?, atualizado_em = ?, version = ? "
                              "WHERE id = ?")
                   .arg(tabela, kFundido),
               {agora, ponteiro, agora, versao + 1, velhoId});
  // a row merged into the retired one follows it to the survivor
  tx.rawUpdate(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 = ?").arg(tabela, kFundido), {ponteiro, velhaIdentidade});
  // the terminal that made the retired twin tells the others (and the server) it is merged; a
  // terminal that only received it leaves that to its maker
  const bool feitoAqui =
      !tx.rawQuery(
             QStringLiteral("SELECT id FROM sync_outbox WHERE entity = ? AND entity_id IN (?, ?, ?) AND operation "
                            "IN ('INSERT', 'DELETE') LIMIT 1"),
             {tabela, velhaIdentidade, velhoId, identidadeGuardada})
           .isEmpty();
  // It goes as an update carrying the marks, not as a deletion: the server's first load leaves
  // deleted rows out, and a terminal joining later must still find the pointer that the rows
  // written before the merge (its movements, sales, titles) are followed through.
  if (feitoAqui) {
    QVariantMap payload = ultimosValoresDaLinha(tx, tabela, velhoId);
    const QVariantMap marcas{{QStringLiteral("id"), velhoId},
                             {QStringLiteral("sync_id"), identidadeGuardada},
                             {kFundido, ponteiro},
                             {QStringLiteral("deletado_em"), agora},
                             {QStringLiteral("deleted_at"), agora},
                             {QStringLiteral("ativo"), 0},
                             {QStringLiteral("active"), 0},
                             {QStringLiteral("atualizado_em"), agora},
                             {QStringLiteral("updated_at"), agora},
                             {QStringLiteral("version"), versao + 1}};
    for (auto it = marcas.constBegin(); it != marcas.constEnd(); ++it) payload.insert(it.key(), it.value());
    adicionarOutbox(tx, tabela, identidadeGuardada, QStringLiteral("UPDATE"), payload, static_cast<int>(versao));
  }
}

QString SyncService::seguirFusao(DatabaseExecutor& ex, const QString& tabela, const QString& localId) {
  if (localId.isEmpty() || (tabela != QLatin1String("produtos") && tabela != QLatin1String("clientes"))) return localId;
  if (!obterColunasTabela(ex, tabela).contains(kFundido)) return localId;
  const QString destino = sobreviventeDe(ex, tabela, localId);
  // the row being written names the product it was sent with: noted once it is written
  if (destino != localId && tabela == kProdutos) produtosSeguidos_.append({localId, destino});
  return destino;
}

void SyncService::anotarProdutosSeguidos(DatabaseTransaction& tx, const AlteracaoServidor& a) {
  const QList<QPair<QString, QString>> seguidos = std::exchange(produtosSeguidos_, {});
  if (seguidos.isEmpty()) return;
  const std::optional<SyncEntityDefinition> d = SyncRegistry::instance().obter(a.entidade);
  const QString t = d ? d->localTable.trimmed().toLower() : QString();
  if (t.isEmpty() || t == kProdutos || t == QLatin1String("armazem_estoque_saldos") ||
      !obterColunasTabela(tx, kReferencias).contains(QStringLiteral("original_id")))
    return;
  const std::optional<QVariantMap> linha = localizarEntidadeLocal(tx, t, a.entityId, a.syncId);
  if (!linha) return;
  for (const QString& c : colunasDeReferencia(kProdutos)) {
    const QString valor = SyncCampos::texto(linha->value(c));
    if (valor.isEmpty()) continue;
    for (const auto& [original, destino] : seguidos) {
      if (destino != valor) continue;
      anotarReferencias(tx, t, c, {SyncCampos::texto(linha->value(QStringLiteral("id")))}, original, a.agora);
      break;
    }
  }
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

namespace {

// Whether the internal code `codigo`, as people typed it, is held by products of two barcodes
// (live or merged ones): then it names none of them.
bool codigoAmbiguo(DatabaseExecutor& ex, const QSet<QString>& cols, const QString& codigo) {
  QString onde = QStringLiteral(
                     "codigo_interno = ? AND codigo_barras IS NOT NULL AND TRIM(codigo_barras) <> '' AND "
                     "(deletado_em IS NULL OR (%1 IS NOT NULL AND %1 <> ''))")
                     .arg(kFundido);
  if (cols.contains(kCodigoGerado)) onde += QStringLiteral(" AND COALESCE(%1, 0) = 0").arg(kCodigoGerado);
  // two GTINs, each by its normal form (13 and 14 digits of one are one)
  QSet<QString> gtins;
  for (const DbRow& r :
       ex.rawQuery(QStringLiteral("SELECT DISTINCT TRIM(codigo_barras) AS barras FROM produtos WHERE %1").arg(onde),
                   {codigo})) {
    const QString g = Gtin::chave(SyncCampos::texto(r.value(QStringLiteral("barras"))));
    if (!g.isEmpty()) gtins << g;
  }
  return gtins.size() > 1;
}

// What a movement adds to its product's balance, as the first load derives it.
double efeitoNoSaldo(const DbRow& m) {
  const QString tipo = SyncCampos::texto(m.value(QStringLiteral("tipo"))).trimmed().toUpper();
  const double q = m.value(QStringLiteral("quantidade")).toDouble();
  if (tipo == QLatin1String("AJUSTE")) {
    const QVariant anterior = m.value(QStringLiteral("saldo_anterior"));
    // an older release's count set the balance: no difference to give back
    return SyncCampos::temValor(anterior) ? q - anterior.toDouble() : 0.0;
  }
  if (q < 0 || MovimentacaoEstoqueModel::tiposDeSaida().contains(tipo)) return -std::fabs(q);
  return std::fabs(q);
}

}  // namespace

void SyncService::separarClassesDoCodigo(DatabaseTransaction& tx, const QString& codigo, const QString& agora) {
  const QString k = codigo.trimmed();
  if (k.isEmpty()) return;
  const QSet<QString> cols = obterColunasTabela(tx, kProdutos);
  if (!cols.contains(kFundido) || !codigoAmbiguo(tx, cols, k)) return;
  QStringList sobreviventes;
  for (const DbRow& r : tx.rawQuery(
           QStringLiteral("SELECT id FROM produtos WHERE codigo_interno = ? AND (deletado_em IS NULL OR (%1 IS NOT "
                          "NULL AND %1 <> '')) ORDER BY id")
               .arg(kFundido),
           {k})) {
    const QString s = sobreviventeDe(tx, kProdutos, SyncCampos::texto(r.value(QStringLiteral("id"))));
    if (!sobreviventes.contains(s)) sobreviventes << s;
  }
  for (const QString& s : sobreviventes) repartirClasse(tx, s, agora);
}

void SyncService::repartirClasse(DatabaseTransaction& tx, const QString& sobreviventeId, const QString& agora) {
  const QSet<QString> cols = obterColunasTabela(tx, kProdutos);
  QList<QVariantMap> membros;
  for (const DbRow& r : tx.rawQuery(
           QStringLiteral("SELECT * FROM produtos WHERE id = ? AND deletado_em IS NULL AND (%1 IS NULL OR %1 = '')")
               .arg(kFundido),
           {sobreviventeId}))
    membros << r;
  if (membros.isEmpty()) return;
  // the class: the survivor and every row merged into it, directly or through another
  QSet<QString> vistos{SyncCampos::texto(membros.first().value(QStringLiteral("id")))};
  for (qsizetype i = 0; i < membros.size(); ++i)
    for (const DbRow& r : tx.rawQuery(QStringLiteral("SELECT * FROM produtos WHERE %1 = ? ORDER BY id").arg(kFundido),
                                      {identidadeDoGemeo(membros.at(i))})) {
      const QString id = SyncCampos::texto(r.value(QStringLiteral("id")));
      if (vistos.contains(id)) continue;
      vistos.insert(id);
      membros << r;
    }
  if (membros.size() < 2) return;

  // the keys as every terminal reads them once it holds every record: one barcode, or one code
  // people typed that no two barcodes hold
  const qsizetype n = membros.size();
  std::vector<qsizetype> pai(static_cast<size_t>(n));
  std::iota(pai.begin(), pai.end(), 0);
  auto raiz = [&](qsizetype i) {
    while (pai[static_cast<size_t>(i)] != i) i = pai[static_cast<size_t>(i)];
    return i;
  };
  QHash<QString, bool> ambiguo;
  // a barcode the row only holds since a merge gave it the twin's is that twin's key, not its own
  QSet<QString> emprestadas;
  if (obterColunasTabela(tx, kReferencias).contains(QStringLiteral("original_id")))
    for (const QVariantMap& m : membros)
      if (!tx.rawQuery(QStringLiteral("SELECT registro_id FROM %1 WHERE tabela = ? AND registro_id = ? AND coluna = ? "
                                      "LIMIT 1")
                           .arg(kReferencias),
                       {kProdutos, m.value(QStringLiteral("id")), QStringLiteral("codigo_barras")})
               .isEmpty())
        emprestadas << SyncCampos::texto(m.value(QStringLiteral("id")));
  auto barrasDe = [&](const QVariantMap& m) {
    if (emprestadas.contains(SyncCampos::texto(m.value(QStringLiteral("id"))))) return QString();
    return Gtin::chave(SyncCampos::texto(m.value(QStringLiteral("codigo_barras"))));
  };
  auto codigoDe = [&](const QVariantMap& m) -> QString {
    if (codigoGerado(m)) return {};
    const QString c = SyncCampos::texto(m.value(QStringLiteral("codigo_interno"))).trimmed();
    if (c.isEmpty()) return {};
    if (!ambiguo.contains(c)) ambiguo.insert(c, codigoAmbiguo(tx, cols, c));
    return ambiguo.value(c) ? QString() : c;
  };
  for (qsizetype i = 0; i < n; ++i)
    for (qsizetype j = i + 1; j < n; ++j) {
      const QString bi = barrasDe(membros.at(i));
      const QString bj = barrasDe(membros.at(j));
      const QString ci = codigoDe(membros.at(i));
      const bool mesmo = (!bi.isEmpty() && bi == bj) ||
                         (!ci.isEmpty() && ci == codigoDe(membros.at(j)) && (bi.isEmpty() || bj.isEmpty() || bi == bj));
      if (mesmo) pai[static_cast<size_t>(raiz(j))] = raiz(i);
    }
  QMap<qsizetype, QList<qsizetype>> partes;
  for (qsizetype i = 0; i < n; ++i) partes[raiz(i)] << i;
  if (partes.size() < 2) return;

  const QVariantMap sobrevivente = membros.first();
  const qsizetype raizMantida = raiz(0);
  const bool comSaldos = !obterColunasTabela(tx, QStringLiteral("armazem_estoque_saldos")).isEmpty();
  const QSet<QString> colsRefs = obterColunasTabela(tx, kReferencias);
  static const QRegularExpression kIdentificador(QStringLiteral("^[a-z_][a-z0-9_]*$"));
  QStringList revividos;
  for (auto p = partes.cbegin(); p != partes.cend(); ++p) {
    if (p.key() == raizMantida) continue;
    // the part stands on its own: its lowest identity lives again, the rest merged into it
    qsizetype menor = p->first();
    for (qsizetype i : *p)
      if (identidadeDoGemeo(membros.at(i)) < identidadeDoGemeo(membros.at(menor))) menor = i;
    const QVariantMap novo = membros.at(menor);
    const QString novoId = SyncCampos::texto(novo.value(QStringLiteral("id")));
    const QString novaIdentidade = identidadeDoGemeo(novo);
    QStringList ids;
    for (qsizetype i : *p) ids << SyncCampos::texto(membros.at(i).value(QStringLiteral("id")));

    // the rows its merges made name the one kept come back, and the stock they make with them
    QHash<QString, double> porArmazem;
    QHash<QString, double> tiradoDe;  // product it leaves -> quantity
    if (colsRefs.contains(QStringLiteral("original_id"))) {
      QStringList marcas;
      QVariantList args;
      for (const QString& id : ids) {
        marcas << QStringLiteral("?");
        args << id;
      }
      for (const DbRow& ref : tx.rawQuery(
               QStringLiteral("SELECT tabela, registro_id, coluna, original_id FROM %1 WHERE original_id IN (%2)")
                   .arg(kReferencias, marcas.join(QLatin1Char(','))),
               args)) {
        const QString t = SyncCampos::texto(ref.value(QStringLiteral("tabela")));
        const QString c = SyncCampos::texto(ref.value(QStringLiteral("coluna")));
        const QString registro = SyncCampos::texto(ref.value(QStringLiteral("registro_id")));
        const QString original = SyncCampos::texto(ref.value(QStringLiteral("original_id")));
        if (!kIdentificador.match(t).hasMatch() || !kIdentificador.match(c).hasMatch()) continue;
        if (t == kProdutos && c == QLatin1String("codigo_barras")) {
          // the barcode the one kept took from a twin leaving now leaves with it
          if (!ids.contains(registro))
            tx.rawUpdate(QStringLiteral("UPDATE produtos SET codigo_barras = NULL WHERE id = ?"), {registro});
          tx.rawDelete(
              QStringLiteral("DELETE FROM %1 WHERE tabela = ? AND registro_id = ? AND coluna = ?").arg(kReferencias),
              {t, registro, c});
          continue;
        }
        const DbRows linha = tx.rawQuery(QStringLiteral("SELECT * FROM %1 WHERE id = ? LIMIT 1").arg(t), {registro});
        const QString atual = linha.isEmpty() ? QString() : SyncCampos::texto(linha.first().value(c));
        if (!linha.isEmpty() && !atual.isEmpty() && atual != novoId) {
          tx.rawUpdate(QStringLiteral("UPDATE %1 SET %2 = ? WHERE id = ?").arg(t, c), {novoId, registro});
          if (t == QLatin1String("movimentacoes_estoque")) {
            const double efeito = efeitoNoSaldo(linha.first());
            QString armazem = SyncCampos::texto(linha.first().value(QStringLiteral("armazem_id"))).trimmed();
            if (armazem.isEmpty())
              armazem = MovimentacaoEstoqueRepository::armazemDaFilial(
                            tx, SyncCampos::texto(linha.first().value(QStringLiteral("filial_id"))))
                            .value_or(QString());
            porArmazem[atual + QLatin1Char('|') + armazem] += efeito;
            tiradoDe[atual] += efeito;
          }
        }
        if (linha.isEmpty() || original == novoId)
          tx.rawDelete(
              QStringLiteral("DELETE FROM %1 WHERE tabela = ? AND registro_id = ? AND coluna = ?").arg(kReferencias),
              {t, registro, c});
      }
    }
    for (auto it = porArmazem.cbegin(); it != porArmazem.cend(); ++it) {
      const QString de = it.key().section(QLatin1Char('|'), 0, 0);
      const QString armazem = it.key().section(QLatin1Char('|'), 1);
      if (!comSaldos || armazem.isEmpty() || it.value() == 0.0) continue;
      tx.rawUpdate(QStringLiteral("UPDATE armazem_estoque_saldos SET quantidade = quantidade - ?, atualizado_em = ? "
                                  "WHERE armazem_id = ? AND produto_id = ?"),
                   {it.value(), agora, armazem, de});
      MovimentacaoEstoqueRepository::travarSaldo(tx, armazem, novoId, true);
      tx.rawUpdate(QStringLiteral("UPDATE armazem_estoque_saldos SET quantidade = quantidade + ?, atualizado_em = ? "
                                  "WHERE armazem_id = ? AND produto_id = ?"),
                   {it.value(), agora, armazem, novoId});
    }
    double total = 0;
    for (auto it = tiradoDe.cbegin(); it != tiradoDe.cend(); ++it) {
      total += it.value();
      tx.rawUpdate(QStringLiteral("UPDATE produtos SET estoque = estoque - ? WHERE id = ?"), {it.value(), it.key()});
    }

    // what the undone merges listed as differing from the one kept is no twin's any more
    const QStringList campos = camposComparados(cols);
    for (qsizetype i : *p) {
      const QVariantMap& m = membros.at(i);
      for (const QString& c : campos) {
        const QString outro = textoDoCampo(m.value(c));
        if (outro == textoDoCampo(sobrevivente.value(c)) || c == QLatin1String("codigo_interno")) continue;
        const DbRows l = tx.rawQuery(
            QStringLiteral("SELECT id FROM sync_conflitos_campos WHERE tabela = 'produtos' AND registro_id = ? AND "
                           "campo = ? AND (valor_local = ? OR (valor_local IS NULL AND ? = '')) LIMIT 1"),
            {sobreviventeId, c, outro, outro});
        if (!l.isEmpty())
          tx.rawDelete(QStringLiteral("DELETE FROM sync_conflitos_campos WHERE id = ?"),
                       {l.first().value(QStringLiteral("id"))});
      }
    }

    for (qsizetype i : *p) {
      const QVariantMap& m = membros.at(i);
      const QString id = SyncCampos::texto(m.value(QStringLiteral("id")));
      const QString identidade = identidadeDoGemeo(m);
      // the terminal that made the row tells the others, as it told them of the merge
      const bool feitoAqui =
          !tx.rawQuery(QStringLiteral("SELECT id FROM sync_outbox WHERE entity = ? AND entity_id IN (?, ?) AND "
                                      "operation IN ('INSERT', 'DELETE') LIMIT 1"),
                       {kProdutos, identidade, id})
               .isEmpty();
      const qint64 versao = m.value(QStringLiteral("version")).toLongLong();
      const qint64 nova = feitoAqui ? versao + 1 : versao;
      if (i == menor)
        tx.rawUpdate(QStringLiteral("UPDATE produtos SET deletado_em = NULL, ativo = 1, %1 = NULL, estoque = "
                                    "estoque + ?, atualizado_em = ?, version = ? WHERE id = ?")
                         .arg(kFundido),
                     {total, agora, nova, id});
      else
        tx.rawUpdate(
            QStringLiteral("UPDATE produtos SET %1 = ?, atualizado_em = ?, version = ? WHERE id = ?").arg(kFundido),
            {novaIdentidade, agora, nova, id});
      if (!feitoAqui) continue;
      QVariantMap payload = ultimosValoresDaLinha(tx, kProdutos, id);
      const bool vivo = i == menor;
      const QVariantMap marcas{
          {QStringLiteral("id"), id},
          {QStringLiteral("sync_id"), identidade},
          {kFundido, vivo ? QVariant() : QVariant(novaIdentidade)},
          {QStringLiteral("deletado_em"), vivo ? QVariant() : m.value(QStringLiteral("deletado_em"))},
          {QStringLiteral("deleted_at"), vivo ? QVariant() : m.value(QStringLiteral("deletado_em"))},
          {QStringLiteral("ativo"), vivo ? 1 : 0},
          {QStringLiteral("active"), vivo ? 1 : 0},
          {QStringLiteral("atualizado_em"), agora},
          {QStringLiteral("updated_at"), agora},
          {QStringLiteral("version"), nova}};
      for (auto it = marcas.constBegin(); it != marcas.constEnd(); ++it) payload.insert(it.key(), it.value());
      adicionarOutbox(tx, kProdutos, identidade, QStringLiteral("UPDATE"), payload, static_cast<int>(versao));
    }
    log(QStringLiteral("[PULL][GEMEO] Produto %1 separado de %2: o código interno que os unia é de produtos com "
                       "códigos de barras diferentes.")
            .arg(novoId, sobreviventeId));
    revividos << novoId;
  }
  registrarCodigoRepetido(tx, sobreviventeId, agora);
  for (const QString& id : revividos) registrarCodigoRepetido(tx, id, agora);
}
