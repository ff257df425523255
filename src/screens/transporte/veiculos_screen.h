#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include "models/veiculo_model.h"
#include "screens/transporte/cadastro_transporte_tela.h"

class AppFilterDropdown;

using VeiculosDependencias = CadastroTransporte::Dependencias;

// A vehicle, new or edited: plate (old or Mercosul), licensing state, kind, wheel and body
// types, tare and capacities, the owner when it is not the company's own fleet.
class VeiculoFormPage : public CadastroTransporteForm<VeiculoModel, VeiculosDependencias> {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(VeiculoFormPage)

 public:
  VeiculoFormPage(std::optional<VeiculoModel> v, VeiculosDependencias deps, std::function<void()> sair,
                  std::function<void()> fechar, QWidget* parent = nullptr);
  ~VeiculoFormPage() override;
  void setTracao(bool t) { tracao_ = t; }
  void setTerceiro(bool t);
  bool validar() override;
  VeiculoModel montar() const override;
  void salvar() override;

 private:
  QWidget* proprietario_ = nullptr;
  bool tracao_ = true;
  QString rodado_ = QStringLiteral("03");
  QString carroceria_ = QStringLiteral("02");
  bool terceiro_ = false;
  QString propTipo_ = QStringLiteral("2");
  bool ativo_ = true;
};

// "Veículos & Frotas": the vehicles with their figures, search and kind filter, and the
// vehicle form in the list's place.
class VeiculosScreen : public CadastroTransporteLista<VeiculoModel, VeiculoFormPage, VeiculosDependencias> {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(VeiculosScreen)

 public:
  explicit VeiculosScreen(Dependencias deps = {}, QWidget* parent = nullptr);
  ~VeiculosScreen() override;
  void setFiltro(std::optional<bool> tracao);
  void excluir(const VeiculoModel& v) override;

 protected:
  QList<VeiculoModel> ler(const QString& termo) override;
  QVariantMap linha(const VeiculoModel& v) const override;
  QList<SummaryCardItem> totais() const override;
  bool filtrando() const override;
  void redefinirFiltros() override;

 private:
  std::optional<bool> filtro_;
  AppFilterDropdown* tipo_ = nullptr;
};
