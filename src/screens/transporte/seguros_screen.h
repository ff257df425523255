#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include "models/seguradora_model.h"
#include "screens/transporte/cadastro_transporte_tela.h"

using SegurosDependencias = CadastroTransporte::Dependencias;

// An insurer with its policy: legal name, CNPJ, who holds the insurance, policy number and
// endorsement numbers.
class SeguradoraFormPage : public CadastroTransporteForm<SeguradoraModel, SegurosDependencias> {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(SeguradoraFormPage)

 public:
  SeguradoraFormPage(std::optional<SeguradoraModel> s, SegurosDependencias deps, std::function<void()> sair,
                     std::function<void()> fechar, QWidget* parent = nullptr);
  ~SeguradoraFormPage() override;
  void setResponsavel(const QString& r) { responsavel_ = r; }
  bool validar() override;
  SeguradoraModel montar() const override;
  void salvar() override;
  void excluir() override;

 private:
  QString responsavel_ = QStringLiteral("1");
};

// "Seguros & Apólices": the insurers with their first policy, figures and search, and the
// insurer form in the list's place.
class SegurosScreen : public CadastroTransporteLista<SeguradoraModel, SeguradoraFormPage, SegurosDependencias> {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(SegurosScreen)

 public:
  explicit SegurosScreen(Dependencias deps = {}, QWidget* parent = nullptr);
  ~SegurosScreen() override;
  void excluir(const SeguradoraModel& s) override;

 protected:
  QList<SeguradoraModel> ler(const QString& termo) override;
  QVariantMap linha(const SeguradoraModel& s) const override;
  QList<SummaryCardItem> totais() const override;
};
