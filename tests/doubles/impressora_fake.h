/*
 * Replaces the printing backend in memory: a print request is resolved to a printer name, checked
 * against the configured list and, if accepted, stored with the scripted outcome. Methods lock one
 * mutex, so jobs can be printed on one thread and read on another.
 */
#pragma once

#include "platform/impressoras/impressora_backend.h"

#include <QList>

#include <mutex>

// Stands in for the spooler: keeps every raw job and answers with a chosen outcome.
// Install with ImpressoraFake::instalar(); the guard it returns restores the system's.
class ImpressoraFake : public ImpressoraBackend {
 public:
  struct Job {
    QString impressora;  // as resolved (the default printer's name for "Padrão do Windows")
    QByteArray dados;
    QString titulo;
  };

  QStringList impressoras{QStringLiteral("Termica-80mm"), QStringLiteral("Laser-A4")};
  std::optional<QString> padrao = QStringLiteral("Termica-80mm");
  // Applies to each accepted job until changed; a job is kept even when this scripts a failure.
  ResultadoImpressaoRaw::Situacao proximaSituacao = ResultadoImpressaoRaw::Situacao::concluido;
  QString proximaMensagem;

  QStringList listarImpressoras() override {
    std::lock_guard lock(mutex_);
    return impressoras;
  }
  std::optional<QString> impressoraPadrao() override {
    std::lock_guard lock(mutex_);
    return padrao;
  }
  ResultadoImpressaoRaw imprimirRaw(const QString& impressora, const QByteArray& dados, const QString& titulo,
                                    std::chrono::milliseconds) override {
    std::lock_guard lock(mutex_);
    ResultadoImpressaoRaw r;
    QString destino = impressora.trimmed();
    // Tested after trimming, so " Laser-A4 " reaches "Laser-A4". A default name is checked against
    // the list below like any other.
    if (isNomePadraoSistema(destino)) {
      if (!padrao) {
        r.mensagem = QStringLiteral("Nenhuma impressora padrão está configurada no sistema.");
        return r;
      }
      destino = *padrao;
    }
    r.impressora = destino;
    if (!impressoras.contains(destino)) {
      r.mensagem = QStringLiteral("A impressora %1 recusou o trabalho: impressora inexistente").arg(destino);
      return r;
    }
    jobs_.append({destino, dados, titulo});
    // Taken after the append, so ids start at 1 and job n is at index n - 1 of `jobs()`.
    r.jobId = static_cast<int>(jobs_.size());
    r.situacao = proximaSituacao;
    r.mensagem = proximaMensagem.isEmpty() ? QStringLiteral("ok") : proximaMensagem;
    return r;
  }

  QList<Job> jobs() const {
    std::lock_guard lock(mutex_);
    return jobs_;
  }

  struct Instalacao {
    std::shared_ptr<ImpressoraFake> fake;
    ~Instalacao() { ImpressoraBackend::definir(nullptr); }
    ImpressoraFake* operator->() const { return fake.get(); }
  };
  // Keep the result in a named variable: a discarded guard is destroyed at once, which undoes the
  // installation.
  [[nodiscard]] static Instalacao instalar() {
    auto fake = std::make_shared<ImpressoraFake>();
    ImpressoraBackend::definir(fake);
    return Instalacao{fake};
  }

 private:
  mutable std::mutex mutex_;
  QList<Job> jobs_;
};
