#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

#include "models/mdfe_model.h"
#include "models/motorista_model.h"
#include "models/veiculo_model.h"
#include "repositories/rotas_ativas.h"
#include "repositories/transportadoras_ativas.h"
#include "repositories/transporte_cadastro.h"

class Database;
class MdfeService;
class QComboBox;
class QLabel;
class QPixmap;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

struct MdfeScreenDependencias {
  std::shared_ptr<Database> database;                      // none: the process-wide one
  MdfeService* servico = nullptr;                          // none: the process-wide one
  std::shared_ptr<TransportadorasAtivas> transportadoras;  // none: the register is not available
  std::shared_ptr<RotasAtivas> rotas;                      // none: the register is not available
  std::optional<TransporteDependencias> frota;             // the drivers and vehicles; none: not available
};

// "MDF-e • Gestão e Emissão de Manifestos": the manifests of the service's list in five views
// (monitor, a manifest recorded here, import of a carrier's file, closing at the tax authority,
// conference of the NF-e carried). Event requests and stores run on workers; a message of
// success follows what was read back.
class MdfeScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(MdfeScreen)

 public:
  enum class SubMenu { monitor, emissao, importacao, encerramento, conferenciaNfe };
  using Dependencias = MdfeScreenDependencias;

  explicit MdfeScreen(Dependencias deps = {}, QWidget* parent = nullptr);
  ~MdfeScreen() override;

  void irParaMenu(SubMenu menu, const std::optional<MdfeModel>& contexto = std::nullopt);
  SubMenu menuAtual() const { return menu_; }
  void setFiltroStatus(const QString& status);
  void setBusca(const QString& texto);
  // The manifests the monitor lists now.
  QList<MdfeModel> listados() const;

  // import: the file chooser, then the file's bytes
  void selecionarXml();
  void importarBytes(const QByteArray& bytes);
  // emission
  void adicionarChaveNfe();
  void removerChaveNfe(const QString& chave);
  void limparFormulario();
  void gravarNovoMdfe();
  QLineEdit* campo(const QString& nome) const;
  const QStringList& chavesNfe() const { return chavesNfe_; }
  QComboBox* comboRotas() const { return comboRotas_; }
  QComboBox* comboTransportadoras() const { return comboTransportadoras_; }
  QComboBox* comboMotoristas() const { return comboMotoristas_; }
  QComboBox* comboVeiculos() const { return comboVeiculos_; }
  // "Percurso Intermediário MDF-e: ..." while the chosen route crosses other states; else empty.
  QString textoPercurso() const;
  // closing
  void escolherParaEncerrar(const MdfeModel& m);
  void encerrar();
  bool transmitindo() const { return transmitindo_; }
  // card actions
  void remover(const MdfeModel& m);
  void removerConfirmado(const MdfeModel& m);
  void confirmarCancelamento(const MdfeModel& m);
  void mostrarDetalhes(const MdfeModel& m);
  // conference: the goods-receipt stage of the key's pre-entry, or the NF-e import when the
  // key has none yet
  void abrirNaEntrada(const QString& chave, int posicao);

  // The last message shown (title and text), for the checks of the screen's flows.
  QString ultimoTitulo() const { return ultimoTitulo_; }
  QString ultimaMensagem() const { return ultimaMensagem_; }

  static QString numeroNfeDaChave(const QString& chave, int posicao);
  // "1.250,50" -> 1250.5, "1.250" -> 1250, "1.5" -> 1.5; what does not read as a number is 0
  static double lerDecimal(const QString& texto);

 signals:
  void carregado();
  void importado(bool sucesso);
  void gravado(bool sucesso);
  void encerramentoConcluido(bool sucesso);
  void cancelamentoConcluido(bool sucesso);
  void entradaAberta(bool preEntradaEncontrada);

 private:
  void construir();
  void reconstruir();
  QWidget* construirMonitor();
  QWidget* construirEmissao();
  QWidget* construirImportacao();
  QWidget* construirEncerramento();
  QWidget* construirConferencia();
  QWidget* cartao(const MdfeModel& m);
  void preencherListaMonitor();
  void mostrarChaves();
  void atualizarPercurso();
  void esmaecerVisaoAnterior(const QPixmap& anterior);
  void avisar(const QString& texto, const QString& titulo, int tipo);
  std::shared_ptr<Database> db() const;
  MdfeService& servico() const;

  Dependencias deps_;
  SubMenu menu_ = SubMenu::monitor;
  QString filtroStatus_ = QStringLiteral("TODOS");
  QString busca_;
  std::optional<MdfeModel> importado_;
  std::optional<MdfeModel> encerramento_;
  std::optional<MdfeModel> conferencia_;
  QString municipioEncerramento_;
  QString ufEncerramento_;
  bool transmitindo_ = false;
  QList<TransportadoraResumo> transportadoras_;
  QList<RotaResumo> rotas_;
  std::optional<RotaResumo> rotaSelecionada_;
  std::optional<TransportadoraResumo> transportadoraSelecionada_;
  QList<MotoristaModel> motoristas_;
  QList<VeiculoModel> veiculos_;
  std::optional<MotoristaModel> motoristaSelecionado_;
  std::optional<VeiculoModel> veiculoSelecionado_;
  QStringList chavesNfe_;
  QString ultimoTitulo_;
  QString ultimaMensagem_;

  QVBoxLayout* cabecalho_ = nullptr;
  QStackedWidget* pilha_ = nullptr;
  QWidget* barraMenus_ = nullptr;
  QList<QPointer<QLineEdit>> camposEmissao_;
  QComboBox* comboRotas_ = nullptr;
  QComboBox* comboTransportadoras_ = nullptr;
  QComboBox* comboMotoristas_ = nullptr;
  QComboBox* comboVeiculos_ = nullptr;
  QLabel* faixaPercurso_ = nullptr;
  QWidget* listaChaves_ = nullptr;
  QPointer<QWidget> listaMonitor_;
  QPointer<QLineEdit> campoBusca_;
};
