/*
 * Declares the page in two layers: plain values that hold the promotion being edited, and pointers
 * to the widgets that show them. The list screen builds the page with a promotion or none, its
 * resolved dependencies and two callbacks through which the page reports how it ended. Items are
 * addressed by index, both for editing a row and for reaching its input fields. The accessors let
 * callers read the values without going through the widgets.
 */
#pragma once

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <optional>

#include "models/promocao_model.h"
#include "screens/promocoes/promocoes_dependencias.h"

class AppDialog;
class AppDropdown;
class AppFormFooter;
class AppProductSearchAutocomplete;
class AppScreenShortcuts;
class AppTextArea;
class AppTextField;
class AppTimeField;
class CustomDateField;
class QLabel;
class QLineEdit;
class QVBoxLayout;

// Creates or edits one promotion: its own fields on the left (name, period, description,
// priority, initial status, stores) and its products on the right, each with a fixed price
// or a percentage off and a minimum quantity, with a warning when other promotions cover
// the same products in the same period. Nothing is written until a save succeeds.
class PromocaoFormPage : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(PromocaoFormPage)

 public:
  // The dependencies and callbacks arrive by value and are kept as members, so later changes to
  // the caller's struct don't reach an open page. PromocoesScreen closes the form from both
  // callbacks and reloads its list from onSaved alone.
  PromocaoFormPage(std::optional<PromocaoModel> promocao, PromocoesDependencias deps, std::function<void()> onCancel,
                   std::function<void()> onSaved, QWidget* parent = nullptr);
  ~PromocaoFormPage() override;

  // A promotion handed in with an empty id still counts as new. Any non-empty id counts as an
  // edit, which also covers the promotion PromocoesScreen prepares for a single product.
  bool isEditing() const { return promocao_ && !promocao_->id.isEmpty(); }
  QDateTime inicioCompleto() const;
  QDateTime fimCompleto() const;

  // Validates and saves; answers whether a save was made.
  bool salvar();
  void adicionarItem(const ProdutoModel& produto);
  AppDialog* adicionarLotePorCategoria();
  void removerItem(int indice);
  void verificarConflitos();
  qint64 calcularEconomiaMedia() const;
  void limparERefocarBuscaProduto();

  // Row edits, with typed text as the user enters it.
  void setTipoItem(int indice, TipoPromocaoItem tipo);
  void setValorItem(int indice, const QString& texto);
  void setQuantidadeMinimaItem(int indice, const QString& texto);

  void setPeriodo(const QDate& inicio, const QTime& horaInicio, const QDate& fim, const QTime& horaFim);
  void setPrioridade(int prioridade);
  void setStatus(StatusPromocao status);
  void setAplicaTodasFiliais(bool todas);
  void alternarLoja(const QString& filialId, bool escolhida);

  // This is a reference to the live list: it shows later edits and must not outlive the page, so
  // copy it to keep a snapshot.
  const QList<PromocaoItemModel>& itens() const { return itens_; }
  const QList<QVariantMap>& conflitos() const { return conflitos_; }
  int prioridade() const { return prioridade_; }
  StatusPromocao status() const { return status_; }
  bool aplicaTodasFiliais() const { return aplicaTodas_; }
  const QStringList& lojasEscolhidas() const { return lojas_; }
  bool salvando() const { return salvando_; }
  QString titulo() const;
  QString avisoConflitos() const;

  AppTextField* campoNome() const { return nome_; }
  AppTextArea* campoDescricao() const { return descricao_; }
  AppProductSearchAutocomplete* buscaProduto() const { return busca_; }
  AppFormFooter* rodape() const { return footer_; }
  QWidget* painelLojas() const { return painelLojas_; }
  QWidget* configuracoesAvancadas() const { return avancadas_; }
  QLineEdit* campoValor(int indice) const;
  QLineEdit* campoQuantidade(int indice) const;

 private:
  QWidget* construirPainelEsquerdo();
  QWidget* construirPainelItens();
  void redesenharItens();
  void atualizarLinha(int indice);
  void atualizarRodapeItens();
  void redesenharLojas();
  QString textoValor(const PromocaoItemModel& item) const;

  struct LinhaItem {
    // A QPointer turns null when its widget is deleted, so a row that was torn down can be
    // detected instead of leaving a dangling pointer. Test it before use.
    QPointer<QLineEdit> valor;
    QPointer<QLabel> unidadeValor;
    QPointer<QLineEdit> quantidade;
    QPointer<QLabel> precoFinal;
    QPointer<QLabel> economia;
  };

  std::optional<PromocaoModel> promocao_;
  PromocoesDependencias deps_;
  std::function<void()> onCancel_;
  std::function<void()> onSaved_;

  QDate dataInicio_;
  QTime horaInicio_;
  QDate dataFim_;
  QTime horaFim_;
  // These initializers hold until something replaces them: priority 50, active, valid in all
  // stores, with no store picked.
  int prioridade_ = 50;
  StatusPromocao status_ = StatusPromocao::active;
  bool aplicaTodas_ = true;
  QStringList lojas_;
  QList<PromocaoItemModel> itens_;
  QList<QVariantMap> conflitos_;
  qint64 ultimoProdutoMs_ = 0;  // the epoch: the first choice always counts
  bool salvando_ = false;

  AppTextField* nome_ = nullptr;
  AppTextArea* descricao_ = nullptr;
  CustomDateField* inicioData_ = nullptr;
  AppTimeField* inicioHora_ = nullptr;
  CustomDateField* fimData_ = nullptr;
  AppTimeField* fimHora_ = nullptr;
  AppDropdown* prioridadeBox_ = nullptr;
  AppDropdown* statusBox_ = nullptr;
  QWidget* avancadas_ = nullptr;
  QWidget* painelLojas_ = nullptr;
  QVBoxLayout* lojasLayout_ = nullptr;
  AppProductSearchAutocomplete* busca_ = nullptr;
  QLabel* contagem_ = nullptr;
  QLabel* aviso_ = nullptr;
  QVBoxLayout* tabela_ = nullptr;
  QLabel* rodapeContagem_ = nullptr;
  QLabel* rodapeEconomia_ = nullptr;
  QWidget* rodapeItens_ = nullptr;
  // Holds the widgets of the rows, while the values behind them live in itens_.
  QList<LinhaItem> linhas_;
  AppFormFooter* footer_ = nullptr;
  AppScreenShortcuts* atalhos_ = nullptr;
};
