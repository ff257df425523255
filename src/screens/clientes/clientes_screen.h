/*
 * Declares the customer specialisation of ListaPartesTela: the overrides supply loading, search
 * matching, row building, the summary and the form, with ClienteModel as the record and
 * ClienteFormPage as the editor. The collaborators arrive through the constructor and are kept in
 * deps_, while the totals leave as a plain value.
 */
#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

#include "models/cliente_model.h"
#include "screens/cadastro_parte/lista_partes.h"
#include "screens/clientes/clientes_dependencias.h"

// Forward declarations are enough, since both types appear here as pointers or as a template
// argument; code that calls their members needs the full headers.
class AppDialog;
class ClienteFormPage;

// The customer register: the party register of customers, with their credit limits, the
// totals of open credit and the global credit view.
class ClientesScreen : public ListaPartesTela<ClienteModel, ClienteFormPage> {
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
    // Integer centavos, so sums pick up no rounding error.
    qint64 emAbertoCentavos = 0;
  };
  using Exportacao = ListaPartesExportacao;

  Totais totais() const;
  Exportacao exportacao() const;
  void exportar() override;
  AppDialog* abrirConsultaCredito();

 protected:
  void resolverDependencias() override;
  AppStateHolder* provedor() const override;
  void carregar() override;
  void recarregar() override;
  void carregarMais() override;
  QList<ClienteModel> carregados() const override;
  bool passaBusca(const ClienteModel& c, const QString& q) const override;
  QVariantMap linha(const ClienteModel& c) const override;
  void mostrarCarga(AppDataTable* t, int linhas) const override;
  void resumir(QVBoxLayout* resumo) const override;
  bool verificar(const QString& acao, const QString& descricao) override;
  ClienteFormPage* novoFormulario(const std::optional<ClienteModel>& cliente, std::function<void()> voltar) override;

 private:
  ClientesDependencias deps_;
};
