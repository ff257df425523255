#include "services/empresa/portas_dos_dados.h"

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/models/database_type.h"
#include "core/database/models/identidade_do_banco.h"
#include "core/database/transfer/database_migration_service.h"
#include "core/utils/document_normalizer.h"
#include "repositories/configuracao_repository.h"
#include "services/banco_dados/troca_de_banco.h"
#include "services/empresa/troca_de_empresa.h"
#include "services/sync_service/sync_service.h"

namespace PortasDosDados {
namespace {

QString nomeDoBanco(const DatabaseConfiguration& c) {
  return QStringLiteral("%1 (%2)").arg(DatabaseTypes::displayName(c.type), c.describe());
}

QVariantMap configuracoesDe(const std::shared_ptr<Database>& local) {
  return ConfiguracaoRepository(local ? local : DatabaseHelper::instance().database()).getAll();
}

QString empresaAtual(const std::shared_ptr<Database>& local = {}) {
  return SyncService::tenantDasConfiguracoes(configuracoesDe(local));
}

const QString kAtoCarga =
    QStringLiteral("trazer do servidor os dados de outra empresa por cima dos da empresa cadastrada neste computador");

// Whether the central server answered for a company other than the registered one, known by the
// document both name (the server's own ids need not be the tenant's text); a side that names none
// is taken as the terminal's own company, as before.
bool outraEmpresaNaCentral(const Pedido& p) {
  const QVariantMap atuais = configuracoesDe(p.local);
  if (SyncService::tenantProvisorio(SyncService::tenantDasConfiguracoes(atuais))) return false;
  const QString local = DocumentNormalizer::normalizeCpfCnpj(atuais.value(QStringLiteral("cnpj_cpf")).toString());
  const QString chegando = DocumentNormalizer::normalizeCpfCnpj(p.documentoChegando);
  return !local.isEmpty() && !chegando.isEmpty() && local != chegando;
}

}  // namespace

const std::vector<Descricao>& todas() {
  static const std::vector<Descricao> lista{
      {Porta::migracao, QStringLiteral("migracao"), Alvo::banco, TrocaDeBanco::kAtoMigrar,
       QStringLiteral("BANCO_MIGRACAO_LIBERADA")},
      {Porta::ativacao, QStringLiteral("ativacao"), Alvo::banco, TrocaDeBanco::kAtoAtivar,
       QStringLiteral("BANCO_ATIVACAO_LIBERADA")},
      {Porta::cadastroEmpresa, QStringLiteral("cadastro_empresa"), Alvo::empresa, TrocaDeEmpresa::kAto,
       QStringLiteral("EMPRESA_TROCA_LIBERADA")},
      {Porta::trocaDeEmpresa, QStringLiteral("troca_de_empresa"), Alvo::empresa, TrocaDeEmpresa::kAto,
       QStringLiteral("EMPRESA_TROCA_LIBERADA")},
      {Porta::vinculoPorCodigo, QStringLiteral("vinculo_por_codigo"), Alvo::empresa, TrocaDeEmpresa::kAto,
       QStringLiteral("EMPRESA_TROCA_LIBERADA")},
      {Porta::primeiraCarga, QStringLiteral("primeira_carga"), Alvo::central, kAtoCarga,
       QStringLiteral("EMPRESA_CARGA_LIBERADA")},
      {Porta::baixarTudo, QStringLiteral("baixar_todos_os_dados"), Alvo::central, kAtoCarga,
       QStringLiteral("EMPRESA_CARGA_LIBERADA")},
      {Porta::backup, QStringLiteral("backup"), Alvo::banco, TrocaDeBanco::kAtoBackup,
       QStringLiteral("BANCO_BACKUP_LIBERADO")},
  };
  return lista;
}

const Descricao& descricao(Porta porta) {
  for (const Descricao& d : todas())
    if (d.porta == porta) return d;
  throw AppException(QStringLiteral("Porta de dados desconhecida."));
}

Passagem passar(const Pedido& p) {
  const Descricao& d = descricao(p.porta);
  const QString ato = p.atoComplemento.isEmpty() ? d.ato : d.ato + QStringLiteral(", ") + p.atoComplemento;
  const bool registrada = !SyncService::tenantProvisorio(empresaAtual(p.local));
  Passagem r{.porta = p.porta, .passe = PasseDosDados(d.nome, registrada)};
  if (d.alvo == Alvo::banco) {
    r.de = nomeDoBanco(p.origem);
    r.para = nomeDoBanco(p.destino);
    // what it points at before who opens it: onto itself a copy empties the shop, released or not
    if (p.porta == Porta::migracao && IdentidadeDoBanco::mesmo(p.origem, p.destino))
      throw AppException(DatabaseMigrationService::mensagemMesmoBanco(p.origem),
                         LiberacaoDoAdministrador::kCodigoRecusa);
    r.concedida = LiberacaoDoAdministrador::conferir(p.administrador, ato);
    return r;
  }
  r.de = empresaAtual(p.local);
  r.para = p.empresaChegando;
  if (d.alvo == Alvo::central) {
    // the arriving company by its document where the server names one: its ids may be the shop's tenant
    if (const QString doc = DocumentNormalizer::normalizeCpfCnpj(p.documentoChegando); !doc.isEmpty()) r.para = doc;
    // the terminal's own company loads unasked: that is what the load is for
    if (!outraEmpresaNaCentral(p)) return r;
    r.concedida = LiberacaoDoAdministrador::conferir(p.administrador, ato);
    return r;
  }
  // a company road wipes: over a registered company, the same one brought in again included,
  // only its administrator lets the data go
  if (!TrocaDeEmpresa::empresaRegistrada({})) return r;
  r.concedida = LiberacaoDoAdministrador::conferir(p.administrador, ato);
  return r;
}

void empresaDoServidor(Pedido& p, const QVariantMap& empresa) {
  p.empresaChegando = empresa.value(QStringLiteral("code")).toString().trimmed();
  if (p.empresaChegando.isEmpty()) p.empresaChegando = empresa.value(QStringLiteral("id")).toString().trimmed();
  for (const char* chave : {"document", "cnpj", "documento", "cnpj_cpf"}) {
    const QString v = empresa.value(QString::fromLatin1(chave)).toString().trimmed();
    if (!v.isEmpty()) {
      p.documentoChegando = v;
      return;
    }
  }
  // a tenant made from the company's document carries it
  static const QString prefixo = QStringLiteral("TENANT-");
  if (p.empresaChegando.startsWith(prefixo, Qt::CaseInsensitive)) {
    const QString doc = DocumentNormalizer::normalizeCpfCnpj(p.empresaChegando.mid(prefixo.size()));
    if (doc.size() == 11 || doc.size() == 14) p.documentoChegando = doc;
  }
}

void registrar(DatabaseExecutor& tx, const Passagem& p, AuditDetails detalhes) {
  if (!p.concedida) return;
  const Descricao& d = descricao(p.porta);
  detalhes.insert(QStringLiteral("porta"), d.nome);
  detalhes.insert(QStringLiteral("de"), p.de);
  detalhes.insert(QStringLiteral("para"), p.para);
  if (d.alvo == Alvo::banco) {
    detalhes.insert(QStringLiteral("banco_origem"), p.de);
    detalhes.insert(QStringLiteral("banco_destino"), p.para);
  }
  LiberacaoDoAdministrador::registrar(
      tx, *p.concedida, d.evento, std::move(detalhes),
      d.alvo == Alvo::banco ? QStringLiteral("banco_de_dados") : QStringLiteral("empresa"));
}

}  // namespace PortasDosDados
