/*
 * Saves and archives terminals, and cleans up the fiscal numbers they hold reserved. The three
 * writing operations first demand company management rights, while the lookups and counts run
 * without that check. Saving keeps the terminal record, its scale settings and the audit entry for
 * a changed NFC-e series in one transaction. The reservation counts and the discard read the same
 * table, and the discard refuses to run while a reserved number is tied to a document.
 */
#include "services/terminal/terminal_configuracao_service.h"

#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/audit/fiscal_audit_service.h"
#include "core/database/database_helper.h"
#include "core/utils/log.h"
#include "models/fiscal_sequencia_model.h"
#include "repositories/balanca_catalogo_repository.h"
#include "repositories/filial_repository.h"
#include "repositories/fiscal_sequencia_repository.h"
#include "services/auth/guarda_de_acesso.h"

namespace {

// Quotes a present series and leaves an absent one as bare null, so the audit text tells an empty
// series from none at all.
QString serieOuNulo(const std::optional<QString>& s) {
  return s ? QStringLiteral("\"%1\"").arg(*s) : QStringLiteral("null");
}

}  // namespace

TerminalConfiguracaoService::TerminalConfiguracaoService(std::shared_ptr<Database> db) : db_(std::move(db)) {}

// Resolved on every call: without an injected database, the helper's current one is used.
std::shared_ptr<Database> TerminalConfiguracaoService::db() const {
  return db_ ? db_ : DatabaseHelper::instance().database();
}

// The scale and audit writes join the terminal's transaction, so they must keep using tx rather
// than db().
void TerminalConfiguracaoService::salvar(const Salvamento& s) const {
  const auto ato = GuardaDeAcesso::exigirGestaoDaEmpresa(QStringLiteral("configurar terminais"), db());
  const ComputadorModel& r = s.registro;
  Log::info(QStringLiteral("[TerminalFormScreen] Gravando dados do terminal \"%1\" no banco...").arg(r.nome));
  db()->transaction([&](DatabaseTransaction& tx) {
    // Zero updated rows means the id matches no terminal; throwing here stops before the scale or
    // audit is written.
    if (FilialRepository::atualizarComputador(tx, r) == 0) {
      throw AppException(QStringLiteral("O terminal \"%1\" não foi encontrado no banco de dados.").arg(r.nome));
    }
    // No scale settings in the request means the stored ones are left alone.
    if (s.balanca) BalancaCatalogoRepository::salvarConfiguracaoTerminal(tx, *s.balanca);
    // Compared as text, unlike the duplicate lookup: going from "1" to "01" counts as a change and
    // is audited.
    if (s.serieNfceAnterior != r.serieNfce) {
      // a series the user chose: a pairing's notice to set one is answered
      if (r.serieNfce && !r.serieNfce->trimmed().isEmpty()) FiscalSequenciaRepository::serieNfceDefinida(tx);
      const AuditContext ctx = AuditContext::current();
      FiscalAuditOptions o;
      o.entidadeTipo = QStringLiteral("loja_computadores");
      o.entidadeId = r.id;
      o.usuarioId = ctx.usuarioId();
      const QString nomeUsuario = ctx.usuarioNome();
      // An unnamed or system user is recorded under a generic administrator name; the user id is
      // kept as the context gives it.
      o.usuarioNome = (nomeUsuario.isEmpty() || nomeUsuario == QLatin1String("Sistema"))
                          ? QStringLiteral("Administrador")
                          : nomeUsuario;
      FiscalAuditService::instance().registrar(
          tx, QStringLiteral("NUMERACAO_FISCAL"),
          QStringLiteral("Alteração de série NFC-e no terminal \"%1\": Anterior %2 -> Nova %3")
              .arg(r.nome, serieOuNulo(s.serieNfceAnterior), serieOuNulo(r.serieNfce)),
          r.empresaId, QStringLiteral("ALTERACAO_SERIE_TERMINAL"), QStringLiteral("SUCESSO"), o);
    }
  });
}

void TerminalConfiguracaoService::arquivar(const QString& terminalId) const {
  const auto ato = GuardaDeAcesso::exigirGestaoDaEmpresa(QStringLiteral("arquivar terminais"), db());
  FilialRepository(db()).inativarComputador(terminalId);
}

// Returns the first other active terminal of the branch with an equal series, or nothing. The
// terminal being edited is skipped so it cannot clash with itself. This only reports; saving does
// not call it.
std::optional<ComputadorModel> TerminalConfiguracaoService::terminalComMesmaSerieNfce(const QString& filialId,
                                                                                      const QString& terminalId,
                                                                                      const QString& serie) const {
  for (const ComputadorModel& c : FilialRepository(db()).listarComputadores(filialId, true)) {
    // series compared as numbers: "01" on one terminal is series "1" on another
    if (c.id != terminalId && c.ativo && c.serieNfce &&
        FiscalSequenciaModel::normalizarSerie(*c.serieNfce) == FiscalSequenciaModel::normalizarSerie(serie))
      return c;
  }
  return std::nullopt;
}

// Counts every number still reserved, including those already tied to a document.
int TerminalConfiguracaoService::reservasPendentes(const QString& terminalId) const {
  return static_cast<int>(
      db()->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM fiscal_reserva_numero WHERE terminal_id = ? AND "
                                         "status = 'RESERVADO'"),
                          {terminalId})
          .value_or(0));
}

// The part of the reserved numbers that has a sale or an access key, with NULL and empty text both
// meaning none. With 5 reserved and 2 linked to sales, this gives 2 and reservasPendentes gives 5.
int TerminalConfiguracaoService::documentosAguardandoTransmissao(const QString& terminalId) const {
  return static_cast<int>(
      db()->firstIntValue(
              QStringLiteral("SELECT COUNT(*) FROM fiscal_reserva_numero WHERE terminal_id = ? AND status = "
                             "'RESERVADO' AND (COALESCE(venda_id, '') <> '' OR COALESCE(chave_acesso, '') <> '')"),
              {terminalId})
          .value_or(0));
}

// Returns how many reservations were cancelled, 0 when the terminal had none.
int TerminalConfiguracaoService::descartarReservasOrfas(const QString& terminalId, const QString& motivo) const {
  const auto ato = GuardaDeAcesso::exigirGestaoDaEmpresa(QStringLiteral("descartar reservas de numeração"), db());
  return db()->transaction([&](DatabaseTransaction& tx) {
    // Counted again inside the transaction, so the decision does not rest on a figure the caller
    // read earlier. The condition must stay equal to the one in documentosAguardandoTransmissao.
    const qint64 documentos =
        tx.firstIntValue(
              QStringLiteral("SELECT COUNT(*) FROM fiscal_reserva_numero WHERE terminal_id = ? AND status = "
                             "'RESERVADO' AND (COALESCE(venda_id, '') <> '' OR COALESCE(chave_acesso, '') <> '')"),
              {terminalId})
            .value_or(0);
    // One linked document blocks the whole discard; the unlinked numbers stay reserved too.
    if (documentos > 0) {
      throw AppException(QStringLiteral("Este terminal possui %1 documento(s) fiscal(is) aguardando transmissão. "
                                        "Transmita-os antes de descartar as reservas.")
                             .arg(documentos));
    }
    // Filtering by status alone is enough here, because the check above left only numbers without
    // sale or key. Rows are kept, marked with the reason and local time.
    return tx.rawUpdate(QStringLiteral("UPDATE fiscal_reserva_numero SET status = 'CANCELADO', motivo_bloqueio = ?, "
                                       "confirmado_em = ? WHERE terminal_id = ? AND status = 'RESERVADO'"),
                        {motivo, ComputadorModel::agoraLocal(), terminalId});
  });
}
