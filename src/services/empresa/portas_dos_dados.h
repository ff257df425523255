#pragma once

#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <vector>

#include "core/audit/audit_details.h"
#include "core/database/models/database_configuration.h"
#include "core/database/passe_dos_dados.h"
#include "services/auth/liberacao_do_administrador.h"

class Database;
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
  primeiraCarga,     // the first load: the central server's company written over the local data
  baixarTudo,        // "Baixar todos os dados": the whole of the central's log pulled again
  backup,            // "Fazer backup agora": every record, hashes included, copied to a file
};

// A database (origin and target named), a company taking the terminal, or the central server's
// company whose data are written over the local ones.
enum class Alvo { banco, empresa, central };

struct Descricao {
  Porta porta;
  QString nome;  // in the audit row
  Alvo alvo;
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
  // a company road: the tenant taking the terminal (empty: not known yet, so any company);
  // a central road: the tenant the server answered for
  QString empresaChegando;
  // a central road: the document (CNPJ/CPF) of the company the server answered for, when it names one
  QString documentoChegando;
  // a central road: the local database it writes (empty: the one in use)
  std::shared_ptr<Database> local;
  // words added to the act the administrator is asked for ("descartando 3 alterações...")
  QString atoComplemento;
};

struct Passagem {
  Porta porta = Porta::migracao;
  // none: a company road with no registered company other than the one arriving, nothing to release
  std::optional<LiberacaoDoAdministrador::Concedida> concedida;
  QString de;
  QString para;
  // what the wipe and the copy take: only this step makes one
  PasseDosDados passe;
};

// Blocking (the key derivation). Throws AppException(LiberacaoDoAdministrador::kCodigoRecusa).
Passagem passar(const Pedido& pedido);

// The company a central server's answer names ("empresa" of the first load's summary): its code
// (else id) and document, as a central road's request takes them. A central road asks the
// administrator when that document and the registered company's differ.
void empresaDoServidor(Pedido& pedido, const QVariantMap& empresa);

// Nothing without a grant.
void registrar(DatabaseExecutor& transacao, const Passagem& passagem, AuditDetails detalhes = {});

}  // namespace PortasDosDados
