// Field-by-field merge of a pulled row with this terminal's unsent edits of it, against the
// row as last agreed with the server (`sync_versoes_base`). A field changed here only is kept
// and sent again; a field changed on both sides keeps the value that reached the server first
// (the pulled one), and this terminal's value is kept in `sync_conflitos_campos` for the
// synchronisation screen. An edit the server refuses as based on an older version is merged the
// same way at the push, against the agreed row it started from.
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/audit/audit_sanitizer.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/sync_entity_registry.h"
#include "core/database/sync_payload_codec.h"
#include "core/utils/date_formatter.h"
#include "services/sync_service/sync_aplicacao.h"
#include "services/sync_service/sync_conflitos.h"
#include "services/sync_service/sync_outbox_repository.h"
#include "services/sync_service/sync_service.h"
#include "services/sync_service/sync_versao_edicao.h"

namespace {

const QString kTabelaBase = QStringLiteral("sync_versoes_base");
const QString kTabelaConflitos = QStringLiteral("sync_conflitos_campos");

// Where and when a row was written, not what it holds: never compared.
bool colunaForaDaMescla(const QString& c) {
  static const QSet<QString> k = {QStringLiteral("id"),
                                  QStringLiteral("sync_id"),
                                  QStringLiteral("sync_status"),
                                  QStringLiteral("version"),
                                  QStringLiteral("criado_em"),
                                  QStringLiteral("atualizado_em"),
                                  QStringLiteral("criado_por"),
                                  QStringLiteral("atualizado_por"),
                                  QStringLiteral("synced_at"),
                                  QStringLiteral("last_synced_at"),
                                  QStringLiteral("sincronizado_em")};
  return k.contains(c);
}

// A value as compared: 5000 read back from JSON is 5000, and a text left empty is the same as
// none (a form saves an untouched empty field as '' where the row held NULL).
QString chaveMescla(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return QStringLiteral("\x01");
  if (v.typeId() == QMetaType::QString && v.toString().isEmpty()) return QStringLiteral("\x01");
  if (v.typeId() == QMetaType::Bool) return v.toBool() ? QStringLiteral("v1") : QStringLiteral("v0");
  if (v.typeId() == QMetaType::Double) {
    const double d = v.toDouble();
    if (d == static_cast<double>(static_cast<qint64>(d)))
      return QStringLiteral("v") + QString::number(static_cast<qint64>(d));
  }
  return QStringLiteral("v") + v.toString();
}

bool valorBinario(const QVariant& v) { return v.typeId() == QMetaType::QByteArray; }

QString textoMostrado(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return {};
  return v.toString();
}

// Agreed rows kept before the current one: a form opened before a few pulls still finds its own.
constexpr int kVersoesAnteriores = 6;

struct RegistroBase {
  QVariant versao;
  QString dados;
  QJsonArray anteriores;
};

std::optional<RegistroBase> lerRegistroBase(DatabaseExecutor& ex, const QString& tabela, const QString& id) {
  const DbRows r = ex.rawQuery(
      QStringLiteral("SELECT versao, dados, anteriores FROM sync_versoes_base WHERE tabela = ? AND registro_id = ? "
                     "LIMIT 1"),
      {tabela, id});
  if (r.isEmpty()) return std::nullopt;
  RegistroBase b;
  b.versao = r.first().value(QStringLiteral("versao"));
  b.dados = r.first().value(QStringLiteral("dados")).toString();
  const QJsonDocument a = QJsonDocument::fromJson(r.first().value(QStringLiteral("anteriores")).toString().toUtf8());
  if (a.isArray()) b.anteriores = a.array();
  return b;
}

std::optional<QVariantMap> objetoJson(const QString& texto) {
  const QJsonDocument d = QJsonDocument::fromJson(texto.toUtf8());
  if (!d.isObject()) return std::nullopt;
  return d.object().toVariantMap();
}

// The agreed row an edit made against `versaoDaEdicao` started from (the newest one not after
// it; an edit of an edit not yet sent names its own unsent version); the current one for -1.
std::optional<QVariantMap> baseDoRegistro(const std::optional<RegistroBase>& r, qint64 versaoDaEdicao) {
  if (!r) return std::nullopt;
  if (versaoDaEdicao >= 0 && SyncCampos::ehNumero(r->versao) && r->versao.toLongLong() > versaoDaEdicao) {
    std::optional<qint64> melhor;
    QString dados;
    for (const QJsonValue& v : r->anteriores) {
      const QJsonObject o = v.toObject();
      if (!o.value(QStringLiteral("versao")).isDouble()) continue;
      const auto n = static_cast<qint64>(o.value(QStringLiteral("versao")).toDouble());
      if (n > versaoDaEdicao || (melhor && n <= *melhor)) continue;
      melhor = n;
      dados =
          QString::fromUtf8(QJsonDocument(o.value(QStringLiteral("dados")).toObject()).toJson(QJsonDocument::Compact));
    }
    // kept no more: nothing tells which side changed a field
    if (!melhor) return std::nullopt;
    return objetoJson(dados);
  }
  return objetoJson(r->dados);
}

// The agreed row of a local row written over `atual` (its record as read before, if any).
void gravarRegistroBase(DatabaseExecutor& ex, const QString& tabela, const QString& id, const QVariantMap& linha,
                        const std::optional<RegistroBase>& atual) {
  QVariantMap dados;
  for (auto it = linha.cbegin(); it != linha.cend(); ++it) {
    if (colunaForaDaMescla(it.key()) || valorBinario(it.value())) continue;
    dados.insert(it.key(), it.value().isValid() && !it.value().isNull() ? it.value() : QVariant::fromValue(nullptr));
  }
  const QVariant versao = linha.value(QStringLiteral("version"));
  const QString texto =
      QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(dados)).toJson(QJsonDocument::Compact));
  // the row it replaces stays among the earlier ones, by its version
  QJsonArray anteriores;
  if (atual) {
    anteriores = atual->anteriores;
    const bool outraVersao = SyncCampos::ehNumero(atual->versao) &&
                             (!SyncCampos::ehNumero(versao) || atual->versao.toLongLong() != versao.toLongLong());
    if (outraVersao) {
      const QJsonDocument d = QJsonDocument::fromJson(atual->dados.toUtf8());
      QJsonArray novas;
      novas.append(
          QJsonObject{{QStringLiteral("versao"), atual->versao.toLongLong()}, {QStringLiteral("dados"), d.object()}});
      for (const QJsonValue& v : anteriores) {
        if (novas.size() >= kVersoesAnteriores) break;
        if (v.toObject().value(QStringLiteral("versao")).toDouble() != static_cast<double>(atual->versao.toLongLong()))
          novas.append(v);
      }
      anteriores = novas;
    }
  }
  ex.insert(
      kTabelaBase,
      {{QStringLiteral("tabela"), tabela},
       {QStringLiteral("registro_id"), id},
       {QStringLiteral("versao"), SyncCampos::ehNumero(versao) ? versao : QVariant()},
       {QStringLiteral("dados"), texto},
       {QStringLiteral("atualizado_em"), DateFormatter::toIsoString(QDateTime::currentDateTimeUtc())},
       {QStringLiteral("anteriores"),
        anteriores.isEmpty() ? QVariant()
                             : QVariant(QString::fromUtf8(QJsonDocument(anteriores).toJson(QJsonDocument::Compact)))}},
      ConflictAlgorithm::Replace);
}

struct Perdido {
  QString campo;
  QVariant local;
  QVariant servidor;
};

// Field by field: this terminal's row, the server's, and the agreed row this terminal's edit
// started from. A field changed here only is kept; one not changed here takes the server's
// value; one changed on both sides (or, without the agreed row, any that differs) keeps the
// value that reached the server first.
struct Comparacao {
  QVariantMap mantidos;    // this terminal's values that stand
  QVariantMap doServidor;  // the server's values this terminal's row does not hold yet
  QList<Perdido> perdidos;
};

Comparacao compararCampos(const QString& tabela, const QVariantMap& local, const QVariantMap& servidor,
                          const std::optional<QVariantMap>& base) {
  Comparacao out;
  for (auto it = servidor.cbegin(); it != servidor.cend(); ++it) {
    const QString& c = it.key();
    if (colunaForaDaMescla(c) || SyncVersaoEdicao::colunaDerivada(tabela, c) || !local.contains(c)) continue;
    const QVariant& s = it.value();
    const QVariant l = local.value(c);
    if (valorBinario(s) || valorBinario(l)) continue;
    if (chaveMescla(l) == chaveMescla(s)) continue;
    if (base && base->contains(c)) {
      const QString b = chaveMescla(base->value(c));
      if (chaveMescla(l) == b) {  // not changed here: the server's value stands
        out.doServidor.insert(c, s);
        continue;
      }
      // changed here only (a branch that keeps the local value where the server sent none
      // leaves it as it was): kept, and sent again with the merged row
      if (chaveMescla(s) == b) {
        out.mantidos.insert(c, l);
        continue;
      }
    }
    // changed on both sides, or without the agreed row nothing tells which side changed it: the
    // value that reached the server first stays
    out.doServidor.insert(c, s);
    out.perdidos.append({c, l, s});
  }
  return out;
}

// A secret (a password's hash, a token) is listed as differing, never with its value: the
// conflicts are shown on the synchronisation screen and kept in the file.
QVariant valorListado(const QString& campo, const QVariant& v, bool doServidor) {
  if (v.isNull()) return {};
  if (!AuditSanitizer::isSensitiveKey(campo)) return textoMostrado(v);
  const bool senha = campo.contains(QLatin1String("senha")) || campo.contains(QLatin1String("password"));
  if (doServidor)
    return senha ? QStringLiteral("senha recebida do servidor, que vale (não mostrada)")
                 : QStringLiteral("valor protegido recebido do servidor, que vale (não mostrado)");
  return senha ? QStringLiteral("outra senha, deste terminal, não aplicada (não mostrada)")
               : QStringLiteral("outro valor protegido, deste terminal, não aplicado (não mostrado)");
}

void gravarPerdidos(DatabaseExecutor& tx, const QString& tabela, const QString& id, const QList<Perdido>& perdidos,
                    const QString& agora) {
  for (const Perdido& p : perdidos) {
    SyncConflitos::registrar(tx, {TipoConflito::campo, tabela, id, p.campo, valorListado(p.campo, p.local, false),
                                  valorListado(p.campo, p.servidor, true), agora});
  }
}

QString nomesDosCampos(const Comparacao& c, QString* perdidos) {
  QStringList nomesPerdidos;
  for (const Perdido& p : c.perdidos) nomesPerdidos << p.campo;
  *perdidos = nomesPerdidos.join(QStringLiteral(", "));
  return QStringList(c.mantidos.keys()).join(QStringLiteral(", "));
}

// The unsent outbox entries of one local row, under the entity key or its table, by any of its ids.
DbRows entradasNaoEnviadas(DatabaseExecutor& tx, const QString& entidade, const QString& tabela, QStringList ids) {
  ids.removeAll(QString());
  ids.removeDuplicates();
  if (ids.isEmpty()) return {};
  QStringList marcas;
  for (int i = 0; i < ids.size(); ++i) marcas << QStringLiteral("?");
  // the entity as the writers store it (the table, or the key as the server names it): compared
  // as stored, the queue's (entity, entity_id) index finds the row's entries without a walk
  QVariantList args{entidade, entidade.trimmed().toLower(), tabela};
  for (const QString& i : ids) args << i;
  return tx.rawQuery(
      QStringLiteral("SELECT * FROM sync_outbox WHERE entity IN (?, ?, ?) AND entity_id IN (%1) AND status "
                     "IN ('PENDING', 'ERROR', 'SENDING', 'CONFLICT') ORDER BY created_at")
          .arg(marcas.join(QStringLiteral(", "))),
      args);
}

qint64 menorVersaoBase(const QList<QVariantMap>& entradas) {
  qint64 menor = -1;
  for (const QVariantMap& e : entradas) {
    const QVariant v = e.value(QStringLiteral("base_version"));
    if (!SyncCampos::ehNumero(v)) continue;
    if (menor < 0 || v.toLongLong() < menor) menor = v.toLongLong();
  }
  return menor;
}

}  // namespace

QString SyncService::tabelaMesclavel(const QString& entidade) {
  const QString e = entidade.trimmed().toLower();
  if (e.isEmpty() || SyncOutboxRepository::isAppendOnly(e)) return {};
  // the branch keys the registry spells otherwise
  static const QHash<QString, QString> kRamos = {
      {QStringLiteral("customer"), QStringLiteral("clientes")},
      {QStringLiteral("product"), QStringLiteral("produtos")},
      {QStringLiteral("category"), QStringLiteral("categorias")},
      {QStringLiteral("supplier"), QStringLiteral("fornecedores")},
      {QStringLiteral("payment_method"), QStringLiteral("formas_pagamento")},
      {QStringLiteral("promotion"), QStringLiteral("promocoes")},
      {QStringLiteral("promotion_item"), QStringLiteral("promocao_itens")},
      {QStringLiteral("promotion_branch"), QStringLiteral("promocao_filiais")},
      {QStringLiteral("product_package"), QStringLiteral("produto_embalagens")},
      {QStringLiteral("account_payable"), QStringLiteral("contas_pagar")},
      {QStringLiteral("account_receivable"), QStringLiteral("contas_receber")},
      {QStringLiteral("financial_ledger"), QStringLiteral("livro_caixa")}};
  QString tabela = kRamos.value(e);
  if (tabela.isEmpty()) {
    if (const auto def = SyncRegistry::instance().obter(e)) tabela = def->localTable.trimmed().toLower();
  }
  if (tabela.isEmpty() || SyncOutboxRepository::isAppendOnly(tabela)) return {};
  return SyncRegistry::foraDaMescla(tabela) ? QString() : tabela;
}

bool SyncService::versoesBaseDisponiveis(DatabaseExecutor& ex) {
  return !obterColunasTabela(ex, kTabelaBase).isEmpty() && !obterColunasTabela(ex, kTabelaConflitos).isEmpty();
}

std::optional<QVariantMap> SyncService::lerVersaoBase(DatabaseExecutor& ex, const QString& tabela, const QString& id,
                                                      qint64 versaoDaEdicao) {
  return baseDoRegistro(lerRegistroBase(ex, tabela, id), versaoDaEdicao);
}

void SyncService::gravarVersaoBase(DatabaseExecutor& ex, const QString& tabela, const QString& id,
                                   const QVariantMap& linha) {
  gravarRegistroBase(ex, tabela, id, linha, lerRegistroBase(ex, tabela, id));
}

void SyncService::gravarVersaoBaseDaCarga(DatabaseExecutor& ex, const QString& tabela, const QString& id) {
  const QString t = tabelaMesclavel(tabela);
  if (t.isEmpty() || id.isEmpty()) return;
  const DbRows r = ex.rawQuery(QStringLiteral("SELECT * FROM %1 WHERE id = ? LIMIT 1").arg(t), {id});
  if (r.isEmpty()) return;
  gravarRegistroBase(ex, t, id, r.first(), lerRegistroBase(ex, t, id));
}

std::optional<SyncService::LinhaAntesDoPull> SyncService::lerLinhaAntesDoPull(DatabaseTransaction& tx,
                                                                              const AlteracaoServidor& a) {
  const QString tabela = tabelaMesclavel(a.entidade);
  if (tabela.isEmpty() || !versoesBaseDisponiveis(tx)) return std::nullopt;
  const QSet<QString> cols = obterColunasTabela(tx, tabela);
  if (!cols.contains(QStringLiteral("id"))) return std::nullopt;
  LinhaAntesDoPull antes;
  antes.tabela = tabela;
  if (const auto local = localizarEntidadeLocal(tx, tabela, a.entityId, a.syncId)) {
    antes.linha = *local;
    antes.id = local->value(QStringLiteral("id")).toString();
  }
  QStringList ids{a.entityId, a.syncId};
  if (!antes.id.isEmpty()) ids << antes.id << SyncCampos::texto(antes.linha.value(QStringLiteral("sync_id")));
  for (const DbRow& e : entradasNaoEnviadas(tx, a.entidade, tabela, ids)) antes.entradas.append(e);
  return antes;
}

void SyncService::mesclarComVersaoBase(DatabaseTransaction& tx, const AlteracaoServidor& a,
                                       const LinhaAntesDoPull& antes) {
  std::optional<QVariantMap> servidor;
  if (!antes.id.isEmpty()) {
    const DbRows r = tx.rawQuery(QStringLiteral("SELECT * FROM %1 WHERE id = ? LIMIT 1").arg(antes.tabela), {antes.id});
    if (!r.isEmpty()) servidor = r.first();
  } else {
    servidor = localizarEntidadeLocal(tx, antes.tabela, a.entityId, a.syncId);
  }
  if (!servidor) {
    // removed here: nothing to merge into; the unsent edits lose as before
    if (!antes.id.isEmpty())
      tx.rawDelete(QStringLiteral("DELETE FROM sync_versoes_base WHERE tabela = ? AND registro_id = ?"),
                   {antes.tabela, antes.id});
    if (!antes.entradas.isEmpty()) marcarAlteracoesLocaisSuperadas(tx, a);
    return;
  }
  const QString id = servidor->value(QStringLiteral("id")).toString();
  const std::optional<RegistroBase> registro = lerRegistroBase(tx, antes.tabela, id);
  const std::optional<QVariantMap> base = baseDoRegistro(registro, menorVersaoBase(antes.entradas));
  gravarRegistroBase(tx, antes.tabela, id, *servidor, registro);
  if (antes.entradas.isEmpty() || antes.linha.isEmpty()) return;

  const Comparacao cmp = compararCampos(antes.tabela, antes.linha, *servidor, base);
  const QVariantMap& mantidos = cmp.mantidos;

  const QString agora = DateFormatter::toIsoString(QDateTime::currentDateTimeUtc());
  const QSet<QString> cols = obterColunasTabela(tx, antes.tabela);
  const qint64 versaoServidor = SyncCampos::ehNumero(servidor->value(QStringLiteral("version")))
                                    ? servidor->value(QStringLiteral("version")).toLongLong()
                                    : a.versao;
  QVariantMap mesclada = *servidor;
  if (!mantidos.isEmpty()) {
    QVariantMap escrita = mantidos;
    // the merged row is a new edit over the server's version
    if (cols.contains(QStringLiteral("version"))) escrita.insert(QStringLiteral("version"), versaoServidor + 1);
    if (cols.contains(QStringLiteral("atualizado_em"))) escrita.insert(QStringLiteral("atualizado_em"), agora);
    tx.update(antes.tabela, escrita, QStringLiteral("id = ?"), {id});
    for (auto it = escrita.cbegin(); it != escrita.cend(); ++it) mesclada.insert(it.key(), it.value());
  }
  // the unsent edits are now the merged row (queued below) or lost to the server's values (kept
  // for the screen): neither is a change waiting to be sent
  for (const DbRow& e : antes.entradas)
    tx.remove(QStringLiteral("sync_outbox"), QStringLiteral("id = ?"), {e.value(QStringLiteral("id"))});
  if (!mantidos.isEmpty()) {
    const DbRow& primeira = antes.entradas.first();
    adicionarOutbox(tx, primeira.value(QStringLiteral("entity")).toString(),
                    primeira.value(QStringLiteral("entity_id")).toString(), QStringLiteral("UPDATE"), mesclada,
                    static_cast<int>(versaoServidor));
  }
  gravarPerdidos(tx, antes.tabela, id, cmp.perdidos, agora);
  QString nomesPerdidos;
  const QString nomesMantidos = nomesDosCampos(cmp, &nomesPerdidos);
  log(QStringLiteral("[PULL][MESCLA] %1 %2: mantidos deste terminal [%3]; do servidor, alterados nos dois [%4].")
          .arg(antes.tabela, id, nomesMantidos, nomesPerdidos));
}

bool SyncService::mesclarConflitoDoEnvio(DatabaseTransaction& tx, const QVariantMap& entrada) {
  const QString entidade = entrada.value(QStringLiteral("entity")).toString();
  if (entrada.value(QStringLiteral("operation")).toString() != QLatin1String("UPDATE")) return false;
  const QString tabela = tabelaMesclavel(entidade);
  if (tabela.isEmpty() || !versoesBaseDisponiveis(tx)) return false;
  const QSet<QString> cols = obterColunasTabela(tx, tabela);
  if (!cols.contains(QStringLiteral("id"))) return false;
  const QVariantMap payload =
      objetoJson(SyncPayloadCodec::textoOuVazio(entrada.value(QStringLiteral("payload")))).value_or(QVariantMap{});
  const QString entityId = entrada.value(QStringLiteral("entity_id")).toString();
  const auto local =
      localizarEntidadeLocal(tx, tabela, entityId, SyncCampos::texto(payload.value(QStringLiteral("sync_id"))));
  if (!local) return false;
  const QString id = local->value(QStringLiteral("id")).toString();
  const QVariant bv = entrada.value(QStringLiteral("base_version"));
  if (!SyncCampos::ehNumero(bv)) return false;
  const qint64 versaoDaEdicao = bv.toLongLong();
  // the server's newer row, as the last pull brought it; when this terminal has not received it
  // yet, the pull that brings it merges the edit
  const std::optional<RegistroBase> atual = lerRegistroBase(tx, tabela, id);
  if (!atual || !SyncCampos::ehNumero(atual->versao) || atual->versao.toLongLong() <= versaoDaEdicao) return false;
  const std::optional<QVariantMap> servidor = objetoJson(atual->dados);
  if (!servidor) return false;
  const qint64 versaoServidor = atual->versao.toLongLong();
  const std::optional<QVariantMap> base = lerVersaoBase(tx, tabela, id, versaoDaEdicao);

  const Comparacao cmp = compararCampos(tabela, *local, *servidor, base);
  const QString agora = DateFormatter::toIsoString(QDateTime::currentDateTimeUtc());
  QVariantMap escrita;
  for (auto it = cmp.doServidor.cbegin(); it != cmp.doServidor.cend(); ++it)
    if (cols.contains(it.key())) escrita.insert(it.key(), it.value());
  if (!cmp.mantidos.isEmpty()) {
    // the merged row is a new edit over the server's version
    if (cols.contains(QStringLiteral("version"))) escrita.insert(QStringLiteral("version"), versaoServidor + 1);
    if (cols.contains(QStringLiteral("atualizado_em"))) escrita.insert(QStringLiteral("atualizado_em"), agora);
  } else {
    // nothing of this edit stands and nothing is sent: the row is the server's version as it is
    // there, so the next edit of it, here or pulled, starts from that version
    if (cols.contains(QStringLiteral("version"))) escrita.insert(QStringLiteral("version"), versaoServidor);
    if (cols.contains(QStringLiteral("atualizado_em")) && servidor->contains(QStringLiteral("atualizado_em")))
      escrita.insert(QStringLiteral("atualizado_em"), servidor->value(QStringLiteral("atualizado_em")));
  }
  if (!escrita.isEmpty()) tx.update(tabela, escrita, QStringLiteral("id = ?"), {id});

  const QList<QVariantMap> entradas = [&] {
    QList<QVariantMap> out;
    for (const DbRow& e : entradasNaoEnviadas(
             tx, entidade, tabela, {entityId, id, SyncCampos::texto(local->value(QStringLiteral("sync_id")))}))
      out.append(e);
    return out;
  }();
  // every unsent edit of the row is in the local row: the merged row replaces them all
  for (const QVariantMap& e : entradas)
    tx.remove(QStringLiteral("sync_outbox"), QStringLiteral("id = ?"), {e.value(QStringLiteral("id"))});
  tx.remove(QStringLiteral("sync_outbox"), QStringLiteral("id = ?"), {entrada.value(QStringLiteral("id"))});
  if (!cmp.mantidos.isEmpty()) {
    const DbRows r = tx.rawQuery(QStringLiteral("SELECT * FROM %1 WHERE id = ? LIMIT 1").arg(tabela), {id});
    if (!r.isEmpty())
      adicionarOutbox(tx, entidade, entityId, QStringLiteral("UPDATE"), r.first(), static_cast<int>(versaoServidor));
  }
  gravarPerdidos(tx, tabela, id, cmp.perdidos, agora);
  QString nomesPerdidos;
  const QString nomesMantidos = nomesDosCampos(cmp, &nomesPerdidos);
  log(QStringLiteral("[PUSH][MESCLA] %1 %2: alteração feita sobre a versão %3, o servidor tem a %4; mantidos deste "
                     "terminal [%5]; do servidor, alterados nos dois [%6].")
          .arg(tabela, id)
          .arg(versaoDaEdicao)
          .arg(versaoServidor)
          .arg(nomesMantidos, nomesPerdidos));
  return true;
}

void SyncService::mesclarEdicaoAtrasada(DatabaseExecutor& tx, const QString& entity, const QString& operation,
                                        QVariantMap& linha, int& baseVersion) {
  if (operation != QLatin1String("UPDATE")) return;
  const QString tabela = tabelaMesclavel(entity);
  if (tabela.isEmpty() || !versoesBaseDisponiveis(tx)) return;
  const QString id = SyncCampos::id(linha.value(QStringLiteral("id")));
  if (id.isEmpty()) return;
  const std::optional<RegistroBase> registro = lerRegistroBase(tx, tabela, id);
  if (!registro || !SyncCampos::ehNumero(registro->versao) || registro->versao.toLongLong() <= baseVersion) return;
  const int versaoDaEdicao = baseVersion;
  const qint64 versaoServidor = registro->versao.toLongLong();
  const std::optional<QVariantMap> servidor = objetoJson(registro->dados);
  // the row the edit started from, no longer kept: the server refuses it and the push merges it
  const std::optional<QVariantMap> base = baseDoRegistro(registro, baseVersion);
  if (!servidor || !base) return;
  const DbRows r = tx.rawQuery(QStringLiteral("SELECT * FROM %1 WHERE id = ? LIMIT 1").arg(tabela), {id});
  if (r.isEmpty()) return;
  const Comparacao cmp = compararCampos(tabela, r.first(), *servidor, base);
  const QSet<QString> cols = obterColunasTabela(tx, tabela);
  // the fields this edit left as they were take the version already received; the edit goes
  // out over that version
  QVariantMap escrita;
  for (auto it = cmp.doServidor.cbegin(); it != cmp.doServidor.cend(); ++it)
    if (cols.contains(it.key())) escrita.insert(it.key(), it.value());
  if (cols.contains(QStringLiteral("version"))) escrita.insert(QStringLiteral("version"), versaoServidor + 1);
  tx.update(tabela, escrita, QStringLiteral("id = ?"), {id});
  for (auto it = escrita.cbegin(); it != escrita.cend(); ++it)
    if (linha.contains(it.key()) || it.key() == QLatin1String("version")) linha.insert(it.key(), it.value());
  baseVersion = static_cast<int>(versaoServidor);
  const QString agora = DateFormatter::toIsoString(QDateTime::currentDateTimeUtc());
  gravarPerdidos(tx, tabela, id, cmp.perdidos, agora);
  QString nomesPerdidos;
  const QString nomesMantidos = nomesDosCampos(cmp, &nomesPerdidos);
  log(QStringLiteral("[FILA][MESCLA] %1 %2: alteração feita sobre a versão %3, este terminal já recebeu a %4; "
                     "mantidos desta alteração [%5]; do servidor, alterados nos dois [%6].")
          .arg(tabela, id)
          .arg(versaoDaEdicao)
          .arg(versaoServidor)
          .arg(nomesMantidos, nomesPerdidos));
}

std::optional<QVariantMap> SyncCampos::payloadDaEntrada(const QVariantMap& entrada) {
  return objetoJson(SyncPayloadCodec::textoOuVazio(entrada.value(QStringLiteral("payload"))));
}

void SyncCampos::marcarIdentidadeConfirmada(SyncService& sync, DatabaseExecutor& ex, const QVariantMap& entrada,
                                            const std::optional<QVariantMap>& lido) {
  // the other terminals key the row by the sync id it travelled with (else its entity id): the
  // origin's row takes the same once the server holds it
  QString tabela = entrada.value(QStringLiteral("entity")).toString().trimmed().toLower();
  if (const auto def = SyncRegistry::instance().obter(tabela)) tabela = def->localTable.trimmed().toLower();
  const QSet<QString> cols = sync.obterColunasTabela(ex, tabela);
  if (!cols.contains(QStringLiteral("sync_id")) || !cols.contains(QStringLiteral("id"))) return;
  const QVariantMap payload = lido.value_or(QVariantMap{});
  const QString entityId = entrada.value(QStringLiteral("entity_id")).toString().trimmed();
  QString syncId = SyncCampos::texto(payload.value(QStringLiteral("sync_id"))).trimmed();
  if (syncId.isEmpty()) syncId = entityId;
  QString id = SyncCampos::id(payload.value(QStringLiteral("id")));
  if (id.isEmpty()) id = entityId;
  if (syncId.isEmpty() || id.isEmpty()) return;
  ex.rawUpdate(
      QStringLiteral("UPDATE %1 SET sync_id = ? WHERE id = ? AND (sync_id IS NULL OR sync_id = '')").arg(tabela),
      {syncId, id});
}

void SyncService::gravarVersaoBaseConfirmada(DatabaseExecutor& ex, const QVariantMap& entrada,
                                             const std::optional<QVariantMap>& payload) {
  const QString tabela = tabelaMesclavel(entrada.value(QStringLiteral("entity")).toString());
  if (tabela.isEmpty() || !versoesBaseDisponiveis(ex)) return;
  const QSet<QString> cols = obterColunasTabela(ex, tabela);
  if (!cols.contains(QStringLiteral("id"))) return;
  if (!payload) return;
  const auto local = localizarEntidadeLocal(ex, tabela, entrada.value(QStringLiteral("entity_id")).toString(),
                                            SyncCampos::texto(payload->value(QStringLiteral("sync_id"))));
  if (!local) return;
  const QString id = local->value(QStringLiteral("id")).toString();
  // what the server now holds: the sent columns over the row as agreed before
  const std::optional<RegistroBase> registro = lerRegistroBase(ex, tabela, id);
  QVariantMap linha = baseDoRegistro(registro, -1).value_or(QVariantMap{});
  for (auto it = payload->cbegin(); it != payload->cend(); ++it) {
    if (cols.contains(it.key())) linha.insert(it.key(), it.value());
  }
  gravarRegistroBase(ex, tabela, id, linha, registro);
}

QList<QVariantMap> SyncService::obterConflitosCampos() {
  try {
    const auto db = database();
    if (!db->hasTable(kTabelaConflitos)) return {};
    QList<QVariantMap> out;
    for (const DbRow& r : db->rawQuery(
             QStringLiteral("SELECT id, tabela, registro_id, campo, tipo, valor_local, valor_servidor, criado_em "
                            "FROM sync_conflitos_campos ORDER BY criado_em DESC LIMIT 100")))
      out.append(r);
    SyncConflitos::nomearRegistros(*db, out);
    return out;
  } catch (const std::exception&) {
    return {};
  }
}

bool SyncService::dispensarConflitoCampo(const QString& id) {
  const bool removido = removerComTrilha(
      kTabelaConflitos, id, QStringLiteral("SYNC_CONFLITO_DISPENSADO"),
      QStringLiteral("Conflito de campo dispensado: o valor deste terminal guardado no conflito foi descartado."));
  atualizarContadorPendentes();
  return removido;
}
