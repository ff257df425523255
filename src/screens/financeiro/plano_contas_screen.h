/*
 * Declares the state and entry points of a chart-of-accounts widget. Loaded entries, balances,
 * filters and the current selection live as members, while filtering, tree building and code
 * suggestion are static functions that get their inputs as arguments. Selection is tracked as an
 * entry, a group node and a node key.
 */
#pragma once

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "models/plano_conta_model.h"
#include "services/printing/export_service.h"
#include "widgets/tree_workspace/app_tree_node.h"

class AppFilterBar;
class AppTreePanel;
class AppTreeWorkspace;
class FinanceiroProvider;
class QVBoxLayout;

struct PlanoContasScreenDeps {
  // Turns null by itself when the provider is destroyed, so test it at each use.
  QPointer<FinanceiroProvider> financeiro;  // none: the main layout's
  // Empty by default, and calling an empty std::function throws std::bad_function_call.
  std::function<void(QWidget*, const ExportService::Listagem&)> exportar;
};

// "Plano de Contas": the chart as a tree by class, with its summary cards, filters, the
// detail of an entry or a group, and the entry dialog, duplicate, status and deletion.
class PlanoContasScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(PlanoContasScreen)

 public:
  struct Filtros {
    QString busca;
    QString classificacao = QStringLiteral("TODAS");
    QString status = QStringLiteral("TODAS");
    QString nivel = QStringLiteral("TODOS");
    bool apenasAnaliticas = false;
    bool apenasComSaldo = false;
    bool apenasPadrao = false;
    bool ativos() const;
  };

  explicit PlanoContasScreen(PlanoContasScreenDeps deps = {}, QWidget* parent = nullptr);

  // Being static, it can't see filtros_ or saldos_; the caller has to pass them.
  static QList<PlanoContaModel> filtrar(const QList<PlanoContaModel>& contas, const Filtros& f,
                                        const QHash<QString, qint64>& saldos);
  // One top node "Todas as contas" over the five class nodes.
  static QList<AppTreeNodePtr> construirArvore(const QList<PlanoContaModel>& filtradas, bool expandirTudo);
  // The code a new entry starts with.
  static QString sugerirCodigo(const QString& grupoPrefixo, const QString& tipo);

  void carregarDados();
  const QList<PlanoContaModel>& contas() const { return contas_; }
  // Can be empty, so check it before dereferencing.
  const std::optional<PlanoContaModel>& selecionada() const { return selecionada_; }
  const QHash<QString, qint64>& saldos() const { return saldos_; }
  // Writing through this reference runs no code; aplicarFiltros() is a separate call.
  Filtros& filtros() { return filtros_; }
  void aplicarFiltros();
  void selecionarNo(const AppTreeNodePtr& no);
  void selecionarConta(const QString& id);

  ExportService::Listagem listagem() const;
  void abrirNovaConta(const QString& grupoPrefixo = {});
  void abrirEditarConta(const PlanoContaModel& conta);
  void duplicarConta(const PlanoContaModel& conta);
  void alternarStatus(const PlanoContaModel& conta);
  void excluirConta(const PlanoContaModel& conta);
  void abrirModalMaisFiltros();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void redesenhar();
  void redesenharDetalhe();
  QWidget* construirDetalheConta(const PlanoContaModel& c);
  QWidget* construirDetalheGrupo(const AppTreeNode& no);
  void abrirDialogo(const std::optional<PlanoContaModel>& conta, const QString& prefixo);

  PlanoContasScreenDeps deps_;
  bool carregouUmaVez_ = false;
  bool carregando_ = true;
  bool expandirTudo_ = false;
  QList<PlanoContaModel> contas_;
  QHash<QString, qint64> saldos_;
  std::optional<PlanoContaModel> selecionada_;
  // A copy of the node held by value, not a pointer into the tree.
  std::optional<AppTreeNode> grupo_;
  // Starts non-empty, so a value here doesn't prove that selecionada_ is set.
  QString noSelecionado_ = QStringLiteral("1.1.1.2");
  Filtros filtros_;
  QVBoxLayout* cartoes_ = nullptr;
  AppFilterBar* barra_ = nullptr;
  AppTreePanel* arvore_ = nullptr;
  AppTreeWorkspace* workspace_ = nullptr;
  QWidget* carregandoPainel_ = nullptr;
};
