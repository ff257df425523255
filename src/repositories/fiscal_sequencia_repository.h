#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

class Database;
class DatabaseExecutor;

// A numbering series of fiscal documents (`fiscal_sequencia`).
struct FiscalSequenciaModel {
  QString id;
  QString empresaId;
  QString ambiente;
  QString modelo;  // "65" NFC-e, "55" NF-e
  QString serie;
  qint64 ultimoNumero = 0;  // the next number is one more
  bool bloqueado = false;
  std::optional<QString> filialId;
  std::optional<QString> terminalId;
  QString tipoAlocacao = QStringLiteral("EXCLUSIVA_TERMINAL");
  std::optional<QString> observacao;
};

// Series and number reservations of the fiscal documents. The reservations of a terminal
// are read and discarded here; the series themselves come with the fiscal configuration
// and, until then, their operations report that they are not available.
class FiscalSequenciaRepository {
 public:
  FiscalSequenciaRepository();  // the process-wide database
  explicit FiscalSequenciaRepository(std::shared_ptr<Database> db);
  virtual ~FiscalSequenciaRepository();

  struct SequenciaObtida {
    FiscalSequenciaModel sequencia;
    bool criada = false;  // inserted by this call (its counter was never used)
  };

  virtual void garantirSequenciasPadrao(const QString& empresaId, const QString& filialId,
                                        const std::optional<QString>& terminalId);
  virtual QList<FiscalSequenciaModel> listarPorFilialEMunicipio(const QString& ambiente, const QString& empresaId,
                                                                const QString& filialId, const QString& modelo);
  virtual SequenciaObtida obterOuCriarSequencia(const QString& ambiente, const QString& empresaId,
                                                const QString& modelo, const QString& serie, const QString& filialId,
                                                const QString& terminalId, const QString& tipoAlocacao,
                                                const QString& observacao);
  // Sets the last number. Moving a counter back needs a justification of 15 characters or more.
  virtual void ajustarNumeroInicial(const QString& ambiente, const QString& empresaId,
                                    const std::optional<QString>& justificativa, const QString& modelo,
                                    qint64 novoUltimoNumero, const QString& serie);

  // Reservations of the terminal still "RESERVADO".
  virtual int obterPendenciasPorTerminal(const QString& terminalId);
  virtual QList<QVariantMap> listarPendenciasPorTerminal(const QString& terminalId);
  // Marks them "CANCELADO" with the reason; returns how many.
  virtual int cancelarReservasPendentesTerminal(const QString& terminalId, const QString& motivo);

 private:
  std::shared_ptr<Database> db() const;
  std::shared_ptr<Database> db_;
};
