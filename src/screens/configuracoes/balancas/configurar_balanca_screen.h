#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "models/balanca_catalogo_models.h"
#include "models/computador_model.h"
#include "platform/serial/portas_seriais.h"

class BalancaCatalogoRepository;
class QVBoxLayout;

// One terminal's scale in one pass: model from the catalogue, connection and port, serial
// parameters, a weighing test and the save of the terminal row with its scale row. Shows
// only what really happened: no weight until a test read one, and only a test that ran is
// stored as the last test.
class ConfigurarBalancaScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ConfigurarBalancaScreen)

 public:
  struct Leitura {
    QString dataHora;  // "25/09/2026 17:47:11"
    QString peso;      // "1,257"
    QString situacao;
  };
  enum class EstadoTeste { naoTestada, testando, conectada, falhou };

  ConfigurarBalancaScreen(std::optional<ComputadorModel> terminal, std::function<void()> onSaved,
                          std::function<void()> aoFechar = {}, std::shared_ptr<BalancaCatalogoRepository> repo = {},
                          QWidget* parent = nullptr);
  ~ConfigurarBalancaScreen() override;

  // Pushed on the application's navigator, or shown as a window of its own without one;
  // `aoFechar` runs when it closes.
  static ConfigurarBalancaScreen* abrir(QWidget* context, std::optional<ComputadorModel> terminal,
                                        std::function<void()> onSaved = {}, std::function<void()> aoFechar = {});

  bool carregando() const { return carregando_; }
  bool salvando() const { return salvando_; }
  bool testando() const { return estadoTeste_ == EstadoTeste::testando; }
  EstadoTeste estadoTeste() const { return estadoTeste_; }
  const QString& mensagemTeste() const { return mensagemTeste_; }
  std::optional<QString> pesoTexto() const { return pesoTexto_; }
  const QList<Leitura>& leituras() const { return leituras_; }
  const ComputadorModel& computador() const { return computador_; }
  std::optional<QString> fabricanteId() const { return fabricanteId_; }
  std::optional<QString> modeloId() const { return modeloId_; }
  std::optional<QString> perfilId() const { return perfilId_; }
  QString porta() const { return porta_; }
  int baudRate() const { return baudRate_; }
  QString protocoloId() const { return protocoloId_; }
  QString configuracaoAplicadaJson() const;

  void selecionarModeloPorId(const QString& id);
  void escolherFabricante(const QString& id);
  void definirPorta(const QString& porta);
  void definirTipoConexao(const QString& codigo);
  void definirLinha(int baud, int dataBits, const QString& paridade, int stopBits);
  void testarPesagem();
  void salvar();
  void limparLeituras();
  void fechar();

 signals:
  void testeTerminado();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void inicializarDados();
  void aplicarPerfilDoModelo(const QString& modeloId);
  void construir();
  QWidget* topo();
  QWidget* stepper();
  QWidget* colunaEsquerda();
  QWidget* colunaDireita();
  QWidget* avancadas();
  QWidget* rodape();
  void abrirDialogNaoSeiQualE();
  void abrirCatalogo();

  std::function<void()> onSaved_;
  std::function<void()> aoFechar_;
  std::shared_ptr<BalancaCatalogoRepository> repo_;
  ComputadorModel computador_;
  bool carregando_ = true;
  bool salvando_ = false;
  bool fechado_ = false;
  bool avancadasAbertas_ = false;
  bool ladoALado_ = false;
  QList<BalancaFabricanteModel> fabricantes_;
  QList<BalancaModeloModel> modelos_;
  QList<BalancaPerfilModel> perfis_;
  QList<PortaSerialInfo> portas_;
  std::optional<TerminalBalancaConfigModel> configuracao_;
  std::optional<QString> fabricanteId_;
  std::optional<QString> modeloId_;
  std::optional<QString> perfilId_;
  QString tipoConexao_ = QStringLiteral("SERIAL_COM");
  QString porta_;
  int baudRate_ = 9600;
  int dataBits_ = 8;
  QString paridade_ = QStringLiteral("NONE");
  int stopBits_ = 1;
  QString protocoloId_ = QStringLiteral("TOLEDO_PRT1");
  int timeoutMs_ = 1500;
  EstadoTeste estadoTeste_ = EstadoTeste::naoTestada;
  QString mensagemTeste_;
  std::optional<QString> pesoTexto_;
  std::optional<QString> resultadoTeste_;  // the line stored as the last test, when one ran here
  std::optional<QDateTime> testeEm_;
  QList<Leitura> leituras_;
  QVBoxLayout* raiz_ = nullptr;
};
