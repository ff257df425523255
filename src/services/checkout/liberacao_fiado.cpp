#include "services/checkout/liberacao_fiado.h"

#include "core/audit/audit_service.h"
#include "core/utils/log.h"
#include "repositories/usuario_repository.h"
#include "services/auth/porta_de_senha.h"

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

ConferenciaSupervisor conferirSupervisor(const QString& login, const QString& senha, const QString& empresaId,
                                         const QString& filialId) {
  ConferenciaSupervisor r;
  r.mensagem = QString::fromUtf8(kMsgSemLiberacao);
  if (login.trimmed().isEmpty() || senha.trimmed().isEmpty()) return r;
  PortaDeSenha::Pedido porta;
  porta.login = login.trimmed();
  porta.senha = senha.trimmed();
  porta.empresaId = empresaId;
  porta.filialId = filialId;
  porta.porta = QStringLiteral("Liberação de fiado acima do limite");
  const PortaDeSenha::Resultado conferido = PortaDeSenha::conferir(porta);
  if (!conferido.usuario) {
    // a lock, an inactive user or another store says so; a wrong password reads as the release's refusal
    if (conferido.mensagem != PortaDeSenha::kMsgIncorretos) r.mensagem = conferido.mensagem;
    return r;
  }
  std::optional<UsuarioModel> sup = conferido.usuario;
  if (!sup->effectivePermissions)
    if (auto relido = UsuarioRepository().getById(sup->id)) sup = relido;
  if (!supervisorPodeLiberar(*sup)) return r;
  r.usuario = sup;
  r.mensagem.clear();
  return r;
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
