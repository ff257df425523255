#pragma once

#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <optional>

#include "widgets/blurred_popup.h"
#include "widgets/form/app_search_field.h"
#include "widgets/list/app_data_table.h"
#include "widgets/list/app_filter_row.h"
#include "widgets/list/app_list_bars.h"
#include "widgets/list/app_list_page.h"
#include "widgets/page/app_page_header.h"

class QVBoxLayout;

namespace ListaDocumentos {

// What a document list shows around its rows.
struct Pagina {
  QString titulo, trilha, rotuloNovo;
  std::function<void()> novo;
  // The status filter: (value, label) with the empty value for "all" first.
  QList<QPair<QString, QString>> status;
  QString nomeFiltro;  // the filter's object name; empty: none
  QString dicaBusca;
  QList<AppDataColumn> colunas;  // the row actions' column included
  QString iconeVazio, tituloVazio, subtituloVazio;
  QString itemPlural, itemSingular;  // empty: the table's own
  std::function<void(int)> abrir;    // a click on a row; none: rows take no clicks
  QString erroCarga;                 // before the reason of a failed load
};

struct Pecas {
  QVBoxLayout* resumo = nullptr;
  AppFilterDropdown* status = nullptr;
  ListActionBar* barra = nullptr;
  AppDataTable* tabela = nullptr;
};

// The page (header with its action, summary box, search with the status filter and "Limpar
// filtros", the table; F5 reloads) filling `tela`.
Pecas montar(QWidget* tela, const Pagina& p, std::function<void(const QString&)> aoFiltrar,
             std::function<void(const QString&)> aoBuscar, std::function<void()> aoLimpar,
             std::function<void()> aoRecarregar);

AppDataColumn coluna(const QString& rotulo, int flex, std::optional<double> largura, Qt::Alignment a,
                     const QString& chave);

}  // namespace ListaDocumentos

// A list of issued documents (freight bills, trips, service invoices): the summary cards, the
// search with a status filter and its clearing, the table and its reload. `Documento` is the
// record, `Status` the filter's value; each screen gives its page, rows and cards.
template <class Documento, class Status>
class ListaDocumentosTela : public QWidget {
 public:
  void carregar() {
    carregando_ = true;
    if (tabela_) tabela_->setLoading(true);
    try {
      const QString termo = busca_.trimmed();
      lista_ = ler(termo.isEmpty() ? std::nullopt : std::optional<QString>(termo), filtro_);
    } catch (const std::exception& e) {
      showBlurredPopup(this, erroCarga_ + QString::fromUtf8(e.what()), QStringLiteral("Erro ao Carregar"),
                       PopupType::error);
    }
    carregando_ = false;
    atualizar();
    aposCarga();
  }
  void setBusca(const QString& texto) {
    busca_ = texto;
    carregar();
  }
  void setFiltroStatus(const std::optional<Status>& status) {
    filtro_ = status;
    if (status_) status_->setValue(status ? QVariant(valorDoStatus(*status)) : QVariant(QString()));
    carregar();
  }
  void limparFiltros() {
    busca_.clear();
    if (barra_ && barra_->searchField()) barra_->searchField()->setText({});
    setFiltroStatus(std::nullopt);
  }
  virtual bool limparFiltrosVisivel() const { return !busca_.trimmed().isEmpty() || filtro_.has_value(); }

  const QList<Documento>& lista() const { return lista_; }
  AppDataTable* tabela() const { return tabela_; }
  bool carregando() const { return carregando_; }

 protected:
  explicit ListaDocumentosTela(QWidget* parent) : QWidget(parent) {}

  // Called once by the screen's constructor.
  void construir(const ListaDocumentos::Pagina& p) {
    erroCarga_ = p.erroCarga;
    QPointer<ListaDocumentosTela> self(this);
    const ListaDocumentos::Pecas pecas = ListaDocumentos::montar(
        this, p,
        [self](const QString& valor) {
          if (self) self->setFiltroStatus(self->statusDoValor(valor));
        },
        [self](const QString& t) {
          if (self) self->setBusca(t);
        },
        [self] {
          if (self) self->limparFiltros();
        },
        [self] {
          if (self) self->carregar();
        });
    resumo_ = pecas.resumo;
    status_ = pecas.status;
    barra_ = pecas.barra;
    tabela_ = pecas.tabela;
  }

  // The rows and the cards again, from `lista_`.
  void atualizar() {
    if (!tabela_) return;
    QList<QVariantMap> linhas;
    for (const Documento& d : lista_) linhas.append(linha(d));
    tabela_->setItems(linhas);
    tabela_->setLoading(ocupada());
    tabela_->setTotalCount(static_cast<int>(linhas.size()));
    AppListBars::showClearFilters(barra_, limparFiltrosVisivel());
    AppListBars::showSummary(resumo_, cartoes());
  }

  // The documents for the search (trimmed; none when blank) and the filter; a failure throws.
  virtual QList<Documento> ler(const std::optional<QString>& termo, const std::optional<Status>& status) = 0;
  virtual QVariantMap linha(const Documento& d) const = 0;
  virtual QList<SummaryCardItem> cartoes() const = 0;
  // The filter's value of a status and back; the empty value is "all".
  virtual QString valorDoStatus(const Status& s) const = 0;
  virtual std::optional<Status> statusDoValor(const QString& valor) const = 0;
  // Whether the table still shows its loading state after a refresh.
  virtual bool ocupada() const { return false; }
  // After each load (the screen's signal).
  virtual void aposCarga() {}

  // `f` on the row's document; nothing once the screen or the row is gone.
  std::function<void(int)> naLinha(std::function<void(const Documento&)> f) {
    QPointer<ListaDocumentosTela> self(this);
    return [self, f = std::move(f)](int i) {
      if (self && i >= 0 && i < self->lista_.size()) f(self->lista_.at(i));
    };
  }

  QList<Documento> lista_;
  QString busca_;
  std::optional<Status> filtro_;
  bool carregando_ = false;

 private:
  QString erroCarga_;
  QVBoxLayout* resumo_ = nullptr;
  AppDataTable* tabela_ = nullptr;
  ListActionBar* barra_ = nullptr;
  AppFilterDropdown* status_ = nullptr;
};
