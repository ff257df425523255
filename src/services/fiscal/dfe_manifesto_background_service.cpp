#include "services/fiscal/dfe_manifesto_background_service.h"

#include <QVariantMap>

#include "core/database/database_helper.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/log.h"
#include "core/utils/run_in_background.h"
#include "repositories/certificado_digital_repository.h"
#include "repositories/configuracao_repository.h"
#include "repositories/empresa_repository.h"

namespace {

// The eligibility check's outcome: the company to query, or why not (and the minutes of a
// protective wait still pending, when that is the reason).
struct VerificacaoDfe {
  std::optional<DfeElegibilidade> elegivel;
  QString motivo;
  int intervalo = 60;
};

bool flagDfeLigada(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return true;
  const QString t = v.toString().trimmed().toLower();
  return !(t == QLatin1String("0") || t == QLatin1String("false"));
}

VerificacaoDfe verificarElegibilidadeDfe(const std::shared_ptr<Database>& db) {
  VerificacaoDfe v;
  const QVariantMap configs = ConfiguracaoRepository(db).getAll();
  v.intervalo = DfeManifestoBackgroundService::intervaloMinutos(
      configs.value(QStringLiteral("dfe_manifesto_sync_intervalo")).toString());
  if (!DfeManifestoBackgroundService::ativo(configs.value(QStringLiteral("dfe_manifesto_sync_ativo")).toString())) {
    v.motivo = DfeManifestoBackgroundService::kMotivoDesativado;
    return v;
  }
  const std::optional<EmpresaModel> empresa = EmpresaRepository::getEmpresaPrincipal(*db);
  if (!empresa) {
    v.motivo = QStringLiteral("Nenhuma empresa principal cadastrada.");
    return v;
  }
  const QString cnpj = DocumentNormalizer::normalizeCnpj(empresa->cnpj);
  bool soZeros = true;
  for (const QChar c : cnpj)
    if (c != u'0') soZeros = false;
  if (cnpj.size() != 14 || soZeros) {
    v.motivo = QStringLiteral("CNPJ da empresa ausente ou inválido para a consulta de DF-e.");
    return v;
  }
  if (empresa->regimeTributario.trimmed().compare(QStringLiteral("Nenhum"), Qt::CaseInsensitive) == 0) {
    v.motivo = QStringLiteral("Empresa em modo Não-Fiscal: consulta de DF-e desativada.");
    return v;
  }
  if (db->hasTable(QStringLiteral("empresa_fiscal_config"))) {
    const DbRows fiscal = db->rawQuery(
        QStringLiteral("SELECT distribuicao_dfe_ativa, manifesto_habilitado FROM empresa_fiscal_config WHERE "
                       "empresa_id = ? LIMIT 1"),
        {empresa->id});
    if (!fiscal.isEmpty() && (!flagDfeLigada(fiscal.first().value(QStringLiteral("distribuicao_dfe_ativa"))) ||
                              !flagDfeLigada(fiscal.first().value(QStringLiteral("manifesto_habilitado"))))) {
      v.motivo = QStringLiteral("Distribuição DF-e ou manifestação desativada na configuração fiscal da empresa.");
      return v;
    }
  }
  const std::optional<EmpresaCertificadoDigitalModel> cert =
      CertificadoDigitalRepository(db).getPorEmpresaId(empresa->id);
  if (!cert || cert->tipoCertificado.trimmed().toUpper() != QLatin1String("A1") || cert->certificadoBlob.isEmpty()) {
    v.motivo = QStringLiteral("Certificado digital A1 não configurado.");
    return v;
  }
  if (cert->isExpirado()) {
    v.motivo = QStringLiteral("Certificado digital A1 vencido (validade: %1).").arg(cert->validadeFormatada());
    return v;
  }
  v.elegivel = DfeElegibilidade{empresa->id, cnpj};
  return v;
}

}  // namespace

DfeManifestoBackgroundService& DfeManifestoBackgroundService::instance() {
  static DfeManifestoBackgroundService* service = new DfeManifestoBackgroundService();
  return *service;
}

DfeManifestoBackgroundService::DfeManifestoBackgroundService(std::shared_ptr<Database> database, QObject* parent)
    : QObject(parent), database_(std::move(database)) {}

DfeManifestoBackgroundService::~DfeManifestoBackgroundService() = default;

std::shared_ptr<Database> DfeManifestoBackgroundService::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

void DfeManifestoBackgroundService::inicializar() {
  if (started_) return;
  started_ = true;
  if (!distribuicao_)
    Log::info(
        QStringLiteral("[DFE-BG-SYNC] Distribuição DF-e indisponível nesta versão; nada é consultado em "
                       "segundo plano."));
}

void DfeManifestoBackgroundService::definirDistribuicao(Distribuicao distribuicao) {
  distribuicao_ = std::move(distribuicao);
}

int DfeManifestoBackgroundService::intervaloMinutos(const QString& valor) {
  bool ok = false;
  const int n = valor.trimmed().toInt(&ok);
  return ok && n >= 60 ? n : 60;
}

bool DfeManifestoBackgroundService::ativo(const QString& valor) {
  return valor.toLower() == QLatin1String("true") || valor == QLatin1String("1");
}

void DfeManifestoBackgroundService::executarCicloSincronizacao(
    std::function<void(std::optional<DfeSyncResultado>)> aoConcluir) {
  if (ocupado_) {
    Log::info(QStringLiteral("[DFE-BG-SYNC] Ciclo já em andamento. Ignorando solicitação duplicada."));
    if (aoConcluir) aoConcluir(std::nullopt);
    return;
  }
  ocupado_ = true;
  const std::shared_ptr<Database> banco = db();
  auto falhar = [this, aoConcluir](const QString& erro, int intervalo) {
    status_ = QStringLiteral("Erro ao consultar SEFAZ: ") + erro;
    proximaExecucao_ = QDateTime::currentDateTime().addSecs(qint64(intervalo) * 60);
    executando_ = false;
    ocupado_ = false;
    emit changed();
    if (aoConcluir) aoConcluir(std::nullopt);
  };
  runInBackground<VerificacaoDfe>(
      this, [banco] { return verificarElegibilidadeDfe(banco); },
      [this, banco, aoConcluir, falhar](VerificacaoDfe v, std::exception_ptr erro) {
        if (erro) {
          falhar(describeException(erro), v.intervalo);
          return;
        }
        if (!v.elegivel) {
          status_ = v.motivo;
          ocupado_ = false;
          emit changed();
          if (aoConcluir) aoConcluir(std::nullopt);
          return;
        }
        const QDateTime agora = QDateTime::currentDateTime();
        executando_ = true;
        ultimaTentativa_ = agora;
        status_ = QStringLiteral("Consultando SEFAZ em segundo plano...");
        emit changed();
        const Distribuicao distribuicao = distribuicao_;
        const DfeElegibilidade alvo = *v.elegivel;
        const int intervalo = v.intervalo;
        runInBackground<DfeSyncResultado>(
            this,
            [banco, distribuicao, alvo, agora] {
              DfeSyncResultado r;
              if (distribuicao) {
                r = distribuicao(alvo);
              } else {
                r.sucesso = false;
                r.mensagem = DfeManifestoBackgroundService::kIndisponivel;
              }
              ConfiguracaoRepository(banco).set(QStringLiteral("dfe_manifesto_ultima_tentativa"),
                                                agora.toUTC().toString(Qt::ISODate));
              return r;
            },
            [this, aoConcluir, falhar, intervalo](DfeSyncResultado r, std::exception_ptr erro) {
              if (erro) {
                falhar(describeException(erro), intervalo);
                return;
              }
              if (!r.sucesso)
                status_ = r.mensagem;
              else if (r.documentosNovos <= 0)
                status_ = QStringLiteral("SEFAZ consultada: Base em dia (cStat ") +
                          r.cStat.value_or(QStringLiteral("137")) + QStringLiteral("). Nenhum novo documento.");
              else
                status_ =
                    QStringLiteral("Sucesso: %1 novo(s) documento(s) recebido(s) da SEFAZ.").arg(r.documentosNovos);
              Log::info(QStringLiteral("[DFE-BG-SYNC] ") + status_);
              proximaExecucao_ = QDateTime::currentDateTime().addSecs(qint64(intervalo) * 60);
              executando_ = false;
              ocupado_ = false;
              emit changed();
              if (aoConcluir) aoConcluir(r);
            });
      });
}
