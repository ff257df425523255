#include "core/database/trilha_do_ato.h"

#include "core/app_exception.h"
#include "core/audit/audit_details.h"
#include "core/audit/audit_service.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/guarda_de_escrita.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/liberacao_pendente.h"
#include "core/database/migrations/security_catalog.h"

#include <algorithm>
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

std::uint64_t abertoComGasto() {
  if (t_gastos.empty()) return 0;
  // an act that closed without writing gave its release back
  std::erase_if(t_gastos, [](const auto& g) { return !EscopoDeOperacao::aberto(g.first); });
  return t_gastos.empty() ? 0 : t_gastos.back().first;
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
namespace {
// what the open transaction spent: handed back to its acts unless the transaction commits
thread_local std::vector<std::pair<std::uint64_t, LiberacaoPendente::Gasto>> t_gastasNaTransacao;
}  // namespace

void confirmada() { t_gastasNaTransacao.clear(); }

void desfeita() {
  for (auto& [id, gasto] : t_gastasNaTransacao) LiberacaoPendente::agendar(id, std::move(gasto));
  t_gastasNaTransacao.clear();
}

void escrever(DatabaseExecutor& executor) {
  GuardaDeEscrita::Trilha::Pendente p = GuardaDeEscrita::Trilha::tomar();
  // the releases of the acts open while this transaction wrote: spent with its writes, once
  QList<std::uint64_t> ids = p.liberados;
  for (const GuardaDeEscrita::Trilha::Ato& ato : p.atos)
    if (!ids.contains(ato.id)) ids << ato.id;
  // an act may hold more than one release (a sale: its lines below cost and its excess on account)
  std::vector<std::pair<std::uint64_t, LiberacaoPendente::Gasto>> gastos;
  for (const std::uint64_t id : ids)
    while (std::optional<LiberacaoPendente::Gasto> gasto = LiberacaoPendente::tomar(id))
      gastos.emplace_back(id, std::move(*gasto));
  // from here to the commit (the audit rows below, the commit itself) a failure gives them back
  t_gastasNaTransacao.insert(t_gastasNaTransacao.end(), gastos.begin(), gastos.end());
  try {
    for (const auto& [id, gasto] : gastos) {
      int n = 0;
      {
        const EscopoDeOperacao liberacao = EscopoDeOperacao::sistema(QStringLiteral("liberação do supervisor"));
        n = executor.rawUpdate(
            QStringLiteral("UPDATE supervisor_authorizations SET consumida = 1, documento_id = ? "
                           "WHERE id = ? AND consumida = 0"),
            {gasto.documentoId.isEmpty() ? QVariant() : QVariant(gasto.documentoId), gasto.liberacaoId});
      }
      if (n != 1)
        throw AppException(QStringLiteral("A autorização do supervisor já foi usada. Solicite outra."),
                           QStringLiteral("ACESSO_NEGADO"));
      // the act the release let through is named in the trail, even when only others' rights wrote
      const std::uint64_t ato = id;
      const auto it = std::find_if(p.atos.begin(), p.atos.end(),
                                   [ato](const GuardaDeEscrita::Trilha::Ato& a) { return a.id == ato; });
      if (it == p.atos.end()) {
        const QString nome = SecurityCatalog::nomeDe(gasto.codigo);
        p.atos.append({id,
                       gasto.codigo,
                       nome.isEmpty() ? gasto.codigo : nome,
                       gasto.descricao,
                       {QStringLiteral("supervisor_authorizations")}});
      } else if (!it->tabelas.contains(QStringLiteral("supervisor_authorizations"))) {
        it->tabelas << QStringLiteral("supervisor_authorizations");
      }
    }
  } catch (...) {
    // the transaction rolls back with every release it spent: the act may try its writes again,
    // still holding them
    desfeita();
    throw;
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
