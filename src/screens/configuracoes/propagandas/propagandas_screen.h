#pragma once

#include <QList>
#include <QPair>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "services/pdv/tela_descanso_service.h"

class AppSearchField;
class ConfiguracaoProvider;
class Database;
class FilialProvider;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTableWidget;
class QVBoxLayout;
class AppButton;

// The counter's screensaver set-up and the company's advertising campaigns: settings in four
// columns (on/off and idle time, what the store's own frame shows, which campaigns, which
// stores), the campaigns with search and status chips, and the way into their form and preview.
class PropagandasScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(PropagandasScreen)

 public:
  using Opcao = QPair<QString, QString>;
  struct Deps {
    ConfiguracaoProvider* configuracoes = nullptr;  // default: the main layout's
    FilialProvider* filiais = nullptr;              // default: the main layout's
    std::shared_ptr<Database> database;             // default: the process-wide one
    std::function<std::optional<QString>()> escolherImagem;
    const Clock* relogio = nullptr;
  };

  explicit PropagandasScreen(Deps deps, QWidget* parent = nullptr);
  // The shared service's clock goes back to the system's when it was this screen's.
  ~PropagandasScreen() override;

  void carregar();
  void salvar();
  void cancelar();
  void definirFiltro(std::optional<StatusCampanhaPropaganda> status);
  void definirBusca(const QString& texto);
  void abrirCadastro(const std::optional<CampanhaPropagandaModel>& campanha);
  void visualizar(const std::optional<CampanhaPropagandaModel>& campanha);
  void duplicar(const QString& id);
  void alternarAtivo(const CampanhaPropagandaModel& campanha);
  void excluir(const CampanhaPropagandaModel& campanha);
  void selecionarFilial(const QString& id, bool marcada);

  const QList<CampanhaPropagandaModel>& campanhas() const { return campanhas_; }
  bool alteracoesPendentes() const { return pendente_; }
  QString textoRodape() const;
  // The stores offered, as (id, display name); the three examples when none is loaded.
  QList<Opcao> filiaisDisponiveis() const;
  QList<Opcao> terminaisDisponiveis() const;
  QString textoFiliais() const;  // "TODAS" or the chosen ids joined by ","
  TelaDescansoConfig configEditada() const;
  QString empresaId() const;
  QComboBox* tempoInatividade() const { return tempo_; }
  QLineEdit* mensagem() const { return mensagem_; }
  QTableWidget* tabela() const { return tabela_; }

  static const QList<QPair<int, QString>>& temposInatividade();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void resolver();
  void construir();
  void aplicarConfig(const TelaDescansoConfig& c);
  void preencherTabela();
  void marcarPendente();
  QString textoEscopo(const QString& escopo, const QString& todos, const QList<Opcao>& opcoes) const;

  Deps deps_;
  bool resolvido_ = false;
  bool carregando_ = true;
  bool salvando_ = false;
  bool pendente_ = false;
  bool aplicando_ = false;
  int segundos_ = 180;
  std::optional<StatusCampanhaPropaganda> filtro_;
  QString busca_;
  QList<CampanhaPropagandaModel> campanhas_;
  QStringList filiaisEscolhidas_;

  QCheckBox* habilitar_ = nullptr;
  QComboBox* tempo_ = nullptr;
  QCheckBox* logo_ = nullptr;
  QCheckBox* relogio_ = nullptr;
  QCheckBox* boasVindas_ = nullptr;
  QCheckBox* logoSobre_ = nullptr;
  QCheckBox* relogioSobre_ = nullptr;
  QLineEdit* mensagem_ = nullptr;
  QLabel* contador_ = nullptr;
  QRadioButton* todas_ = nullptr;
  QRadioButton* selecionadas_ = nullptr;
  QLabel* resumoFiliais_ = nullptr;
  QVBoxLayout* filiaisLayout_ = nullptr;
  QList<QCheckBox*> filiaisCaixas_;
  QCheckBox* todasFiliais_ = nullptr;
  AppSearchField* buscaCampo_ = nullptr;
  QList<AppButton*> chips_;
  QTableWidget* tabela_ = nullptr;
  QLabel* rodape_ = nullptr;
  AppButton* cancelar_ = nullptr;
  AppButton* salvarBotao_ = nullptr;
};
