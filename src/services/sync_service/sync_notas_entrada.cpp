// One supplier note per identity across the terminals: an NF-e imported on two terminals before
// they exchanged it arrives at each as a second copy of a note it holds (the same access key,
// else the same issuer, model, series and number). The two become one on every terminal: the
// copy that entered stock stays, else the older one (ids are made in time order); the other is
// recorded as merged into it, its items dropped as duplicates of the kept note's, and what still
// names it later (a change of it, an item of it) reaches the kept note or stays out.
#include "core/database/interfaces/database_executor.h"
#include "models/pre_entrada_model.h"
#include "repositories/nota_entrada_unica.h"
#include "services/sync_service/sync_aplicacao.h"
#include "services/sync_service/sync_service.h"

namespace {

const QString kNotas = QStringLiteral("pre_entradas");
const QString kItens = QStringLiteral("pre_entrada_itens");

// How far a copy went: entered stock (2), waiting (1), discarded (0).
int estagio(const QVariant& status) {
  switch (StatusPreEntradaTexto::deDb(status)) {
    case StatusPreEntrada::entradaConcluida:
    case StatusPreEntrada::processada:
    case StatusPreEntrada::entradaParcial:
      return 2;
    case StatusPreEntrada::cancelada:
      return 0;
    default:
      return 1;
  }
}

NotaEntradaUnica::Identidade identidadeDaLinha(const QVariantMap& l) {
  return NotaEntradaUnica::identidade(SyncCampos::texto(l.value(QStringLiteral("fornecedor_cnpj_cpf"))),
                                      SyncCampos::texto(l.value(QStringLiteral("numero_nfe"))),
                                      SyncCampos::texto(l.value(QStringLiteral("serie"))),
                                      SyncCampos::texto(l.value(QStringLiteral("chave_nfe"))));
}

// The note held here under another id that the arriving one is a copy of: the one holding its
// access key; for a note known without one, a note of the issuer with the same identity.
std::optional<QVariantMap> copiaLocal(DatabaseExecutor& tx, const AlteracaoServidor& a) {
  const QVariantMap& p = a.payload;
  const QString chave = SyncCampos::texto(SyncCampos::primeiro(p, {"chave_nfe", "chave_acesso"})).trimmed();
  QVariantMap comChave = p;
  comChave.insert(QStringLiteral("chave_nfe"), chave);
  const NotaEntradaUnica::Identidade chegando = identidadeDaLinha(comChave);
  if (!chegando.chave.isEmpty()) {
    const DbRows r =
        tx.rawQuery(QStringLiteral("SELECT * FROM pre_entradas WHERE chave_nfe = ? AND id <> ?"), {chave, a.entityId});
    if (r.isEmpty()) return std::nullopt;
    return r.first();
  }
  const QString cnpj = SyncCampos::texto(p.value(QStringLiteral("fornecedor_cnpj_cpf"))).trimmed();
  if (!chegando.valida() || cnpj.isEmpty()) return std::nullopt;
  for (const DbRow& l :
       tx.rawQuery(QStringLiteral("SELECT * FROM pre_entradas WHERE fornecedor_cnpj_cpf = ? AND id <> ? ORDER BY id"),
                   {cnpj, a.entityId})) {
    if (estagio(l.value(QStringLiteral("status"))) == 0) continue;
    if (NotaEntradaUnica::comparar(chegando, identidadeDaLinha(l)) == NotaEntradaUnica::Encontro::mesma) return l;
  }
  return std::nullopt;
}

// The copy `copiaId` merged into the note `mantidaId` kept here (NotaEntradaUnica::notaMantida reads it).
void registrarCopiaFundida(DatabaseExecutor& tx, const QString& copiaId, const QString& mantidaId,
                           const QString& agora) {
  if (copiaId.isEmpty() || copiaId == mantidaId) return;
  tx.rawDelete(QStringLiteral("DELETE FROM sync_fusoes WHERE tabela = 'pre_entradas' AND registro_id = ?"), {copiaId});
  tx.insert(QStringLiteral("sync_fusoes"), {{QStringLiteral("tabela"), kNotas},
                                            {QStringLiteral("registro_id"), copiaId},
                                            {QStringLiteral("fundido_em_id"), mantidaId},
                                            {QStringLiteral("criado_em"), agora}});
}

// A copy giving way: its conference (and its items, unless they pass to the kept note) with it.
void removerCopia(DatabaseExecutor& tx, const QSet<QString>& colunasDivergencias, const QString& id, bool comItens) {
  if (!colunasDivergencias.isEmpty())
    tx.rawDelete(QStringLiteral("DELETE FROM entrada_processo_divergencias WHERE processo_id = ?"), {id});
  if (comItens) tx.rawDelete(QStringLiteral("DELETE FROM pre_entrada_itens WHERE pre_entrada_id = ?"), {id});
  tx.rawDelete(QStringLiteral("DELETE FROM pre_entradas WHERE id = ?"), {id});
}

QString textoEntradaDupla(const QString& numero, const QString& uma, const QString& outra) {
  return QStringLiteral(
             "A NF-e %1 deu entrada em dois terminais antes de eles trocarem as notas (cópias %2 e %3): "
             "confira o estoque e as contas a pagar dela.")
      .arg(numero, uma, outra);
}

}  // namespace

bool SyncService::unificarNotaDeEntrada(DatabaseTransaction& tx, const QString& tabela, const AlteracaoServidor& a) {
  if (obterColunasTabela(tx, QStringLiteral("sync_fusoes")).isEmpty()) return false;
  if (localizarEntidadeLocal(tx, tabela, a.entityId, a.syncId)) return false;
  if (tabela == kItens) {
    const QString nota = SyncCampos::id(a.payload.value(QStringLiteral("pre_entrada_id")));
    const std::optional<QString> mantida = nota.isEmpty() ? std::nullopt : NotaEntradaUnica::notaMantida(tx, nota);
    if (!mantida) return false;
    log(QStringLiteral("[PULL][NOTA_ENTRADA] Item %1 da cópia %2 da NF-e, unificada com a nota %3 deste terminal: "
                       "duplicado dos itens dela, não gravado.")
            .arg(a.entityId, nota, *mantida));
    return true;
  }

  // a change of a copy merged here into another
  if (const std::optional<QString> mantida = NotaEntradaUnica::notaMantida(tx, a.entityId)) {
    const DbRows m = tx.rawQuery(QStringLiteral("SELECT status FROM pre_entradas WHERE id = ?"), {*mantida});
    const bool entrou = estagio(a.payload.value(QStringLiteral("status"))) == 2;
    // The copy entered stock on its terminal before that one learnt of the merge: the entered copy is
    // the note, as where it met the other already entered. The one kept here gives way, its items
    // passing to it (the entered copy's own were dropped on their way here). Anything else of a
    // merged copy (its classification, its discard) never moves the note kept.
    if (a.exclusao || !entrou || m.isEmpty() || estagio(m.first().value(QStringLiteral("status"))) == 2) {
      if (!a.exclusao && entrou && !m.isEmpty())
        registrarInconsistencia(
            tx,
            textoEntradaDupla(SyncCampos::texto(a.payload.value(QStringLiteral("numero_nfe"))), *mantida, a.entityId),
            tabela, a.entityId, a.eventId, a.agora, a.operacao, QStringLiteral("NOTA_ENTRADA_DUPLA"));
      log(QStringLiteral("[PULL][NOTA_ENTRADA] Alteração da cópia %1 da NF-e, unificada com a nota %2 deste "
                         "terminal: não aplicada.")
              .arg(a.entityId, *mantida));
      return true;
    }
    const QSet<QString> cols = obterColunasTabela(tx, tabela);
    QVariantMap v;
    for (auto it = a.payload.cbegin(); it != a.payload.cend(); ++it)
      if (cols.contains(it.key())) v.insert(it.key(), sanitizarValor(it.value()));
    v.insert(QStringLiteral("id"), a.entityId);
    if (cols.contains(QStringLiteral("sync_id")))
      v.insert(QStringLiteral("sync_id"), a.syncId.isEmpty() ? a.entityId : a.syncId);
    if (cols.contains(QStringLiteral("sync_status"))) v.insert(QStringLiteral("sync_status"), QStringLiteral("SYNCED"));
    if (cols.contains(QStringLiteral("version"))) v.insert(QStringLiteral("version"), a.versao);
    tx.rawUpdate(QStringLiteral("UPDATE pre_entrada_itens SET pre_entrada_id = ? WHERE pre_entrada_id = ?"),
                 {a.entityId, *mantida});
    removerCopia(tx, obterColunasTabela(tx, QStringLiteral("entrada_processo_divergencias")), *mantida, false);
    safeInsert(tx, tabela, v, ConflictAlgorithm::None);
    tx.rawDelete(QStringLiteral("DELETE FROM sync_fusoes WHERE tabela = 'pre_entradas' AND registro_id = ?"),
                 {a.entityId});
    registrarCopiaFundida(tx, *mantida, a.entityId, a.agora);
    log(QStringLiteral("[PULL][NOTA_ENTRADA] A cópia %1 da NF-e deu entrada no seu terminal: a nota %2 deste terminal "
                       "é unificada com ela.")
            .arg(a.entityId, *mantida));
    return true;
  }
  // a discarded import (its key freed) is no copy of a live note
  if (a.exclusao || estagio(a.payload.value(QStringLiteral("status"))) == 0) return false;

  const std::optional<QVariantMap> copia = copiaLocal(tx, a);
  if (!copia) return false;
  const QString copiaId = SyncCampos::texto(copia->value(QStringLiteral("id")));
  const int chega = estagio(a.payload.value(QStringLiteral("status")));
  const int aqui = estagio(copia->value(QStringLiteral("status")));
  const bool ambasEntraram = chega == 2 && aqui == 2;
  const QString numero = SyncCampos::texto(copia->value(QStringLiteral("numero_nfe")));
  if (ambasEntraram || aqui > chega || (aqui == chega && copiaId < a.entityId)) {
    registrarCopiaFundida(tx, a.entityId, copiaId, a.agora);
    // items of the arriving copy that came before it
    tx.rawDelete(QStringLiteral("DELETE FROM pre_entrada_itens WHERE pre_entrada_id = ?"), {a.entityId});
    if (ambasEntraram)
      registrarInconsistencia(tx, textoEntradaDupla(numero, copiaId, a.entityId), tabela, a.entityId, a.eventId,
                              a.agora, a.operacao, QStringLiteral("NOTA_ENTRADA_DUPLA"));
    log(QStringLiteral("[PULL][NOTA_ENTRADA] NF-e %1 importada também em outro terminal (cópia %2): unificada com a "
                       "nota %3 deste terminal.")
            .arg(numero, a.entityId, copiaId));
    return true;
  }
  // the copy here gives way to the arriving one, written next as any row; its conference and
  // items go with it (nothing of it entered stock)
  removerCopia(tx, obterColunasTabela(tx, QStringLiteral("entrada_processo_divergencias")), copiaId, true);
  registrarCopiaFundida(tx, copiaId, a.entityId, a.agora);
  log(QStringLiteral("[PULL][NOTA_ENTRADA] NF-e %1 importada também em outro terminal (cópia %2): a nota %3 deste "
                     "terminal é unificada com ela.")
          .arg(numero, a.entityId, copiaId));
  return false;
}
