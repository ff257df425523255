#pragma once

#include <QDate>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "models/empresa_model.h"
#include "models/venda_model.h"
#include "screens/vendas/cancelamento_venda_dialog.h"
#include "services/fiscal/venda_fiscal_service.h"
#include "services/vendas/vendas_historico_regras.h"

class AppDataTable;
class AppListPage;
class ListActionBar;
class QLabel;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;
class VendaProvider;
struct NfeEmissaoParametros;

// What the history reads besides the sales holder; tests hand their own.
struct VendasHistoricoDeps {
  QPointer<VendaProvider> vendas;                                                // none: the main layout's
  std::function<std::optional<VendaModel>(const QString& id)> obterVenda;        // none: the holder's repository
  std::function<VendaFiscalSummary(const VendaModel&)> resumoFiscal;             // none: the fiscal service
  std::function<std::optional<EmpresaModel>()> empresaPrincipal;                 // none: the company table
  std::function<ResultadoEmissaoDocumentoFiscal(const VendaModel&)> emitirNfce;  // none: the fiscal service
  std::function<QDateTime()> agora;                                              // none: the clock
  std::function<QString(const QString& caixaId)> rotuloCaixa;                    // none: the session's number
  CancelamentoVendaDialogDeps cancelamento;  // what the sale's cancellation reaches; empty: the program's own
  QColor corPrimaria = QColor(0x25, 0x63, 0xEB);
};

// The list half of the sales history: totals, filters and the paged table.
class VendasListPage : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(VendasListPage)

 public:
  VendasListPage(VendasHistoricoDeps deps, std::function<void(const VendaModel&)> abrir, QWidget* parent = nullptr);

  void escolherPeriodo(const QString& periodo);
  void escolherDia(const QDate& dia);
  void escolherStatus(const QString& status);
  void escolherPagamento(const QString& pagamento);
  void definirBusca(const QString& texto);
  void limparFiltros();
  void aplicarFiltros();
  void exportar();
  // What the export writes: every sale of the filter, with the totals the cards show.
  ExportService::Listagem listagemDoFiltro();

  QString periodo() const { return periodo_; }
  QString textoPeriodo() const;
  const QList<VendaModel>& listadas() const { return listadas_; }
  AppDataTable* tabela() const { return tabela_; }
  QStringList cartoesTexto() const;

 private:
  void redesenhar();
  VendasHistorico::Cartoes cartoesDaLista() const;
  QWidget* construirFiltros();
  QToolButton* chip(const QString& legenda);

  VendasHistoricoDeps deps_;
  std::function<void(const VendaModel&)> abrir_;
  QString periodo_ = QStringLiteral("TODOS");
  std::optional<QDate> dia_;
  QString status_ = QStringLiteral("TODOS");
  QString pagamento_ = QStringLiteral("TODOS");
  QString busca_;
  QList<VendaModel> listadas_;
  AppListPage* page_ = nullptr;
  ListActionBar* barra_ = nullptr;
  AppDataTable* tabela_ = nullptr;
  QVBoxLayout* resumoBox_ = nullptr;
  QWidget* resumo_ = nullptr;
  QToolButton* chipPeriodo_ = nullptr;
  QToolButton* chipStatus_ = nullptr;
  QToolButton* chipPagamento_ = nullptr;
};

// One sale whole: figures, items, payments, totals, fiscal documents and audit.
class VendaDetailPage : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(VendaDetailPage)

 public:
  VendaDetailPage(VendasHistoricoDeps deps, const VendaModel& venda, std::function<void()> voltar,
                  QWidget* parent = nullptr);

  void carregarDetalhes();
  // Reads the sale again before an action that changes it: another till may have cancelled or
  // returned it since the page opened. True (and the page redrawn, the user told) when it changed.
  bool recarregarSeMudou(bool avisar = true);
  void emitirNfce65();
  void emitirNfe55();
  // The NF-e that refers to the sale's authorised NFC-e.
  void emitirNfeVinculada();
  void visualizarDocumento(const std::optional<FiscalDocumentoModel>& documento);
  void reimprimir();

  const VendaModel& venda() const { return venda_; }
  const std::optional<VendaFiscalSummary>& resumo() const { return resumo_; }
  bool emitindoNfce() const { return emitindoNfce_; }
  // Reads the sale's fiscal documents again and redraws when one changed (the queue authorised
  // its NFC-e, another terminal cancelled it).
  void seguirDocumentosFiscais();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void redesenhar();
  void abrirEmissaoNfe(const NfeEmissaoParametros& parametros);
  // Opens the cancellation; the page reads the sale again when it ends and leaves once it was cancelled.
  void cancelar();
  // Whether the sale's state lets a fiscal document be issued (the emission's own rule).
  bool emissaoAberta() const;
  QString rotuloCaixa() const;  // "---" for a sale without a session
  QWidget* barraTopo();
  QWidget* conteudo();
  QWidget* barraInferior();

  VendasHistoricoDeps deps_;
  VendaModel venda_;
  std::function<void()> voltar_;
  bool carregando_ = false;
  bool emitindoNfce_ = false;
  std::optional<VendaFiscalSummary> resumo_;
  QList<FiscalDocumentoModel> documentos_;
  std::optional<EmpresaModel> empresa_;
  QVBoxLayout* raiz_ = nullptr;
  QWidget* corpo_ = nullptr;
};

// Sales history: the list page or one sale's detail page.
class VendasHistoricoScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(VendasHistoricoScreen)

 public:
  explicit VendasHistoricoScreen(VendasHistoricoDeps deps = {}, QWidget* parent = nullptr);

  void abrirDetalhe(const VendaModel& venda);
  void fecharDetalhe();
  VendasListPage* lista() const { return lista_; }
  VendaDetailPage* detalhe() const { return detalhe_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void resolver();
  void mostrarLista();

  VendasHistoricoDeps deps_;
  bool primeiraCarga_ = false;
  bool carregandoDetalhe_ = false;
  QStackedLayout* pilha_ = nullptr;
  QWidget* carregandoView_ = nullptr;
  QPointer<VendasListPage> lista_;
  QPointer<VendaDetailPage> detalhe_;
};
