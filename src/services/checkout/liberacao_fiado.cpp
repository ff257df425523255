#include "services/checkout/liberacao_fiado.h"

#include "core/audit/audit_service.h"
#include "core/utils/log.h"

namespace {

const char* const kAcoesLiberacao[] = {"liberar_fiado_acima_limite", "autorizar_fiado_acima_limite",
                                       "PDV_OVERRIDE_CREDIT_LIMIT"};

bool temAcaoDeLiberacao(const UsuarioModel& u) {
  for (const char* a : kAcoesLiberacao)
    if (u.temPermissaoAcao(QString::fromLatin1(a))) return true;
  return false;
}

}  // namespace

namespace LiberacaoFiado {

bool operadorPodeLiberar(const std::optional<UsuarioModel>& u) {
  if (!u) return false;
  const QString cargo = u->cargo.toLower();
  return u->isAdmin || temAcaoDeLiberacao(*u) || cargo.contains(QStringLiteral("gerente")) ||
         cargo.contains(QStringLiteral("admin"));
}

bool supervisorPodeLiberar(const UsuarioModel& u) {
  if (!u.ativo) return false;
  return u.isAdmin || temAcaoDeLiberacao(u) || u.temPermissaoAcao(QStringLiteral("gerente")) ||
         u.cargo.toLower().contains(QStringLiteral("gerente"));
}

std::optional<UsuarioModel> validarSupervisor(const QList<UsuarioModel>& usuarios, const QString& login,
                                              const QString& senha,
                                              const std::function<bool(const QString&, const QString&)>& confere) {
  const QString l = login.trimmed();
  const QString s = senha.trimmed();
  if (l.isEmpty() || s.isEmpty()) return std::nullopt;
  for (const UsuarioModel& u : usuarios) {
    if (u.login.compare(l, Qt::CaseInsensitive) != 0) continue;
    if (!supervisorPodeLiberar(u)) continue;
    if (confere(s, u.senha)) return u;
  }
  return std::nullopt;
}

void registrarAuditoria(const DadosLiberacaoFiado& d, const QString& autorizadoPor, bool propria,
                        const ContextoAuditoria& c, const QDateTime& agora) {
  try {
    AuditDetails detalhes;
    if (c.empresaId) detalhes.insert(QStringLiteral("empresa_id"), *c.empresaId);
    detalhes.insert(QStringLiteral("empresa_nome"), c.empresaNome.value_or(QString()));
    detalhes.insert(QStringLiteral("caixa_id"), c.caixaId.value_or(QStringLiteral("caixa-01")));
    detalhes.insert(QStringLiteral("cliente_id"), d.clienteId);
    detalhes.insert(QStringLiteral("cliente_nome"), d.clienteNome);
    detalhes.insert(QStringLiteral("operador"), c.operadorNome.value_or(QStringLiteral("Operador")));
    detalhes.insert(QStringLiteral("supervisor_responsavel"), autorizadoPor);
    detalhes.insert(QStringLiteral("autorizacao_propria"), propria);
    detalhes.insert(QStringLiteral("limite_credito_centavos"), QVariant::fromValue(d.limiteCentavos));
    detalhes.insert(QStringLiteral("saldo_anterior_centavos"), d.saldoAbertoCentavos);
    detalhes.insert(QStringLiteral("novo_fiado_centavos"), d.novoFiadoCentavos);
    detalhes.insert(QStringLiteral("excedente_centavos"), d.excedenteCentavos);
    detalhes.insert(QStringLiteral("saldo_apos_venda_centavos"), d.saldoAposVendaCentavos());
    detalhes.insert(QStringLiteral("data_hora"), agora.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
    detalhes.insert(QStringLiteral("resultado"), QStringLiteral("AUTORIZADO"));
    AuditEventOptions o;
    o.entidadeId = d.clienteId;
    o.detalhes = detalhes;
    o.motivo = QStringLiteral("Venda fiado acima do limite autorizada por %1").arg(autorizadoPor);
    o.empresaId = c.empresaId;
    o.usuarioId = c.usuarioId;
    o.usuarioNome = c.operadorNome;
    o.autorizadorNome = autorizadoPor;
    AuditService::instance().recordEvent(AuditAction::approve, QStringLiteral("cliente_credito"),
                                         QString::fromLatin1(kEventoAuditoria), o);
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[PDV] Aviso ao gravar auditoria fiado: %1").arg(QString::fromUtf8(e.what())));
  }
}

}  // namespace LiberacaoFiado
