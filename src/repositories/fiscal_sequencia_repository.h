#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

#include "models/fiscal_documento_model.h"
#include "models/fiscal_sequencia_model.h"

class Database;
class DatabaseExecutor;

// A series with what the numbering screen shows beside it.
struct SequenciaFiscalDetalhada {
  FiscalSequenciaModel sequencia;
  QString terminalNome;  // "Geral / Compartilhado" when not bound
  int pendencias = 0;    // its reservations still "RESERVADO"
  // the terminals on other databases of the company that took numbers from it: "Caixa a (até o nº 5)"
  QStringList outrosTerminais;
};

// A series a terminal on another database of the company takes numbers from, as learnt from
// its reservations.
struct SerieDeOutroTerminal {
  QString terminalId;
  QString terminalNome;  // its name among the store's terminals, else its id
  QString ambiente;
  QString modelo;
  QString serie;
  qint64 ultimoNumero = 0;
};

// The settings key of a terminal paired by code into a company that already had other
// terminals: their names, until this terminal's own NFC-e series is set (each starts on series 1).
inline constexpr const char* kChaveSerieNfceADefinir = "serie_nfce_a_definir";

// Identifies one reserved number.
struct ReservaNumeroFiscalChave {
  QString empresaId;
  QString ambiente;
  QString modelo;
  QString serie;
  qint64 numero = 0;
};

// Numbering series of the fiscal documents (`fiscal_sequencia`) and the numbers handed out
// from them (`fiscal_reserva_numero`). Environment, model and series are normalised
// wherever they come in: environment upper case and trimmed, model trimmed, series as its
// whole number ("01" is series "1"; empty is "1").
class FiscalSequenciaRepository {
 public:
  FiscalSequenciaRepository();  // the process-wide database
  explicit FiscalSequenciaRepository(std::shared_ptr<Database> db);
  virtual ~FiscalSequenciaRepository();

  struct SequenciaObtida {
    FiscalSequenciaModel sequencia;
    bool criada = false;  // inserted by this call (its counter was never used)
  };

  // The four default series (NFC-e and NF-e series 1, both environments) of the company,
  // for the store (else the head office) and the terminal (else the store's oldest), and
  // series "1" on a terminal that has none. Company id: trimmed, "empresa-principal" when empty.
  virtual void garantirSequenciasPadrao(const QString& empresaId, const QString& filialId,
                                        const std::optional<QString>& terminalId);
  // The company's series of that environment and store (and those of no store), of one
  // model unless `modelo` is empty.
  virtual QList<FiscalSequenciaModel> listarPorFilialEMunicipio(const QString& ambiente, const QString& empresaId,
                                                                const QString& filialId, const QString& modelo);
  // The series, created when missing (allocation: the one given, else exclusive for model
  // "65" and shared for the others). An existing series is returned unchanged.
  virtual SequenciaObtida obterOuCriarSequencia(const QString& ambiente, const QString& empresaId,
                                                const QString& modelo, const QString& serie, const QString& filialId,
                                                const QString& terminalId, const QString& tipoAlocacao,
                                                const QString& observacao);
  // A series the administrator registers, with its last number: refused, by name, when it
  // exists already (any spelling of that number) and when an exclusive one names no
  // terminal. Returns the stored row as read back.
  virtual FiscalSequenciaModel cadastrarSequencia(const QString& ambiente, const QString& empresaId,
                                                  const QString& modelo, const QString& serie, const QString& filialId,
                                                  const QString& terminalId, const QString& tipoAlocacao,
                                                  qint64 ultimoNumero);
  // The same inside a caller's transaction.
  static SequenciaObtida obterOuCriarSequencia(DatabaseExecutor& executor, const QString& ambiente,
                                               const QString& empresaId, const QString& modelo, const QString& serie);
  // Sets the last number. Moving a counter back needs a justification of 15 characters or more.
  virtual void ajustarNumeroInicial(const QString& ambiente, const QString& empresaId,
                                    const std::optional<QString>& justificativa, const QString& modelo,
                                    qint64 novoUltimoNumero, const QString& serie);

  // Blocks (no number is handed out) or frees the series, with its audit row.
  virtual void alternarBloqueioSerie(bool bloqueado, const QString& sequenciaId);
  // Moves the series (created when missing) to another terminal, with its audit row, in
  // one transaction. Refused while the current terminal holds reserved numbers of the
  // company. An NFC-e series is also written into both terminals' rows; one given to this
  // terminal (`paraEsteTerminal`) answers a pairing's notice to choose its own.
  virtual void transferirSerie(const QString& ambiente, const QString& empresaId, const QString& justificativa,
                               const QString& modelo, const QString& terminalDestinoId, const QString& serie,
                               bool paraEsteTerminal = false);

  // Refuses (AppException) a series from which a terminal on another database of the company,
  // other than `terminalId`, has taken numbers: nothing else keeps the two from one number.
  static void recusarSerieDeOutroTerminal(DatabaseExecutor& ex, const QString& empresaId, const QString& ambiente,
                                          const QString& modelo, const QString& serie, const QString& terminalId);
  // Refuses (AppException) an NFC-e number while this database's terminal, paired into a company
  // with other terminals, has not set its own NFC-e series.
  static void recusarSerieNfceADefinir(DatabaseExecutor& ex, const QString& modelo);
  // The other terminals' names while this database's NFC-e series is still to be set, else empty.
  static QString serieNfceADefinir(DatabaseExecutor& ex);
  // The NFC-e series of this database's terminal was set by the user: the pairing's notice goes.
  static void serieNfceDefinida(DatabaseExecutor& ex);
  // The next number of the series, in one transaction: the series is created when missing,
  // an unowned exclusive series is bound to the terminal, another terminal's exclusive
  // series and a blocked series are refused (AppException, nothing written).
  qint64 reservarProximoNumero(const QString& empresaId, const QString& ambiente, const QString& modelo,
                               const QString& serie, const std::optional<QString>& filialId = std::nullopt,
                               const std::optional<QString>& terminalId = std::nullopt,
                               const std::optional<QString>& vendaId = std::nullopt);

  // The first number of [inicial, final] a document of this database carries in that series
  // (authorised, refused with its key, cancelled, waiting: anything but voided), described for
  // the user; none when the range is free to void. A reservation no document took (an emission
  // cut short) is what voiding is for.
  static std::optional<QString> numeroUsadoNaFaixa(DatabaseExecutor& ex, const QString& empresaId,
                                                   const QString& ambiente, const QString& modelo, const QString& serie,
                                                   qint64 inicial, qint64 final);
  std::optional<QString> numeroUsadoNaFaixa(const QString& empresaId, const QString& ambiente, const QString& modelo,
                                            const QString& serie, qint64 inicial, qint64 final);

  // The number a sale already holds reserved in that series without a fiscal document
  // carrying it (an emission cut short before its save), or none.
  std::optional<qint64> reservaPendenteDaVenda(const QString& empresaId, const QString& ambiente, const QString& modelo,
                                               const QString& serie, const QString& vendaId);
  // Ordered by model, then series (as text). An empty result is repaired: defaults on an
  // empty table; the series of a placeholder company id that names no company are given
  // to this company; series "1" in the environment asked for.
  QList<FiscalSequenciaModel> listarSequenciasPorEmpresa(const QString& empresaId,
                                                         const std::optional<QString>& ambiente = std::nullopt,
                                                         const std::optional<QString>& filialId = std::nullopt);
  // Every series terminals on other databases of the company use, by model, series and terminal.
  QList<SerieDeOutroTerminal> seriesDeOutrosTerminais(const QString& empresaId);
  QList<SequenciaFiscalDetalhada> listarSequenciasDetalhadas(const QString& empresaId,
                                                             const std::optional<QString>& ambiente = std::nullopt,
                                                             const std::optional<QString>& filialId = std::nullopt);

  // The document of a reserved number reached its final outcome (authorised, denied,
  // cancelled, or the number voided): the reservation stops counting as pending. Returns
  // how many reservations were marked (0 when it was not pending). With an executor, inside
  // the caller's transaction.
  int marcarReservaUtilizada(const ReservaNumeroFiscalChave& reserva, const std::optional<QString>& chaveAcesso,
                             DatabaseExecutor* executor = nullptr);
  // Whether a document in that state has reached its final outcome; one in contingency or
  // waiting for an answer keeps its number pending.
  static bool desfechoFinal(StatusDocumentoFiscal status);

  // Reservations of the terminal still "RESERVADO".
  virtual int obterPendenciasPorTerminal(const QString& terminalId);
  virtual QList<QVariantMap> listarPendenciasPorTerminal(const QString& terminalId);
  // Marks them "CANCELADO" with the reason; returns how many.
  virtual int cancelarReservasPendentesTerminal(const QString& terminalId, const QString& motivo);

 private:
  std::shared_ptr<Database> db() const;
  std::shared_ptr<Database> db_;
};
