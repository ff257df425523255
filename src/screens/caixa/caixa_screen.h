#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "core/widgets/app_overlay_dialog.h"
#include "models/caixa_model.h"
#include "models/turno_caixa_model.h"

class AppButton;
class AppCurrencyField;
class AppTextField;
class CaixaProvider;
class QComboBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class UsuarioProvider;

// What narrows the list of cash periods.
struct FiltroPeriodosCaixa {
  QDateTime inicio;
  QDateTime fim;
  QString empresa = QStringLiteral("Todas");
  QString terminal = QStringLiteral("Todos");
  QString operador = QStringLiteral("Todos");
  QString turno = QStringLiteral("Todos");
  QString status = QStringLiteral("Todos");
  QString tipoPeriodo = QStringLiteral("Todos");
  QString busca;

  // The last 30 days up to `agora`, every choice reset.
  static FiltroPeriodosCaixa inicial(const QDateTime& agora);
  // The history's order kept. nomes: user id -> user name.
  QList<CaixaModel> aplicar(const QList<CaixaModel>& historico, const QMap<QString, QString>& nomes) const;
  static bool ehTurno(const CaixaModel& c);
};

// One of the six action dialogs of the cash screen.
class CaixaAcaoDialog : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CaixaAcaoDialog)

 public:
  struct Config {
    QString titulo;
    QString icone;
    QColor cor;
    QString rotuloConfirmar;
    QString iconeConfirmar;
    int largura = 440;
  };
  CaixaAcaoDialog(QWidget* context, Config config);

  QVBoxLayout* conteudo() const { return conteudo_; }
  void setAcao(std::function<void()> acao) { acao_ = std::move(acao); }
  void setProcessando(bool p);
  bool processando() const { return processando_; }
  void confirmar();
  AppButton* botaoConfirmar() const { return confirmar_; }
  AppButton* botaoCancelar() const { return cancelar_; }

  // Filled by the screen for the dialog it builds; tests read them.
  AppCurrencyField* valor = nullptr;
  AppTextField* data = nullptr;
  AppTextField* nota = nullptr;
  QLabel* difTitulo = nullptr;
  QLabel* difValor = nullptr;

 protected:
  void reject() override;

 private:
  QVBoxLayout* conteudo_ = nullptr;
  AppButton* confirmar_ = nullptr;
  AppButton* cancelar_ = nullptr;
  std::function<void()> acao_;
  bool processando_ = false;
};

// The back office's cash register: the open session's figures, its actions, the
// operational day and the history of cash periods.
class CaixaScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CaixaScreen)

 public:
  struct Dependencias {
    // Absent holders are looked up in the main layout the screen is shown in.
    QPointer<CaixaProvider> caixa;
    QPointer<UsuarioProvider> usuarios;
    QDateTime agora;  // invalid: the current time
  };

  explicit CaixaScreen(Dependencias deps = {}, QWidget* parent = nullptr);
  ~CaixaScreen() override;

  void carregarDados();

  void abrirModalAbertura();
  void abrirModalFechamento();
  void abrirModalSuprimento();
  void abrirModalSangria();
  void abrirModalNovoDiaOperacional();
  void abrirModalEncerrarDiaOperacional();
  void abrirDetalhesCaixa(const CaixaModel& caixa);

  CaixaAcaoDialog* dialogoAtual() const { return dialogo_; }
  FiltroPeriodosCaixa& filtro() { return filtro_; }
  void aplicarFiltro(const FiltroPeriodosCaixa& filtro);
  // The date pickers for the period's start and end.
  void selecionarPeriodo();
  QList<CaixaModel> periodosListados() const;
  const QList<TurnoCaixaModel>& turnos() const { return turnos_; }
  QString rotuloBotaoDia() const;
  QString rotuloBotaoCaixa() const;
  QStringList rotulosIndicadores() const;
  QStringList valoresIndicadores() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void redesenhar();
  void descartar(QWidget*& w);
  void montarCabecalho();
  void montarIndicadores();
  void montarFiltros();
  void montarTabela();
  QMap<QString, QString> nomesOperadores() const;
  std::optional<QString> usuarioAtualId() const;
  void resolverDependencias();
  CaixaAcaoDialog* novoDialogo(CaixaAcaoDialog::Config config);
  void sucesso(const QString& mensagem, const QString& titulo);
  void erroDoCaixa(const QString& titulo);

  Dependencias deps_;
  FiltroPeriodosCaixa filtro_;
  QList<TurnoCaixaModel> turnos_;
  QPointer<CaixaAcaoDialog> dialogo_;
  bool carregado_ = false;

  QVBoxLayout* pagina_ = nullptr;
  QWidget* cabecalho_ = nullptr;
  QWidget* indicadores_ = nullptr;
  QWidget* filtros_ = nullptr;
  QWidget* tabela_ = nullptr;
  QLineEdit* busca_ = nullptr;
  AppButton* botaoDia_ = nullptr;
  AppButton* botaoCaixa_ = nullptr;
  QStringList rotulosIndicadores_;
  QStringList valoresIndicadores_;
};
