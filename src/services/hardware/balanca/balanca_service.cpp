#include "services/hardware/balanca/balanca_service.h"

#include "core/utils/log.h"
#include "core/utils/mask_utils.h"
#include "services/terminal/terminal_service.h"

QString BalancaLeituraResultado::pesoFormatado() const {
  if (!pesoKg) return QStringLiteral("-- kg");
  return MaskUtils::formatarQuantidade(*pesoKg, 3) + QStringLiteral(" kg");
}

QString BalancaLeituraResultado::horarioFormatado() const { return horario.toString(QStringLiteral("HH:mm:ss")); }

BalancaService& BalancaService::instance() {
  static BalancaService service;
  return service;
}

void BalancaService::definirLeitor(std::shared_ptr<LeitorBalanca> leitor) { leitor_ = std::move(leitor); }

void BalancaService::reiniciarParaTestes() {
  ultima_.reset();
  ocupado_ = false;
  ++geracao_;
}

namespace {
BalancaLeituraResultado leituraCom(BalancaStatus status, const QString& mensagem) {
  BalancaLeituraResultado r;
  r.status = status;
  r.mensagem = mensagem;
  return r;
}
}  // namespace

void BalancaService::capturarPesoComEtapas(const ComputadorModel& terminal, Progresso progresso, Resposta done) {
  ler(terminal, false, std::move(progresso), std::move(done));
}

void BalancaService::testarComunicacao(Resposta done) {
  const auto terminal = TerminalService::instance().computadorAtual();
  if (!terminal) {
    done(leituraCom(BalancaStatus::desconectada, QStringLiteral("Balança não habilitada neste terminal.")));
    return;
  }
  if (ocupado_) {
    done(leituraCom(BalancaStatus::portaEmUso,
                    QStringLiteral("Uma operação de leitura ou teste da balança já está em processamento.")));
    return;
  }
  ler(*terminal, true, {}, [done = std::move(done)](const BalancaLeituraResultado& r) {
    if (r.status == BalancaStatus::estavel || !r.mensagem.isEmpty()) return done(r);
    auto copia = r;
    copia.mensagem = QStringLiteral("Falha no teste da balança.");
    done(copia);
  });
}

void BalancaService::ler(const ComputadorModel& terminal, bool teste, Progresso progresso, Resposta done) {
  auto avisar = [&progresso](BalancaPdvEtapa etapa, const QString& texto, bool andamento) {
    if (progresso) progresso({etapa, texto, andamento, {}});
  };
  if (!terminal.balancaHabilitada) {
    avisar(BalancaPdvEtapa::falha, QStringLiteral("Falha na pesagem"), false);
    done(leituraCom(BalancaStatus::desconectada, QStringLiteral("Balança não habilitada neste terminal.")));
    return;
  }
  if (terminal.balancaPorta.value_or(QString()).trimmed().isEmpty()) {
    avisar(BalancaPdvEtapa::falha, QStringLiteral("Falha na pesagem"), false);
    done(leituraCom(BalancaStatus::portaNaoEncontrada, QStringLiteral("Porta COM não configurada.")));
    return;
  }
  if (ocupado_) {
    done(leituraCom(teste ? BalancaStatus::portaEmUso : BalancaStatus::erroComunicacao,
                    teste ? QStringLiteral("Uma operação de leitura ou teste da balança já está em processamento.")
                          : QStringLiteral("Uma leitura de balança já está em processamento.")));
    return;
  }
  if (!leitor_) {
    Log::warn(QStringLiteral("[BALANCA] Leitura serial indisponível nesta versão"));
    auto r =
        leituraCom(BalancaStatus::erroComunicacao, QStringLiteral("Leitura da balança indisponível nesta versão."));
    ultima_ = r;
    avisar(BalancaPdvEtapa::falha, QStringLiteral("Falha na pesagem"), false);
    done(r);
    return;
  }
  ocupado_ = true;
  const quint64 minha = ++geracao_;
  avisar(BalancaPdvEtapa::comunicando, QStringLiteral("Comunicando com a balança"), true);
  auto leitor = leitor_;
  leitor->ler(terminal, [this, minha, done = std::move(done), progresso](const BalancaLeituraResultado& r) {
    if (minha != geracao_) return;  // cancelled meanwhile
    ocupado_ = false;
    ultima_ = r;
    if (progresso)
      progresso({r.pesoValido() ? BalancaPdvEtapa::pesoCapturado : BalancaPdvEtapa::falha,
                 r.pesoValido() ? QStringLiteral("Peso capturado") : QStringLiteral("Falha na pesagem"),
                 false,
                 {}});
    done(r);
  });
}

void BalancaService::cancelarOperacao() {
  if (!ocupado_) return;
  ocupado_ = false;
  ++geracao_;
  if (leitor_) leitor_->cancelar();
}
