#pragma once

#include <QList>
#include <QMetaType>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "models/natureza_operacao_model.h"
#include "widgets/tree_workspace/app_tree_node.h"

class AppButton;
class AppDropdown;
class AppFilterBar;
class AppTextArea;
class AppTextField;
class AppTreePanel;
class AppTreeWorkspace;
class Database;
class QStackedWidget;
class QVBoxLayout;

Q_DECLARE_METATYPE(NaturezaOperacaoModel)

// "Naturezas da Operação": the natures in a tree by direction and kind, with filters and a
// summary, a detail panel of the chosen nature (six tabs) or group, the form that creates or
// edits one, and the footer actions (duplicate, activate, delete).
class NaturezasOperacaoScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(NaturezasOperacaoScreen)

 public:
  struct Dependencias {
    std::shared_ptr<Database> database;
    // Leaving the screen; without it the navigator closes the screen when it can.
    std::function<void()> onVoltar;
  };

  // What the form holds while a nature is created or edited.
  struct Formulario {
    QString codigo;
    QString descricao;
    QString cfopEstadual = QStringLiteral("5102");
    QString cfopInterestadual = QStringLiteral("6102");
    QString cfopExterior = QStringLiteral("7102");
    QString cfopStEstadual = QStringLiteral("5405");
    QString cfopStInterestadual = QStringLiteral("6403");
    QString observacoes;
    QString tipoMovimento = QStringLiteral("SAIDA");
    QString finalidade = QStringLiteral("1");
    bool movimentaEstoque = true;
    bool movimentaFinanceiro = true;
    bool operacaoFiscal = true;
    bool permiteNfe = true;
    bool permiteNfce = true;
    bool padraoVenda = false;
    bool padraoNfce = false;
    bool ativo = true;
  };

  struct Filtros {
    QString busca;
    QString tipo = QStringLiteral("TODOS");
    QString movimento = QStringLiteral("TODOS");
    QString status = QStringLiteral("TODOS");
    bool apenasNfe = false;
    bool apenasNfce = false;
    bool apenasPadrao = false;
    bool ativos() const;
  };

  explicit NaturezasOperacaoScreen(Dependencias deps = {}, QWidget* parent = nullptr);

  // State, read by the views and by tests.
  bool carregando() const { return carregando_; }
  const std::optional<QString>& erroCarga() const { return erroCarga_; }
  const QList<NaturezaOperacaoModel>& naturezas() const { return naturezas_; }
  const std::optional<NaturezaOperacaoModel>& selecionada() const { return selecionada_; }
  AppTreeNodePtr grupoSelecionado() const { return grupoSelecionado_; }
  QString noSelecionadoId() const { return noSelecionadoId_; }
  int totalProdutos() const { return totalProdutos_; }
  bool editando() const { return editando_; }
  bool criando() const { return criando_; }
  bool salvando() const { return salvando_; }
  int abaDetalhe() const { return abaDetalhe_; }
  Formulario& formulario() { return form_; }
  Filtros& filtros() { return filtros_; }
  QString ultimoAviso() const { return ultimoAviso_; }
  // The form's text field by name ("codigo", "descricao", "cfopEstadual", ...), while shown.
  AppTextField* campo(const QString& nome) const;
  QWidget* painelDetalhe() const { return detalhe_; }
  QWidget* rodape() const { return rodape_; }
  AppTreePanel* painelArvore() const { return arvore_; }

  QList<NaturezaOperacaoModel> naturezasFiltradas() const;
  QList<AppTreeNodePtr> construirArvore() const;
  // Redraws the tree, the detail panel and the footer from the state.
  void atualizarVisoes();

  void carregarDados(std::function<void(bool ok)> depois = {});
  void selecionarNo(const AppTreeNodePtr& no);
  void selecionarAba(int indice);
  void aplicarFiltros();
  void limparFiltros();
  void abrirModalMaisFiltros();
  void iniciarCriacao(const std::optional<QString>& subcategoriaPadrao = std::nullopt);
  void iniciarEdicao(const NaturezaOperacaoModel& natureza);
  void cancelarEdicao();
  bool temAlteracoesNaoSalvas() const;
  void tentarVoltar();
  void salvarFormulario();
  void alternarStatus(const NaturezaOperacaoModel& natureza);
  void duplicarNatureza(const NaturezaOperacaoModel& natureza);
  void excluirNatureza(const NaturezaOperacaoModel& natureza);
  // Opens the CFOP search for one of the five CFOP inputs ("cfopEstadual", ...).
  void selecionarCfop(const QString& campo);

 signals:
  void carregado();
  // A save, status change, duplication or deletion has ended (well or not).
  void operacaoConcluida();

 private:
  void avisar(const QString& texto, bool erro);
  void mostrarPagina();
  void atualizarResumo();
  void atualizarArvore();
  void atualizarDetalhe();
  void atualizarRodape();
  void selecionarNatureza(const NaturezaOperacaoModel& n);
  // Asks "Descartar alterações?" when the form holds changes; runs `seguir` when it may go on.
  void confirmarDescarte(const QString& mensagem, const QString& rotuloDescartar, std::function<void()> seguir);
  void preencherFormulario(const NaturezaOperacaoModel& n);
  bool validarFormulario();
  std::shared_ptr<Database> db() const;

  QWidget* painelFormulario();
  QWidget* painelGrupo(const AppTreeNodePtr& grupo);
  QWidget* painelNatureza(const NaturezaOperacaoModel& n);
  QWidget* conteudoAba(const NaturezaOperacaoModel& n);
  QWidget* abaGeral(const NaturezaOperacaoModel& n);
  QWidget* abaCfop(const NaturezaOperacaoModel& n);
  QWidget* abaLinhas(const QString& titulo, const QList<QPair<QString, QString>>& linhas);
  QWidget* itemSwitch(const QString& titulo, const QString& subtitulo, bool* valor, QWidget* parent);

  Dependencias deps_;
  QList<NaturezaOperacaoModel> naturezas_;
  std::optional<NaturezaOperacaoModel> selecionada_;
  AppTreeNodePtr grupoSelecionado_;
  QString noSelecionadoId_ = QStringLiteral("VND-001");
  bool carregando_ = true;
  std::optional<QString> erroCarga_;
  int totalProdutos_ = 0;
  bool editando_ = false;
  bool criando_ = false;
  bool salvando_ = false;
  bool expandirTudo_ = false;
  int abaDetalhe_ = 0;
  Formulario form_;
  Filtros filtros_;
  QString ultimoAviso_;

  QStackedWidget* paginas_ = nullptr;
  QVBoxLayout* paginaErro_ = nullptr;
  QVBoxLayout* resumo_ = nullptr;
  AppFilterBar* barraFiltros_ = nullptr;
  AppDropdown* filtroTipo_ = nullptr;
  AppDropdown* filtroMovimento_ = nullptr;
  AppDropdown* filtroStatus_ = nullptr;
  AppTreePanel* arvore_ = nullptr;
  AppTreeWorkspace* workspace_ = nullptr;
  QPointer<QWidget> detalhe_;
  QVBoxLayout* rodapeLayout_ = nullptr;
  QPointer<QWidget> rodape_;
  QList<QPair<QString, QPointer<AppTextField>>> campos_;
};
