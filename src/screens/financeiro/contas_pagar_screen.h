#pragma once

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

#include "models/conta_pagar_model.h"
#include "screens/financeiro/titulos_lista_tela.h"

class ContaPagarFormPage;

// The payables desk: the title desk of supplier titles, with the entries' titles locked to
// their goods receipt and the recurring expenses beside the new button.
class ContasPagarScreen : public TitulosListaTela<ContaPagarModel> {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ContasPagarScreen)

 public:
  explicit ContasPagarScreen(TitulosTelaDeps deps = {}, QWidget* parent = nullptr);
  ~ContasPagarScreen() override;

  // The document number (the record's id means nothing to the staff), over the entry's badge.
  QString documentoDaLinha(const ContaPagarModel& c) const;
  void abrirDespesasRecorrentes();

  ContaPagarFormPage* formulario() const;

 protected:
  bool passaStatus(const ContaPagarModel& c, const QString& status, const QDate& hoje) const override;
  QString documentoNaLinha(const ContaPagarModel& c) const override { return documentoDaLinha(c); }
  QString contraparteNaLinha(const ContaPagarModel& c) const override;
  QString origemNaAcao(const ContaPagarModel& c) const override;
  void origemBloqueada(const ContaPagarModel& c, bool aoEditar) override;
  bool podeCancelar(const ContaPagarModel& c) const override;
  bool recusaEdicao(const ContaPagarModel& c) override;
  bool recusaCancelamento(const ContaPagarModel& c) override;
  QWidget* novoFormulario(const std::optional<ContaPagarModel>& conta, std::function<void()> fechar) override;
};
