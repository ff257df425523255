#pragma once

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

#include "models/conta_receber_model.h"
#include "screens/financeiro/titulos_lista_tela.h"

class ContaReceberFormPage;

// The receivables desk: the title desk of customer titles, with sale titles (origin, receipt
// print) and online charges (quick automatic charge, the charge dialog).
class ContasReceberScreen : public TitulosListaTela<ContaReceberModel> {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ContasReceberScreen)

 public:
  explicit ContasReceberScreen(TitulosTelaDeps deps = {}, QWidget* parent = nullptr);
  ~ContasReceberScreen() override;

  QString documentoDaLinha(const ContaReceberModel& c) const;
  // "Origem Protegida": a sale's title names its sale in the origin banner, which opens it.
  void avisarOrigem(const ContaReceberModel& c, const QString& mensagem);
  void abrirCobrancaOnline(const ContaReceberModel& c);
  void emitirCobrancaAutomaticaRapida(const ContaReceberModel& c);
  void imprimirViaFiado(const ContaReceberModel& c);

  ContaReceberFormPage* formulario() const;

 protected:
  bool passaStatus(const ContaReceberModel& c, const QString& status, const QDate& hoje) const override;
  QString documentoNaLinha(const ContaReceberModel& c) const override { return documentoDaLinha(c); }
  QString descricaoNaLinha(const ContaReceberModel& c) const override;
  QString contraparteNaLinha(const ContaReceberModel& c) const override;
  QList<AppRowAction> acoesAntesDaBaixa(const ContaReceberModel& c) override;
  QList<AppRowAction> acoesAntesDoHistorico(const ContaReceberModel& c) override;
  QString origemNaAcao(const ContaReceberModel& c) const override;
  void origemBloqueada(const ContaReceberModel& c, bool aoEditar) override;
  bool podeCancelar(const ContaReceberModel& c) const override;
  bool recusaEdicao(const ContaReceberModel& c) override;
  bool recusaCancelamento(const ContaReceberModel& c) override;
  QWidget* novoFormulario(const std::optional<ContaReceberModel>& conta, std::function<void()> fechar) override;

 private:
  // The sale a title came from, read from the stored row; empty for one of no sale.
  QString vendaDe(const ContaReceberModel& c) const;
  // a quick charge's gateway call is out: one at a time
  bool cobrando_ = false;
};
