/*
 * Declares the warehouse list screen, which keeps the chosen store, the filters and the last
 * product counts, and draws its table from them. Public methods change that state or start an
 * action, and the private ones handle setup and redrawing. It can be created without providers,
 * since the gaps are filled when it is first shown.
 */
#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

#include "models/armazem_model.h"
#include "screens/estoque/estoque_dependencias.h"

class AppDataTable;
class AppDialog;
class AppFilterDropdown;
class ArmazemFormPage;
class ListActionBar;
class QStackedWidget;
class QVBoxLayout;

// The warehouses of one store: totals, the filtered table, the default, inactivation and
// reactivation, the transfer dialog and the warehouse form in the list's place.
class ArmazensScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ArmazensScreen)

 public:
  explicit ArmazensScreen(EstoqueDependencias deps = {}, QWidget* parent = nullptr);
  ~ArmazensScreen() override;

  static QString rotuloTipo(TipoArmazem tipo);
  // The row menu's values, in order ("" is the divider).
  static QStringList acoesDoMenu(const ArmazemModel& armazem);

  // Works the filtered list out afresh on each call, while the mostrados_ field keeps the one last
  // drawn.
  QList<ArmazemModel> mostrados() const;
  void setBusca(const QString& texto);
  void setSomenteAtivos(bool somenteAtivos);
  void limparFiltros();
  void carregar();
  void executarAcao(const ArmazemModel& armazem, const QString& acao);
  void abrirFormulario(const std::optional<ArmazemModel>& armazem);
  // Returns null when fewer than two warehouses are active; `origemId` names the warehouse the
  // transfer starts from.
  AppDialog* abrirTransferencia(const std::optional<QString>& origemId = std::nullopt);
  void definirComoPadrao(const ArmazemModel& armazem);
  void inativar(const ArmazemModel& armazem);
  void reativar(const ArmazemModel& armazem);

  const QString& filialId() const { return filialId_; }
  const QHash<QString, int>& contagens() const { return contagens_; }
  AppDataTable* tabela() const { return table_; }
  ArmazemFormPage* formulario() const;
  QWidget* botaoTransferir() const { return botaoTransferir_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // the writer's refusal (a right, a rule) in words
  void avisarFalha();
  void resolver();
  void construir();
  void atualizar();
  void fecharFormulario();

  EstoqueDependencias deps_;
  // Set at the first show, so the providers are connected only once.
  bool resolvido_ = false;
  QString filialId_;
  QString busca_;
  bool somenteAtivos_ = true;
  // Products with stock by warehouse id, as of the last carregar().
  QHash<QString, int> contagens_;
  QStackedWidget* pilha_ = nullptr;
  QWidget* lista_ = nullptr;
  QVBoxLayout* resumo_ = nullptr;
  AppDataTable* table_ = nullptr;
  ListActionBar* barra_ = nullptr;
  AppFilterDropdown* status_ = nullptr;
  QWidget* botaoTransferir_ = nullptr;
  // A QPointer, so it turns null by itself when the page is destroyed.
  QPointer<ArmazemFormPage> form_;
  QList<ArmazemModel> mostrados_;
};
