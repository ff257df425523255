#pragma once

#include <QString>

#include <memory>
#include <optional>

#include "models/balanca_catalogo_models.h"
#include "models/computador_model.h"

class Database;

// Writes what the terminal form saved: the terminal row, its scale row and, when the NFC-e
// series changed, the fiscal audit entry, all in one transaction.
class TerminalConfiguracaoService {
 public:
  explicit TerminalConfiguracaoService(std::shared_ptr<Database> db = {});

  struct Salvamento {
    ComputadorModel registro;
    std::optional<TerminalBalancaConfigModel> balanca;  // none: the scale row is left as it is
    std::optional<QString> serieNfceAnterior;           // as the row held it before the edit
  };
  // Throws on failure; then nothing of it was written.
  void salvar(const Salvamento& s) const;
  // Only `ativo`, `deletado_em` and `atualizado_em` change.
  void arquivar(const QString& terminalId) const;

  // Another active terminal of the store that already issues NFC-e under `serie`.
  std::optional<ComputadorModel> terminalComMesmaSerieNfce(const QString& filialId, const QString& terminalId,
                                                           const QString& serie) const;
  // The terminal's reservations still waiting, and those of them tied to a sale or an
  // access key: documents waiting for transmission, which are never discarded.
  int reservasPendentes(const QString& terminalId) const;
  int documentosAguardandoTransmissao(const QString& terminalId) const;
  // Discards the terminal's orphan reservations; refuses (AppException) while documents
  // wait for transmission. Returns how many were discarded.
  int descartarReservasOrfas(const QString& terminalId, const QString& motivo) const;

 private:
  std::shared_ptr<Database> db() const;
  std::shared_ptr<Database> db_;
};
