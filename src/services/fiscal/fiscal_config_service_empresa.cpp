/*
 * Reads and writes the company's fiscal settings, its certificate and its own row, adding a fiscal
 * audit entry to each save. The methods run through comExecutorFiscal, which joins the caller's
 * transaction or opens one, so a record and its audit entry are written together or not at all.
 * Saves of settings and certificate announce the change once their own transaction has committed;
 * a caller that passes an executor has to announce it itself. The settings read can also write,
 * since it stores defaults and mended series.
 */
#include "core/audit/fiscal_audit_service.h"
#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/migrations/database_migrations.h"
#include "repositories/certificado_digital_repository.h"
#include "repositories/empresa_repository.h"
#include "repositories/fiscal_config_repository.h"
#include "repositories/limites_retaguarda.h"
#include "services/fiscal/fiscal_config_avisos.h"
#include "services/fiscal/fiscal_config_service.h"

namespace {

// Spaces around the number are accepted: " 12 " passes, while "", "A1", "0" and "890" do not.
bool serieFiscalValida(const QString& serie) {
  bool ok = false;
  const int n = serie.trimmed().toInt(&ok);
  return ok && n >= 1 && n <= 889;
}

QString rotuloStatusIntegracao(StatusIntegracaoFiscal s) {
  switch (s) {
    case StatusIntegracaoFiscal::naoConfigurada:
      return QStringLiteral("Não configurada");
    case StatusIntegracaoFiscal::configurada:
      return QStringLiteral("Configurada");
    case StatusIntegracaoFiscal::certificadoAusente:
      return QStringLiteral("Certificado ausente");
    case StatusIntegracaoFiscal::certificadoExpirado:
      return QStringLiteral("Certificado expirado");
    case StatusIntegracaoFiscal::erroConfiguracao:
      return QStringLiteral("Erro de configuração");
    case StatusIntegracaoFiscal::operacional:
      return QStringLiteral("Operacional");
  }
  // Answers for a value outside the listed states, as if nothing were configured.
  return QStringLiteral("Não configurada");
}

// Runs `work` on the executor given, else in a transaction of the process-wide database.
template <typename F>
auto comExecutorFiscal(DatabaseExecutor* executor, F&& work) {
  // With an executor given, no transaction is opened and commit or rollback stays with the caller.
  // An exception from `work` passes through to them.
  if (executor) return work(*executor);
  auto db = DatabaseHelper::instance().database();
  return db->transaction([&](DatabaseTransaction& tx) { return work(static_cast<DatabaseExecutor&>(tx)); });
}

}  // namespace

// Any environment other than production is described as the test one. The text names environment,
// state and status, and leaves the CSC values out.
QString FiscalConfigService::textoAuditoriaConfiguracao(const EmpresaFiscalConfigModel& c) {
  return QStringLiteral("Parâmetros fiscais alterados: Ambiente: ") +
         (c.ambiente == AmbienteFiscal::producao ? QStringLiteral("Produção")
                                                 : QStringLiteral("Homologação (Testes)")) +
         QStringLiteral(", UF: ") + c.ufEmpresa + QStringLiteral(", Status: ") +
         rotuloStatusIntegracao(c.statusIntegracao) + QStringLiteral(".");
}

// An empty holder is treated like a missing one and written as "N/D". The file's bytes and its
// password do not enter the text.
QString FiscalConfigService::textoAuditoriaCertificado(const EmpresaCertificadoDigitalModel& c) {
  return QStringLiteral("Certificado ") + c.tipoCertificado + QStringLiteral(" armazenado no cofre SQLite. Titular: ") +
         (c.titular && !c.titular->isEmpty() ? *c.titular : QStringLiteral("N/D")) + QStringLiteral(", Vencimento: ") +
         (c.dataValidade ? c.dataValidade->toString(Qt::ISODate) : QStringLiteral("N/D")) + QStringLiteral(".");
}

EmpresaFiscalConfigModel FiscalConfigService::getConfiguracaoFiscal(const QString& empresaId,
                                                                    DatabaseExecutor* executor) {
  // The row is read, mended and stored on one executor, so the caller gets the same series that
  // the table now holds.
  return comExecutorFiscal(executor, [&](DatabaseExecutor& ex) {
    // the defaults and the mended series are kept on the first read, whoever reads: the program's own
    const EscopoDeOperacao padrao = EscopoDeOperacao::sistema(QStringLiteral("configuração fiscal padrão"));
    FiscalConfigRepository repo(ex);
    EmpresaFiscalConfigModel c = repo.obterOuCriarPadrao(empresaId);
    bool corrigir = false;
    // The two series are judged apart: NF-e "0" with NFC-e "5" stores "1" and keeps "5".
    if (!serieFiscalValida(c.serieNfe)) {
      c.serieNfe = QStringLiteral("1");
      corrigir = true;
    }
    if (!serieFiscalValida(c.serieNfce)) {
      c.serieNfce = QStringLiteral("1");
      corrigir = true;
    }
    // Saved only when a series was mended, so this step adds no write to an ordinary read. It goes
    // straight to the repository, without the audit call and the announcement that
    // salvarConfiguracaoFiscal adds.
    if (corrigir) repo.salvar(c);
    return c;
  });
}

void FiscalConfigService::salvarConfiguracaoFiscal(const EmpresaFiscalConfigModel& config, DatabaseExecutor* executor) {
  comExecutorFiscal(executor, [&](DatabaseExecutor& ex) {
    // The settings go first and the audit entry follows on the same executor: if the entry fails,
    // the exception undoes the settings too.
    FiscalConfigRepository(ex).salvar(config);
    FiscalAuditOptions o;
    o.entidadeTipo = QStringLiteral("EMPRESA_FISCAL_CONFIG");
    o.entidadeId = config.id;
    FiscalAuditService::instance().registrar(
        ex, QStringLiteral("CONFIGURACAO_FISCAL"), textoAuditoriaConfiguracao(config), config.empresaId,
        QStringLiteral("ATUALIZACAO_PARAMETROS_SEFAZ"), QStringLiteral("SUCESSO"), o);
    return 0;
  });
  // inside a caller's transaction the caller announces it once committed
  if (!executor) FiscalConfigAvisos::notificar();
}

std::optional<EmpresaCertificadoDigitalModel> FiscalConfigService::getCertificadoDigital(const QString& empresaId,
                                                                                         DatabaseExecutor* executor) {
  // The return type is spelled out so that both ways through comExecutorFiscal yield the optional,
  // empty when the company has no certificate.
  return comExecutorFiscal(executor, [&](DatabaseExecutor& ex) -> std::optional<EmpresaCertificadoDigitalModel> {
    return CertificadoDigitalRepository(ex).getPorEmpresaId(empresaId);
  });
}

void FiscalConfigService::salvarCertificadoDigital(const EmpresaCertificadoDigitalModel& certificado,
                                                   DatabaseExecutor* executor) {
  comExecutorFiscal(executor, [&](DatabaseExecutor& ex) {
    DatabaseMigrations::garantirEstruturaFiscal(ex);
    QVariantMap row = certificado.toMap();
    // Clears the deletion mark. The update below matches by company alone, so a row marked as
    // deleted is reused and has to become visible to getCertificadoDigital again.
    row.insert(QStringLiteral("deletado_em"), QVariant());
    // Checked before either write, on the full row, so a refused value throws before the stored
    // certificate is touched.
    LimitesRetaguarda::validarLinha(ex, QStringLiteral("empresa_certificado_digital"), row);
    QVariantMap semId = row;
    // The update must not carry the id: the stored row keeps its own while the other columns are
    // replaced. The insert below uses the full row, id included.
    semId.remove(QStringLiteral("id"));
    // one certificate per company: the stored one is replaced in place
    if (ex.update(QStringLiteral("empresa_certificado_digital"), semId, QStringLiteral("empresa_id = ?"),
                  {certificado.empresaId}) == 0) {
      // Reached when the update changed no row, which means the company had no certificate stored.
      ex.insert(QStringLiteral("empresa_certificado_digital"), row);
    }
    FiscalAuditOptions o;
    o.entidadeTipo = QStringLiteral("EMPRESA_CERTIFICADO_DIGITAL");
    o.entidadeId = certificado.id;
    FiscalAuditService::instance().registrar(
        ex, QStringLiteral("CERTIFICADO_DIGITAL"), textoAuditoriaCertificado(certificado), certificado.empresaId,
        QStringLiteral("GRAVACAO_CERTIFICADO_COFRE"), QStringLiteral("SUCESSO"), o);
    return 0;
  });
  // With no executor the transaction has committed by now, so receivers that read again see the
  // new certificate. Inside a caller's transaction the write could still be rolled back.
  if (!executor) FiscalConfigAvisos::notificar();
}

// The row and its audit entry share one executor, so a failure in either is thrown and, in a
// transaction opened here, leaves neither behind.
void FiscalConfigService::salvarEmpresa(const EmpresaModel& empresa, DatabaseExecutor* executor) {
  comExecutorFiscal(executor, [&](DatabaseExecutor& ex) {
    EmpresaRepository::salvar(ex, empresa);
    FiscalAuditOptions o;
    o.entidadeTipo = QStringLiteral("EMPRESA");
    o.entidadeId = empresa.id;
    FiscalAuditService::instance().registrar(
        ex, QStringLiteral("CADASTRO_EMPRESA"),
        QStringLiteral("Dados cadastrais da empresa atualizados (CNPJ: ") + empresa.cnpj +
            QStringLiteral(", Razão Social: ") + empresa.razaoSocial + QStringLiteral(")."),
        empresa.id, QStringLiteral("ATUALIZACAO_DADOS_GERAIS"), QStringLiteral("SUCESSO"), o);
    return 0;
  });
}
