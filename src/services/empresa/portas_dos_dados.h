#pragma once

// Defined in cadastro_empresa_service.cpp, beside the roads it guards.

#include <QString>

#include <optional>
#include <vector>

#include "core/audit/audit_details.h"
#include "core/database/models/database_configuration.h"
#include "services/auth/liberacao_do_administrador.h"

class DatabaseExecutor;

// Every road that replaces, copies, wipes or repoints the shop's data, in one list. Each passes
// `passar` before it writes or sends anything: its target against its source (a copy never lands
// on the database it reads, whatever names it) and against the registered company (another
// company's data never take its place unasked), then the administrator's release. `registrar`
// leaves the grant's row (who released, the act, from where, to where) in the road's own
// transaction. A refusal throws before anything is touched.
namespace PortasDosDados {

enum class Porta {
  migracao,          // every record copied to another database
  ativacao,          // another database made the one in use
  cadastroEmpresa,   // a company signed up on this computer: the local data wiped for it
  trocaDeEmpresa,    // first access by CNPJ, a login of another company: the local data wiped for it
  vinculoPorCodigo,  // the terminal paired by a company's code: the local data wiped for it
};

enum class Alvo { banco, empresa };

struct Descricao {
  Porta porta;
  QString nome;    // in the audit row
  Alvo alvo;       // a database (origin and target named) or a company (the one taking the terminal)
  QString ato;     // what the administrator releases, in words
  QString evento;  // the grant's audit event
};

const std::vector<Descricao>& todas();
const Descricao& descricao(Porta porta);

struct Pedido {
  Porta porta = Porta::migracao;
  std::optional<LiberacaoDoAdministrador::Credenciais> administrador;
  // a database road: where the data are read and where they go
  DatabaseConfiguration origem;
  DatabaseConfiguration destino;
  // a company road: the tenant taking the terminal (empty: not known yet, so any company)
  QString empresaChegando;
  // words added to the act the administrator is asked for ("descartando 3 alterações...")
  QString atoComplemento;
};

struct Passagem {
  Porta porta = Porta::migracao;
  // none: a company road with no registered company other than the one arriving, nothing to release
  std::optional<LiberacaoDoAdministrador::Concedida> concedida;
  QString de;
  QString para;
};

// Blocking (the key derivation). Throws AppException(LiberacaoDoAdministrador::kCodigoRecusa).
Passagem passar(const Pedido& pedido);

// Nothing without a grant.
void registrar(DatabaseExecutor& transacao, const Passagem& passagem, AuditDetails detalhes = {});

}  // namespace PortasDosDados
