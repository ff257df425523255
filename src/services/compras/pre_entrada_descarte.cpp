// The discard of an imported note the checks found forged or different from the authorised one:
// kept for the record, cancelled with its reason, its access key freed for the genuine file.
#include "services/compras/pre_entrada_service.h"

#include <QStringList>

#include "core/app_exception.h"
#include "core/audit/fiscal_audit_service.h"
#include "core/database/interfaces/database_executor.h"
#include "core/utils/date_formatter.h"
#include "models/movimentacao_estoque_model.h"
#include "repositories/pre_entrada_repository.h"
#include "services/auth/guarda_de_acesso.h"

namespace {

// What a reason must say at least, so that the record tells why.
constexpr int kMotivoMinimo = 15;

// Thrown when the conditional UPDATE of the discard matches no row, that is, when the stored state
// no longer equals the one read before the transaction.
const QString kDescarteMudou = QStringLiteral(
    "Esta importação mudou em outro terminal enquanto o descarte era pedido. Abra o painel de novo e confira.");

// Compares after trimming and upper-casing, so the spacing and case of the stored verdict do not
// matter. Any verdict outside these three, an empty one included, gives false.
bool situacaoDescartavel(const QString& situacao) {
  const QString s = situacao.trimmed().toUpper();
  return s == PreEntradaService::kFiscalNaoAutenticada || s == PreEntradaService::kFiscalDivergente ||
         s == PreEntradaService::kFiscalNaoConsta;
}

// A partial entry counts as entered: some of its goods may be in stock already, which a cancelled
// status would hide.
bool entrou(StatusPreEntrada s) {
  return s == StatusPreEntrada::entradaConcluida || s == StatusPreEntrada::processada ||
         s == StatusPreEntrada::entradaParcial;
}

// Used twice: by recusaDescarte on the model read, and inside the transaction when stock or
// payables already point to the pre-entry.
const QString kJaEntrou = QStringLiteral(
    "Esta NF-e já deu entrada no estoque e no contas a pagar: descartar a importação não desfaria a entrada. Ela se "
    "encerra pela devolução da mercadoria ao fornecedor, e a importação fica como está.");

}  // namespace

// Judges only the model it is given and reads no database, so its answer is as old as that model.
// The order of the checks picks the message: a row with processadoEm set is told it has entered,
// even if its status is cancelled. An empty result means the discard may go on.
std::optional<QString> PreEntradaService::recusaDescarte(const PreEntradaModel& pre) {
  if (entrou(pre.status) || pre.processadoEm) return kJaEntrou;
  if (pre.status == StatusPreEntrada::cancelada) return QStringLiteral("Esta importação já está cancelada.");
  if (!situacaoDescartavel(pre.statusFiscalNfe))
    return QStringLiteral(
               "Só se descarta a importação de uma nota que a conferência apontou como falsa ou diferente da "
               "autorizada (XML não autenticado, diferente do autorizado pela SEFAZ ou chave que não consta na "
               "SEFAZ). Esta nota está: %1.")
        .arg(textoSituacaoFiscal(pre.statusFiscalNfe));
  return std::nullopt;
}

void PreEntradaService::descartarImportacao(const QString& preEntradaId, const QString& motivo,
                                            const std::optional<QString>& usuarioId,
                                            const std::optional<QString>& usuarioNome) const {
  // Inner runs of spaces and line breaks collapse to one space before counting, so padding does
  // not reach the minimum: "XML     falso" counts as 9 characters and is refused. The same
  // one-line text goes into the note's remarks and the audit record.
  const QString texto = motivo.simplified();
  if (texto.size() < kMotivoMinimo)
    throw AppException(QStringLiteral("Descreva o motivo do descarte com ao menos %1 caracteres (por exemplo: XML "
                                      "falso, diferente do autorizado pela SEFAZ).")
                           .arg(kMotivoMinimo));
  auto d = db();
  // the same right the import asks: who may bring a note in may take a forged one out
  const GuardaDeAcesso::Resultado direito = GuardaDeAcesso::exigir(
      {.codigo = QStringLiteral("ENTRY_CREATE"), .descricao = QStringLiteral("descartar a importação de uma nota")}, d);
  PreEntradaRepository repo(d, outbox_);
  const auto lido = repo.obterPorIdComItens(preEntradaId);
  if (!lido) throw AppException(QStringLiteral("Pré-entrada não localizada."));
  // Refuses early with the precise reason, before any write. The WHERE of the UPDATE below repeats
  // the judgement on the stored row, since another terminal can change it in between.
  if (const auto recusa = recusaDescarte(*lido)) throw AppException(*recusa);
  // the status as stored (older names read as another member): the write is conditional on it
  const DbRows guardado = d->rawQuery(QStringLiteral("SELECT status FROM pre_entradas WHERE id = ?"), {preEntradaId});
  if (guardado.isEmpty()) throw AppException(QStringLiteral("Pré-entrada não localizada."));
  const QString statusLido = guardado.first().value(QStringLiteral("status")).toString();

  // The column takes UTC, while the remark written for people below carries local time.
  const QString agora = DateFormatter::toIsoString(QDateTime::currentDateTimeUtc());
  const QString quem =
      usuarioNome && !usuarioNome->trimmed().isEmpty() ? usuarioNome->trimmed() : QStringLiteral("Sistema");
  // the key stays readable in the row, apart from the one a genuine file takes
  const QString chaveLivre = lido->chaveNfe + QStringLiteral("-DESCARTADA-") + lido->id;
  // The three values go in by a single arg call, so a "%1" typed in the reason or the name stays
  // as text and is not replaced.
  const QString registro = QStringLiteral("Importação descartada em %1 por %2: %3")
                               .arg(DateFormatter::formatDateTime(QDateTime::currentDateTime()), quem, texto);
  // The cancellation, the remark, the outbox entry and the audit record share this transaction; an
  // exception thrown inside leaves none of them.
  d->transaction([&](DatabaseTransaction& tx) {
    // judged on the row held: the state, key and fiscal verdict read, and nothing of it entered
    if (tx.rawUpdate(QStringLiteral("UPDATE pre_entradas SET status = 'CANCELADA', chave_nfe = ?, atualizado_em = ? "
                                    "WHERE id = ? AND status = ? AND chave_nfe = ? AND status_fiscal_nfe = ? AND "
                                    "processado_em IS NULL"),
                     {chaveLivre, agora, preEntradaId, statusLido, lido->chaveNfe, lido->statusFiscalNfe}) != 1)
      throw AppException(kDescarteMudou);
    // Looks for traces of an entry that the status may not show: the note's stock record, stock
    // movements, or payables not deleted. The search uses the key as read, because the UPDATE
    // above has already renamed it in pre_entradas only. The first trace found ends the search,
    // and a count that returns nothing is taken as zero.
    const bool emEstoque =
        tx.firstIntValue(QStringLiteral("SELECT COUNT(*) FROM notas_entrada_estoque WHERE chave_nfe = ? AND "
                                        "origem_id = ?"),
                         {lido->chaveNfe, preEntradaId})
                .value_or(0) > 0 ||
        tx.firstIntValue(
              QStringLiteral("SELECT COUNT(*) FROM movimentacoes_estoque WHERE origem_tipo = ? AND origem_id = ?"),
              {OrigemMovimentacao::kEntradaNfe, preEntradaId})
                .value_or(0) > 0 ||
        tx.firstIntValue(
              QStringLiteral("SELECT COUNT(*) FROM contas_pagar WHERE origem_id = ? AND deletado_em IS NULL"),
              {preEntradaId})
                .value_or(0) > 0;
    // Throwing here also takes back the cancellation and the key change made just above.
    if (emEstoque) throw AppException(kJaEntrou);
    // Read inside the transaction rather than taken from the earlier model, so that remarks saved
    // meanwhile are kept.
    const QString antes =
        tx.rawQuery(QStringLiteral("SELECT observacoes FROM pre_entradas WHERE id = ?"), {preEntradaId})
            .value(0)
            .value(QStringLiteral("observacoes"))
            .toString()
            .trimmed();
    // The record goes on a new line after existing remarks; with blank ones it stands alone, with
    // no empty first line.
    tx.rawUpdate(QStringLiteral("UPDATE pre_entradas SET observacoes = ? WHERE id = ?"),
                 {antes.isEmpty() ? registro : antes + QLatin1Char('\n') + registro, preEntradaId});
    PreEntradaRepository::enfileirar(tx, outbox_, QStringLiteral("pre_entradas"), preEntradaId);
    // The audit text names the original key, not the renamed one, so the record can be found by
    // the key printed on the note.
    FiscalAuditOptions a;
    a.entidadeTipo = QStringLiteral("pre_entradas");
    a.entidadeId = preEntradaId;
    a.usuarioId = usuarioId;
    a.usuarioNome = quem;
    FiscalAuditService::instance().registrar(
        tx, QStringLiteral("RECEBIMENTO_XML"),
        QStringLiteral("Importação da NF-e %1 (chave %2) descartada: %3. Situação fiscal: %4. A chave fica livre para "
                       "o arquivo autêntico; nada entrou no estoque nem no contas a pagar.")
            .arg(lido->numeroNfe, lido->chaveNfe, texto, textoSituacaoFiscal(lido->statusFiscalNfe)),
        lido->empresaId, QStringLiteral("DESCARTAR_IMPORTACAO_NFE"), QStringLiteral("SUCESSO"), a);
  });
  // read back: kept, cancelled, and the key free
  const auto gravado = repo.obterPorIdComItens(preEntradaId);
  // This runs after the transaction has ended, so the exception only reports the mismatch and
  // undoes nothing.
  if (!gravado || gravado->status != StatusPreEntrada::cancelada || repo.obterPorChave(lido->chaveNfe))
    throw AppException(
        QStringLiteral("O descarte da importação não foi confirmado no banco de dados. Abra o painel "
                       "de novo e confira."));
}
