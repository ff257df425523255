#include "core/database/trilha_do_ato.h"

#include "core/audit/audit_details.h"
#include "core/audit/audit_service.h"
#include "core/database/guarda_de_escrita.h"

namespace TrilhaDoAto {

void escrever(DatabaseExecutor& executor) {
  const GuardaDeEscrita::Trilha::Pendente p = GuardaDeEscrita::Trilha::tomar();
  if (p.propria) return;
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
