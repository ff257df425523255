#include "core/database/trilha_do_ato.h"

#include "core/app_exception.h"
#include "core/audit/audit_details.h"
#include "core/audit/audit_service.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/guarda_de_escrita.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/liberacao_pendente.h"

#include <utility>
#include <vector>

namespace LiberacaoPendente {
namespace {
// a handful at most; an act that never wrote leaves its entry, the oldest dropped past the bound
thread_local std::vector<std::pair<std::uint64_t, Gasto>> t_gastos;
constexpr std::size_t kLimite = 32;
}  // namespace

void agendar(std::uint64_t ato, Gasto gasto) {
  if (t_gastos.size() >= kLimite) t_gastos.erase(t_gastos.begin());
  t_gastos.emplace_back(ato, std::move(gasto));
}

std::optional<Gasto> tomar(std::uint64_t ato) {
  for (auto it = t_gastos.begin(); it != t_gastos.end(); ++it)
    if (it->first == ato) {
      Gasto g = std::move(it->second);
      t_gastos.erase(it);
      return g;
    }
  return std::nullopt;
}
}  // namespace LiberacaoPendente

namespace TrilhaDoAto {

void escrever(DatabaseExecutor& executor) {
  const GuardaDeEscrita::Trilha::Pendente p = GuardaDeEscrita::Trilha::tomar();
  // the releases the acts that wrote here were given: spent with their writes, once
  for (const GuardaDeEscrita::Trilha::Ato& ato : p.atos) {
    const std::optional<LiberacaoPendente::Gasto> gasto = LiberacaoPendente::tomar(ato.id);
    if (!gasto) continue;
    const EscopoDeOperacao liberacao = EscopoDeOperacao::sistema(QStringLiteral("liberação do supervisor"));
    const int n = executor.rawUpdate(
        QStringLiteral("UPDATE supervisor_authorizations SET consumida = 1, documento_id = ? "
                       "WHERE id = ? AND consumida = 0"),
        {gasto->documentoId.isEmpty() ? QVariant() : QVariant(gasto->documentoId), gasto->liberacaoId});
    if (n != 1)
      throw AppException(QStringLiteral("A autorização do supervisor já foi usada. Solicite outra."),
                         QStringLiteral("ACESSO_NEGADO"));
  }
  if (p.propria) {
    GuardaDeEscrita::Trilha::descartar();
    return;
  }
  for (const GuardaDeEscrita::Trilha::Ato& ato : p.atos) {
    AuditEventOptions o;
    const QString oQue = ato.descricao.isEmpty() ? ato.direito : ato.descricao;
    o.descricao = QStringLiteral("%1 (direito \"%2\"): %3")
                      .arg(oQue.left(1).toUpper() + oQue.mid(1), ato.direito, ato.tabelas.join(QStringLiteral(", ")));
    o.detalhes = AuditDetails{{QStringLiteral("direito"), ato.codigo}, {QStringLiteral("tabelas"), ato.tabelas}};
    o.executor = &executor;
    AuditService::instance().recordEvent(AuditAction::update, ato.tabelas.value(0), QStringLiteral("ato.gravado"), o);
  }
  // the row just written is noted as the transaction's own
  GuardaDeEscrita::Trilha::descartar();
}

}  // namespace TrilhaDoAto
