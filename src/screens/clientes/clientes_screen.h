#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

#include "models/cliente_model.h"
#include "screens/clientes/clientes_dependencias.h"

class AppDataTable;
class AppDialog;
class AppFilterDropdown;
class ClienteFormPage;
class ListActionBar;
class QStackedWidget;
class QVBoxLayout;

// The customer register: totals, a filtered table of the loaded customers, the listing
// export, the global credit view, and the customer form in the list's place.
class ClientesScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ClientesScreen)

 public:
  explicit ClientesScreen(ClientesDependencias deps = {}, QWidget* parent = nullptr);
  ~ClientesScreen() override;

  struct Totais {
    int total = 0;
    int ativos = 0;
    int inativos = 0;
    int comPendencias = 0;
    qint64 emAbertoCentavos = 0;
  };
  struct Exportacao {
    QStringList colunas;
    QList<QStringList> linhas;
    QList<QPair<QString, QString>> totais;
  };

  QList<ClienteModel> filtrados() const;
  Totais totais() const;
  Exportacao exportacao() const;
  void setBusca(const QString& texto);
  void setFiltroStatus(const QString& status);
  bool limparFiltrosVisivel() const;
  void abrirFormulario(const std::optional<ClienteModel>& cliente);
  void exportar();
  AppDialog* abrirConsultaCredito();

  bool mostrandoFormulario() const;
  ClienteFormPage* formulario() const;
  AppDataTable* tabela() const { return table_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void resolver();
  void construirLista();
  void atualizar();
  void fecharFormulario();

  ClientesDependencias deps_;
  bool resolvido_ = false;
  QString busca_;
  QString filtroStatus_ = QStringLiteral("TODOS");
  QStackedWidget* pilha_ = nullptr;
  QWidget* lista_ = nullptr;
  QVBoxLayout* resumo_ = nullptr;
  AppDataTable* table_ = nullptr;
  ListActionBar* barra_ = nullptr;
  AppFilterDropdown* status_ = nullptr;
  QPointer<ClienteFormPage> form_;
  QList<ClienteModel> mostrados_;
};
