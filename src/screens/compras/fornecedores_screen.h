#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

#include "models/fornecedor_model.h"
#include "screens/compras/compras_dependencias.h"

class AppDataTable;
class AppFilterDropdown;
class FornecedorFormPage;
class ListActionBar;
class QStackedWidget;
class QVBoxLayout;

// The supplier register: counters, a filtered table of the loaded suppliers, the listing
// export, and the supplier form in the list's place.
class FornecedoresScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(FornecedoresScreen)

 public:
  explicit FornecedoresScreen(ComprasDependencias deps = {}, QWidget* parent = nullptr);
  ~FornecedoresScreen() override;

  struct Totais {
    int total = 0;
    int ativos = 0;
    int inativos = 0;
    int comContato = 0;
  };
  struct Exportacao {
    QStringList colunas;
    QList<QStringList> linhas;
    QList<QPair<QString, QString>> totais;
  };

  QList<FornecedorModel> filtrados() const;
  Totais totais() const;
  Exportacao exportacao() const;
  void setBusca(const QString& texto);
  void setFiltroStatus(const QString& status);
  bool limparFiltrosVisivel() const;
  void abrirFormulario(const std::optional<FornecedorModel>& fornecedor);
  void exportar();

  bool mostrandoFormulario() const;
  FornecedorFormPage* formulario() const;
  AppDataTable* tabela() const { return table_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void resolver();
  void construirLista();
  void atualizar();
  void fecharFormulario();

  ComprasDependencias deps_;
  bool resolvido_ = false;
  QString busca_;
  QString filtroStatus_ = QStringLiteral("TODOS");
  QStackedWidget* pilha_ = nullptr;
  QWidget* lista_ = nullptr;
  QVBoxLayout* resumo_ = nullptr;
  AppDataTable* table_ = nullptr;
  ListActionBar* barra_ = nullptr;
  AppFilterDropdown* status_ = nullptr;
  QPointer<FornecedorFormPage> form_;
  QList<FornecedorModel> mostrados_;
};
