#pragma once

#include <QString>
#include <QStringList>

#include <optional>

#include "services/auth/liberacao_do_administrador.h"

// What the first access needs of the synchronisation engine: stop its timers, point it at
// the company, register this computer, download the company, and link a terminal by
// codes. The wizard and the linking view receive it, so tests hand in their own.
class SincronizacaoPrimeiroAcesso {
 public:
  virtual ~SincronizacaoPrimeiroAcesso() = default;

  virtual void cancelarTimers() = 0;
  virtual void definirContextoEmpresa(const QString& cnpjDigitos) = 0;
  virtual QString deviceId() const = 0;
  virtual QString storeId() const = 0;
  virtual QString tenantId() const = 0;
  virtual bool registrarTerminal(const QString& deviceId, const QString& nome, const QString& storeId,
                                 const QString& tenantId, const QString& nomeFantasia) = 0;
  // After the company's data here were wiped: brings back all the central holds for it. Throws
  // when the download fails; returns the labels of the tables the central did not bring.
  virtual QStringList limparERessincronizarPorCnpj() = 0;
  // True only when the server accepted the pairing and the terminal's data were stored. Over a
  // registered company, throws unless `administrador` is its administrator (SyncService).
  virtual bool vincularTerminal(const QString& codigoEmpresa, const QString& codigoFilial,
                                const std::optional<LiberacaoDoAdministrador::Credenciais>& administrador) = 0;
};

// Until the synchronisation engine lands: every operation that would reach the server
// reports that it is unavailable.
class SincronizacaoIndisponivel : public SincronizacaoPrimeiroAcesso {
 public:
  void cancelarTimers() override {}
  void definirContextoEmpresa(const QString& cnpjDigitos) override;
  QString deviceId() const override { return {}; }
  QString storeId() const override { return {}; }
  QString tenantId() const override { return {}; }
  bool registrarTerminal(const QString&, const QString&, const QString&, const QString&, const QString&) override;
  QStringList limparERessincronizarPorCnpj() override;
  bool vincularTerminal(const QString& codigoEmpresa, const QString& codigoFilial,
                        const std::optional<LiberacaoDoAdministrador::Credenciais>& administrador) override;
};

// The first access over the synchronisation engine (SyncService): its timers, the company
// context, this terminal's ids, registration, pairing and the company's download.
class SincronizacaoPeloSyncService : public SincronizacaoIndisponivel {
 public:
  void cancelarTimers() override;
  // Throws when the switch would drop changes not yet sent (see SyncService).
  void definirContextoEmpresa(const QString& cnpjDigitos) override;
  QString deviceId() const override;
  QString storeId() const override;
  QString tenantId() const override;
  bool registrarTerminal(const QString& deviceId, const QString& nome, const QString& storeId, const QString& tenantId,
                         const QString& nomeFantasia) override;
  // Empties the local business data and reloads the whole company from the server; throws when
  // changes not yet sent would be lost, the clear failed (then nothing was deleted) or the load
  // did not finish.
  QStringList limparERessincronizarPorCnpj() override;
  bool vincularTerminal(const QString& codigoEmpresa, const QString& codigoFilial,
                        const std::optional<LiberacaoDoAdministrador::Credenciais>& administrador) override;
};
