#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include "models/motorista_model.h"
#include "screens/transporte/cadastro_transporte_tela.h"

class AppFilterDropdown;

using MotoristasDependencias = CadastroTransporte::Dependencias;

// A driver, new or edited: name, CPF (checked), phone, licence and the active switch.
class MotoristaFormPage : public CadastroTransporteForm<MotoristaModel, MotoristasDependencias> {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(MotoristaFormPage)

 public:
  MotoristaFormPage(std::optional<MotoristaModel> m, MotoristasDependencias deps, std::function<void()> sair,
                    std::function<void()> fechar, QWidget* parent = nullptr);
  ~MotoristaFormPage() override;
  void setCategoria(const QString& c) { categoria_ = c; }
  void setAtivo(bool a) { ativo_ = a; }
  CustomDateField* campoValidade() const { return validade_; }
  bool validar() override;
  MotoristaModel montar() const override;
  void salvar() override;
  void excluir() override;

 private:
  QString categoria_ = QStringLiteral("E");
  bool ativo_ = true;
  std::optional<QDateTime> validadeCnh_;
  CustomDateField* validade_ = nullptr;
};

// "Motoristas & Condutores": the drivers with their figures, search and status filter
// (active ones at first), and the driver form in the list's place.
class MotoristasScreen : public CadastroTransporteLista<MotoristaModel, MotoristaFormPage, MotoristasDependencias> {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(MotoristasScreen)

 public:
  explicit MotoristasScreen(Dependencias deps = {}, QWidget* parent = nullptr);
  ~MotoristasScreen() override;

  void setFiltro(std::optional<bool> ativos);
  void excluir(const MotoristaModel& m) override;

 protected:
  QList<MotoristaModel> ler(const QString& termo) override;
  QVariantMap linha(const MotoristaModel& m) const override;
  QList<SummaryCardItem> totais() const override;
  bool filtrando() const override;
  void redefinirFiltros() override;

 private:
  std::optional<bool> filtro_ = true;
  AppFilterDropdown* status_ = nullptr;
};
