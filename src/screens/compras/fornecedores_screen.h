#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

#include "models/fornecedor_model.h"
#include "screens/cadastro_parte/lista_partes.h"
#include "screens/compras/compras_dependencias.h"

class FornecedorFormPage;

// The supplier register: the party register of suppliers, with their contact person and the
// trade name under the company name.
class FornecedoresScreen : public ListaPartesTela<FornecedorModel, FornecedorFormPage> {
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
  using Exportacao = ListaPartesExportacao;

  Totais totais() const;
  Exportacao exportacao() const;
  void exportar() override;

 protected:
  void resolverDependencias() override;
  AppStateHolder* provedor() const override;
  void carregar() override;
  void recarregar() override;
  void carregarMais() override;
  QList<FornecedorModel> carregados() const override;
  bool passaBusca(const FornecedorModel& f, const QString& q) const override;
  QVariantMap linha(const FornecedorModel& f) const override;
  void mostrarCarga(AppDataTable* t, int linhas) const override;
  void resumir(QVBoxLayout* resumo) const override;
  bool verificar(const QString& acao, const QString& descricao) override;
  FornecedorFormPage* novoFormulario(const std::optional<FornecedorModel>& fornecedor,
                                     std::function<void()> voltar) override;

 private:
  ComprasDependencias deps_;
};
