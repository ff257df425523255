#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

// How a raw job ended, as far as the spooler told.
struct ResultadoImpressaoRaw {
  enum class Situacao {
    concluido,  // the spooler finished the job
    naFila,     // accepted, still queued or printing when the wait ran out
    falhou,     // refused, aborted, cancelled or stopped
  };
  Situacao situacao = Situacao::falhou;
  QString impressora;  // the destination actually used
  int jobId = 0;       // 0 when no job was created
  QString mensagem;    // Portuguese, for the operator

  bool sucesso() const { return situacao == Situacao::concluido; }
  bool aceito() const { return situacao != Situacao::falhou; }
};

// The system's printers and raw jobs (receipt bytes, drawer kicks). Names are those of the
// spooler; an empty name or nomePadraoSistema() means the system's default printer.
class ImpressoraBackend {
 public:
  virtual ~ImpressoraBackend();

  // How the system's default printer is offered: "Padrão do Windows" only on Windows.
  static QString nomePadraoSistema();

  virtual QStringList listarImpressoras() = 0;
  virtual std::optional<QString> impressoraPadrao() = 0;
  // Sends the bytes untouched and waits up to `espera` for the job to finish. Blocking:
  // call it from a worker thread.
  virtual ResultadoImpressaoRaw imprimirRaw(const QString& impressora, const QByteArray& dados, const QString& titulo,
                                            std::chrono::milliseconds espera = std::chrono::seconds(15)) = 0;

  // The process-wide backend (CUPS unless replaced); tests install a capturing fake.
  static std::shared_ptr<ImpressoraBackend> atual();
  // nullptr restores the system's backend.
  static void definir(std::shared_ptr<ImpressoraBackend> backend);

  // Empty, or a name this or another system (or an earlier version) stored for the default.
  static bool isNomePadraoSistema(const QString& nome);

  // The backend that reaches a printer by its name: a device file ("/dev/usb/lp0"), a
  // network printer on its raw port ("tcp://192.168.0.50", "192.168.0.50:9100"), else
  // the spooler's (atual()).
  static std::shared_ptr<ImpressoraBackend> paraImpressora(const QString& nome);
};

// A printer reached by writing to its device file; the job ends when every byte was
// written. The file must exist: a missing device is a failure, never a new file.
std::shared_ptr<ImpressoraBackend> criarImpressoraBackendDispositivo();
// A network printer's raw port (9100 unless the name gives one); the job ends when every
// byte was handed over and the connection closed cleanly.
std::shared_ptr<ImpressoraBackend> criarImpressoraBackendTcp();

// The CUPS spooler of this machine.
std::shared_ptr<ImpressoraBackend> criarImpressoraBackendCups();
