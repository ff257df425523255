#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "models/usuario_model.h"

class Database;

// An on-account sale over the customer's available credit, as the release dialogs show it.
struct DadosLiberacaoFiado {
  QString clienteId;
  QString clienteNome;
  qint64 excedenteCentavos = 0;
  qint64 disponivelCentavos = 0;
  qint64 limiteCentavos = 0;
  qint64 novoFiadoCentavos = 0;
  qint64 saldoAbertoCentavos = 0;
  qint64 vencidoCentavos = 0;
  qint64 saldoAposVendaCentavos() const { return novoFiadoCentavos + saldoAbertoCentavos; }
};

// Who may release an on-account sale over the limit, and its audit row.
namespace LiberacaoFiado {

inline constexpr const char* kEventoAuditoria = "PDV_AUTORIZACAO_FIADO_LIMITE_EXCEDIDO";

// The operator releases it without asking anyone: administrator, one of the release
// actions, or a job title with "gerente" or "admin".
bool operadorPodeLiberar(const std::optional<UsuarioModel>& usuario);
// A supervisor who typed their credentials: active, and administrator, one of the release
// actions or "gerente", or a job title with "gerente".
bool supervisorPodeLiberar(const UsuarioModel& usuario);
// A supervisor's login and password through the door every password passes (the login's
// attempt count, the requester's company and store, its audit rows), then the release rule
// above on the user as stored. A release is stored as the supervisor's grant to the
// requester, which the sale spends once. Blocking (the key derivation): run it off the UI
// thread.
struct ConferenciaSupervisor {
  std::optional<UsuarioModel> usuario;  // set only when the release is given
  QString liberacaoId;                  // its stored grant
  QString mensagem;                     // the refusal, for the operator
};
// A release as the checkout keeps it: who gave it, and the grant a supervisor's release stored
// (none for the operator's own).
struct Concedida {
  QString autorizadoPor;
  QString liberacaoId;
};
inline constexpr const char* kPermissao = "PDV_OVERRIDE_CREDIT_LIMIT";
inline constexpr const char* kMsgSemLiberacao =
    "Credenciais inválidas ou usuário sem permissão para autorizar fiado acima do limite.";
ConferenciaSupervisor conferirSupervisor(const QString& login, const QString& senha, const UsuarioModel& solicitante,
                                         const DadosLiberacaoFiado& dados);

// What the sale writer takes of a release the checkout hands it, judged as stored now: the
// whole amount when the seller releases alone, or when `liberacaoId` is an unspent, unexpired
// grant to the seller of a supervisor who may still release, never more than the grant's
// amount; else 0. Nothing is spent here: a grant named in the answer is spent with the sale's
// own writes (LiberacaoPendente), back if the sale fails, and of two sales holding it the
// second is refused.
struct LiberadoNaEscrita {
  qint64 centavos = 0;
  QString liberacaoId;  // the grant the sale must spend (empty: none)
};
LiberadoNaEscrita liberadoNaEscrita(qint64 liberadoCentavos, const QString& liberacaoId,
                                    const std::optional<UsuarioModel>& vendedor,
                                    const std::shared_ptr<Database>& database);
// The grant above spent by the act open on this thread holding `direitoDoAto`, in its first
// transaction that writes.
void gastarComAVenda(const LiberadoNaEscrita& liberado, const QString& direitoDoAto, const QString& vendaId);

struct ContextoAuditoria {
  std::optional<QString> empresaId;
  std::optional<QString> empresaNome;
  std::optional<QString> caixaId;
  std::optional<QString> operadorNome;
  std::optional<QString> usuarioId;
};
// Writes the audit event of a release; a failure is printed and does not undo the release.
void registrarAuditoria(const DadosLiberacaoFiado& dados, const QString& autorizadoPor, bool propria,
                        const ContextoAuditoria& contexto, const QDateTime& agora);

}  // namespace LiberacaoFiado
