/*
 * Keeps a company's DF-e documents up to date from the UI thread: a timer looks every minute
 * whether a query is due, and a due one becomes a cycle. The eligibility check and the
 * distribution each run on a worker, which gets copies of what it needs; the object's fields
 * change only in the completion callbacks. A cycle checks eligibility again itself, because it can
 * also be requested directly. Progress shows in the status text, the last and next times and the
 * changed() signal, which follow each outcome.
 */
#include "services/fiscal/dfe_manifesto_background_service.h"

#include <QPointer>
#include <QTimer>
#include <QVariantMap>

#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/utils/clock.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/log.h"
#include "core/utils/run_in_background.h"
#include "models/empresa_fiscal_config_model.h"
#include "repositories/certificado_digital_repository.h"
#include "repositories/configuracao_repository.h"
#include "repositories/empresa_repository.h"
#include "repositories/outbox_port.h"
#include "services/dfe/dfe_manifesto_restart.h"
#include "services/fiscal/dfe_sync_service.h"

namespace {

// The eligibility check's outcome: the company to query, or why not (and the minutes of a
// protective wait still pending, when that is the reason).
struct VerificacaoDfe {
  // Set only when all the checks passed; `motivo` is then empty.
  std::optional<DfeElegibilidade> elegivel;
  QString motivo;
  int intervalo = 60;
  // Stays 0 for all other reasons, which is how the callers tell a refusal that ends by itself
  // from one that needs a change of settings.
  int minutosCooldown = 0;
};

// Only "0" and "false" (spaces and case ignored) switch the flag off. An invalid or null value
// counts as on, so a setting that was never filled in does not block the company.
bool flagDfeLigada(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return true;
  const QString t = v.toString().trimmed().toLower();
  return !(t == QLatin1String("0") || t == QLatin1String("false"));
}

// Stops at the first check that fails, so the reason names one obstacle even when there are
// several. The interval is read before any return, so a refusal carries it too. It is a free
// function fed by parameters because it runs on a worker, away from the service's fields.
VerificacaoDfe verificarElegibilidadeDfe(const std::shared_ptr<Database>& db, bool comDistribuicao,
                                         const Clock& clock) {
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
  // A CNPJ of fourteen zeros has the right length, so the size test alone would let it through.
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
  // Without the table, or without a row for this company, both flags count as on and the check
  // goes on.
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
  // A certificate record without its content counts as not configured, whatever its type says.
  if (!cert || cert->tipoCertificado.trimmed().toUpper() != QLatin1String("A1") || cert->certificadoBlob.isEmpty()) {
    v.motivo = QStringLiteral("Certificado digital A1 não configurado.");
    return v;
  }
  if (cert->isExpirado()) {
    v.motivo = QStringLiteral("Certificado digital A1 vencido (validade: %1).").arg(cert->validadeFormatada());
    return v;
  }
  // The protective wait matters only when a distribution is installed; without one the cycle sends
  // no query.
  if (comDistribuicao) {
    // The state row is kept per environment, so the wait must be read for the one the query will
    // use. With no table or no row this gives HOMOLOGACAO, the same fallback as
    // DfeSyncService::executar.
    const bool producao = [&] {
      if (!db->hasTable(QStringLiteral("empresa_fiscal_config"))) return false;
      const DbRows a = db->rawQuery(
          QStringLiteral("SELECT ambiente FROM empresa_fiscal_config WHERE empresa_id = ? LIMIT 1"), {empresa->id});
      return !a.isEmpty() && ambienteFiscalFromString(a.first().value(QStringLiteral("ambiente")).toString()) ==
                                 AmbienteFiscal::producao;
    }();
    OutboxNulo semOutbox;  // the check reads the state row, which is never synchronised
    // Built over the database and clock received here instead of taken from instance(), so a
    // test's database and hand-moved clock decide the wait as well.
    const DfeCooldown c = DfeSyncService(db, semOutbox, clock)
                              .verificarCooldownConsumoIndevido(
                                  producao ? QStringLiteral("PRODUCAO") : QStringLiteral("HOMOLOGACAO"), empresa->id);
    if (c.emCooldown) {
      v.motivo = QStringLiteral("Aguardando intervalo de proteção da SEFAZ (%1 min restantes para evitar cStat 656).")
                     .arg(c.minutosRestantes);
      v.minutosCooldown = c.minutosRestantes;
      return v;
    }
  }
  v.elegivel = DfeElegibilidade{empresa->id, cnpj};
  return v;
}

}  // namespace

// Created on the first call and never deleted. A QObject belongs to the thread that creates it, so
// the first call must come from the UI thread for the timer and callbacks to run there.
DfeManifestoBackgroundService& DfeManifestoBackgroundService::instance() {
  static DfeManifestoBackgroundService* service = [] {
    auto* s = new DfeManifestoBackgroundService();
    // Runs on the worker of the cycle. Only the company id is passed on; the sync service reads
    // the company again.
    s->definirDistribuicao([](const DfeElegibilidade& alvo) {
      return DfeSyncService::instance().sincronizarEmSegundoPlano(alvo.empresaId,
                                                                  QStringLiteral("Sincronizador Automático SEFAZ"));
    });
    return s;
  }();
  return *service;
}

// `clock_` is a plain pointer that is not owned: a clock given later through definirRelogio must
// outlive the service and its running workers.
DfeManifestoBackgroundService::DfeManifestoBackgroundService(std::shared_ptr<Database> database, QObject* parent)
    : QObject(parent), database_(std::move(database)), clock_(&Clock::system()) {}

DfeManifestoBackgroundService::~DfeManifestoBackgroundService() = default;

// With no database of its own, the service asks the helper at each call. Callers copy the result
// into the worker's lambda, and that shared pointer keeps the database object alive until the work
// ends.
std::shared_ptr<Database> DfeManifestoBackgroundService::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

void DfeManifestoBackgroundService::inicializar() {
  if (started_) return;
  started_ = true;
  // The last attempt is restored before any check can run, so reopening the program does not cause
  // an early query. With an attempt stored at 10:00, an interval of 60 and a start at 10:20, the
  // first check plans the query about 40 minutes ahead.
  try {
    const QString t = ConfiguracaoRepository(db()).get(QStringLiteral("dfe_manifesto_ultima_tentativa"));
    if (!t.trimmed().isEmpty()) {
      const QDateTime d = QDateTime::fromString(t.trimmed(), Qt::ISODateWithMs);
      if (d.isValid()) ultimaTentativa_ = d.toUTC();
    }
  } catch (const std::exception&) {
    // a last attempt that cannot be read only means the first check may query at once
  }
  if (!timer_) {
    timer_ = new QTimer(this);
    // This is how often the conditions are looked at, not how often SEFAZ is queried; the
    // configured interval decides that.
    timer_->setInterval(60 * 1000);
    connect(timer_, &QTimer::timeout, this, [this] { verificarEExecutarCicloSeNecessario(); });
  }
  timer_->start();
  // The handler is stored outside this object and can outlive it. The QPointer turns null on
  // destruction, and the handler then throws to its caller instead of using a dead object.
  QPointer<DfeManifestoBackgroundService> self(this);
  DfeManifestoRestart::setHandler([self] {
    if (!self) throw std::runtime_error("serviço de manifesto encerrado");
    // Queued, so the handler returns before the restart has happened and the restart runs from
    // this object's event loop.
    QMetaObject::invokeMethod(
        self,
        [self] {
          if (self) self->reiniciar();
        },
        Qt::QueuedConnection);
  });
  Log::info(QStringLiteral("[DFE-BG-SYNC] Serviço em segundo plano do Manifesto SEFAZ inicializado."));
  // Gives the first check after 5 seconds instead of the timer's first 60. With `this` as context
  // the call is dropped if the service is destroyed before.
  QTimer::singleShot(5000, this, [this] { verificarEExecutarCicloSeNecessario(); });
}

// Only reports: status, planned time and last attempt stay as they are. An exception in the check
// comes back as not eligible, with its text as the reason and 0 minutes.
void DfeManifestoBackgroundService::verificarElegibilidade(std::function<void(bool, QString, int)> aoConcluir) {
  const std::shared_ptr<Database> banco = db();
  const bool comDistribuicao = static_cast<bool>(distribuicao_);
  runInBackground<VerificacaoDfe>(
      this,
      [banco, comDistribuicao, relogio = clock_] {
        return verificarElegibilidadeDfe(banco, comDistribuicao, *relogio);
      },
      [aoConcluir](VerificacaoDfe v, std::exception_ptr erro) {
        if (!aoConcluir) return;
        if (erro) {
          aoConcluir(false, describeException(erro), 0);
          return;
        }
        aoConcluir(v.elegivel.has_value(),
                   v.elegivel ? QStringLiteral("Empresa fiscal apta para consulta automática SEFAZ.") : v.motivo,
                   v.minutosCooldown);
      });
}

// The last attempt is kept, so a new interval counts from it: with the last attempt 90 minutes
// ago, lowering the interval from 120 to 60 starts a cycle at once. During a cycle the check ends
// immediately and the new settings wait for a later one.
void DfeManifestoBackgroundService::reiniciar(std::function<void()> aoConcluir) {
  Log::info(QStringLiteral("[DFE-BG-SYNC] Reiniciando configurações do Manifesto SEFAZ..."));
  proximaExecucao_.reset();
  verificarEExecutarCicloSeNecessario([this, aoConcluir] {
    // The check emits nothing when a cycle is under way, so the signal is given here for that case
    // too.
    emit changed();
    if (aoConcluir) aoConcluir();
  });
}

void DfeManifestoBackgroundService::verificarEExecutarCicloSeNecessario(std::function<void()> aoConcluir) {
  // Leaves the status of the running cycle alone, yet still calls `aoConcluir`, so a caller
  // waiting for the end is not left hanging.
  if (ocupado_ || executando_) {
    if (aoConcluir) aoConcluir();
    return;
  }
  const std::shared_ptr<Database> banco = db();
  const bool comDistribuicao = static_cast<bool>(distribuicao_);
  runInBackground<VerificacaoDfe>(
      this,
      [banco, comDistribuicao, relogio = clock_] {
        return verificarElegibilidadeDfe(banco, comDistribuicao, *relogio);
      },
      [this, aoConcluir](VerificacaoDfe v, std::exception_ptr erro) {
        const QDateTime agora = clock_->now();
        if (erro) {
          status_ = QStringLiteral("Erro ao consultar SEFAZ: ") + describeException(erro);
          emit changed();
          if (aoConcluir) aoConcluir();
          return;
        }
        if (!v.elegivel) {
          status_ = v.motivo;
          // Only the protective wait has a known end. For the other reasons the planned time is
          // cleared, since nothing will happen until the settings change.
          if (v.minutosCooldown >= 1)
            proximaExecucao_ = agora.addSecs(qint64(v.minutosCooldown) * 60);
          else
            proximaExecucao_.reset();
          emit changed();
          if (aoConcluir) aoConcluir();
          return;
        }
        // Whole minutes, rounded down: 59 min 59 s gives 59, so an interval of 60 leaves 1 minute
        // to go. With no earlier attempt the cycle starts at once.
        const qint64 decorridos = ultimaTentativa_ ? ultimaTentativa_->secsTo(agora) / 60 : 0;
        if (!ultimaTentativa_ || decorridos >= v.intervalo) {
          executarCicloSincronizacao([aoConcluir](std::optional<DfeSyncResultado>) {
            if (aoConcluir) aoConcluir();
          });
          return;
        }
        const qint64 faltam = v.intervalo - decorridos;
        // For display: the decision to start a cycle rests on `ultimaTentativa_`, not on this
        // value.
        proximaExecucao_ = agora.addSecs(faltam * 60);
        status_ = QStringLiteral("Próxima consulta programada em %1 minuto(s).").arg(faltam);
        emit changed();
        if (aoConcluir) aoConcluir();
      });
}

// A cycle copies the function when its distribution starts, so replacing it later affects the next
// cycle only.
void DfeManifestoBackgroundService::definirDistribuicao(Distribuicao distribuicao) {
  distribuicao_ = std::move(distribuicao);
}

// Spaces around the number are ignored, and a number too large for an int fails the conversion and
// gives 60 as well.
int DfeManifestoBackgroundService::intervaloMinutos(const QString& valor) {
  bool ok = false;
  const int n = valor.trimmed().toInt(&ok);
  return ok && n >= 60 ? n : 60;
}

// The text is not trimmed, and an empty one means off.
bool DfeManifestoBackgroundService::ativo(const QString& valor) {
  return valor.toLower() == QLatin1String("true") || valor == QLatin1String("1");
}

// Two background stages in a row: eligibility, then distribution. `ocupado_` is held across both,
// so each way out must clear it, or all later cycles would be turned away; `executando_` covers
// the second stage only.
void DfeManifestoBackgroundService::executarCicloSincronizacao(
    std::function<void(std::optional<DfeSyncResultado>)> aoConcluir) {
  if (ocupado_) {
    Log::info(QStringLiteral("[DFE-BG-SYNC] Ciclo já em andamento. Ignorando solicitação duplicada."));
    if (aoConcluir) aoConcluir(std::nullopt);
    return;
  }
  ocupado_ = true;
  const std::shared_ptr<Database> banco = db();
  // The failure ending of both stages. The flags are cleared before changed() and `aoConcluir`, so
  // whoever reacts to them finds the service free.
  auto falhar = [this, aoConcluir](const QString& erro, int intervalo) {
    status_ = QStringLiteral("Erro ao consultar SEFAZ: ") + erro;
    proximaExecucao_ = clock_->now().addSecs(qint64(intervalo) * 60);
    executando_ = false;
    ocupado_ = false;
    emit changed();
    if (aoConcluir) aoConcluir(std::nullopt);
  };
  runInBackground<VerificacaoDfe>(
      this,
      [banco, comDistribuicao = static_cast<bool>(distribuicao_), relogio = clock_] {
        return verificarElegibilidadeDfe(banco, comDistribuicao, *relogio);
      },
      [this, banco, aoConcluir, falhar](VerificacaoDfe v, std::exception_ptr erro) {
        if (erro) {
          falhar(describeException(erro), v.intervalo);
          return;
        }
        // Being ineligible is not a failure: the status is the bare reason, and `executando_`
        // needs no reset because it has not been set yet.
        if (!v.elegivel) {
          status_ = v.motivo;
          if (v.minutosCooldown > 0) proximaExecucao_ = clock_->now().addSecs(qint64(v.minutosCooldown) * 60);
          ocupado_ = false;
          emit changed();
          if (aoConcluir) aoConcluir(std::nullopt);
          return;
        }
        const QDateTime agora = clock_->now();
        executando_ = true;
        // Set before the query, so a query that fails also counts as an attempt and the next one
        // waits the full interval.
        ultimaTentativa_ = agora;
        status_ = QStringLiteral("Consultando SEFAZ em segundo plano...");
        emit changed();
        // Copied here, on the object's thread, so that the worker does not touch the fields.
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
              // Opened after the distribution has returned, since the installed one works under a
              // scope of its own; this one covers the write of the setting.
              const EscopoDeOperacao proprio = EscopoDeOperacao::sistema(QStringLiteral("manifesto em segundo plano"));
              // Stores the start of the attempt, in the same ISO format with milliseconds that
              // inicializar reads back.
              ConfiguracaoRepository(banco).set(QStringLiteral("dfe_manifesto_ultima_tentativa"),
                                                agora.toUTC().toString(Qt::ISODateWithMs));
              return r;
            },
            [this, aoConcluir, falhar, intervalo](DfeSyncResultado r, std::exception_ptr erro) {
              if (erro) {
                falhar(describeException(erro), intervalo);
                return;
              }
              // A run with unreadable documents also arrives as not successful, so its message is
              // shown even if other documents were saved.
              if (!r.sucesso)
                status_ = r.mensagem;
              else if (r.documentosNovos <= 0)
                status_ = QStringLiteral("SEFAZ consultada: Base em dia (cStat ") +
                          r.cStat.value_or(QStringLiteral("137")) + QStringLiteral("). Nenhum novo documento.");
              else
                status_ =
                    QStringLiteral("Sucesso: %1 novo(s) documento(s) recebido(s) da SEFAZ.").arg(r.documentosNovos);
              Log::info(QStringLiteral("[DFE-BG-SYNC] ") + status_);
              // Counted from the end of the cycle; the periodic check counts from its start and
              // replaces this value on its next pass.
              proximaExecucao_ = clock_->now().addSecs(qint64(intervalo) * 60);
              executando_ = false;
              ocupado_ = false;
              emit changed();
              if (aoConcluir) aoConcluir(r);
            });
      });
}
