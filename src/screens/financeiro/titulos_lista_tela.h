#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "screens/financeiro/titulos_tela_comum.h"
#include "widgets/list/app_data_table.h"

class AppFilterDropdown;
class CustomDateField;
class ListActionBar;
class QStackedWidget;
class QVBoxLayout;

// The texts where the payables and the receivables desks differ.
struct TitulosListaTextos {
  QString modulo;                                // "Contas a Pagar": title, breadcrumb, rights
  QString rotuloNovo;                            // the header's new button
  QList<QWidget*> acoesExtras;                   // beside it
  QList<QPair<QString, QString>> filtrosStatus;  // (key, label), "TODOS" first
  QString dicaBusca;
  QString colunaDescricao, colunaContraparte, colunaQuitado;
  double larguraAcoes = 160;
  QString iconeVazio, vazio, vazioNaBusca, subtituloVazio;
  QString itemPlural, itemSingular;
  QString acaoBaixar, acaoEditar;
  // the totals: the pending card, the month's settled card, the open titles' card
  QString cartaoPendente, detalhePendente, cartaoQuitadoMes, cartaoAbertos, detalheAbertos;
  // the cancellation
  QString cancelamentoBloqueado, tituloCancelar, perguntaCancelar, rotuloCancelar, canceladoTitulo, canceladoTexto;
  // the export
  QString arquivo, relatorio, exportContraparte, exportQuitado, totalPendente, totalQuitado;

  // The texts of the payables (`pagar`) or of the receivables desk.
  static TitulosListaTextos daMesa(bool pagar);
};

// One title desk: the totals of the loaded titles, the status, due-date and text filters, the
// table with its row actions (settlement, history, edit or the origin's lock, cancellation),
// the export and the form in the list's place. `Conta` is a payable or a receivable; each
// desk gives its texts and the hooks where the two really differ.
template <class Conta>
class TitulosListaTela : public QWidget {
 public:
  ~TitulosListaTela() override;

  // The loaded titles that pass the filters, in load order.
  QList<Conta> visiveis(const QDate& hoje = QDate::currentDate()) const;
  void setBusca(const QString& texto);
  void setStatus(const QString& status);
  void setDatas(const std::optional<QDateTime>& inicio, const std::optional<QDateTime>& fim);
  bool filtrosAtivos() const;
  void limparFiltros();
  // The tooltips of the row's buttons, left to right.
  QStringList acoesDaLinha(const Conta& c) const;

  void abrirFormulario(const std::optional<Conta>& conta = std::nullopt);
  // A title of another module is refused with its origin; any other opens in the form.
  void ativarLinha(const Conta& c);
  void confirmarCancelamento(const Conta& c);
  ExportService::Listagem listagem() const;
  void exportar();

  AppDataTable* tabela() const { return tabela_; }

 protected:
  TitulosListaTela(TitulosTelaDeps deps, QWidget* parent);
  // Called once by the desk's constructor, when its hooks are in place.
  void construir(TitulosListaTextos textos);
  void showEvent(QShowEvent* event) override;
  void atualizar();
  QWidget* formularioAberto() const { return form_.data(); }

  virtual bool passaStatus(const Conta& c, const QString& status, const QDate& hoje) const = 0;
  virtual QString documentoNaLinha(const Conta& c) const = 0;
  virtual QString descricaoNaLinha(const Conta& c) const { return c.descricao; }
  virtual QString contraparteNaLinha(const Conta& c) const = 0;
  // The buttons before the settlement and between it and the history.
  virtual QList<AppRowAction> acoesAntesDaBaixa(const Conta&) { return {}; }
  virtual QList<AppRowAction> acoesAntesDoHistorico(const Conta&) { return {}; }
  virtual QString origemNaAcao(const Conta& c) const = 0;
  // The refusal of a title of another module; `aoEditar`: from its lock button.
  virtual void origemBloqueada(const Conta& c, bool aoEditar) = 0;
  virtual bool podeCancelar(const Conta& c) const = 0;
  // Shows the refusal and answers true for a title this desk may not edit or cancel.
  virtual bool recusaEdicao(const Conta& c) = 0;
  virtual bool recusaCancelamento(const Conta& c) = 0;
  virtual QWidget* novoFormulario(const std::optional<Conta>& conta, std::function<void()> fechar) = 0;

  TitulosTelaDeps deps_;

 private:
  void ligar();
  // With a status or date filter on, every title the search finds is loaded, so the filter
  // judges them all.
  void carregarTudoParaOFiltro();
  void fecharFormulario();
  QList<AppRowAction> acoes(const Conta& c);
  void resumir();

  TitulosListaTextos textos_;
  bool ligado_ = false;
  bool completando_ = false;
  QString busca_;
  QString status_ = QStringLiteral("TODOS");
  std::optional<QDateTime> inicio_;
  std::optional<QDateTime> fim_;
  QStackedWidget* pilha_ = nullptr;
  QWidget* lista_ = nullptr;
  QVBoxLayout* resumo_ = nullptr;
  ListActionBar* barra_ = nullptr;
  AppFilterDropdown* filtroStatus_ = nullptr;
  CustomDateField* campoInicio_ = nullptr;
  CustomDateField* campoFim_ = nullptr;
  AppDataTable* tabela_ = nullptr;
  QPointer<QWidget> form_;
  QList<Conta> mostrados_;
};
