/*
 * Decides who may let an on-account sale pass the customer's limit, and carries that release from
 * the checkout to the write of the sale. A supervisor's approval becomes a stored grant whose id
 * travels with the sale; at write time the grant is read again and judged afresh, and its answer
 * is what the spending step takes. An operator with the right to release needs no grant, so the id
 * stays empty and nothing is spent. The audit event is written separately and decides nothing.
 */
#include "services/checkout/liberacao_fiado.h"

#include "core/audit/audit_service.h"
#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/liberacao_pendente.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"
#include "core/utils/log.h"
#include "models/autorizacao_supervisor_model.h"
#include "repositories/usuario_repository.h"
#include "services/auth/autorizacao_supervisor_service.h"
#include "services/auth/porta_de_senha.h"

namespace {

// Holding one of these codes is enough. The last has the same text as kPermissao, the code grants
// are stored under.
const char* const kAcoesLiberacao[] = {"liberar_fiado_acima_limite", "autorizar_fiado_acima_limite",
                                       "PDV_OVERRIDE_CREDIT_LIMIT"};

bool temAcaoDeLiberacao(const UsuarioModel& u) {
  for (const char* a : kAcoesLiberacao)
    if (u.temPermissaoAcao(QString::fromLatin1(a))) return true;
  return false;
}

}  // namespace

namespace LiberacaoFiado {

// No user means no right. Unlike the supervisor rule, this one does not look at `ativo`, and it
// accepts "admin" inside the job title.
bool operadorPodeLiberar(const std::optional<UsuarioModel>& u) {
  if (!u) return false;
  const QString cargo = u->cargo.toLower();
  return u->isAdmin || temAcaoDeLiberacao(*u) || cargo.contains(QStringLiteral("gerente")) ||
         cargo.contains(QStringLiteral("admin"));
}

// An inactive user is refused before any right is looked at, administrators included. Here
// "gerente" also counts as an action permission, not just as part of the job title.
bool supervisorPodeLiberar(const UsuarioModel& u) {
  if (!u.ativo) return false;
  return u.isAdmin || temAcaoDeLiberacao(u) || u.temPermissaoAcao(QStringLiteral("gerente")) ||
         u.cargo.toLower().contains(QStringLiteral("gerente"));
}

ConferenciaSupervisor conferirSupervisor(const QString& login, const QString& senha, const UsuarioModel& solicitante,
                                         const DadosLiberacaoFiado& dados) {
  ConferenciaSupervisor r;
  // The refusal is set first so that each early return carries a message; only a stored grant
  // clears it.
  r.mensagem = QString::fromUtf8(kMsgSemLiberacao);
  if (login.trimmed().isEmpty() || senha.trimmed().isEmpty()) return r;
  PortaDeSenha::Pedido porta;
  porta.login = login.trimmed();
  porta.senha = senha.trimmed();
  porta.empresaId = solicitante.empresaId;
  porta.filialId = solicitante.filialId();
  porta.porta = QStringLiteral("Liberação de fiado acima do limite");
  const PortaDeSenha::Resultado conferido = PortaDeSenha::conferir(porta);
  if (!conferido.usuario) {
    // a lock, an inactive user or another store says so; a wrong password reads as the release's refusal
    if (conferido.mensagem != PortaDeSenha::kMsgIncorretos) r.mensagem = conferido.mensagem;
    return r;
  }
  std::optional<UsuarioModel> sup = conferido.usuario;
  // The rights may come back unloaded from the password check, so the user is read again by id. If
  // that read finds nobody, the rule judges the user already at hand.
  if (!sup->effectivePermissions)
    if (auto relido = UsuarioRepository().getById(sup->id)) sup = relido;
  if (!supervisorPodeLiberar(*sup)) return r;
  // The grant covers the whole new on-account total, not just the excess, and is stored in reais:
  // 15050 centavos become 150.5.
  const AutorizacaoSupervisorModel a = AutorizacaoSupervisorService::conceder(
      solicitante, *sup, QString::fromLatin1(kPermissao), QStringLiteral("Fiado acima do limite"),
      QStringLiteral("%1: %2 no fiado, excedente de %3")
          .arg(dados.clienteNome, CurrencyFormatter::formatCentavos(dados.novoFiadoCentavos),
               CurrencyFormatter::formatCentavos(dados.excedenteCentavos)),
      static_cast<double>(dados.novoFiadoCentavos) / 100.0);
  r.usuario = sup;
  r.liberacaoId = a.id;
  r.mensagem.clear();
  return r;
}

// Every failed check answers 0 centavos and no grant id, so a caller can't tell the reasons apart.
LiberadoNaEscrita liberadoNaEscrita(qint64 liberadoCentavos, const QString& liberacaoId,
                                    const std::optional<UsuarioModel>& vendedor,
                                    const std::shared_ptr<Database>& database) {
  // nothing released, or the program's own work
  if (liberadoCentavos <= 0 || !vendedor) return {liberadoCentavos, {}};
  // The seller's own right comes before the grant: the answer names no id, so a grant passed along
  // stays unspent.
  if (operadorPodeLiberar(vendedor)) return {liberadoCentavos, {}};
  if (liberacaoId.isEmpty()) return {};
  const DbRows r = database->rawQuery(
      QStringLiteral("SELECT autorizador_id, solicitante_id, permissao_codigo, consumida, expira_em, valor_autorizado "
                     "FROM supervisor_authorizations WHERE id = ?"),
      {liberacaoId});
  if (r.isEmpty()) return {};
  const DbRow& g = r.first();
  // An expiry that can't be parsed gives an invalid date, which the test below refuses just like a
  // past one.
  const QDateTime expira = DateFormatter::parseIsoString(g.value(QStringLiteral("expira_em")).toString());
  if (g.value(QStringLiteral("solicitante_id")).toString() != vendedor->id ||
      g.value(QStringLiteral("permissao_codigo")).toString() != QLatin1String(kPermissao) ||
      g.value(QStringLiteral("consumida")).toInt() != 0 || !expira.isValid() ||
      expira < QDateTime::currentDateTimeUtc())
    return {};
  // The supervisor is read as stored now, so one deactivated or stripped of the right since
  // granting no longer carries the sale.
  const std::optional<UsuarioModel> sup =
      UsuarioRepository(database).getById(g.value(QStringLiteral("autorizador_id")).toString());
  if (!sup || !supervisorPodeLiberar(*sup)) return {};
  // never more than the supervisor released, whatever the screen asks
  const QVariant autorizado = g.value(QStringLiteral("valor_autorizado"));
  // A grant stored without an amount sets no ceiling.
  if (autorizado.isNull()) return {liberadoCentavos, liberacaoId};
  // Rounding matters when going back to centavos: 0.29 * 100.0 falls just under 29 and truncation
  // would lose a centavo. With 15000 asked and a grant of 120.00, the answer is 12000.
  return {std::min(liberadoCentavos, qRound64(autorizado.toDouble() * 100.0)), liberacaoId};
}

// Expects the answer of liberadoNaEscrita; an empty id covers both a refusal and a seller who
// released alone. Otherwise the spending is only scheduled here, tied to the act and to `vendaId`.
void gastarComAVenda(const LiberadoNaEscrita& liberado, const QString& direitoDoAto, const QString& vendaId) {
  if (liberado.liberacaoId.isEmpty()) return;
  LiberacaoPendente::agendar(
      EscopoDeOperacao::concessaoDe(direitoDoAto).ato,
      {liberado.liberacaoId, vendaId, QString::fromLatin1(kPermissao), QStringLiteral("vender fiado acima do limite")});
}

void registrarAuditoria(const DadosLiberacaoFiado& d, const QString& autorizadoPor, bool propria,
                        const ContextoAuditoria& c, const QDateTime& agora) {
  // Building the details is inside the try as well, so a standard exception from any step ends as
  // a warning and never reaches the caller.
  try {
    AuditDetails detalhes;
    // A missing company id leaves the key out, while a missing company name is written as an empty
    // text.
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
    // New on-account total plus the balance already open: 15000 + 30000 gives 45000.
    detalhes.insert(QStringLiteral("saldo_apos_venda_centavos"), d.saldoAposVendaCentavos());
    // Local time, written without an offset.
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
